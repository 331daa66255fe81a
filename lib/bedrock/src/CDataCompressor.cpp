/*
 * Turns memory buffers into zstd, bzip2 or LZMA2 data and back, or copies them unchanged. The
 * output does not record the method, so the caller must pass the same one to Decompress. Contexts
 * keeps the zstd and LZMA2 state between calls, which is why two threads must not use one object
 * at once. Decompress works in pieces handed to a Sink, and its std::string form is the same path
 * with an appending sink. Compress reports failure by throwing, Decompress by returning false.
 */
#include "bedrock/CDataCompressor.h"

#include <algorithm>
#include <bzlib.h>
#include <cstring>
#include <lzma.h>
#include <zstd.h>

#include "toolbelt/ErrorClasses.h"

namespace {
constexpr int kZstdLevel = 3;
constexpr int kBZip2BlockSize = 9;  // in 100 kB units
// Preset 2 keeps the encoder near 17 MiB per thread; higher presets cost far more memory for
// little gain on XML messages.
constexpr uint32_t kLZMAPreset = 2;
// This is the decoder's memory limit, 128 << 20 = 134217728 bytes. A stream that needs more fails
// in lzma_code, so Decompress returns false.
constexpr uint64_t kLZMADecoderMemory = 128ull << 20;

}  // namespace

// zc and zd stay null until first needed, which the zstd free functions accept. Encoder and
// decoder share xz: each init starts it afresh, and lzma_end runs only once an init has succeeded.
struct CDataCompressor::Contexts {
  ZSTD_CCtx* zc = nullptr;
  ZSTD_DCtx* zd = nullptr;
  lzma_stream xz = LZMA_STREAM_INIT;
  bool xzUsed = false;
  ~Contexts() {
    ZSTD_freeCCtx(zc);
    ZSTD_freeDCtx(zd);
    if (xzUsed) lzma_end(&xz);
  }
};

// The constructor and destructor are defined here because unique_ptr needs the complete Contexts
// type to create and delete it.
CDataCompressor::CDataCompressor() : mContexts(std::make_unique<Contexts>()) {}
CDataCompressor::~CDataCompressor() = default;

