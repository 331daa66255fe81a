// CDataCompressionServices: one-shot compression calls and the names of the methods, for
// callers that do not keep a CDataCompressor of their own.
//
// Stateless (each call uses a fresh CDataCompressor); safe for concurrent access. Throws what
// CDataCompressor throws.
#pragma once

#include <cstddef>
#include <string>

#include "bedrock/CDataCompressor.h"

class CDataCompressionServices {
public:
  // "none", "bzip2", "zstd", "lzma2"; "unknown" otherwise.
  static const char* MethodName(int method);
  static std::string Compress(int method, const std::string& input);
  // False when the input is damaged or its output would pass maxOutput bytes.
  static bool Decompress(int method, const std::string& input, std::string& out,
                         size_t maxOutput);
};
