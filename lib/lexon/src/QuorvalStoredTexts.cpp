// StoredTextCodec: zstd frames of UTF-8 per field (see QuorvalStoredTexts.h).
#include "QuorvalStoredTexts.h"

#include "PreparedTerms.h"
#include "QuorvalInternal.h"
#include "StoredCipher.h"
#include "lexon/Tokenizer.h"

#include <zstd.h>

#include <algorithm>
#include <memory>
#include <utility>

namespace {

constexpr size_t kMinCompressedBytes = 48;
// Texts longer than this many UTF-16 units are packed piece by piece.
constexpr size_t kStreamPieceUnits = size_t(1) << 17;
// Texts up to this many UTF-16 units are packed with the thread's own buffers and context.
constexpr size_t kKeptPackingUnits = size_t(1) << 14;
constexpr uint8_t kFormat = 1;
// The tables of the context that packs a text piece by piece (logarithms of their sizes).
constexpr std::pair<ZSTD_cParameter, int> kLongTextTables[] = {
    {ZSTD_c_windowLog, 20}, {ZSTD_c_hashLog, 18}, {ZSTD_c_chainLog, 17}};

void PutVarint(std::string& out, uint64_t v) {
  while (v >= 0x80) {
    out.push_back(char(uint8_t(v) | 0x80));
    v >>= 7;
  }
  out.push_back(char(uint8_t(v)));
}

bool GetVarint(std::string_view data, size_t& pos, uint64_t& v) {
  v = 0;
  for (int shift = 0; shift < 64 && pos < data.size(); shift += 7) {
    uint8_t b = uint8_t(data[pos++]);
    v |= uint64_t(b & 0x7F) << shift;
    if (!(b & 0x80)) return true;
  }
  return false;
}

// Walks the fields of data: calls f(field, stored bytes, compressed); false when damaged.
template <class F>
bool ForEachStored(std::string_view data, F&& f) {
  if (data.empty() || uint8_t(data[0]) != kFormat) return false;
  size_t pos = 1;
  for (int field = 0; field < StoredTextCodec::kFields; ++field) {
    uint64_t v;
    if (!GetVarint(data, pos, v)) return false;
    uint64_t length = v >> 1;
    if (length > data.size() - pos) return false;
    if (!f(field, data.substr(pos, size_t(length)), (v & 1) != 0)) return false;
    pos += size_t(length);
  }
  return true;
}

}  // namespace

QuorvalTextPacking::QuorvalTextPacking(int level, const std::string& dictionary)
    : mLevel(level),
      mDictionary(dictionary.empty()
                      ? nullptr
                      : ZSTD_createCDict(dictionary.data(), dictionary.size(), level)) {}

QuorvalTextPacking::~QuorvalTextPacking() { ZSTD_freeCDict(mDictionary); }

StoredTextCodec::StoredTextCodec()
    : mPacking(std::make_shared<QuorvalTextPacking>(5, std::string())),
      mCCtx(ZSTD_createCCtx()),
      mDCtx(ZSTD_createDCtx()) {}

StoredTextCodec::~StoredTextCodec() {
  ZSTD_freeDDict(mDDict);
  ZSTD_freeCCtx(mCCtx);
  ZSTD_freeDCtx(mDCtx);
}

void StoredTextCodec::Configure(int level, const std::string& dictionary) {
  mDictionary = dictionary;
  mPacking = std::make_shared<QuorvalTextPacking>((level >= 1 && level <= 19) ? level : 5,
                                                  mDictionary);
  ZSTD_freeDDict(mDDict);
  mDDict = nullptr;
  if (!mDictionary.empty()) mDDict = ZSTD_createDDict(mDictionary.data(), mDictionary.size());
}

