/*
 * Builds the status line from the inside out: the result text first, then the listed share wrapped
 * around it, then the folder.
 */
#include "search/SearchCountText.h"

#include <QCoreApplication>

#include "toolkit/IntegerFormatter.h"

namespace {
QString Tr(const char* english) { return QCoreApplication::translate("SearchPanelController", english); }
QString Number(int64_t n) { return IntegerFormatter::stringForIntegerValue(n); }
}  // namespace

QString SearchCountText::text(const SearchCounts& c, const QString& folderName) {
  QString line;
  switch (c.status) {
    case kIncorrectSearchString: line = Tr("Incorrect search string"); break;
    case kAborted: line = Tr("Search aborted"); break;
    case kNothingIndexed:
    case kNoStoredContents:
    case kCoreException: break;  // shown as alerts
    default: {
      // Widened before adding, so the sum is made in 64 bits.
      const int64_t total = int64_t(c.listed) + c.further;
      if (total >= 2) line = Tr("%1 items found").arg(Number(total));
      else if (total == 1) line = Tr("1 item found");
      else line = Tr("No item found");
    }
  }
  // With 20 listed and 30 further, "50 items found" becomes "20 of 50 items found", or "20 of up
  // to 50 items found" with upTo.
  if (c.further > 0)
    line = (c.upTo ? Tr("%1 of up to %2") : Tr("%1 of %2")).arg(Number(c.listed), line);
  if (!folderName.isEmpty()) {
    // The three-argument arg() fills all places in one pass, so a "%1" inside the folder name
    // stays as it is.
    line = (c.outsideFolder > 0 && c.upTo ? Tr("%1 in “%2” (up to %3 outside)")
                                          : Tr("%1 in “%2” (%3 outside)"))
               .arg(line, folderName, Number(c.outsideFolder));
  }
  return line;
}

QString SearchCountText::launchingText(int32_t launching, int32_t failed) {
  // One failure outweighs any launches still running.
  if (failed >= 1) return Tr("Launching failed");
  if (launching == 1) return Tr("Launching indexer");
  if (launching > 1) return Tr("Launching %1 indexers").arg(launching);
  return QString();
}
