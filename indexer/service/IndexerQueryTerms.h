// IndexerQueryTerms: a client's search terms and result conditions (the records of
// common/SearchTerms.h, read from its command by searchcodec) turned into the index engine's
// queries, and the filter list tidied before a search.
//
// Stateless (static functions): any thread. Nothing throws but std::bad_alloc.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/QuorvalProtocol.h"
#include "common/SearchTerms.h"

#include "lexon/QuorvalQuery.h"

class IndexerQueryTerms {
public:
  // The "SearchOperator" codes of the protocol.
  using Operator = QuorvalProtocol::SearchOperator;
  using enum QuorvalProtocol::SearchOperator;
  // The name written in the query log; "unknown" outside 0..12.
  static const char* OperatorName(int32_t code);

  // Empties the weight list and appends the nine default weights.
  static void SetDefaultWeights(QuorvalQuery& query);
  // Appends engine queries (at most one per record); error is kNoError, or
  // kSearchErrorSyntax after a term the parser cannot read.
  // With logQuery the description of each record is appended to log.
  static void BuildQVQuery(const std::vector<QVQuery>& in, std::vector<QuorvalQuery>& out,
                           QuorvalProtocol::Error& error, std::string& log, bool logQuery);
  // Drops the filters that cannot restrict anything, puts the cheap kinds (0..4, 100 and
  // above) first, and copies the queries, leaving out an attribute query whose filter went.
  static void CopyAndReorderFilters(const std::vector<QVFilter>& inFilters,
                                    std::vector<QVFilter>& outFilters,
                                    const std::vector<QVQuery>& inQueries,
                                    std::vector<QVQuery>& outQueries);
};