namespace {

// The UTF-16 units of one piece of a long text, cut before a surrogate pair rather than in it.
size_t PieceEnd(std::u16string_view text, size_t from) {
  size_t to = std::min(text.size(), from + kStreamPieceUnits);
  if (to < text.size() && to > from + 1 && text[to - 1] >= 0xD800 && text[to - 1] <= 0xDBFF) --to;
  return to;
}

// A long text packed piece by piece: its UTF-8 is never held whole, only the frame. The
// frame is the one a single call makes (content size in its header), so readers see no
// difference. False when zstd fails; the caller then stores the text as it is.
bool PackInPieces(const QuorvalTextPacking& packing, std::u16string_view text, std::string& frame,
                  size_t& utf8Size) {
  utf8Size = Tokenizer::UTF8Length(text);
  // A context of its own: a streaming context keeps window buffers sized for the longest text
  // it packed, which the short texts of the thread's own context do not need.
  const std::unique_ptr<ZSTD_CCtx, size_t (*)(ZSTD_CCtx*)> owned(ZSTD_createCCtx(), ZSTD_freeCCtx);
  ZSTD_CCtx* const context = owned.get();
  if (!context) return false;
  size_t status = packing.mDictionary
                      ? ZSTD_CCtx_refCDict(context, packing.mDictionary)
                      : ZSTD_CCtx_setParameter(context, ZSTD_c_compressionLevel, packing.mLevel);
  if (ZSTD_isError(status)) return false;
  // Smaller tables than the level gives a text of megabytes: 3.3 MB of context instead of
  // 5.9 MB at level 5, for frames about 1 % larger (Debian change logs and manuals).
  for (const auto& [parameter, value] : kLongTextTables) {
    if (ZSTD_isError(ZSTD_CCtx_setParameter(context, parameter, value))) return false;
  }
  if (ZSTD_isError(ZSTD_CCtx_setPledgedSrcSize(context, utf8Size))) return false;
  frame.clear();
  std::string piece;
  const size_t step = ZSTD_CStreamOutSize();
  for (size_t from = 0;;) {
    const bool last = from >= text.size();
    const size_t to = last ? from : PieceEnd(text, from);
    piece.clear();
    quorval_internal::AppendUTF8(piece, text.substr(from, to - from));
    ZSTD_inBuffer in{piece.data(), piece.size(), 0};
    const ZSTD_EndDirective mode = last ? ZSTD_e_end : ZSTD_e_continue;
    for (;;) {
      const size_t used = frame.size();
      frame.resize(used + step);
      ZSTD_outBuffer out{frame.data() + used, step, 0};
      const size_t left = ZSTD_compressStream2(context, &out, &in, mode);
      frame.resize(used + out.pos);
      if (ZSTD_isError(left)) return false;
      if (last ? left == 0 : in.pos == in.size) break;
      // A frame no smaller than its text is not kept.
      if (frame.size() >= utf8Size) return false;
    }
    if (last) return true;
    from = to;
  }
}

}  // namespace

void StoredTextCodec::PackField(const QuorvalTextPacking& packing, ZSTD_CCtx_s* context,
                                std::u16string_view text, std::string& out) {
  if (text.size() > kStreamPieceUnits) {
    std::string frame;
    size_t utf8Size = 0;
    if (PackInPieces(packing, text, frame, utf8Size) && frame.size() < utf8Size) {
      PutVarint(out, (uint64_t(frame.size()) << 1) | 1);
      out += frame;
    } else {
      PutVarint(out, uint64_t(utf8Size) << 1);
      quorval_internal::AppendUTF8(out, text);
    }
    return;
  }
  // Each packing thread keeps its buffers and its context for the next short text; a longer
  // one gets its own, freed after it. A context keeps tables sized for the longest text it
  // packed (3.6 MB after 384 KB at level 5), and the buffers its length: a dozen extractor
  // threads keeping what their longest texts made came to a fifth of the indexer's memory.
  thread_local std::string keptUtf8, keptScratch;
  const bool ownBuffers = text.size() > kKeptPackingUnits;
  std::string ownUtf8, ownScratch;
  std::string& utf8 = ownBuffers ? ownUtf8 : keptUtf8;
  std::string& scratch = ownBuffers ? ownScratch : keptScratch;
  const std::unique_ptr<ZSTD_CCtx, size_t (*)(ZSTD_CCtx*)> owned(
      ownBuffers ? ZSTD_createCCtx() : nullptr, ZSTD_freeCCtx);
  if (owned) context = owned.get();
  utf8.clear();
  quorval_internal::AppendUTF8(utf8, text);
  if (utf8.size() >= kMinCompressedBytes) {
    scratch.resize(ZSTD_compressBound(utf8.size()));
    size_t n = packing.mDictionary
                   ? ZSTD_compress_usingCDict(context, scratch.data(), scratch.size(), utf8.data(),
                                              utf8.size(), packing.mDictionary)
                   : ZSTD_compressCCtx(context, scratch.data(), scratch.size(), utf8.data(),
                                       utf8.size(), packing.mLevel);
    if (!ZSTD_isError(n) && n < utf8.size()) {
      PutVarint(out, (uint64_t(n) << 1) | 1);
      out.append(scratch.data(), n);
      return;
    }
  }
  PutVarint(out, uint64_t(utf8.size()) << 1);
  out += utf8;
}

