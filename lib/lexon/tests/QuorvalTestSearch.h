// The IDs a search string finds, in the engine's order, for the engine's tests.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lexon/Quorval.h"
#include "lexon/QuorvalQuery.h"
#include "lexon/QuorvalSearcher.h"

namespace quorvaltest {

inline std::vector<int32_t> SearchIDs(Quorval& engine, const std::u16string& text) {
  QuorvalQuery q;
  EXPECT_TRUE(QuorvalQueryText::ParseSearchString(text.c_str(), q.words));
  Quorval::ResultList results;
  bool ranked = true, excerpts = true;
  engine.Searcher().Search({q}, false, true, false, nullptr, results, ranked, excerpts);
  std::vector<int32_t> ids;
  for (const auto& r : results) ids.push_back(r.docID);
  return ids;
}

}  // namespace quorvaltest
