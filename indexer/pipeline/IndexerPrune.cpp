// Pruning at the end of an update: documents whose files were not seen are removed.
#include <string>
#include <vector>

#include "core/IndexerPort.h"
#include "pipeline/PruneSets.h"
#include "pipeline/SessionEnd.h"
#include "bedrock/CLogFile.h"
#include "bedrock/CUTFConverter.h"
#include "lexon/Quorval.h"
#include "bedrock/LogOptions.h"

// Without paths, everything outside the keep set goes; with paths, only documents at or below them
// can go. Relies on SeenDocuments being complete for the area walked.
size_t SessionEnd::PruneOrphanDocuments(const std::vector<std::u16string>& prunePaths) {
  CLogFile* log = mPort.GetLog();
  const bool phaseLines = log && log->HasOption(LogOptions::kPhaseLines);
  const std::vector<int32_t> deleted = mQuorval->GetDeletedDocIDs();
  size_t removed = 0;
  if (prunePaths.empty()) {
    const PruneKeepSet k = ComputeKeepSet(mCrawl.SeenDocuments, deleted);
    if (phaseLines) {
      mQuorval->Sort(true, true);
      QuorvalStatistics stats;
      mQuorval->GetStatistics(stats);
      // The documents count includes deleted ones, hence d - x: with 100 documents, 10 deleted and
      // 70 kept, the line reports 20 orphans.
      const long d = long(stats.documents), x = long(stats.deletedDocuments);
      log->TimedLog("Removing %ld orphan documents (numberOfDocs=%ld, numberOfDeletedDocs=%ld, "
                    "existantDocs=%ld ( + %ld redundantly crawled))...\n",
                    (d - x) - long(k.keep.size()), d, x, long(k.keep.size()),
                    long(k.Redundant()));
    }
    removed = mQuorval->RemoveAllDocumentsBut(k.keep);
  } else {
    std::vector<int> atPath;
    // Each call appends, so atPath ends up holding the ids of all paths together.
    for (const std::u16string& prunePath : prunePaths) GetDocsAtAndInsidePath(prunePath, atPath);
    const size_t indexedAtPath = atPath.size();
    const PruneKeepSet k = ComputeKeepSet(mCrawl.SeenDocuments, deleted);
    // Candidates come from atPath alone, so an unseen document elsewhere in the index is left
    // untouched.
    const std::vector<int32_t> orphans = ComputeOrphans(atPath, k.keep);
    if (phaseLines) {
      // Names only the first path, though the counts cover all of them.
      log->TimedLog("Removing %ld orphan documents in %s (partial update; indexedAtPath=%ld, "
                    "currentlyAtPath=%ld ( + %ld redundantly crawled))...\n",
                    long(orphans.size()), CUTFConverter::ToUTF8(prunePaths[0]).c_str(),
                    long(indexedAtPath), long(k.keep.size()), long(k.Redundant()));
    }
    mQuorval->RemoveDocuments(orphans);
    // The number handed over for removal, whereas the full prune returns the engine's own count.
    removed = orphans.size();
  }
  if (phaseLines) log->TimedLog("...done!\n");
  return removed;
}
