// The search-running part of a search tab: building the engine search from the tab (sources,
// query strings, filters, search folder), starting it and polling its progress.
#include "search/SearchTab.h"

#include <QApplication>
#include <QCompleter>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QStringListModel>
#include <QCoreApplication>
#include <QLabel>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QShortcut>
#include <QToolButton>
#include <QLoggingCategory>
#include <QProgressBar>
#include <QAbstractItemView>
#include <QTableView>

#include "search/ContentReceiver.h"
#include "search/ExcerptLengthEstimate.h"
#include "search/MatchesModel.h"
#include "search/SearchEngineCalls.h"
#include "search/SearchTabAppearance.h"
#include "search/SearchTabLayout.h"
#include "search/SearchSourceList.h"
#include "search/SearchTermWriter.h"
#include "search/SearchWindow.h"
#include "search/SuggestPopover.h"
#include "searchcenter/QVSearchCenterEngine.h"
#include "shell/SearchCenterController.h"
#include "toolkit/AlertAccessoryViews.h"
#include "toolkit/ModernRunAlertPanel.h"
#include "toolkit/ProgressIndicatorToolTip.h"
#include "toolkit/UserDefaults.h"
#include "toolkit/ToolkitStrings.h"

namespace {
// The translations are looked up under the "SearchPanelController" context, whatever the class
// here is called; another context would show the English text.
QString Tr(const char* english) { return QCoreApplication::translate("SearchPanelController", english); }

}  // namespace

uint32_t SearchTab::adjustSearchFieldMask(uint32_t mask) const {
  // Just the two broadest masks are narrowed, by clearing bit 0x20: 0xFE becomes 0xDE and 0xFF
  // becomes 0xDF. Another mask comes back unchanged even if it has that bit.
  if ((mask == 0xFE || mask == 0xFF) && UserDefaults::standardUserDefaults().boolForKey("IgnoreOtherMetadata"))
    return mask & 0xDF;
  return mask;
}

void SearchTab::setMaxResults(uint32_t maxResults) {
  // An unchanged limit must not restart the search. A new limit is kept even when performSearch
  // returns early because there is nothing to search for, and then applies to the next run.
  if (maxResults == mMaxResults) return;
  mMaxResults = maxResults;
  performSearch();
}

void SearchTab::performSearchFromUser() {
  if (!mSearch) return;
  // With Control held at the moment of the call the search goes to a new tab and this tab's
  // results stay; otherwise it runs here.
  if (!(QGuiApplication::keyboardModifiers() & Qt::ControlModifier)) {
    performSearch();
    return;
  }
  performSearchInNewTabFromUser();
}

void SearchTab::performSearchInNewTabFromUser() {
  if (!mSearch) return;
  // The query field counts only while there are no criteria, so an empty field is no reason to
  // stop when criteria exist.
  if (mCriteria.empty() && mQueryField->text().isEmpty()) return;
  if (mCriteria.empty()) fixCurlyQuotesIn(mQueryField);
  if (mAutocompleteCommandTag != 0 && mSearchButtonVisible) mAutocompletePendingButCancelled = true;
  mSearchTabStillVirgin = false;
  performSearchInNewTab();
  mWriteSettingsTimer.start();
}

void SearchTab::performSearchInNewTab() {
  // A search of its own, without callback, only to fill a bookmark for the new tab.
  SearchEngineCalls& calls = SearchEngineCalls::shared();
  // The tab's own mSearch is left alone, so a search running here continues. The temporary one is
  // never started and must be released on each path below this point.
  QVSearchRef temporary = calls.newSearch(sSearchCenterRef, 0, true, 0, nullptr, nullptr);
  if (!temporary) return;
  // With no checked source setupSearch returns false and no tab opens. The name signal is off
  // because this tab keeps showing its own search, although mCurrentTabName itself is still
  // rewritten.
  if (setupSearch(temporary, true, false, nullptr)) {
    QVBookmark bookmark;
    QVSetBookmarkFromSearch(temporary, nullptr, &bookmark);
    if (auto* window = qobject_cast<SearchWindow*>(this->window())) {
      if (SearchTab* tab = window->createNewTabAndSelect(false))
        tab->setupWithBookmark(bookmark, true, true, false, true, true);
    }
  }
  calls.releaseSearch(temporary);
}

