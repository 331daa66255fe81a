// SearchCommandCodec: the one writer and reader of a search command's records. The
// search-center engine writes its terms and conditions into a command element with it, the
// indexer reads them back with it, so that both sides agree on every element, its order, its
// type and the meaning of an absent one.
//
// Element names and order (those of common/QuorvalProtocol.h):
//   "Query": "String", "Fields", "SearchOperator", "Proximity", "ExactStringIgnoreMask";
//   "Filter": "FilterKind", "FilterOperator", "FilterIgnoreMask", "FilterRegexOptions",
//     "FilterRegexResultOperator", "FilterRegexResultValue", "FilterString",
//     "FilterTokenSeparator", "FilterAge", "FilterDate", "FilterDateRangeStart",
//     "FilterDateRangeEnd", "FilterFileType";
//   "Search": its "Query"s, its "Filter"s, "FilterByPath", "MaxResults", "OrOperator",
//     "Timeout" (the caller writes the command's "Tag" first).
// Every field is written, integers in decimal; a peer may leave any out. An absent "Fields"
// reads as every field and an absent "SearchOperator" as kSearchPattern; any other absent or
// unreadable value as 0, false or empty. Texts are UTF-8; a character XML cannot carry (a
// control other than tab, line feed and carriage return; invalid UTF-8) is written as a space.
//
// Stateless: any thread, on a tree the caller owns. Nothing throws but std::bad_alloc.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/SearchTerms.h"

typedef struct _mxml_node_s mxml_node_t;

// What a "Search" command carries besides its tag.
struct SearchCommand {
  std::vector<QVQuery> queries;
  std::vector<QVFilter> filters;
  std::string filterByPath;  // only documents below this path; empty: every one
  int32_t maxResults = 0;
  bool orOperator = false;  // any term may match (else every one must)
  double timeout = 0;       // seconds; 0 none

  bool operator==(const SearchCommand&) const = default;
};

namespace SearchCommandCodec {

// Append one "Query" (or "Filter") child per record to command, in order.
void WriteQueries(mxml_node_t* command, const std::vector<QVQuery>& queries);
void WriteFilters(mxml_node_t* command, const std::vector<QVFilter>& filters);
// Appends every child of a "Search" command but its tag.
void WriteSearch(mxml_node_t* command, const SearchCommand& search);

// One record per direct child "Query" (or "Filter") of command, in document order; elements
// deeper in the tree are not looked at. A null command reads as none.
std::vector<QVQuery> ReadQueries(mxml_node_t* command);
std::vector<QVFilter> ReadFilters(mxml_node_t* command);
SearchCommand ReadSearch(mxml_node_t* command);

}  // namespace SearchCommandCodec
