// IndexerDocData: the packed byte record the indexer keeps with every document of the index
// (Indexer::DocData), and the operations on it: packing, unpacking, the path comparison the
// engine uses to look records up, and the byte-order swap of records from foreign indexes.
//
// The layout depends on the format version (major, minor) of the open index; every function
// takes it. Fields are packed without padding, 32- and 16-bit values in machine byte order
// (little-endian here), texts UTF-8 with one terminating zero byte:
//   ModifDate s32, Size u32, [ItemType u16, Flags u8 (major >= 2)], Path,
//   [Title, Author (major >= 2 or 1.2+)], [AttribDate s32, ContentDate s32 (2.2+)],
//   [Language, Tags, DisplayName (2.3+)], [CreationDate s32 (2.4+)].
//
// Stateless: any thread. A Record owns its buffer; whoever receives a filled one frees it
// with Dealloc. Nothing here throws except std::bad_alloc.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class IndexerDocData {
public:
  // One record in memory: Bytes is an array of Size bytes (null when empty).
  struct Record {
    int32_t Size = 0;
    char* Bytes = nullptr;
  };

  // The unpacked fields. Texts point into the unpacked record (valid while it lives) or at a
  // static empty text; on packing they may be null (empty).
  struct Fields {
    const char* Path = "";
    const char* Title = "";
    const char* Author = "";
    int32_t ModifDate = 0;
    int32_t CreationDate = 0;
    int32_t AttribDate = 0;
    int32_t ContentDate = 0;  // the extracted document's own date; 0 = none
    int64_t Size = 0;
    int32_t ItemType = 0;
    bool ContentIndexed = false;
    bool Visible = true;
    const char* Language = "";
    const char* Tags = "";
    uint32_t Label = 0;
    const char* DisplayName = "";
  };

  // Allocates and fills `out` in the layout of version major.minor (size above 0x7FFFFFFF
  // in whole mebibytes, item type cut to 16 bits, label to 3, a display name equal to a
  // non-empty title as the one byte 0x01).
  static void Alloc(int32_t major, int32_t minor, const Fields& fields, Record& out);
  // Unpacks; fields the record does not hold (older layout, or a record that ends early)
  // get their defaults. Every read stays inside [record, record + size).
  static void Extract(int32_t major, int32_t minor, const char* record, int32_t size,
                      Fields& out);
  static void Extract(int32_t major, int32_t minor, const Record& record, Fields& out) {
    Extract(major, minor, record.Bytes, record.Size, out);
  }
  // Frees the buffer (nothing for an empty record).
  static void Dealloc(const Record& record);

  // The path of a record (or "" when it holds none) as an std::string.
  static std::string PathOf(int32_t major, int32_t minor, const char* record, int32_t size);

  // The engine comparator: byte comparison of the two paths (-1, 0, 1). With prefixMatch the
  // paths are compared over the shorter length and a second path that begins with the first
  // compares equal (used to find the documents below a folder).
  static int Compare(int32_t major, int32_t minor, bool prefixMatch, const void* record1,
                     int32_t size1, const void* record2, int32_t size2);

  // Swaps the byte order of the numeric fields in place; texts and flags are left alone.
  // Never reads or writes past size.
  static void Swap(int32_t major, int32_t minor, void* record, long long size);

  // Cuts text at every separator (left to right, empty pieces kept); an empty separator
  // gives [text]. Returns the number of tokens.
  static size_t tokenizestring(const std::u16string& text, const std::u16string& separator,
                               std::vector<std::u16string>& tokens);

  // Which optional groups a version holds.
  static bool HasTypeAndFlags(int32_t major, int32_t) { return major >= 2; }
  static bool HasTitleAndAuthor(int32_t major, int32_t minor) {
    return major >= 2 || (major == 1 && minor >= 2);
  }
  static bool HasTwoDates(int32_t major, int32_t minor) {
    return major > 2 || (major == 2 && minor >= 2);
  }
  static bool HasLanguageTagsName(int32_t major, int32_t minor) {
    return major > 2 || (major == 2 && minor >= 3);
  }
  static bool HasCreationDate(int32_t major, int32_t minor) {
    return major > 2 || (major == 2 && minor >= 4);
  }
};
