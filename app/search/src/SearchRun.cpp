// The search-running part of a search tab: building the engine search from the tab (sources,
// query strings, filters, search folder), starting it, polling its progress and reading its
// signals into the count line and the rows.
#include "search/SearchTab.h"

#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QProgressBar>
#include <QAbstractItemView>
#include <QTableView>

#include "search/MatchesModel.h"
#include "search/SearchEngineCalls.h"
#include "search/SearchTabLayout.h"
#include "search/SearchSourceList.h"
#include "search/SearchTermWriter.h"
#include "searchcenter/QVSearchCenterEngine.h"
#include "shell/SearchCenterController.h"
#include "toolkit/ModernRunAlertPanel.h"
#include "toolkit/UserDefaults.h"

// The count line of each finished search ("quorval.search" in QT_LOGGING_RULES).
Q_LOGGING_CATEGORY(lcSearch, "quorval.search")

namespace {
QString Tr(const char* english) { return QCoreApplication::translate("SearchPanelController", english); }
}  // namespace

uint32_t SearchTab::adjustSearchFieldMask(uint32_t mask) const {
  if ((mask == 0xFE || mask == 0xFF) && UserDefaults::standardUserDefaults().boolForKey("IgnoreOtherMetadata"))
    return mask & 0xDF;
  return mask;
}

void SearchTab::setMaxResults(uint32_t maxResults) {
  if (maxResults == mMaxResults) return;
  mMaxResults = maxResults;
  performSearch();
}

void SearchTab::performSearch() {
  if (!mSearch) return;
  if (mCriteria.empty() && mQueryField->text().isEmpty()) return;  // nothing at all: not even an abort
  mSearchTabStillVirgin = false;
  SearchEngineCalls& calls = SearchEngineCalls::shared();
  calls.abortSearch(mSearch);
  buildSearchString();
  mResultCountField->clear();

  bool ready = setupSearch(mSearch, true);
  if (!ready) {
    const int answer = ModernRunAlertPanel(Tr("No index selected"),
                                           Tr("You must select at least one index in which to search."),
                                           QCoreApplication::translate("QPlatformTheme", "OK"),
                                           QCoreApplication::translate("QPlatformTheme", "Cancel"));
    if (answer == 1 && mSourceList->checkEveryAvailableIndex()) ready = setupSearch(mSearch, true);
  }
  if (ready) {
    mMatches->reset(0);
    calls.performSearch(mSearch, !mCriteria.empty() && mAnyCriterion, mMaxResults, 0.0);
    mProgress->setRange(0, 0);  // indeterminate until the first poll
    mProgress->setVisible(true);
    mProgressTimer.start();
    mSearchInProgress = true;
    mSearchDone = false;
  } else {
    mMatches->reset(0);
  }
  mWriteSettingsTimer.start();  // written 10 s after the last run
}

bool SearchTab::setupSearch(QVSearchRef search, bool usingSearchString) {
  if (!search) return false;
  SearchEngineCalls& calls = SearchEngineCalls::shared();
  calls.resetSearch(search);
  bool added = false;
  for (QVSourceRef source : mSourceList->checkedSources()) added = calls.addSource(search, source) || added;
  if (!usingSearchString || !added) return added;
  if (mCriteria.empty()) {
    const QByteArray text = mQueryField->text().toUtf8();
    calls.setSimpleSearchString(search, text.constData(), adjustSearchFieldMask(mSearchOnFields));
    mCurrentTabName = mQueryField->text();
  } else {
    addCriteria(search);
  }
  calls.setSearchFilterByPath(search, mSearchFolder.toUtf8().constData());
  emit tabNameChanged(mCurrentTabName);
  return true;
}

void SearchTab::setCriteria(std::vector<CriterionRecord> criteria, bool any) {
  mCriteria = std::move(criteria);
  mAnyCriterion = any;
}