void SearchTab::performSearch() {
  if (!mSearch) return;
  if (mCriteria.empty() && mQueryField->text().isEmpty()) return;  // nothing at all: not even an abort
  // Must come before buildSearchString and setupSearch, which both read the field's text, so that
  // the highlighted words and the engine's query agree.
  if (mCriteria.empty()) fixCurlyQuotesIn(mQueryField);
  if (mAutocompleteCommandTag != 0 && mSearchButtonVisible) mAutocompletePendingButCancelled = true;
  mSearchTabStillVirgin = false;
  mLiveSearchWaiting = false;
  if (mSuggestPopover) mSuggestPopover->hide();
  SearchEngineCalls& calls = SearchEngineCalls::shared();
  // The previous run is aborted before setupSearch resets and refills the same search object.
  calls.abortSearch(mSearch);
  // Fills mSearchWordList, which setHighlight needs further down. The engine doesn't get its query
  // from here but from setupSearch.
  buildSearchString();
  mResultCountField->clear();
  mFilterSpotlightAttributes.clear();

  // False means that no source could be added, in practice that no index is checked.
  bool ready = setupSearch(mSearch, true, true, &mFilterSpotlightAttributes);
  if (!ready) {
    const int answer = ModernRunAlertPanel(Tr("No index selected"),
                                           Tr("You must select at least one index in which to search."),
                                           LocalizableTr::tr("OK"),
                                           LocalizableTr::tr("Cancel"));
    // 1 is the first button, OK. The setup is repeated only if checkEveryAvailableIndex has newly
    // checked something; if it found nothing to check, a second attempt would fail like the first.
    if (answer == 1 && mSourceList->checkEveryAvailableIndex())
      ready = setupSearch(mSearch, true, true, &mFilterSpotlightAttributes);
  }
  if (ready) {
    mMatches->setHighlight(mSearchWordList, mFilterSpotlightAttributes);
    mMatches->reset(0);
    // mAnyCriterion may still be set from earlier criteria, so it counts only while there are
    // criteria; a plain query from the field passes false.
    calls.performSearch(mSearch, !mCriteria.empty() && mAnyCriterion, mMaxResults, 0.0);
    auto* progress = static_cast<ProgressIndicatorToolTip*>(mProgress);
    progress->setIndeterminate(true);  // until the first poll
    progress->startAnimation();
    progress->setAbortable(true, [this] { abortSearchProgress(); });
    // Starts the polling; searchProgress then restarts the timer itself after each poll until the
    // search is over.
    mProgressTimer.start();
    mSearchInProgress = true;
    mSearchDone = false;
  } else {
    // Without a source the old results are cleared too, since they no longer belong to the query
    // shown.
    mMatches->reset(0);
  }
  mWriteSettingsTimer.start();  // written 10 s after the last run
}

void SearchTab::liveSearch() {
  if (!mQueryField->hasFocus()) mQueryField->setFocus();
  // One search at a time while typing: the next starts when this one is done.
  if (mSearchInProgress && !mSearchDone) {
    // Keystrokes during a run only set this flag, so ten of them ask for one further search, not
    // ten. performSearch clears it when it starts.
    mLiveSearchWaiting = true;
    return;
  }
  performSearch();
}

// Empties the search and fills it again from the tab: sources first, then query, filters and
// folder. Returns whether at least one source was added, which performSearch takes as the
// condition for starting. The optional attributes list is emptied first, so it never keeps keys
// from an earlier setup.
bool SearchTab::setupSearch(QVSearchRef search, bool usingSearchString, bool updateTabName, QStringList* attributes) {
  if (attributes) attributes->clear();
  if (!search) return false;
  SearchEngineCalls& calls = SearchEngineCalls::shared();
  calls.resetSearch(search);
  bool added = false;
  // addSource stands left of the "||" on purpose: the other way round, the first success would
  // skip the call for the remaining sources.
  for (QVSourceRef source : mSourceList->checkedSources()) added = calls.addSource(search, source) || added;
  // Without the search string just the sources are set; query, filters and folder stay as
  // resetSearch left them.
  if (!usingSearchString || !added) return added;
  if (mCriteria.empty()) {
    // The field holds the search syntax ("-word", quotes, wildcards…): the engine parses it as
    // a pattern, where the all-words operator would drop what the syntax says.
    const QVQuery field{mQueryField->text().toStdString(), adjustSearchFieldMask(mSearchOnFields),
                        SearchTermWriter::kSearchPattern, 0, 0};
    calls.addComplexSearchString(search, field);
    mCurrentTabName = mQueryField->text();
  } else {
    addCriteria(search, attributes);
  }
  // Set on each full setup, also when mSearchFolder is empty.
  calls.setSearchFilterByPath(search, mSearchFolder.toUtf8().constData());
  if (updateTabName) emit tabNameChanged(mCurrentTabName);
  return true;
}

