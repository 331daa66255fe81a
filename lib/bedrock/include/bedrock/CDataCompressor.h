// CDataCompressor: compresses and decompresses whole buffers with bzip2, zstd or lzma2 (xz
// container), keeping its codec contexts between calls so that a thread sending or receiving
// many documents reuses them.
//
// Owned by one thread (the transport keeps one per thread in a slot that the thread deletes);
// not safe for concurrent use. One object serves every method: the contexts of a method are
// made the first time it is used.
//
// Errors: Compress throws ("DCmp", 1, method, codec code) when the codec fails and ("DCmp",
// 2, method) for an unknown method. A damaged or oversized input to Decompress is not an
// exception: it returns false.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

class CDataCompressor {
public:
  // Method numbers, as they travel on the wire.
  enum Method : int { kNone = 0, kBZip2 = 1, kZstd = 2, kLZMA2 = 3 };
  static bool IsKnownMethod(int method) { return method >= kNone && method <= kLZMA2; }

  CDataCompressor();
  ~CDataCompressor();
  CDataCompressor(const CDataCompressor&) = delete;
  CDataCompressor& operator=(const CDataCompressor&) = delete;

  // Replaces `out` with the compressed form of the input (kNone copies it).
  void Compress(int method, const void* input, size_t length, std::string& out);
  // Replaces `out` with the decompressed input. False (out then unspecified) when the input is
  // damaged, truncated, followed by extra bytes, or would decompress to more than maxOutput
  // bytes; output memory grows only as output is produced.
  bool Decompress(int method, const void* input, size_t length, std::string& out,
                  size_t maxOutput);

  // Takes the output of a streaming Decompress piece by piece; answering false stops it.
  class Sink {
  public:
    virtual ~Sink() = default;
    virtual bool Take(const char* data, size_t length) = 0;
  };
  // Decompresses into `sink` through a buffer of its own (a few hundred KB at most), so that a
  // receiver can look at the output as it is produced and stop a document that goes over what
  // it may hold before it is inflated whole. False as above, and when the sink stops it.
  bool Decompress(int method, const void* input, size_t length, Sink& sink, size_t maxOutput);

private:
  struct Contexts;
  std::unique_ptr<Contexts> mContexts;
};
