// SearchTab: what a count of new results shows: the count line, the columns and excerpts
// those results allow, the order kept for them and the alert of an engine status.
#include <QCoreApplication>
#include <QLabel>
#include <QLoggingCategory>
#include <QTimer>

#include "search/Alerts.h"
#include "search/MatchesColumnChooser.h"
#include "search/ResultSorter.h"
#include "search/SearchTab.h"
#include "search/SearchTabLayout.h"
#include "search/TabSearch.h"
#include "shell/SearchCenterController.h"
#include "toolkit/ModernRunAlertPanel.h"
#include "toolkit/ToolkitStrings.h"

// The count line of each finished search ("quorval.search" in QT_LOGGING_RULES).
Q_LOGGING_CATEGORY(lcSearch, "quorval.search")

namespace {
QString Tr(const char* english) { return QCoreApplication::translate("SearchPanelController", english); }

// The alert of a status the engine reports instead of results (once the run is done).
void alertForStatus(const SearchCounts& c, bool newStatus) {
  switch (c.status) {
    case SearchCountText::kIncorrectSearchString:
      if (newStatus) Alerts::beep();
      break;
    case SearchCountText::kNothingIndexed:
      if (c.finished) {
        const int answer = ModernRunAlertPanel(Tr("No file or folder has been indexed in index “%1”")
                                                   .arg(SearchCenterController::localizedSourceName(
                                                       c.statusIndexName.toUtf8().constData())),
                                               Tr("Quorval will only find information within indexed folders."),
                                               LocalizableTr::tr("OK"), Tr("Choose Folders…"));
        // The assistant runs after this notification is handled, not inside its delivery.
        if (SearchCenterController* shell = SearchCenterController::sharedInstance(); answer == 0 && shell)
          QTimer::singleShot(0, shell, [shell] { shell->runFirstTime(true); });
      }
      break;
    case SearchCountText::kNoStoredContents:
      if (c.finished)
        ModernRunAlertPanel(Tr("The index does not store document textual contents"),
                            Tr("Some features (especially “exact string” and “regular expression” searches) are "
                               "only available if your index is configured to “store document textual contents”."),
                            LocalizableTr::tr("OK"));
      break;
    case SearchCountText::kCoreException:
      if (c.finished)
        ModernRunAlertPanel(Tr("An unexpected Quorval Core exception occurred"),
                            Tr("A more detailed exception description can be found in the indexer log."),
                            LocalizableTr::tr("OK"));
      break;
  }
}
}  // namespace

void SearchTab::showCounts(const SearchCounts& c, bool newStatus) {
  // The columns shown for these results, then the excerpts that fit the view that shows them.
  mLayoutManager->resultStack()->columnChooser()->updateColumnVisibility(c.ranked, c.excerpts || c.spotlightAttributes);
  mResultViews->updateExcerptRequests();
  mResultViews->resultSorter()->setResultsAreRanked(c.ranked);  // a change sorts again by the column kept for it
  alertForStatus(c, newStatus);
  const QString folder = mTabSearch->query().searchFolder();
  const QString folderName = folder.isEmpty() ? QString() : folder.section('/', -1, -1, QString::SectionSkipEmpty);
  const QString line = SearchCountText::text(c, folderName);
  mShowsLaunching = false;
  mResultCountField->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  mResultCountField->setText(line);
  if (c.finished) qCInfo(lcSearch, "count line: %s", qPrintable(line));
  emit countLineChanged(line);
  mResultViews->resultsReplaced();
}