void SearchTab::addCriteria(QVSearchRef search) {
  SearchEngineCalls& calls = SearchEngineCalls::shared();
  bool matchAllAdded = false;
  mCurrentTabName.clear();
  for (size_t i = 0; i < mCriteria.size(); ++i) {
    const CriterionRecord& row = mCriteria[i];
    QVQuery query;
    if (row.getQuery(&query)) {
      query.searchFields = adjustSearchFieldMask(query.searchFields);
      QString name;
      if (query.queryOperator == SearchTermWriter::kFindAllDocuments && matchAllAdded) {
        name = Tr("All Documents");
      } else if (query.queryOperator == SearchTermWriter::kIncludesAnchoredExactString && query.searchString.empty()) {
        // an empty exact string adds nothing
      } else {
        calls.addComplexSearchString(search, query);
        if (query.queryOperator == SearchTermWriter::kFindAllDocuments) {
          matchAllAdded = true;
          name = Tr("All Documents");
        } else {
          name = QString::fromStdString(query.searchString);
        }
      }
      if (i == 0) mCurrentTabName = name;
      else if (!name.isEmpty()) mCurrentTabName += (mCurrentTabName.isEmpty() ? "" : " ") + name;
    }
    QVFilter filter;
    QString error;
    int64_t position = CriterionRecord::kNotFound;
    if (!row.getFilter(&filter, &error, &position)) continue;
    if (position != CriterionRecord::kNotFound) {
      const QString title = Tr("Regular expression error at character %1: %2").arg(position + 1).arg(error);
      QTimer::singleShot(0, this, [this, title] { delayedError(title, QString(), "OK"); });
      continue;
    }
    if (filter.filterKind == 200) calls.addFileTypeFilter(search, uint32_t(filter.fileType));
    else if (filter.filterKind < 100) calls.addTextFilter(search, filter);
    else calls.addDateFilter(search, filter);
  }
}

void SearchTab::delayedError(const QString& title, const QString& details, const QString& button) {
  ModernRunAlertPanel(title, details, button);
}

void SearchTab::buildSearchString() {
  if (mCriteria.empty()) {
    mSearchString = mQueryField->text();
  } else {
    mSearchString.clear();
    auto append = [this](const QString& term) {
      if (term.isEmpty()) return;
      if (!mSearchString.isEmpty()) mSearchString += ' ';
      mSearchString += term;
    };
    for (const CriterionRecord& row : mCriteria) {
      QVQuery query;
      QVFilter filter;
      if (row.getQuery(&query)) {
        const QString text = query.queryOperator == SearchTermWriter::kFindAllDocuments
                                 ? QString()
                                 : QString::fromStdString(query.searchString);
        if (query.searchFields & 0x01)
          append(SearchTermWriter::formatSearchString(text, query.queryOperator, query.proximity,
                                                      query.exactStringIgnoreMask, 0));
      } else if (row.getFilter(&filter) && (filter.filterKind == 5 || filter.filterKind == 7) &&
                 (filter.filterOperator == 0 || filter.filterOperator == 4)) {
        const QString all = QString::fromStdString(filter.filterString);
        const QString separator = QString::fromStdString(filter.filterTokenSeparator);
        const QStringList values = separator.isEmpty() ? QStringList{all} : all.split(separator);
        QStringList terms;
        for (const QString& value : values) {
          const bool regex = filter.filterOperator == 4;
          terms << SearchTermWriter::formatSearchString(
              value, regex ? SearchTermWriter::kIncludesRegExp : SearchTermWriter::kIncludesUnanchoredExactString, 0,
              regex ? 0 : uint32_t(filter.filterIgnoreMask), uint32_t(filter.filterRegexOptions));
        }
        append(terms.join(' '));
      }
    }
  }
  mSearchWordList.clear();
  const std::u16string utf16 = mSearchString.toStdU16String();
  QuorvalQueryText::ParseSearchString(utf16.c_str(), mSearchWordList);
}

