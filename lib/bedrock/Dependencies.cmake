# System libraries behind the bedrock services (compression, crypto, shared memory, XML
# property lists).
pkg_check_modules(ZSTD REQUIRED IMPORTED_TARGET libzstd)
pkg_check_modules(LZMA REQUIRED IMPORTED_TARGET liblzma)
pkg_check_modules(MXML REQUIRED IMPORTED_TARGET mxml)
find_package(BZip2 REQUIRED)
find_package(OpenSSL REQUIRED)
target_link_libraries(bedrock PUBLIC PkgConfig::ZSTD PkgConfig::LZMA PkgConfig::MXML BZip2::BZip2
                      OpenSSL::Crypto OpenSSL::SSL rt)
pkg_check_modules(EXTTEXTCAT REQUIRED IMPORTED_TARGET libexttextcat)
target_link_libraries(bedrock PUBLIC PkgConfig::EXTTEXTCAT)
# The per-user key of stored secrets lives in the Secret Service where one runs.
pkg_check_modules(BEDROCK_SECRET REQUIRED IMPORTED_TARGET libsecret-1)
target_link_libraries(bedrock PRIVATE PkgConfig::BEDROCK_SECRET)
