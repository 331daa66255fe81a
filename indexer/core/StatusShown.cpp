// What an "IndexStatus" tree shows, and the tree itself.
#include "core/StatusShown.h"

#include <mxml.h>

#include "core/CrawlState.h"
#include "core/IndexerSettingsStore.h"
#include "core/IndexerStatus.h"
#include "lexon/Quorval.h"
#include "quorvalopen/XMLHelper.h"

namespace QP = QuorvalProtocol;

namespace {

// Rounds toward zero: 1,023 bytes give 0 and 1,536 give 1. The 32-bit result holds sizes up to
// just under 2 TiB.
int32_t KB(int64_t bytes) { return int32_t(bytes / 1024); }

}  // namespace

// Copies everything into the snapshot, so that it can be compared with an earlier one after the
// crawl, the store or the engine has moved on.
StatusShown StatusShown::Gather(int32_t task, const CrawlState& crawl,
                                const IndexerSettingsStore& store, Quorval* engine,
                                int64_t remaining, const std::string& nextExtracted) {
  StatusShown s;
  s.Status = crawl.StatusCode;
  s.Task = task;
  // Outside these three states the counts keep their default 0, so leftover numbers in the crawl
  // state do not make two idle snapshots differ.
  const bool counting = s.Status == QP::StatusKind::kIndexing ||
                        s.Status == QP::StatusKind::kUpdating ||
                        s.Status == QP::StatusKind::kCrawling;
  if (counting) {
    s.ItemsDone = crawl.ItemsDone;
    s.ItemsTotal = crawl.ItemsTotal;
    s.ItemsNextPhase = crawl.ItemsNextPhase;
  }
  // A crawl keeps the default -1 even if the caller passes an estimate, since Tree shows no
  // remaining time for that state and a ticking value would only make snapshots differ.
  if (s.Status != QP::StatusKind::kCrawling && counting) s.Remaining = remaining;
  if (IndexerStatus::Running(s.Status)) {
    s.LastCrawled = crawl.LastCrawledPath;
    s.NextExtracted = nextExtracted;
  }
  s.OrphanFilesNotPruned = crawl.OrphanFilesNotPruned;
  s.FirstUpdateStopDate = crawl.FirstUpdateStopDate;
  s.LastUpdateStopDate = crawl.LastUpdateStopDate;

  QuorvalStatistics q;
  if (engine) engine->GetStatistics(q);
  // Deleted documents are still part of the engine's count: 1,000 documents with 40 deleted show
  // as 960.
  s.DocumentCount = q.documents - q.deletedDocuments;
  s.IndexSize = q.indexSize;
  s.CompactSize = q.temporarySize;
  s.ContentsSize = q.storedContentsSize;
  s.RawFilesSize = q.storedRawFilesSize;
  s.ArchiveStatus = q.archiveStatus;
  s.CompactStatus = q.compactStatus;
  s.LastArchiveDate = q.lastArchiveDate;
  s.CurrentArchiveSize = q.currentArchiveSize;
  s.MissingDiskSpaceForCompact = q.missingDiskSpaceForCompact;
  s.SanityFlags = q.sanityFlags;
  // The comparison goes path by path in order, so the same paths in another order count as a
  // change.
  s.PathsHavingPrivilegeError = store.State().PathsHavingPrivilegeError;
  s.Upload = store.ArchiveUpload();
  return s;
}