// The input must not point into out, because out is resized before a codec reads the input. After
// a throw, out may be left at its scratch size.
void CDataCompressor::Compress(int method, const void* input, size_t length, std::string& out) {
  const char* in = static_cast<const char*>(input);
  switch (method) {
    case kNone:
      out.assign(in, length);
      return;
    case kZstd: {
      if (!mContexts->zc) {
        mContexts->zc = ZSTD_createCCtx();
        if (!mContexts->zc)
          throw HierarchicalException(CompressionErrors::kClass, CompressionErrors::kFailed, method, 0,
                                      "zstd context");
      }
      // The kept context may still carry an earlier call's state, so it is cleared before the
      // parameters are set again.
      ZSTD_CCtx_reset(mContexts->zc, ZSTD_reset_session_and_parameters);
      ZSTD_CCtx_setParameter(mContexts->zc, ZSTD_c_compressionLevel, kZstdLevel);
      ZSTD_CCtx_setParameter(mContexts->zc, ZSTD_c_checksumFlag, 1);
      out.resize(ZSTD_compressBound(length));
      size_t n = ZSTD_compress2(mContexts->zc, out.data(), out.size(), in, length);
      if (ZSTD_isError(n))
        throw HierarchicalException(CompressionErrors::kClass, CompressionErrors::kFailed, method, 0,
                                    ZSTD_getErrorName(n));
      out.resize(n);
      return;
    }
    case kBZip2: {
      // bzip2's documented worst case: 1% larger plus 600 bytes.
      unsigned size = unsigned(length + length / 100 + 601);
      // The bzip2 call takes its lengths as unsigned. This limit keeps both the input length and
      // the enlarged output size within 32 bits.
      if (length > 0x7fffff00u)
        throw HierarchicalException(CompressionErrors::kClass, CompressionErrors::kFailed, method, 0,
                                    "too large");
      out.resize(size);
      // A block larger than the input compresses no better and costs its memory on every
      // call: small documents get small blocks.
      int blockSize = int(std::min<size_t>(kBZip2BlockSize, length / 100000 + 1));
      // As for blockSize, 250000 bytes give 250000 / 100000 + 1 = 3, an empty input gives 1, and
      // 800000 bytes or more give 9.
      int rc = BZ2_bzBuffToBuffCompress(out.data(), &size, const_cast<char*>(in),
                                        unsigned(length), blockSize, 0, 0);
      if (rc != BZ_OK)
        throw HierarchicalException(CompressionErrors::kClass, CompressionErrors::kFailed, method, rc,
                                    "bzip2");
      out.resize(size);
      return;
    }
    case kLZMA2: {
      lzma_stream& xz = mContexts->xz;
      // Likewise a dictionary larger than the input gains nothing.
      lzma_options_lzma options;
      if (lzma_lzma_preset(&options, kLZMAPreset))
        throw HierarchicalException(CompressionErrors::kClass, CompressionErrors::kFailed, method, 0,
                                    "lzma2 preset");
      // Doubles from 4096 until the input fits or the preset's size is reached, so 10000 bytes go
      // 4096, 8192, 16384.
      uint32_t dictionary = LZMA_DICT_SIZE_MIN;
      while (dictionary < length && dictionary < options.dict_size) dictionary *= 2;
      options.dict_size = std::min(dictionary, options.dict_size);
      lzma_filter filters[] = {{LZMA_FILTER_LZMA2, &options},
                               {LZMA_VLI_UNKNOWN, nullptr}};
      lzma_ret rc = lzma_stream_encoder(&xz, filters, LZMA_CHECK_CRC32);
      if (rc != LZMA_OK)
        throw HierarchicalException(CompressionErrors::kClass, CompressionErrors::kFailed, method, rc,
                                    "lzma2 encoder");
      mContexts->xzUsed = true;
      out.resize(lzma_stream_buffer_bound(length));
      xz.next_in = reinterpret_cast<const uint8_t*>(in);
      xz.avail_in = length;
      xz.next_out = reinterpret_cast<uint8_t*>(out.data());
      xz.avail_out = out.size();
      // All the input and the worst-case output room are given at once, so this one call has to
      // reach the end of the stream; even LZMA_OK counts as failure.
      rc = lzma_code(&xz, LZMA_FINISH);
      if (rc != LZMA_STREAM_END)
        throw HierarchicalException(CompressionErrors::kClass, CompressionErrors::kFailed, method, rc,
                                    "lzma2");
      out.resize(out.size() - xz.avail_out);
      return;
    }
    default:
      throw HierarchicalException(CompressionErrors::kClass, CompressionErrors::kUnknownMethod, method, 0,
                                  "unknown compression method");
  }
}

namespace {
// The output of a whole-buffer Decompress: appended as it comes.
class StringSink : public CDataCompressor::Sink {
public:
  explicit StringSink(std::string& out) : mOut(out) {}
  bool Take(const char* data, size_t length) override {
    mOut.append(data, length);
    return true;
  }

private:
  std::string& mOut;
};

constexpr size_t kPieceSize = 256 * 1024;
}  // namespace

bool CDataCompressor::Decompress(int method, const void* input, size_t length,
                                 std::string& out, size_t maxOutput) {
  out.clear();
  StringSink sink(out);
  return Decompress(method, input, length, sink, maxOutput);
}