void SearchTab::searchProgress() {
  if (!mSearch || !mSearchInProgress) return;
  uint32_t phase = 0;
  float fraction = -1;
  QVGetSearchProgress(mSearch, &phase, &fraction);
  if (phase == 0 || fraction < 0) {
    mProgress->setToolTip(QString());
    mProgress->setRange(0, 0);
  } else {
    mProgress->setRange(0, 100);
    mProgress->setValue(int(fraction * 100.0));
    const char* tip = phase == 2   ? "Abort regular expression searching"
                      : phase == 3 ? "Abort searching exact strings"
                      : phase == 4 ? "Abort filtering"
                      : phase == 5 ? "Abort searching exact strings"
                                   : "Abort search";
    mProgress->setToolTip(Tr(tip));
  }
  mProgressTimer.start();
}

void SearchTab::abortSearchProgress() {
  if (mSearch) SearchEngineCalls::shared().abortSearch(mSearch);
}

void SearchTab::searchFinished() {
  mProgressTimer.stop();
  mProgress->setRange(0, 100);
  mProgress->setValue(0);
  mProgress->setVisible(false);
  mSearchInProgress = false;
  mSearchDone = true;
}

void SearchTab::searchNotificationCallback() {
  if (!mSearch || !sSearchCenterRef) return;
  if (QVGetSearchWithResults(sSearchCenterRef) == mSearch) {
    displayNumberOfResults();
    if (mLastCounts.finished) searchFinished();
    currentResultTable()->clearSelection();
    currentResultTable()->scrollToTop();
    mMatches->reset(mLastCounts.listed);
  }
  int32_t first = 0, last = -1;
  if (QVIsMatchesInfoAvailable(mSearch, &first, &last)) mMatches->rowsArrived(first, last);
}

void SearchTab::displayNumberOfResults() {
  SearchCounts c;
  uint8_t upTo = 0, ranked = 0, excerpts = 0, spotlight = 0, finished = 0;
  const char* indexName = "";
  QVCountMatches(mSearch, &c.listed, &c.further, &upTo, &c.outsideFolder, &ranked, &excerpts,
                 &spotlight, &finished, &c.status, &indexName);
  c.upTo = upTo;
  c.ranked = ranked;
  c.excerpts = excerpts;
  c.spotlightAttributes = spotlight;
  c.finished = finished;
  c.statusIndexName = QString::fromUtf8(indexName ? indexName : "");
  const bool newStatus = c.status != mLastCounts.status || !mLastCounts.finished;
  mLastCounts = c;

  switch (c.status) {
    case SearchCountText::kIncorrectSearchString:
      if (newStatus) QApplication::beep();
      break;
    case SearchCountText::kNothingIndexed:
      if (c.finished)
        ModernRunAlertPanel(Tr("No file or folder has been indexed in index “%1”")
                                .arg(SearchCenterController::localizedSourceName(indexName)),
                            Tr("Quorval will only find information within indexed folders."),
                            QCoreApplication::translate("QPlatformTheme", "OK"));
      break;
    case SearchCountText::kNoStoredContents:
      if (c.finished)
        ModernRunAlertPanel(Tr("The index does not store document textual contents"),
                            Tr("Some features (especially “exact string” and “regular expression” searches) are "
                               "only available if your index is configured to “store document textual contents”."),
                            QCoreApplication::translate("QPlatformTheme", "OK"));
      break;
    case SearchCountText::kCoreException:
      if (c.finished)
        ModernRunAlertPanel(Tr("An unexpected Quorval Core exception occurred"),
                            Tr("A more detailed exception description can be found in the indexer log."),
                            QCoreApplication::translate("QPlatformTheme", "OK"));
      break;
  }
  const QString folderName = mSearchFolder.isEmpty() ? QString() : mSearchFolder.section('/', -1, -1, QString::SectionSkipEmpty);
  const QString line = SearchCountText::text(c, folderName);
  mShowsLaunching = false;
  mResultCountField->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  mResultCountField->setText(line);
  if (c.finished) qCInfo(lcSearch, "count line: %s", qPrintable(line));
  emit countLineChanged(line);
}

QAbstractItemView* SearchTab::currentResultTable() const { return mLayoutManager->currentResultTable(); }
