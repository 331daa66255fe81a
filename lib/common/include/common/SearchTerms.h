// SearchTerms: the records of what a search looks for, one set for every side: the search
// terms (`QVQuery`), the result conditions (`QVFilter`) and the search operator codes. The
// application fills them, the search-center engine keeps them (bookmarks, templates) and
// writes them into a command, and the indexer reads them back into the same records
// (`searchcodec/SearchCommandCodec.h` is the one writer and reader).
//
// Plain values: copies are deep, no thread rule of their own. Texts are UTF-8. Nothing here
// knows the wire; the element names are in `common/QuorvalProtocol.h`.
#pragma once

#include <cstdint>
#include <string>

// The search operator codes of `QVQuery::queryOperator` (the indexer's query log names them
// after the constants, without the "k").
enum QVSearchOperator : uint32_t {
  kIncludesAllWords = 0,
  kIncludesAnyWord = 1,
  kIncludesExactPhrase = 2,
  kDoesNotIncludeWords = 3,
  kSearchPattern = 4,  // the text in the query parser's own syntax
  kDoesNotIncludeExactPhrase = 5,
  kProximitySearch = 6,
  kIncludesAnchoredExactString = 7,
  kIncludesRegExp = 8,
  kDoesNotIncludeRegExp = 9,
  kIncludesUnanchoredExactString = 10,
  kDoesNotIncludeUnanchoredExactString = 11,
  kFindAllDocuments = 12,  // every document; the text is ignored
};
inline constexpr uint32_t kSearchOperatorCount = 13;

// One search term.
struct QVQuery {
  std::string searchString;
  uint32_t searchFields = 0;   // bit mask of the nine fields (0x1 content … 0x100 Spotlight
                               // attributes); 0xFFFFFFFF every field
  uint32_t queryOperator = 0;  // a QVSearchOperator
  uint32_t proximity = 0;      // words, for kProximitySearch
  uint32_t exactStringIgnoreMask = 0;  // bits 0x1 "c" … 0x20 "k", for the exact strings

  bool operator==(const QVQuery&) const = default;
};

// One condition on a found document's record or stored texts.
struct QVFilter {
  int32_t filterKind = 0;  // 200 file type, 50 Spotlight attribute, <100 text, >=100 date
  int32_t filterOperator = 0;
  int32_t filterIgnoreMask = 0;
  int32_t filterRegexOptions = 0;
  int32_t filterRegexResultOperator = 0;
  std::string filterRegexResultValue;
  std::string filterString;
  std::string filterTokenSeparator;  // between the tokens of filterString; empty: one token
  int32_t ageInSeconds = 0;
  int64_t date = 0;  // seconds since 1970
  int64_t dateRangeStart = 0;
  int64_t dateRangeEnd = 0;  // exclusive
  int32_t fileType = 0;      // kind 200: the item type wanted; -1 any

  bool operator==(const QVFilter&) const = default;
};
