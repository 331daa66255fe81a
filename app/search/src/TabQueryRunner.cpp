#include "search/TabQueryRunner.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTimer>

#include "search/CompletionRequests.h"
#include "search/CriteriaStack.h"
#include "search/SearchBookmarks.h"
#include "search/SearchEngineCalls.h"
#include "search/SearchFolderPopup.h"
#include "search/SearchQueryRow.h"
#include "search/SearchSourceList.h"
#include "search/SearchTab.h"
#include "search/SearchTermWriter.h"
#include "search/SearchWindow.h"
#include "search/TabSearch.h"
#include "search/WordCompletion.h"
#include "searchcenter/QVSearchCenterEngine.h"
#include "shell/SearchCenterController.h"
#include "toolkit/ModernRunAlertPanel.h"
#include "toolkit/ToolkitStrings.h"

namespace {
QString Tr(const char* english) { return QCoreApplication::translate("SearchPanelController", english); }
}  // namespace

TabQueryRunner::TabQueryRunner(SearchTab* tab) : QObject(tab), mTab(tab) {
  connectQueryRow();
  connectCriteria();
}

void TabQueryRunner::connectQueryRow() {
  TabSearch* search = mTab->tabSearch();
  SearchQueryRow* row = mTab->queryRow();
  connect(search, &TabSearch::searchFinished, this, [this] {
    if (mLiveSearchWaiting) QTimer::singleShot(0, this, [this] { performSearch(); });
  });
  connect(search, &TabSearch::querySuggested, this, [this, row](const QString& bad, const QString& better) {
    // Only while the tab is in a window that shows.
    if (!mTab->window() || !mTab->window()->isVisible()) return;
    mSuggestBadWord = bad;
    mSuggestBetterWord = better;
    row->showSuggestion(bad, better);
  });
  connect(search->completions(), &CompletionRequests::arrived, this, [this, row](const QStringList& words) {
    if (mAutocompleteTextView) row->showCompletions(mAutocompleteTextView, words);
    mAutocompleteTextView = nullptr;
  });
  connect(search->completions(), &CompletionRequests::outdated, this, [this] {
    QPointer<QLineEdit> field = mAutocompleteTextView;  // kept across the new request
    startAutoComplete(field);
  });
  connect(row, &SearchQueryRow::searchRequested, this, &TabQueryRunner::performSearchFromUser);
  connect(row, &SearchQueryRow::searchOnFieldsChosen, this, &TabQueryRunner::changeSearchOnFields);
  connect(row, &SearchQueryRow::completionRequested, this, &TabQueryRunner::startAutoComplete);
  connect(row, &SearchQueryRow::suggestionAccepted, this, &TabQueryRunner::suggestFix);
}

void TabQueryRunner::connectCriteria() {
  CriteriaStack* criteria = mTab->criteriaStack();
  connect(criteria, &CriteriaStack::criteriaChanged, this, [this] {
    syncCriteria();
    if (auto* window = qobject_cast<SearchWindow*>(mTab->window())) window->adjustWindowMinHeight();
  });
  connect(criteria, &CriteriaStack::liveSearchRequested, this, &TabQueryRunner::liveSearch);
  connect(criteria, &CriteriaStack::searchRequested, this, &TabQueryRunner::performSearchFromUser);
  connect(criteria, &CriteriaStack::searchFolderChanged, this, [this, criteria] {
    mTab->tabSearch()->query().setSearchFolder(criteria->searchFolderPopup()->searchFolder());
  });
}

void TabQueryRunner::syncCriteria() {
  CriteriaStack* criteria = mTab->criteriaStack();
  if (criteria->complexSearch()) mTab->tabSearch()->query().setCriteria(criteria->records(), criteria->anyCriterion());
}

// ---- Running the query

void TabQueryRunner::performSearchFromUser() {
  if (!mTab->search()) return;
  syncCriteria();
  if (!(QGuiApplication::keyboardModifiers() & Qt::ControlModifier)) {
    performSearch();
    return;
  }
  TabSearch* search = mTab->tabSearch();
  QLineEdit* field = mTab->queryField();
  if (!search->query().hasCriteria() && field->text().isEmpty()) return;
  if (!search->query().hasCriteria()) SearchQueryRow::fixCurlyQuotesIn(field);
  if (mTab->queryRow()->searchButtonVisible()) search->completions()->cancelPending();
  mStillVirgin = false;
  performSearchInNewTab();  // the new tab's run writes the engine's settings
}

