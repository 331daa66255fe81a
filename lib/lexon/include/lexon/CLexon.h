// CLexon: the library-wide tables of lexon's text services.
//
// Static only; safe for concurrent access.
#pragma once

#include "lexon/CUnicodeMappingTable.h"

#include <cstdint>

class CLexon {
public:
  // The mapping table of an exact-string ignore mask (bits in CUnicodeMappingTable.h). With
  // exactStringMeaning true (what every caller of the exact-string matchers passes) the mask
  // means just its own bits; with false the word index's fold (Tokenizer::kIndexMask) is
  // added, so that the table compares as indexed words compare. The table lives until the
  // process ends; the same mask gives the same table. Throws nothing.
  static const CUnicodeMappingTable& MappingTableForExactStringIgnoreMask(uint32_t ignoreMask,
                                                                          bool exactStringMeaning);
};
