// ProgressFacts: the "IndexStatus" tree read into the figures of the progress record.
#include <mxml.h>

#include "CollectionState.h"
#include "common/QuorvalProtocol.h"
#include "quorvalopen/XMLHelper.h"

namespace QP = QuorvalProtocol;

// Builds the figures from scratch for each status, so nothing carries over from an earlier one. A
// null status gives the default figures.
ProgressFacts ProgressFacts::FromStatus(mxml_node_t* status) {
  ProgressFacts f;
  if (!status) return f;
  XMLHelper::GetInt(status, QP::statusStatus, f.state);
  // What the indexer thread does inside the engine refines the state: sorting, or the commit
  // that optimizes the index.
  int32_t task = QP::kTaskNone;
  XMLHelper::GetInt(status, QP::statusTask, task);
  // The task is read separately from the state: 1 stands for sorting, 2 for committing, and with
  // any other task subState keeps its default.
  if (task == QP::kTaskSorting) f.subState = 1;
  if (task == QP::kTaskCommitting) f.subState = 2;
  XMLHelper::GetInt(status, QP::statusItemsDone, f.done);
  XMLHelper::GetInt(status, QP::statusItemsTotal, f.total);
  // While names are crawled the indexer counts the files found and those that will have their
  // contents indexed next.
  XMLHelper::GetInt(status, QP::statusItemsNextPhase, f.eligible);
  XMLHelper::GetInt(status, QP::statusTimeRemaining, f.remainingSeconds);
  // A negative time from the indexer is stored as 0, so -1 and 0 look the same to readers of the
  // record.
  if (f.remainingSeconds < 0) f.remainingSeconds = 0;
  XMLHelper::GetString(status, QP::statusNextExtracted, f.nextFile);
  int64_t date = 0;
  // lastUpdate changes only when a date was read and is above zero; otherwise it keeps its
  // default.
  if (XMLHelper::GetDateTime(status, QP::statusLastUpdateDate, date, false) && date > 0) {
    f.lastUpdate = int32_t(date);
  }
  XMLHelper::GetInt(status, QP::statusDocumentCount, f.documentCount);
  XMLHelper::GetInt(status, QP::statusIndexSizeKB, f.indexSizeKiB);
  XMLHelper::GetInt(status, QP::statusIndexCompactSizeKB, f.compactCopySizeKiB);
  XMLHelper::GetInt(status, QP::statusIndexContentsSizeKB, f.storedContentsSizeKiB);
  XMLHelper::GetInt(status, QP::statusIndexRawFilesSizeKB, f.storedDocumentsSizeKiB);
  XMLHelper::GetInt(status, QP::statusArchiveStatus, f.archiveState);
  XMLHelper::GetInt(status, QP::statusCompactStatus, f.compactStatus);
  XMLHelper::GetInt(status, QP::statusLastArchiveDate, f.archiveDate);
  XMLHelper::GetInt(status, QP::statusCurrentArchiveSizeKB, f.archivedKiB);
  XMLHelper::GetInt(status, QP::statusMissingDiskSpaceForCompact, f.missingFreeSpaceKiB);
  XMLHelper::GetInt(status, QP::statusSanityFlags, f.healthFlags);
  XMLHelper::GetInt(status, QP::statusArchiveUploadStatus, f.uploadState);
  XMLHelper::GetInt(status, QP::statusArchiveUploaderErrorKind, f.uploadFailureReason);
  XMLHelper::GetInt(status, QP::statusArchiveUploaderLibcurlError, f.uploadErrorCode);
  XMLHelper::GetString(status, QP::statusArchiveUploaderLibcurlErrorDescription, f.uploadErrorText);
  XMLHelper::GetInt64(status, QP::statusArchiveUploaderBytesDone, f.uploadedBytes);
  XMLHelper::GetInt64(status, QP::statusArchiveUploaderBytesTotal, f.uploadTotalBytes);
  // The element may be absent, and then the list stays empty. Otherwise its path items are walked
  // in document order, and items without text are skipped; a path listed twice is kept twice.
  if (mxml_node_t* paths = XMLHelper::GetElement(status, QP::statusPathsHavingPrivilegeError)) {
    for (mxml_node_t* item = XMLHelper::GetElement(paths, QP::path); item;
         item = XMLHelper::GetNextTwinElement(item)) {
      std::string path;
      if (XMLHelper::GetString(item, nullptr, path) && !path.empty()) {
        f.privilegeErrorPaths.push_back(path);
      }
    }
  }
  return f;
}

// Copies the figures into the caller's record, overwriting what it held. Two fields of the record,
// blacklistChanged and locationsMissing, are not touched here: they depend on the settings and are
// set by QVGetIndexingProgress.
void ProgressFacts::Fill(QVIndexingProgress& p) const {
  p.state = state;
  p.subState = subState;
  p.total = total;
  p.done = done;
  p.eligible = eligible;
  p.nextFile = nextFile;
  p.remainingSeconds = remainingSeconds;
  p.lastUpdate = lastUpdate;
  p.documentCount = documentCount;
  p.indexSizeKiB = indexSizeKiB;
  p.compactCopySizeKiB = compactCopySizeKiB;
  p.storedContentsSizeKiB = storedContentsSizeKiB;
  p.storedDocumentsSizeKiB = storedDocumentsSizeKiB;
  p.archiveState = archiveState;
  p.compactStatus = compactStatus;
  p.archiveDate = archiveDate;
  p.archivedKiB = archivedKiB;
  p.missingFreeSpaceKiB = missingFreeSpaceKiB;
  p.healthFlags = healthFlags;
  p.uploadState = uploadState;
  p.uploadFailureReason = uploadFailureReason;
  p.uploadErrorCode = uploadErrorCode;
  p.uploadErrorText = uploadErrorText;
  p.uploadedBytes = uploadedBytes;
  p.uploadTotalBytes = uploadTotalBytes;
  // The list is allocated on first use and reused when the same record is filled again, so
  // p.strings must be null or point to a live vector on entry. The assignment replaces the old
  // paths rather than adding to them.
  if (!p.strings) p.strings = new std::vector<std::string>();
  *p.strings = privilegeErrorPaths;
}
