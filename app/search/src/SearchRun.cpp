// The search-running part of a search tab: building the engine search from the tab (sources,
// query strings, filters, search folder), starting it, polling its progress and reading its
// signals into the count line and the rows.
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

// The count line of each finished search ("quorval.search" in QT_LOGGING_RULES).
Q_LOGGING_CATEGORY(lcSearch, "quorval.search")

namespace {
QString Tr(const char* english) { return QCoreApplication::translate("SearchPanelController", english); }

// Ctrl+Return in a query field: the query runs in a new tab (the field's own Return runs it
// here).
class NewTabReturnFilter : public QObject {
public:
  NewTabReturnFilter(QObject* parent, std::function<void()> newTab) : QObject(parent), mNewTab(std::move(newTab)) {}

protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::KeyPress) {
      auto* key = static_cast<QKeyEvent*>(event);
      if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && (key->modifiers() & Qt::ControlModifier)) {
        mNewTab();
        return true;
      }
    }
    return QObject::eventFilter(watched, event);
  }

private:
  std::function<void()> mNewTab;
};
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

void SearchTab::performSearchFromUser() {
  if (!mSearch) return;
  if (!(QGuiApplication::keyboardModifiers() & Qt::ControlModifier)) {
    performSearch();
    return;
  }
  performSearchInNewTabFromUser();
}

void SearchTab::performSearchInNewTabFromUser() {
  if (!mSearch) return;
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
  QVSearchRef temporary = calls.newSearch(sSearchCenterRef, 0, true, 0, nullptr, nullptr);
  if (!temporary) return;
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
  if (mCriteria.empty()) fixCurlyQuotesIn(mQueryField);
  if (mAutocompleteCommandTag != 0 && mSearchButtonVisible) mAutocompletePendingButCancelled = true;
  mSearchTabStillVirgin = false;
  mLiveSearchWaiting = false;
  if (mSuggestPopover) mSuggestPopover->hide();
  SearchEngineCalls& calls = SearchEngineCalls::shared();
  calls.abortSearch(mSearch);
  buildSearchString();
  mResultCountField->clear();
  mFilterSpotlightAttributes.clear();

  bool ready = setupSearch(mSearch, true, true, &mFilterSpotlightAttributes);
  if (!ready) {
    const int answer = ModernRunAlertPanel(Tr("No index selected"),
                                           Tr("You must select at least one index in which to search."),
                                           QCoreApplication::translate("QPlatformTheme", "OK"),
                                           QCoreApplication::translate("QPlatformTheme", "Cancel"));
    if (answer == 1 && mSourceList->checkEveryAvailableIndex())
      ready = setupSearch(mSearch, true, true, &mFilterSpotlightAttributes);
  }
  if (ready) {
    mMatches->reset(0);
    calls.performSearch(mSearch, !mCriteria.empty() && mAnyCriterion, mMaxResults, 0.0);
    auto* progress = static_cast<ProgressIndicatorToolTip*>(mProgress);
    progress->setIndeterminate(true);  // until the first poll
    progress->startAnimation();
    progress->setAbortable(true, [this] { abortSearchProgress(); });
    mProgressTimer.start();
    mSearchInProgress = true;
    mSearchDone = false;
  } else {
    mMatches->reset(0);
  }
  mWriteSettingsTimer.start();  // written 10 s after the last run
}

void SearchTab::liveSearch() {
  if (!mQueryField->hasFocus()) mQueryField->setFocus();
  // One search at a time while typing: the next starts when this one is done.
  if (mSearchInProgress && !mSearchDone) {
    mLiveSearchWaiting = true;
    return;
  }
  performSearch();
}

bool SearchTab::setupSearch(QVSearchRef search, bool usingSearchString, bool updateTabName, QStringList* attributes) {
  if (attributes) attributes->clear();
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
    addCriteria(search, attributes);
  }
  calls.setSearchFilterByPath(search, mSearchFolder.toUtf8().constData());
  if (updateTabName) emit tabNameChanged(mCurrentTabName);
  return true;
}

void SearchTab::setCriteria(std::vector<CriterionRecord> criteria, bool any) {
  mCriteria = std::move(criteria);
  mAnyCriterion = any;
}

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
  auto* progress = static_cast<ProgressIndicatorToolTip*>(mProgress);
  uint32_t phase = 0;
  float fraction = -1;
  SearchEngineCalls::shared().getSearchProgress(mSearch, &phase, &fraction);
  if (phase == 0 || fraction < 0) {
    progress->setStoredToolTip(QString());
    progress->setToolTip(QString());
    progress->setIndeterminate(true);
    progress->startAnimation();
  } else {
    progress->setIndeterminate(false);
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
  if (mSearch) SearchEngineCalls::shared().abortSearch(mSearch);
}