void SearchTab::setCriteria(std::vector<CriterionRecord> criteria, bool any) {
  mCriteria = std::move(criteria);
  mAnyCriterion = any;
}

// Turns the criteria rows into engine queries and filters and builds the tab name from the query
// texts. A row is asked for both a query and a filter, and one that gives neither adds nothing.
// The keys found in regular expression filters go to attributes, for highlighting.
void SearchTab::addCriteria(QVSearchRef search, QStringList* attributes) {
  SearchEngineCalls& calls = SearchEngineCalls::shared();
  bool matchAllAdded = false;
  mCurrentTabName.clear();
  for (size_t i = 0; i < mCriteria.size(); ++i) {
    const CriterionRecord& row = mCriteria[i];
    QVQuery query;
    if (row.getQuery(&query)) {
      query.searchFields = adjustSearchFieldMask(query.searchFields);
      QString name;
      // A second "all documents" row still adds to the name but isn't sent to the engine again.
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
      // The first row sets the name even if it has no text, and later rows add a space only after
      // something: "", "red", "blue" gives "red blue" without a leading space.
      if (i == 0) mCurrentTabName = name;
      else if (!name.isEmpty()) mCurrentTabName += (mCurrentTabName.isEmpty() ? "" : " ") + name;
    }
    QVFilter filter;
    QString error;
    int64_t position = CriterionRecord::kNotFound;
    if (!row.getFilter(&filter, &error, &position)) continue;
    // A position is reported when the expression is faulty. That filter is left out and the search
    // goes on with the other rows.
    if (position != CriterionRecord::kNotFound) {
      // Positions count from 0 and the message from 1, so position 4 is shown as character 5.
      const QString title = Tr("Regular expression error at character %1: %2").arg(position + 1).arg(error);
      // The panel waits until control is back in the event loop, so that it doesn't hold up the
      // setup halfway. With this as context object, Qt drops the call if the tab is gone by then.
      QTimer::singleShot(0, this, [this, title] { delayedError(title, QString(), "OK"); });
      continue;
    }
    // The kind picks the engine call: 200 is a file type, values below 100 are text filters, and
    // the rest go in as date filters.
    if (filter.filterKind == 200) calls.addFileTypeFilter(search, uint32_t(filter.fileType));
    else if (filter.filterKind < 100) {
      calls.addTextFilter(search, filter);
      if (attributes && filter.filterKind == 50 && filter.filterRegexResultOperator != 4 &&
          filter.filterRegexResultOperator != 200) {
        // The key is the expression's final comment "(?#key)".
        const QString expression = QString::fromStdString(filter.filterString);
        const qsizetype open = expression.indexOf("(?#");
        if (open >= 0 && open + 3 < expression.size()) {
          const qsizetype close = expression.indexOf(')', open + 3);
          if (close >= 0) {
            // For "x(?#key)" open is 1 and close is 7, so this takes 3 characters from position 4:
            // "key".
            const QString key = expression.mid(open + 3, close - open - 3);
            if (!attributes->contains(key)) attributes->append(key);
          }
        }
      }
    }
    else calls.addDateFilter(search, filter);
  }
}

void SearchTab::delayedError(const QString& title, const QString& details, const QString& button) {
  ModernRunAlertPanel(title, details, button);
}

