// StoredTextCodec: the form of a document's stored texts in its Xapian document data.
//
// Data: one format byte (1), then per field 0..8 a varint (length << 1 | compressed) and
// that many bytes: the field's UTF-8 text, as a zstd frame when compressed (with the index's
// dictionary when it has one). Short texts and texts zstd cannot shrink are stored plain.
// Empty data means "no stored texts".
//
// With a cipher that is on, the whole data (and each stored file copy) is sealed with it
// (StoredCipher.h) after compression.
//
// Owns its zstd contexts; one thread at a time (the engine's).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "lexon/QuorvalPreparedDocument.h"

class StoredCipher;
struct ZSTD_CCtx_s;
struct ZSTD_DCtx_s;
struct ZSTD_CDict_s;
struct ZSTD_DDict_s;

class StoredTextCodec {
public:
  static constexpr int kFields = 9;
  using Fields = std::array<std::u16string_view, kFields>;

  StoredTextCodec();
  ~StoredTextCodec();
  StoredTextCodec(const StoredTextCodec&) = delete;
  StoredTextCodec& operator=(const StoredTextCodec&) = delete;

  // Level 1..19 (others become 5); dictionary may be empty.
  void Configure(int level, const std::string& dictionary);
  const std::string& Dictionary() const { return mDictionary; }
  // The cipher that seals what Encode and Compress give (not owned; null = none).
  void SetCipher(const StoredCipher* cipher) { mCipher = cipher; }

  // The compression in use, to pack fields on other threads (PackField); replaced, never
  // changed, by Configure.
  std::shared_ptr<const QuorvalTextPacking> Packing() const { return mPacking; }
  // One field's stored form (varint, then plain or compressed UTF-8) appended to out. Any
  // thread, one context per thread.
  static void PackField(const QuorvalTextPacking& packing, ZSTD_CCtx_s* context,
                        std::u16string_view text, std::string& out);

  // prepared: fields packed on another thread with Packing() (others are packed here).
  std::string Encode(const Fields& fields, const QuorvalPreparedDocument* prepared = nullptr);
  // UTF-8 of one field; false when the data is empty or damaged.
  bool DecodeField(std::string_view data, int field, std::string& utf8);
  // UTF-8 of every field; false when the data is empty or damaged.
  bool DecodeAll(std::string_view data, std::array<std::string, kFields>& utf8);

  // Whole-buffer compression without dictionary (stored copies of files).
  std::string Compress(std::string_view bytes, int level);
  // A stored copy kept as it is: a 0 byte (which no zstd frame begins with), then the bytes.
  std::string Keep(std::string_view bytes);
  // The bytes of what Compress or Keep gave; false when it is damaged.
  bool Decompress(std::string_view frame, std::string& bytes);

private:
  bool DecodeOne(std::string_view stored, bool compressed, std::string& utf8);
  // The data as the codec wrote it before sealing; false when it does not open.
  bool Unseal(std::string_view& data);

  std::string mDictionary;
  std::shared_ptr<const QuorvalTextPacking> mPacking;
  ZSTD_CCtx_s* mCCtx = nullptr;
  ZSTD_DCtx_s* mDCtx = nullptr;
  ZSTD_DDict_s* mDDict = nullptr;
  const StoredCipher* mCipher = nullptr;
  std::string mOpened;
};
