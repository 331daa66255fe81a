// Documents that look like garbage: many distinct words that no other document holds.
#include "QuorvalInternal.h"
#include "QuorvalUpkeepSteps.h"

#include <algorithm>

using namespace quorval_internal;

// Walks every document's term list in ascending ID order, after pending writes are flushed, and
// returns the share of its content words that occur in no other document. With 200 distinct words,
// 150 of them found only there, the score is 0.75. Documents with fewer than uniqueWords distinct
// words are left out.
std::vector<std::pair<int32_t, float>> QuorvalSearcher::FindGarbageDocuments(
    uint32_t uniqueWords) {
  auto& m = QuorvalInternal::Of(mEngine);
  std::vector<std::pair<int32_t, float>> garbage;
  try {
    Xapian::WritableDatabase& db = m.Db();
    m.FlushPending();
    for (Xapian::PostingIterator it = db.postlist_begin(""); it != db.postlist_end(""); ++it) {
      Xapian::docid id = *it;
      uint32_t distinct = 0, single = 0;
      for (Xapian::TermIterator t = db.termlist_begin(id); t != db.termlist_end(id); ++t) {
        const std::string& term = *t;
        if (term.empty() || (term[0] >= 'A' && term[0] <= 'Z')) continue;  // content words only
        ++distinct;
        if (t.get_termfreq() == 1) ++single;
      }
      // The second test keeps a wordless document from dividing by zero when uniqueWords is 0.
      if (distinct >= uniqueWords && distinct > 0)
        garbage.emplace_back(int32_t(id), float(single) / float(distinct));
    }
    std::stable_sort(garbage.begin(), garbage.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    return garbage;
  } catch (...) {
    m.Rethrow(kWhenGarbage, false);
  }
}
