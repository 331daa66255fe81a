// SearchTab: running its query from the query row: Return and the search button (Ctrl+Return
// into a new tab), search as you type, the field choice, word completion and the typo fix.
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>

#include "search/CompletionRequests.h"
#include "search/CriteriaStack.h"
#include "search/SearchFolderPopup.h"
#include "search/SearchQueryRow.h"
#include "search/SearchSourceList.h"
#include "search/SearchTab.h"
#include "search/SearchWindow.h"
#include "search/SearchEngineCalls.h"
#include "search/SearchTermWriter.h"
#include "search/TabSearch.h"
#include "search/WordCompletion.h"
#include "searchcenter/QVSearchCenterEngine.h"
#include "shell/SearchCenterController.h"
#include "toolkit/ModernRunAlertPanel.h"
#include "toolkit/ToolkitStrings.h"

namespace {
QString Tr(const char* english) { return QCoreApplication::translate("SearchPanelController", english); }
}  // namespace

void SearchTab::performSearchFromUser() {
  if (!search()) return;
  syncCriteria();
  if (!(QGuiApplication::keyboardModifiers() & Qt::ControlModifier)) {
    performSearch();
    return;
  }
  if (!mTabSearch->query().hasCriteria() && queryField()->text().isEmpty()) return;
  if (!mTabSearch->query().hasCriteria()) SearchQueryRow::fixCurlyQuotesIn(queryField());
  if (mQueryRow->searchButtonVisible()) mTabSearch->completions()->cancelPending();
  mSearchTabStillVirgin = false;
  performSearchInNewTab();  // the new tab's run writes the engine's settings
}

void SearchTab::performSearchInNewTab() {
  // A search of its own, without callback, only to fill a bookmark for the new tab.
  SearchEngineCalls& calls = SearchEngineCalls::shared();
  QVSearchRef temporary = calls.newSearch(sSearchCenterRef, 0, true, 0, nullptr, nullptr);
  if (!temporary) return;
  if (mTabSearch->setupSearch(temporary, mSourceList->checkedSources(), queryField()->text(), true, false, nullptr)) {
    QVBookmark bookmark;
    QVSetBookmarkFromSearch(temporary, nullptr, &bookmark);
    if (auto* window = qobject_cast<SearchWindow*>(this->window())) {
      if (SearchTab* tab = window->createNewTabAndSelect(false)) {
        // A bookmark keeps one query and no filter: criterion rows go over as they are.
        const bool rows = mTabSearch->query().hasCriteria();
        if (rows) tab->takeCriteria(mCriteria->records(), mCriteria->anyCriterion(), mTabSearch->query().searchFolder());
        tab->setupWithBookmark(bookmark, true, !rows, false, true, true);
      }
    }
  }
  calls.releaseSearch(temporary);
}

void SearchTab::takeCriteria(const std::vector<CriterionRecord>& rows, bool any, const QString& searchFolder) {
  mCriteria->setupWithRecords(rows, any);
  mCriteria->searchFolderPopup()->setSearchFolder(searchFolder);
  mTabSearch->query().setSearchFolder(searchFolder);
  syncCriteria();
}

void SearchTab::performSearch() {
  if (!search()) return;
  syncCriteria();
  mCriteria->rememberLastChoices();
  QLineEdit* field = queryField();
  if (!mTabSearch->query().hasCriteria() && field->text().isEmpty()) return;  // nothing at all: not even an abort
  if (!mTabSearch->query().hasCriteria()) SearchQueryRow::fixCurlyQuotesIn(field);
  if (mQueryRow->searchButtonVisible()) mTabSearch->completions()->cancelPending();
  mSearchTabStillVirgin = false;
  mLiveSearchWaiting = false;
  mQueryRow->hideSuggestion();
  mTabSearch->abort();
  mTabSearch->buildSearchString(field->text());
  mResultCountField->clear();

  bool started = mTabSearch->start(mSourceList->checkedSources(), field->text());
  if (!started) {
    const int answer = ModernRunAlertPanel(Tr("No index selected"),
                                           Tr("You must select at least one index in which to search."),
                                           LocalizableTr::tr("OK"), LocalizableTr::tr("Cancel"));
    if (answer == 1 && mSourceList->checkEveryAvailableIndex())
      started = mTabSearch->start(mSourceList->checkedSources(), field->text());
  }
  if (started) mQueryRow->showRunStarted();
}

void SearchTab::liveSearch() {
  if (!mTabSearch->query().hasCriteria() && !queryField()->hasFocus()) queryField()->setFocus();
  // One search at a time while typing: the next starts when this one is done.
  if (mTabSearch->searchInProgress()) {
    mLiveSearchWaiting = true;
    return;
  }
  performSearch();
}

void SearchTab::setSearchOnFields(uint32_t mask) {
  mTabSearch->setSearchOnFields(mask);
  mQueryRow->showSearchOnFields(mask);
}

void SearchTab::changeSearchOnFields(uint32_t mask) {
  const bool changed = mask != mTabSearch->query().searchOnFields();
  setSearchOnFields(mask);
  if (QWidget* w = window()) w->activateWindow();
  queryField()->setFocus();
  queryField()->selectAll();
  if (!mQueryRow->searchButtonVisible() && changed) performSearch();
}

void SearchTab::startAutoComplete(QLineEdit* field) {
  if (!search() || !field) return;
  // Search as you type: the query runs as it is typed, the completion follows.
  if (!mQueryRow->searchButtonVisible()) liveSearch();
  mQueryRow->hideSuggestion();
  if (mTabSearch->completions()->inFlight()) {  // the answer to the request in flight will be stale
    mTabSearch->completions()->markOutdated();
    mAutocompleteTextView = field;
    return;
  }
  // The first checked index answers (servers are not asked).
  const std::vector<QVSourceRef> sources = mSourceList->checkedSources();
  if (sources.empty() || !sources.front()) return;
  const QString word = WordCompletion::partialWord(field);
  if (word.isEmpty()) return;  // the cursor after a space: nothing to complete
  mAutocompleteTextView = field;
  mTabSearch->completions()->request(search(), sources.front(), word);
}

void SearchTab::suggestFix() {
  if (mSuggestBadWord.isEmpty()) return;
  // The word is replaced where it stands as a whole word: in the query field and in every
  // criterion that queries a text (not "all documents", whose text means nothing).
  const QRegularExpression word(
      "(?<!\\w)" + QRegularExpression::escape(mSuggestBadWord) + "(?!\\w)",
      QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
  bool changed = false;
  QString text = queryField()->text();
  text.replace(word, mSuggestBetterWord);
  if (text != queryField()->text()) {
    queryField()->setText(text);
    changed = true;
  }
  if (mTabSearch->query().hasCriteria()) {
    std::vector<CriterionRecord> criteria = mTabSearch->query().criteria();
    for (CriterionRecord& row : criteria) {
      QVQuery query;
      if (!row.getQuery(&query) || query.queryOperator == SearchTermWriter::kFindAllDocuments) continue;
      const QString fixed = QString(row.text).replace(word, mSuggestBetterWord);
      changed = changed || fixed != row.text;
      row.text = fixed;
    }
    mTabSearch->query().setCriteria(std::move(criteria), mTabSearch->query().anyCriterion());
  }
  mQueryRow->hideSuggestion();
  if (changed) performSearch();
}
