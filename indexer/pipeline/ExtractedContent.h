// ExtractedContent: the text of one extractor "FileContent" result, read from the named
// shared-memory block the helper left it in (UTF-16 code units in machine order).
//
// Static functions; safe for concurrent access on distinct blocks.
#pragma once

#include <cstdint>
#include <string>

typedef struct _mxml_node_s mxml_node_t;

class ExtractedContent {
public:
  // The number of bytes to take from a block of `blockSize` bytes when the result announces
  // `announced` bytes ("ContentSharedMemSize"; `hasAnnounced` false when absent): the
  // announcement when it lies in 0 to blockSize, else the whole block (a negative or
  // oversized announcement cannot make the indexer read outside the block).
  static size_t ByteLength(bool hasAnnounced, int64_t announced, size_t blockSize);
  // Fills `text` with the content of `fileContent` ("ContentSharedMem",
  // "ContentSharedMemSize"; an odd last byte is dropped). Without "ContentSharedMem" the
  // text is empty and the result true. False, with an empty text and the failure in
  // `error` ("ShMm" level text), when the block cannot be opened. Throws only std::bad_alloc.
  static bool Read(mxml_node_t* fileContent, std::u16string& text, std::string* error = nullptr);
};