void SearchTab::searchFinished() {
  mProgressTimer.stop();
  auto* progress = static_cast<ProgressIndicatorToolTip*>(mProgress);
  progress->setIndeterminate(true);
  progress->stopAnimation();
  progress->setAbortable(false);
  progress->setVisible(false);
  mSearchInProgress = false;
  mSearchDone = true;
}

void SearchTab::searchNotificationCallback() {
  if (!mSearch || !sSearchCenterRef) return;
  // 1. New results: the count line, the end of the run, the views reset.
  if (QVGetSearchWithResults(sSearchCenterRef) == mSearch) {
    displayNumberOfResults();
    if (mLastCounts.finished) searchFinished();
    currentResultTable()->clearSelection();
    currentResultTable()->scrollToTop();
    mMatches->reset(mLastCounts.listed);
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    if (defaults.boolForKey("ProposeFixingTypos"))
      mCurrentQuerySuggestionTag =
          QVRequestQuerySuggestion(mSearch, 2, float(defaults.doubleForKey("AutocompleteDistanceRankFactor")));
    if (mLastCounts.finished && mLiveSearchWaiting) QTimer::singleShot(0, this, [this] { performSearch(); });
  }
  // 2. A query suggestion, only while the tab is in a window.
  if (window() && window()->isVisible()) collectQuerySuggestion();
  // 3. Row infos.
  int32_t first = 0, last = -1;
  if (QVIsMatchesInfoAvailable(mSearch, &first, &last)) mMatches->rowsArrived(first, last);
  // 4. A document content, 5. word suggestions.
  collectMatchContent();
  collectWordSuggestions();
}

void SearchTab::collectQuerySuggestion() {
  uint32_t tag = 0;
  std::string bad, better;
  if (!QVGetQuerySuggestion(sSearchCenterRef, &tag, &bad, &better)) return;
  if (tag != mCurrentQuerySuggestionTag || bad.empty()) return;
  mSuggestPopoverBadWord = QString::fromStdString(bad);
  mSuggestPopoverBetterWord = QString::fromStdString(better);
  if (!mSuggestPopover) {
    mSuggestPopover = new SuggestPopover(this);
    mSuggestPopover->setFixAction([this] { suggestFix(); });
  }
  mSuggestPopover->showSuggestion(mSuggestPopoverBadWord, mSuggestPopoverBetterWord, mQueryField);
}

