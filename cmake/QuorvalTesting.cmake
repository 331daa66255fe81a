# quorval_add_gtest(<name> SOURCES <files…> [LIBS <targets…>])
# A GoogleTest program registered with CTest. Its main (qvtest_main) points HOME and the
# XDG folders at a private temporary folder, so no test touches the user's own files.
find_package(GTest REQUIRED)
include(GoogleTest)

function(quorval_add_gtest name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} qvtest_main GTest::gtest Threads::Threads)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
endfunction()
