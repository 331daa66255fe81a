/*
 * Turns the numeric states of an index, its server and its archive into the translated texts a
 * settings pane shows. Each method works only from its arguments and keeps nothing between calls,
 * so a caller asks again whenever new progress arrives. A text is built from the inside out: a
 * base state is chosen first, then wrapped or extended with notes about compacting, archiving or a
 * pause. Unknown state numbers give no base text instead of an error.
 */
#include "settings/CollectionStatusTexts.h"

#include <QCoreApplication>
#include <QLocale>

#include "toolkit/FileSizeFormatter.h"
#include "toolkit/IntegerFormatter.h"
#include "toolkit/PercentFormatter.h"
#include "toolkit/TextFormat.h"
#include "shell/CompactStatusText.h"

namespace {
QString Collection(const char* key) { return QCoreApplication::translate("CollectionSettings", key); }
QString Progress(const char* key) { return QCoreApplication::translate("IndexingProgress", key); }
QString Archive(const char* key) { return QCoreApplication::translate("ArchiveStatus", key); }
// Negative sizes count as 0 before the cast, which would otherwise turn them into huge unsigned
// numbers. The formatter gets bytes: 3 KiB becomes 3072.
QString Size(int64_t kib) { return FileSizeFormatter::stringForFileSize(uint64_t(std::max<int64_t>(kib, 0)) * 1024); }
}  // namespace

QString CollectionStatusTexts::runState(int32_t runState, bool settingsReceived, int32_t formatMajor) {
  switch (runState) {
    case kQVRunStateNotRunning: return Collection("Stopped");
    case kQVRunStateLaunching: return Collection("Starting…");
    case kQVRunStateRunning:
      // The format number means something only after the settings have arrived; until then a
      // running server is shown without the rebuild note.
      if (settingsReceived && formatMajor <= 2)
        return Collection("Running") + Collection(" (legacy index format - requires rebuild)");
      return Collection("Running");
    case kQVRunStateFailed: return Collection("Starting failed");
    case kQVRunStateQuitting: return Collection("Quitting");
    default: return QString();
  }
}

QString CollectionStatusTexts::healthWarning(int32_t healthFlags, bool* limitsReached) {
  *limitsReached = false;
  // Reached limits outrank maintenance: flags of 3 have both bits set, and give the limits text
  // with limitsReached true. Maintenance alone leaves limitsReached false.
  if (healthFlags & 2) {
    *limitsReached = true;
    return Collection("Index limits reached");
  }
  if (healthFlags & 1) return Collection("Maintenance required");
  return QString();
}

QString CollectionStatusTexts::indexingState(const QVIndexingProgress& p) {
  QString text;
  switch (p.state) {
    case 200: text = Progress("Indexing file names…"); break;
    case 201: text = Progress("Indexing content…"); break;
    case 202: text = Progress("Updating…"); break;
    case 203: text = Progress("Finishing…"); break;
    case 100: text = Progress("Idle"); break;
    case 1: text = Progress("Disk full"); break;
    default: break;
  }
  // Only one of the two notes is shown, and a compact wins over an archive. The sub-state is added
  // after it, so state 202 with a compact and sub-state 1 reads "Updating… (Compact in progress…)
  // (sorting index)".
  if (p.compactCopySizeKiB > 0) text = TextFormat::fill(Progress("%@ (%@)"), {text, Progress("Compact in progress…")});
  else if (p.archiveState == 3) text = TextFormat::fill(Progress("%@ (%@)"), {text, Progress("Archive in progress…")});
  if (p.subState == 1) text += TextFormat::fill(Progress(" (%@)"), {Progress("sorting index")});
  else if (p.subState == 2) text += TextFormat::fill(Progress(" (%@)"), {Progress("optimizing index")});
  return text;
}

QString CollectionStatusTexts::progressCounts(int32_t done, int32_t total) {
  if (done == 0 && total == 0) return QString("");
  const QString doneText = IntegerFormatter::stringForIntValue(done);
  // A done count above the total makes the total useless, so it is left out: 120 of 100 reads "120
  // files", while 100 of 100 still names both.
  if (done > total) return TextFormat::fill(Progress("%@ files"), {doneText});
  return TextFormat::fill(Progress("%@ files of %@"), {doneText, IntegerFormatter::stringForIntValue(total)});
}