// Pieces reach the sink before the rest of the input has been checked, so after a false result the
// caller must discard what the sink took.
bool CDataCompressor::Decompress(int method, const void* input, size_t length, Sink& sink,
                                 size_t maxOutput) {
  const char* in = static_cast<const char*>(input);
  size_t total = 0;
  // Hands one piece over; false when it goes past maxOutput or the sink stops.
  auto deliver = [&](const char* data, size_t n) {
    if (n == 0) return true;
    // total never exceeds maxOutput, so the subtraction cannot wrap. With maxOutput 300000 and a
    // first piece of 262144, 37856 bytes remain and a second full piece is refused.
    if (n > maxOutput - total) return false;
    total += n;
    return sink.Take(data, n);
  };
  if (method == kNone) return length <= maxOutput && deliver(in, length);
  // The buffer has at least one byte, so with maxOutput 0 an empty payload still decodes and a
  // first real byte is refused by deliver.
  std::string piece(std::min(kPieceSize, std::max<size_t>(maxOutput, 1)), '\0');
  switch (method) {
    case kZstd: {
      if (!mContexts->zd) {
        mContexts->zd = ZSTD_createDCtx();
        if (!mContexts->zd) return false;
      }
      // An earlier call may have stopped in the middle of a frame, so decoding must restart from a
      // clean session.
      ZSTD_DCtx_reset(mContexts->zd, ZSTD_reset_session_and_parameters);
      ZSTD_inBuffer src = {in, length, 0};
      // Starts nonzero so that empty input enters the loop and fails there for lack of progress.
      size_t rc = 1;
      // rc == 0 means a frame is complete; the input must end exactly there.
      while (rc != 0 || src.pos < src.size) {
        ZSTD_outBuffer dst = {piece.data(), piece.size(), 0};
        const size_t before = src.pos;
        rc = ZSTD_decompressStream(mContexts->zd, &dst, &src);
        if (ZSTD_isError(rc)) return false;
        if (!deliver(piece.data(), dst.pos)) return false;
        if (rc == 0 && src.pos < src.size) return false;  // bytes after the frame
        // No progress: the input ended inside the frame.
        if (dst.pos == 0 && src.pos == before) return false;
      }
      return true;
    }
    case kBZip2: {
      if (length > 0xffffffffu) return false;
      bz_stream bz;
      std::memset(&bz, 0, sizeof bz);
      if (BZ2_bzDecompressInit(&bz, 0, 0) != BZ_OK) return false;
      bz.next_in = const_cast<char*>(in);
      bz.avail_in = unsigned(length);
      bool ok = false;
      // The loop is left by break, not return, so that BZ2_bzDecompressEnd frees the decoder's
      // memory on failure too.
      for (;;) {
        bz.next_out = piece.data();
        bz.avail_out = unsigned(piece.size());
        const int rc = BZ2_bzDecompress(&bz);
        const size_t produced = piece.size() - bz.avail_out;
        if (!deliver(piece.data(), produced)) break;
        if (rc == BZ_STREAM_END) {
          ok = bz.avail_in == 0;
          break;
        }
        if (rc != BZ_OK) break;
        // No output although there was room: the input ended inside the stream.
        if (produced == 0) break;
      }
      BZ2_bzDecompressEnd(&bz);
      return ok;
    }
    case kLZMA2: {
      lzma_stream& xz = mContexts->xz;
      // With flags 0 the decoder stops after one stream, so bytes behind it stay in avail_in and
      // make the result false.
      if (lzma_stream_decoder(&xz, kLZMADecoderMemory, 0) != LZMA_OK) return false;
      mContexts->xzUsed = true;
      xz.next_in = reinterpret_cast<const uint8_t*>(in);
      xz.avail_in = length;
      for (;;) {
        xz.next_out = reinterpret_cast<uint8_t*>(piece.data());
        xz.avail_out = piece.size();
        const lzma_ret rc = lzma_code(&xz, LZMA_FINISH);
        if (!deliver(piece.data(), piece.size() - xz.avail_out)) return false;
        if (rc == LZMA_STREAM_END) return xz.avail_in == 0;
        // LZMA_BUF_ERROR: no progress possible (truncated input).
        if (rc != LZMA_OK) return false;
      }
    }
    default:
      return false;
  }
}