std::string StoredTextCodec::Encode(const Fields& fields, const QuorvalPreparedDocument* prepared) {
  std::string out(1, char(kFormat));
  const QuorvalPreparedDocument::Terms* terms = prepared ? &prepared->Get() : nullptr;
  // Packed elsewhere with the compression in use: taken as it is.
  const bool packedHere = terms && terms->packing == mPacking;
  for (int f = 0; f < kFields; ++f) {
    if (packedHere && (terms->packedFields >> f) & 1) out += terms->packed[size_t(f)];
    else PackField(*mPacking, mCCtx, fields[size_t(f)], out);
  }
  return mCipher && mCipher->On() ? mCipher->Seal(out) : out;
}

bool StoredTextCodec::Unseal(std::string_view& data) {
  if (!mCipher || !mCipher->On()) return true;
  if (data.empty() || !mCipher->Open(data, mOpened)) return false;
  data = mOpened;
  return true;
}

bool StoredTextCodec::DecodeOne(std::string_view stored, bool compressed, std::string& utf8) {
  if (!compressed) {
    utf8.assign(stored);
    return true;
  }
  unsigned long long size = ZSTD_getFrameContentSize(stored.data(), stored.size());
  if (size == ZSTD_CONTENTSIZE_ERROR || size == ZSTD_CONTENTSIZE_UNKNOWN || size > (1ull << 31))
    return false;
  utf8.resize(size_t(size));
  size_t n = mDDict ? ZSTD_decompress_usingDDict(mDCtx, utf8.data(), utf8.size(), stored.data(),
                                                 stored.size(), mDDict)
                    : ZSTD_decompressDCtx(mDCtx, utf8.data(), utf8.size(), stored.data(),
                                          stored.size());
  if (ZSTD_isError(n)) return false;
  utf8.resize(n);
  return true;
}

bool StoredTextCodec::DecodeField(std::string_view data, int field, std::string& utf8) {
  utf8.clear();
  if (!Unseal(data)) return false;
  bool ok = true;
  bool walked = ForEachStored(data, [&](int f, std::string_view stored, bool compressed) {
    if (f == field) ok = DecodeOne(stored, compressed, utf8);
    return true;
  });
  return walked && ok;
}

bool StoredTextCodec::DecodeAll(std::string_view data, std::array<std::string, kFields>& utf8) {
  if (!Unseal(data)) return false;
  return ForEachStored(data, [&](int f, std::string_view stored, bool compressed) {
    return DecodeOne(stored, compressed, utf8[size_t(f)]);
  });
}

std::string StoredTextCodec::Compress(std::string_view bytes, int level) {
  std::string out(ZSTD_compressBound(bytes.size()), '\0');
  size_t n = ZSTD_compressCCtx(mCCtx, out.data(), out.size(), bytes.data(), bytes.size(),
                               (level >= 1 && level <= 19) ? level : 5);
  if (ZSTD_isError(n)) return {};
  out.resize(n);
  return mCipher && mCipher->On() ? mCipher->Seal(out) : out;
}

std::string StoredTextCodec::Keep(std::string_view bytes) {
  std::string out(1, '\0');
  out.append(bytes);
  return mCipher && mCipher->On() ? mCipher->Seal(out) : out;
}

bool StoredTextCodec::Decompress(std::string_view frame, std::string& bytes) {
  if (!Unseal(frame)) return false;
  if (!frame.empty() && frame[0] == '\0') {
    bytes.assign(frame.substr(1));
    return true;
  }
  unsigned long long size = ZSTD_getFrameContentSize(frame.data(), frame.size());
  if (size == ZSTD_CONTENTSIZE_ERROR || size == ZSTD_CONTENTSIZE_UNKNOWN || size > (1ull << 32))
    return false;
  bytes.resize(size_t(size));
  size_t n = ZSTD_decompressDCtx(mDCtx, bytes.data(), bytes.size(), frame.data(), frame.size());
  if (ZSTD_isError(n)) return false;
  bytes.resize(n);
  return true;
}
