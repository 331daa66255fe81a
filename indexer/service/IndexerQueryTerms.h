// IndexerQueryTerms: the client's search terms ("Query" elements) and result conditions
// ("Filter" elements) as records, the thirteen search operator codes, and their translation
// into the engine's queries.
//
// Stateless (static functions): any thread. Nothing throws but std::bad_alloc.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/QuorvalProtocol.h"

#include "lexon/QuorvalQuery.h"

typedef struct _mxml_node_s mxml_node_t;

// One "Query" element.
struct IndexerQuery {
  std::u16string String;
  int32_t Fields = -1;  // bit mask of the nine fields; -1 all
  int32_t SearchOperator = 4;
  int32_t Proximity = 0;
  int32_t ExactStringIgnoreMask = 0;
};

// One "Filter" element; every absent field reads as 0 or empty.
struct IndexerFilter {
  int32_t FilterKind = 0;
  int32_t FilterOperator = 0;
  int32_t FilterIgnoreMask = 0;
  int32_t FilterRegexOptions = 0;
  int32_t FilterRegexResultOperator = 0;
  std::u16string FilterRegexResultValue;
  std::u16string FilterString;
  std::u16string FilterTokenSeparator;
  int32_t FilterAge = 0;
  int64_t FilterDate = 0;
  int64_t FilterDateRangeStart = 0;
  int64_t FilterDateRangeEnd = 0;
  int32_t FilterFileType = 0;
};

class IndexerQueryTerms {
public:
  // The "SearchOperator" codes of the protocol.
  using Operator = QuorvalProtocol::SearchOperator;
  using enum QuorvalProtocol::SearchOperator;
  // The name written in the query log; "unknown" outside 0..12.
  static const char* OperatorName(int32_t code);

  // Appends one record per direct child "Query" (or "Filter") of command, in order.
  static void GetQuery(mxml_node_t* command, std::vector<IndexerQuery>& out);
  static void GetFilter(mxml_node_t* command, std::vector<IndexerFilter>& out);

  // Empties the weight list and appends the nine default weights.
  static void SetDefaultWeights(QuorvalQuery& query);
  // Appends engine queries (at most one per record); error is 0, or 1 after a syntax error.
  // With logQuery the description of each record is appended to log.
  static void BuildQVQuery(const std::vector<IndexerQuery>& in, std::vector<QuorvalQuery>& out,
                           int32_t& error, std::string& log, bool logQuery);
  // Drops the filters that cannot restrict anything, puts the cheap kinds (0..4, 100 and
  // above) first, and copies the queries, leaving out an attribute query whose filter went.
  static void CopyAndReorderFilters(const std::vector<IndexerFilter>& inFilters,
                                    std::vector<IndexerFilter>& outFilters,
                                    const std::vector<IndexerQuery>& inQueries,
                                    std::vector<IndexerQuery>& outQueries);
};