// Rewrites the query or the criteria as one string in search syntax and splits it into the words
// to highlight. Rows that can't be shown as such text are left out.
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
        // Rows whose field mask lacks bit 0x01 give no words to highlight, though addCriteria
        // still searches them.
        if (query.searchFields & 0x01)
          append(SearchTermWriter::formatSearchString(text, query.queryOperator, query.proximity,
                                                      query.exactStringIgnoreMask, 0));
      } else if (row.getFilter(&filter) && (filter.filterKind == 5 || filter.filterKind == 7) &&
                 (filter.filterOperator == 0 || filter.filterOperator == 4)) {
        const QString all = QString::fromStdString(filter.filterString);
        const QString separator = QString::fromStdString(filter.filterTokenSeparator);
        // split() with an empty separator would cut the value into single characters, so such a
        // value is taken whole.
        const QStringList values = separator.isEmpty() ? QStringList{all} : all.split(separator);
        QStringList terms;
        for (const QString& value : values) {
          const bool regex = filter.filterOperator == 4;
          // Operator 4 marks the values as regular expressions, for which the ignore mask is
          // passed as 0.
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
  // A late timer tick after searchFinished ends here and doesn't restart the timer.
  if (!mSearch || !mSearchInProgress) return;
  auto* progress = static_cast<ProgressIndicatorToolTip*>(mProgress);
  uint32_t phase = 0;
  float fraction = -1;
  SearchEngineCalls::shared().getSearchProgress(mSearch, &phase, &fraction);
  // fraction starts at -1, so a poll that brings no value also shows the indeterminate state.
  if (phase == 0 || fraction < 0) {
    progress->setStoredToolTip(QString());
    progress->setToolTip(QString());
    progress->setIndeterminate(true);
    progress->startAnimation();
  } else {
    progress->setIndeterminate(false);
    // The engine counts from 0 to 1 and the indicator in percent: 0.25 becomes 25.
    progress->setDoubleValue(double(fraction) * 100.0);
    const char* tip = phase == 2   ? "Abort regular expression searching"
                      : phase == 3 ? "Abort searching exact strings"
                      : phase == 4 ? "Abort filtering"
                      : phase == 5 ? "Abort searching exact strings"
                                   : "Abort search";
    progress->setStoredToolTip(Tr(tip));
    progress->setToolTip(Tr(tip));
  }
  mProgressTimer.start();
}

void SearchTab::abortSearchProgress() {
  // Only asks the engine to stop. The timer, the indicator and the flags are put back by
  // searchFinished.
  if (mSearch) SearchEngineCalls::shared().abortSearch(mSearch);
}

void SearchTab::searchFinished() {
  mProgressTimer.stop();
  auto* progress = static_cast<ProgressIndicatorToolTip*>(mProgress);
  progress->setIndeterminate(true);
  progress->stopAnimation();
  progress->setAbortable(false);
  progress->setVisible(false);
  // These two flags let liveSearch start a search again instead of just noting that one is
  // waiting.
  mSearchInProgress = false;
  mSearchDone = true;
}

QAbstractItemView* SearchTab::currentResultTable() const { return mLayoutManager->currentResultTable(); }

void SearchTab::verifySelectedIndexMinimumVersionForCreationDate(bool creationDate) {
  if (!creationDate) return;
  QString name;
  for (QVSourceRef source : mSourceList->checkedSources()) {
    QVSourceInfos infos;
    QVGetSourceInfos(source, &infos);
    if (!infos.ownsCheckState) continue;
    // Index formats up to and including 2.3 count as too old: 1.9 and 2.3 give the warning, 2.4
    // and 3.0 don't. The first such index ends the loop, so one panel names one index.
    if (infos.formatMajor < 2 || (infos.formatMajor == 2 && infos.formatMinor <= 3)) {
      name = SearchCenterController::localizedSourceName(infos.name);
      break;
    }
  }
  // The name is still null if no checked index was too old.
  if (name.isNull()) return;
  auto tr = [](const char* english) { return QCoreApplication::translate("SearchCenterController", english); };
  AlertAccessoryViews::runIgnorableAlertPanel(
      tr("The index “%1” would need to be rebuilt").arg(name),
      tr("In order to filter by creation date, your index should be rebuilt with Quorval version 6.5 or later. The "
         "modification date will be used otherwise."),
      tr("Continue as is"), QString(), QString(), QString());
}

bool SearchTab::chexkIfOneSelectedSourceHasMoreThanIndexedFiles(long files) const {
  for (QVSourceRef source : mSourceList->checkedSources()) {
    QVSourceInfos infos;
    QVGetSourceInfos(source, &infos);
    // Strictly more: an index with exactly that number of files doesn't count.
    if (infos.ownsCheckState && long(infos.indexedFileCount) > files) return true;
  }
  return false;
}
