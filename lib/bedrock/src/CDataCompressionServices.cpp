/*
 * Offers CDataCompressor's work on whole strings, building a compressor for each call so that
 * calls share no codec state and pay for its setup anew. A failed Compress throws, while bad or
 * oversized input to Decompress gives false.
 */
#include "bedrock/CDataCompressionServices.h"

const char* CDataCompressionServices::MethodName(int method) {
  switch (method) {
    case CDataCompressor::kNone: return "none";
    case CDataCompressor::kBZip2: return "bzip2";
    case CDataCompressor::kZstd: return "zstd";
    case CDataCompressor::kLZMA2: return "lzma2";
    default: return "unknown";
  }
}

std::string CDataCompressionServices::Compress(int method, const std::string& input) {
  CDataCompressor compressor;
  std::string out;
  compressor.Compress(method, input.data(), input.size(), out);
  return out;
}

bool CDataCompressionServices::Decompress(int method, const std::string& input,
                                          std::string& out, size_t maxOutput) {
  CDataCompressor compressor;
  return compressor.Decompress(method, input.data(), input.size(), out, maxOutput);
}