void TabQueryRunner::performSearchInNewTab() {
  // A search of its own, without callback, only to fill a bookmark for the new tab.
  SearchEngineCalls& calls = SearchEngineCalls::shared();
  QVSearchRef temporary = calls.newSearch(sSearchCenterRef, 0, true, 0, nullptr, nullptr);
  if (!temporary) return;
  TabSearch* search = mTab->tabSearch();
  if (search->setupSearch(temporary, mTab->sourceList()->checkedSources(), mTab->queryField()->text(), true, false,
                          nullptr)) {
    QVBookmark bookmark;
    QVSetBookmarkFromSearch(temporary, nullptr, &bookmark);
    if (auto* window = qobject_cast<SearchWindow*>(mTab->window())) {
      if (SearchTab* tab = window->createNewTabAndSelect(false)) {
        // A bookmark keeps one query and no filter: criterion rows go over as they are.
        const bool rows = search->query().hasCriteria();
        CriteriaStack* criteria = mTab->criteriaStack();
        if (rows) tab->takeCriteria(criteria->records(), criteria->anyCriterion(), search->query().searchFolder());
        tab->setupWithBookmark(bookmark, true, !rows, false, true, true);
      }
    }
  }
  calls.releaseSearch(temporary);
}

void TabQueryRunner::takeCriteria(const std::vector<CriterionRecord>& rows, bool any, const QString& searchFolder) {
  CriteriaStack* criteria = mTab->criteriaStack();
  criteria->setupWithRecords(rows, any);
  criteria->searchFolderPopup()->setSearchFolder(searchFolder);
  mTab->tabSearch()->query().setSearchFolder(searchFolder);
  syncCriteria();
}

void TabQueryRunner::performSearch() {
  if (!mTab->search()) return;
  syncCriteria();
  mTab->criteriaStack()->rememberLastChoices();
  TabSearch* search = mTab->tabSearch();
  SearchQueryRow* row = mTab->queryRow();
  SearchSourceList* sources = mTab->sourceList();
  QLineEdit* field = mTab->queryField();
  if (!search->query().hasCriteria() && field->text().isEmpty()) return;  // nothing at all: not even an abort
  if (!search->query().hasCriteria()) SearchQueryRow::fixCurlyQuotesIn(field);
  if (row->searchButtonVisible()) search->completions()->cancelPending();
  mStillVirgin = false;
  mLiveSearchWaiting = false;
  row->hideSuggestion();
  search->abort();
  search->buildSearchString(field->text());
  mTab->resultCountField()->clear();

  bool started = search->start(sources->checkedSources(), field->text());
  if (!started) {
    const int answer = ModernRunAlertPanel(Tr("No index selected"),
                                           Tr("You must select at least one index in which to search."),
                                           LocalizableTr::tr("OK"), LocalizableTr::tr("Cancel"));
    if (answer == 1 && sources->checkEveryAvailableIndex())
      started = search->start(sources->checkedSources(), field->text());
  }
  if (started) row->showRunStarted();
}

void TabQueryRunner::liveSearch() {
  QLineEdit* field = mTab->queryField();
  if (!mTab->tabSearch()->query().hasCriteria() && !field->hasFocus()) field->setFocus();
  // One search at a time while typing: the next starts when this one is done.
  if (mTab->tabSearch()->searchInProgress()) {
    mLiveSearchWaiting = true;
    return;
  }
  performSearch();
}

void TabQueryRunner::setSearchOnFields(uint32_t mask) {
  mTab->tabSearch()->setSearchOnFields(mask);
  mTab->queryRow()->showSearchOnFields(mask);
}

void TabQueryRunner::changeSearchOnFields(uint32_t mask) {
  const bool changed = mask != mTab->tabSearch()->query().searchOnFields();
  setSearchOnFields(mask);
  if (QWidget* w = mTab->window()) w->activateWindow();
  mTab->queryField()->setFocus();
  mTab->queryField()->selectAll();
  if (!mTab->queryRow()->searchButtonVisible() && changed) performSearch();
}

void TabQueryRunner::startAutoComplete(QLineEdit* field) {
  if (!mTab->search() || !field) return;
  SearchQueryRow* row = mTab->queryRow();
  CompletionRequests* completions = mTab->tabSearch()->completions();
  // Search as you type: the query runs as it is typed, the completion follows.
  if (!row->searchButtonVisible()) liveSearch();
  row->hideSuggestion();
  if (completions->inFlight()) {  // the answer to the request in flight will be stale
    completions->markOutdated();
    mAutocompleteTextView = field;
    return;
  }
  // The first checked index answers (servers are not asked).
  const std::vector<QVSourceRef> sources = mTab->sourceList()->checkedSources();
  if (sources.empty() || !sources.front()) return;
  const QString word = WordCompletion::partialWord(field);
  if (word.isEmpty()) return;  // the cursor after a space: nothing to complete
  mAutocompleteTextView = field;
  completions->request(mTab->search(), sources.front(), word);
}