void SearchTab::suggestFix() {
  if (mSuggestPopoverBadWord.isEmpty()) return;
  // The word is replaced where it stands as a whole word of the query.
  QString text = mQueryField->text();
  const QRegularExpression word("(?<!\\w)" + QRegularExpression::escape(mSuggestPopoverBadWord) + "(?!\\w)",
                                QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
  text.replace(word, mSuggestPopoverBetterWord);
  if (text == mQueryField->text()) return;
  mQueryField->setText(text);
  performSearch();
}

void SearchTab::collectMatchContent() {
  uint32_t tag = 0;
  int32_t sourceID = 0;
  uint64_t documentID = 0;
  const char *path = nullptr, *text = nullptr, *title = nullptr, *displayName = nullptr, *people = nullptr,
             *keywords = nullptr, *other = nullptr, *spotlight = nullptr, *tags = nullptr;
  if (!QVGetMatchContent(mSearch, &tag, &sourceID, &documentID, &path, &text, &title, &displayName, &people,
                         &keywords, &other, &spotlight, &tags))
    return;
  auto str = [](const char* utf8) { return QString::fromUtf8(utf8 ? utf8 : ""); };
  const QString sPath = str(path), sText = str(text), sTitle = str(title), sDisplayName = str(displayName),
                sPeople = str(people), sKeywords = str(keywords), sOther = str(other), sSpotlight = str(spotlight),
                sTags = str(tags);
  // A receiver may unregister while it handles the content: the count is read each time.
  for (size_t i = 0; i < mContentReceivers.size(); ++i)
    mContentReceivers[i]->receivedContentForPath(sPath, int64_t(sourceID), documentID, sText, sTitle, sPeople,
                                                 sKeywords, sOther, sSpotlight, sDisplayName, sTags, tag);
}

void SearchTab::registerContentReceiver(ContentReceiver* receiver) {
  if (receiver) mContentReceivers.push_back(receiver);
}

void SearchTab::unregisterContentReceiver(ContentReceiver* receiver) {
  auto it = std::find(mContentReceivers.begin(), mContentReceivers.end(), receiver);
  if (it != mContentReceivers.end()) mContentReceivers.erase(it);
}

void SearchTab::startAutoComplete(QLineEdit* field) {
  if (!mSearch || !field) return;
  if (mAutocompleteCommandTag != 0) {  // the answer to the last request would be stale
    mAutocompletePendingButOutdated = true;
    mAutocompleteTextView = field;
    return;
  }
  const QString text = field->text().left(field->cursorPosition());
  const QString word = text.section(QRegularExpression("[\\s\"()]"), -1);
  if (word.size() < 2) return;
  const std::vector<QVSourceRef> sources = mSourceList->checkedSources();
  if (sources.empty()) return;
  mAutocompleteTextView = field;
  mAutocompleteCommandTag = QVRequestPartialWordSuggestions(
      mSearch, sources.front(), word.toUtf8().constData(), true, 0, 20,
      float(UserDefaults::standardUserDefaults().doubleForKey("AutocompleteDistanceRankFactor")));
}

void SearchTab::collectWordSuggestions() {
  uint32_t tag = 0;
  std::vector<std::string> words;
  if (!QVGetPartialWordSuggestions(mSearch, &tag, &words)) return;
  if (mAutocompletePendingButCancelled) {
    mAutocompleteCommandTag = 0;
    mAutocompletePendingButCancelled = mAutocompletePendingButOutdated = false;
  } else if (mAutocompletePendingButOutdated) {
    mAutocompleteCommandTag = 0;
    mAutocompletePendingButCancelled = mAutocompletePendingButOutdated = false;
    QPointer<QLineEdit> field = mAutocompleteTextView;  // kept across the new request
    startAutoComplete(field);
  } else if (tag == mAutocompleteCommandTag && tag != 0) {
    mAutocompleteSuggestions.clear();
    for (const std::string& w : words) mAutocompleteSuggestions << QString::fromStdString(w);
    mAutocompleteCommandTag = 0;
    if (mAutocompleteTextView) {
      // The completions of the word before the cursor.
      QLineEdit* field = mAutocompleteTextView;
      const QString before = field->text().left(field->cursorPosition());
      const QString word = before.section(QRegularExpression("[\\s\"()]"), -1);
      if (!mCompleter) {
        mCompleter = new QCompleter(this);
        mCompleter->setCaseSensitivity(Qt::CaseInsensitive);
        mCompleter->setCompletionMode(QCompleter::PopupCompletion);
        mCompleter->setObjectName("wordCompleter");
        connect(mCompleter, qOverload<const QString&>(&QCompleter::activated), this, [this](const QString& chosen) {
          QLineEdit* target = mCompleter->widget() ? qobject_cast<QLineEdit*>(mCompleter->widget()) : nullptr;
          if (!target) return;
          const QString head = target->text().left(target->cursorPosition());
          const QString partial = head.section(QRegularExpression("[\\s\"()]"), -1);
          const QString tail = target->text().mid(target->cursorPosition());
          target->setText(head.left(head.size() - partial.size()) + chosen + tail);
        });
      }
      mCompleter->setModel(new QStringListModel(mAutocompleteSuggestions, mCompleter));
      mCompleter->setWidget(field);
      mCompleter->setCompletionPrefix(word);
      if (!mAutocompleteSuggestions.isEmpty() && field->isVisible()) mCompleter->complete();
    }
    mAutocompleteTextView = nullptr;
  }
  // A list with any other tag is dropped.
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
  mResultsAreRanked = c.ranked;
  mExcerptsCanBeRequested = c.excerpts;
  mSpotlightAttributesCanBeRequested = c.spotlightAttributes;
  // The rows drawn here show no excerpt yet: no space, no words (the estimate is 0).
  mEstimatedExcerptsLengthInWords = ExcerptLengthEstimate::wordsThatFit(
      &mLayoutManager->fonts().excerptFont, 0.0,
      UserDefaults::standardUserDefaults().doubleForKey("ExcerptsAverageWordLength"));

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

void SearchTab::setupSearchRun(QHBoxLayout* searchRow) {
  // The field choice of the simple query, each item tagged with its field mask.
  mFieldChoiceButton = new QToolButton(this);
  mFieldChoiceButton->setObjectName("fieldChoice");
  mFieldChoiceButton->setPopupMode(QToolButton::InstantPopup);
  auto* menu = new QMenu(mFieldChoiceButton);
  static const std::pair<uint32_t, const char*> sFieldChoices[] = {
      {255, "Everything"}, {254, "Everything but Contents"}, {1, "Contents"}, {2, "File Name"},
      {64, "Name"},        {8, "People"},                    {16, "Keywords"}, {128, "Tags"},
      {36, "Other Metadata"},
  };
  for (const auto& [mask, title] : sFieldChoices) {
    QAction* action = menu->addAction(Tr(title));
    action->setData(int(mask));
    action->setCheckable(true);
    connect(action, &QAction::triggered, this, [this, mask = mask] { changeSearchOnFields(mask); });
  }
  SearchTabAppearance::addIconsToMenu(menu);
  mFieldChoiceButton->setMenu(menu);
  searchRow->insertWidget(0, mFieldChoiceButton);
  setSearchOnFields(mSearchOnFields);

  mSearchButton = new QToolButton(this);
  mSearchButton->setObjectName("searchButton");
  mSearchButton->setText(Tr("Search"));
  connect(mSearchButton, &QToolButton::clicked, this, &SearchTab::performSearchFromUser);
  searchRow->addWidget(mSearchButton);

  connect(mQueryField, &QLineEdit::returnPressed, this, &SearchTab::performSearchFromUser);
  mQueryField->installEventFilter(new NewTabReturnFilter(mQueryField, [this] { performSearchInNewTabFromUser(); }));
  connect(mQueryField, &QLineEdit::textEdited, this, [this] {
    if (mAutocompleteCommandTag != 0) mAutocompletePendingButOutdated = true;
    if (mSuggestPopover) mSuggestPopover->hide();
    if (!mSearchButtonVisible) liveSearch();
  });
  for (const QKeySequence& keys : {QKeySequence(Qt::Key_F5), QKeySequence(Qt::ALT | Qt::Key_Escape)}) {
    auto* complete = new QShortcut(keys, mQueryField, nullptr, nullptr, Qt::WidgetShortcut);
    connect(complete, &QShortcut::activated, this, [this] { startAutoComplete(mQueryField); });
  }
  mSearchButtonVisible = true;
  showSearchButton(!UserDefaults::standardUserDefaults().boolForKey("SearchAsYouType"));
}

void SearchTab::showSearchButton(bool show) {
  if (show != mSearchButtonVisible) {
    mSearchButton->setVisible(show);
    mSearchButtonVisible = show;
  }
  mSearchButton->setVisible(show);
  mQueryField->setFrame(true);
}

void SearchTab::searchAsYouTypeChanged() {
  const bool editing = mQueryField->hasFocus();
  if (editing) mQueryField->clearFocus();
  showSearchButton(!UserDefaults::standardUserDefaults().boolForKey("SearchAsYouType"));
  if (editing) mQueryField->setFocus();
}

void SearchTab::fixCurlyQuotesIn(QLineEdit* field) {
  if (!field) return;
  const QString text = field->text();
  if (!text.contains(QChar(0x201C)) && !text.contains(QChar(0x201D))) return;
  auto tr = [](const char* english) { return QCoreApplication::translate("SearchCenterController", english); };
  const int answer = AlertAccessoryViews::runIgnorableAlertPanel(
      tr("Did you want to use straight quotes?"),
      tr("Use straight quotes ( \" ) in Quorval queries to search for consecutive words; curly quotes ( “ and ” ) "
         "have no special meaning."),
      tr("Replace with straight quotes"), tr("Don’t replace"), QString(), QString());
  if (answer != 1000) return;
  QString straight = text;
  straight.replace(QChar(0x201C), QChar('"')).replace(QChar(0x201D), QChar('"'));
  field->setText(straight);
}

void SearchTab::setSearchOnFields(uint32_t mask) {
  mSearchOnFields = mask;
  UserDefaults::standardUserDefaults().setInteger("searchOnFields", int64_t(mask));
  if (!mFieldChoiceButton) return;
  for (QAction* action : mFieldChoiceButton->menu()->actions()) {
    const bool chosen = uint32_t(action->data().toInt()) == mask;
    action->setChecked(chosen);
    if (chosen) {
      mFieldChoiceButton->setIcon(action->icon());
      mFieldChoiceButton->setToolTip(action->text());
    }
  }
}

void SearchTab::changeSearchOnFields(uint32_t mask) {
  const bool changed = mask != mSearchOnFields;
  setSearchOnFields(mask);
  if (QWidget* w = window()) w->activateWindow();
  mQueryField->setFocus();
  mQueryField->selectAll();
  if (!mSearchButtonVisible && changed) performSearch();
}

void SearchTab::verifySelectedIndexMinimumVersionForCreationDate(bool creationDate) {
  if (!creationDate) return;
  QString name;
  for (QVSourceRef source : mSourceList->checkedSources()) {
    QVSourceInfos infos;
    QVGetSourceInfos(source, &infos);
    if (!infos.ownsCheckState) continue;
    if (infos.formatMajor < 2 || (infos.formatMajor == 2 && infos.formatMinor <= 3)) {
      name = SearchCenterController::localizedSourceName(infos.name);
      break;
    }
  }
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
    if (infos.ownsCheckState && long(infos.indexedFileCount) > files) return true;
  }
  return false;
}