// Reads only the snapshot's own members. The returned owner holds the root and with it every child
// added below; the raw pointer is merely borrowed while the tree is built.
XMLTree StatusShown::Tree() const {
  XMLTree owner(mxmlNewElement(MXML_NO_PARENT, QP::indexStatus));
  mxml_node_t* tree = owner.get();
  XMLHelper::AddInt(tree, QP::statusStatus, int32_t(Status));
  XMLHelper::AddInt(tree, QP::statusTask, Task);
  if (Status == QP::StatusKind::kIndexing || Status == QP::StatusKind::kUpdating) {
    // The counts keep their low 32 bits: 3,000,000,000 goes out as -1,294,967,296, and a reader
    // gets it back by taking the number as unsigned.
    XMLHelper::AddInt(tree, QP::statusItemsDone, int32_t(uint32_t(ItemsDone)));
    XMLHelper::AddInt(tree, QP::statusItemsTotal, int32_t(uint32_t(ItemsTotal)));
    // 0 seconds is a real estimate and is shown; only the -1 of an unknown time leaves the element
    // out.
    if (Remaining >= 0) XMLHelper::AddInt(tree, QP::statusTimeRemaining, int32_t(Remaining));
  } else if (Status == QP::StatusKind::kCrawling) {
    XMLHelper::AddInt(tree, QP::statusItemsDone, int32_t(uint32_t(ItemsDone)));
    XMLHelper::AddInt(tree, QP::statusItemsNextPhase, int32_t(uint32_t(ItemsNextPhase)));
  }
  // Must stay the same test as in Gather, which fills these two texts only for a running status.
  if (IndexerStatus::Running(Status)) {
    XMLHelper::AddString(tree, QP::statusLastCrawled, LastCrawled, true);
    if (!NextExtracted.empty())
      XMLHelper::AddString(tree, QP::statusNextExtracted, NextExtracted, true);
  }
  XMLHelper::AddBool(tree, QP::statusOrphanFilesNotPruned, OrphanFilesNotPruned);
  XMLHelper::AddDateTime(tree, QP::statusFirstUpdateDate, FirstUpdateStopDate, false);
  XMLHelper::AddDateTime(tree, QP::statusLastUpdateDate, LastUpdateStopDate, false);

  XMLHelper::AddInt(tree, QP::statusDocumentCount, DocumentCount);
  XMLHelper::AddInt(tree, QP::statusIndexSizeKB, KB(IndexSize));
  XMLHelper::AddInt(tree, QP::statusIndexCompactSizeKB, KB(CompactSize));
  XMLHelper::AddInt(tree, QP::statusIndexContentsSizeKB, KB(ContentsSize));
  XMLHelper::AddInt(tree, QP::statusIndexRawFilesSizeKB, KB(RawFilesSize));
  XMLHelper::AddInt(tree, QP::statusArchiveStatus, ArchiveStatus);
  XMLHelper::AddInt(tree, QP::statusCompactStatus, CompactStatus);
  XMLHelper::AddInt(tree, QP::statusLastArchiveDate, LastArchiveDate);
  XMLHelper::AddInt(tree, QP::statusCurrentArchiveSizeKB, KB(CurrentArchiveSize));
  // In KB like the sizes above, although this name does not say so; a shortage below 1,024 bytes
  // shows as 0.
  XMLHelper::AddInt(tree, QP::statusMissingDiskSpaceForCompact, KB(MissingDiskSpaceForCompact));
  XMLHelper::AddInt(tree, QP::statusSanityFlags, SanityFlags);

  // Added even when there are no paths, so an empty list is an element without children rather
  // than a missing one.
  mxml_node_t* privilege = XMLHelper::AddElement(tree, QP::statusPathsHavingPrivilegeError);
  for (const std::string& path : PathsHavingPrivilegeError)
    XMLHelper::AddString(privilege, "Path", path, true);
  XMLHelper::AddConditionalInt(tree, QP::statusArchiveUploadStatus, Upload.Status);
  XMLHelper::AddConditionalInt(tree, QP::statusArchiveUploaderErrorKind, Upload.ErrorKind);
  XMLHelper::AddConditionalInt(tree, QP::statusArchiveUploaderLibcurlError, Upload.LibcurlError);
  XMLHelper::AddConditionalString(tree, QP::statusArchiveUploaderLibcurlErrorDescription,
                                  Upload.LibcurlErrorDescription);
  // Upload progress goes out in bytes as 64-bit numbers, without the rounding and the 32-bit limit
  // of KB.
  XMLHelper::AddConditionalInt64(tree, QP::statusArchiveUploaderBytesDone, Upload.BytesDone);
  XMLHelper::AddConditionalInt64(tree, QP::statusArchiveUploaderBytesTotal, Upload.BytesTotal);
  return owner;
}