// A bar needs a total of at least 1 that is not below the done count: 5 of 10 can be drawn, 0 of 0
// and 120 of 100 cannot.
bool CollectionStatusTexts::progressIndeterminate(int32_t done, int32_t total) { return total < 1 || total < done; }

QString CollectionStatusTexts::indexSize(const QVIndexingProgress& p) {
  QString text = Size(p.indexSizeKiB);
  if (p.compactCopySizeKiB > 0) text = TextFormat::fill(Progress("%@ (+ %@ temporary)"), {text, Size(p.compactCopySizeKiB)});
  // A null description means the compact is not paused.
  const QString paused = CompactStatusText::compactStatusDescription(p.compactStatus);
  if (!paused.isNull()) text = TextFormat::fill(Progress("%@ (compact paused: %@)"), {text, paused});
  return text;
}

QString CollectionStatusTexts::formatDate(int64_t secondsSince1970) {
  // The time is shown in the computer's own time zone, in the short format of the default locale.
  return QLocale().toString(QDateTime::fromSecsSinceEpoch(secondsSince1970), QLocale::ShortFormat);
}

QString CollectionStatusTexts::archiveState(const QVIndexingProgress& p) {
  QString text;
  switch (p.archiveState) {
    case 0: text = Archive("Outdated"); break;
    case 1: text = Archive("Waiting for index flush"); break;
    case 2: text = Archive("Waiting for compact"); break;
    case 3: {
      // An index size of 0 would divide by zero, so it counts as no progress; 512 of 2048 KiB
      // gives 0.25.
      const double ratio = p.indexSizeKiB > 0 ? double(p.archivedKiB) / double(p.indexSizeKiB) : 0.0;
      text = TextFormat::fill(Archive("In progress (%@)"), {PercentFormatter::stringForDoubleValue(ratio)});
      break;
    }
    case 4:
      // The upload state matters only here, once the archive itself is finished.
      switch (p.uploadState) {
        case 0: text = TextFormat::fill(Archive("Up to date (%@)"), {formatDate(p.archiveDate)}); break;
        case 1:
          // Without a total there is no percentage to give. The cast drops the fraction, so 999 of
          // 1000 bytes shows 99, and 100 appears only when all bytes are sent.
          text = p.uploadTotalBytes > 0
                     ? TextFormat::fill(Archive("Uploading (%d %%)"),
                                        {qlonglong(double(p.uploadedBytes) * 100.0 / double(p.uploadTotalBytes))})
                     : Archive("Uploading");
          break;
        case 2: text = TextFormat::fill(Archive("Uploaded (%@)"), {formatDate(p.archiveDate)}); break;
        case 3: {
          QString reason;
          switch (p.uploadFailureReason) {
            case 1: reason = Archive("connection error"); break;
            case 2: reason = Archive("authentication error"); break;
            case 3: reason = Archive("upload script failed"); break;
            // Reasons without a text of their own show the error number and message that came with
            // the progress.
            default:
              reason = TextFormat::fill(Archive("libcurl error %d: %s"),
                                        {p.uploadErrorCode, QString::fromStdString(p.uploadErrorText)});
          }
          text = TextFormat::fill(Archive("Upload failed (%@)"), {reason});
          break;
        }
        case 4: text = Archive("Upload aborted"); break;
        default: break;
      }
      break;
    case 5: text = Archive("Failed"); break;
    default: break;
  }
  const QString paused = CompactStatusText::compactStatusDescription(p.compactStatus);
  // A pause is mentioned only while the archive waits or is being made (states 1 to 3); finished,
  // failed and outdated archives keep their plain text.
  if (!paused.isNull() && p.archiveState >= 1 && p.archiveState <= 3)
    text = TextFormat::fill(Progress("%@ (paused: %@)"), {text, paused});
  return text;
}