void TabQueryRunner::suggestFix() {
  if (mSuggestBadWord.isEmpty()) return;
  // The word is replaced where it stands as a whole word: in the query field and in every
  // criterion that queries a text (not "all documents", whose text means nothing).
  const QRegularExpression word(
      "(?<!\\w)" + QRegularExpression::escape(mSuggestBadWord) + "(?!\\w)",
      QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
  bool changed = false;
  QLineEdit* field = mTab->queryField();
  QString text = field->text();
  text.replace(word, mSuggestBetterWord);
  if (text != field->text()) {
    field->setText(text);
    changed = true;
  }
  TabQuery& query = mTab->tabSearch()->query();
  if (query.hasCriteria()) {
    std::vector<CriterionRecord> criteria = query.criteria();
    for (CriterionRecord& row : criteria) {
      QVQuery rowQuery;
      if (!row.getQuery(&rowQuery) || rowQuery.queryOperator == SearchTermWriter::kFindAllDocuments) continue;
      const QString fixed = QString(row.text).replace(word, mSuggestBetterWord);
      changed = changed || fixed != row.text;
      row.text = fixed;
    }
    query.setCriteria(std::move(criteria), query.anyCriterion());
  }
  mTab->queryRow()->hideSuggestion();
  if (changed) performSearch();
}

// ---- Saved searches

void TabQueryRunner::openBookmark(const QVBookmark& bookmark) {
  applyBookmark(bookmark, true, true, false, true, true, true);
}

void TabQueryRunner::applyBookmark(const QVBookmark& bookmark, bool sources, bool criteria, bool onlyBasic,
                                   bool categories, bool performSearchNow, bool everyQuery) {
  if (bookmark.kind != 1) return;  // a folder of bookmarks
  TabQuery& query = mTab->tabSearch()->query();
  SearchSourceList* sourceList = mTab->sourceList();
  if (criteria) {
    CriteriaStack* stack = mTab->criteriaStack();
    // A template or a scripted search gives the field its first query only; a bookmark
    // reopened gives its whole search back, each query a criterion.
    std::vector<CriterionRecord> rows =
        everyQuery && !onlyBasic ? SearchBookmarks::criteriaOf(bookmark) : std::vector<CriterionRecord>();
    if (rows.size() == 1 && bookmark.queries.size() == 1) rows.clear();  // one query reads best in the field
    // The rows show the whole search; without rows the field shows the first query, and
    // nothing stays behind as hidden criteria that a query typed there would still run.
    stack->setupWithRecords(rows, bookmark.any != 0);
    query.setCriteria(rows, bookmark.any != 0);
    if (rows.empty() && !bookmark.queries.empty()) {
      const QVQuery& first = bookmark.queries.front();
      if (first.searchFields > 0) setSearchOnFields(first.searchFields);  // no mask finds nothing
      mTab->queryField()->setText(onlyBasic ? QString() : QString::fromStdString(first.searchString));
    }
    query.setSearchFolder(QString::fromStdString(bookmark.searchFolder));
    stack->searchFolderPopup()->setSearchFolder(query.searchFolder());
  }
  if (categories && mTab->search()) QVSetFilteringCategoriesFromBookmark(mTab->search(), &bookmark);
  // Without its sources no search starts, whatever was asked.
  if (!sources) return;
  if (!bookmark.sources.empty()) {
    // The saved sources are checked as they appear (the others are unchecked now).
    std::vector<SearchSourceList::SavedSource> saved;
    for (const QVBookmark::Source& s : bookmark.sources) saved.push_back({s.indexNumber, s.kind, s.name});
    sourceList->setAutoselectSearchSources(saved);
  }
  mPendingSearch = performSearchNow;
  if (!performSearchNow) return;
  mStillVirgin = false;
  // A search asked for before the sources are ready runs once they are.
  if (sourceList->checkedSources().empty() || sourceList->launchingCount() > 0 ||
      !sourceList->autoselectSearchSources().empty())
    return;
  mPendingSearch = false;
  performSearch();
}

void TabQueryRunner::sourcesReady() {
  if (!mPendingSearch || mTab->sourceList()->checkedSources().empty()) return;
  mPendingSearch = false;
  performSearch();
}
