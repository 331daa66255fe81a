// The insides of a QuorvalPreparedDocument, for the engine's source files.
#pragma once

#include "lexon/QuorvalPreparedDocument.h"

#include <xapian.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>

struct ZSTD_CDict_s;

struct QuorvalPreparedDocument::Terms {
  Xapian::Document doc;  // the words of the prepared fields, with positions
  uint32_t fields = 0;   // bit f: field f is in
  // Stored texts packed on the preparing thread, and the compression they were packed with.
  std::array<std::string, 9> packed;
  uint32_t packedFields = 0;  // bit f: packed[f] holds field f
  std::shared_ptr<const QuorvalTextPacking> packing;
  std::unique_ptr<QuorvalWriteHold> hold;  // handed to the engine with the document
};

// A snapshot of the stored texts' compression: level and dictionary. Immutable; shared by
// the engine and the threads that pack texts for it.
class QuorvalTextPacking {
public:
  QuorvalTextPacking(int level, const std::string& dictionary);
  ~QuorvalTextPacking();
  QuorvalTextPacking(const QuorvalTextPacking&) = delete;
  QuorvalTextPacking& operator=(const QuorvalTextPacking&) = delete;

  int mLevel;
  ZSTD_CDict_s* mDictionary;  // owned; null without a dictionary (safe for concurrent use)
};
