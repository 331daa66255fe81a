// The engine signals of a search tab's search: new results and the count line, typo
// proposals, row infos, document contents for the content receivers and word completions.
#include "search/SearchTab.h"

#include <QApplication>
#include <QCompleter>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QStringListModel>
#include <QCoreApplication>
#include <QTimer>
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

#include "search/Alerts.h"
#include "search/CompositeLayoutTag.h"
#include "search/MatchesColumnChooser.h"
#include "search/VisibleRowsRequester.h"
#include "search/ContentReceiver.h"
#include "search/ExcerptLengthEstimate.h"
#include "search/MatchesModel.h"
#include "search/SearchEngineCalls.h"
#include "search/SearchTabAppearance.h"
#include "search/PreviewHandoff.h"
#include "search/ResultSorter.h"
#include "search/SearchTabLayout.h"
#include "search/SearchSourceList.h"
#include "search/SearchTermWriter.h"
#include "search/SearchWindow.h"
#include "search/SuggestPopover.h"
#include "searchcenter/QVSearchCenterEngine.h"
#include "shell/SearchCenterController.h"
#include "toolkit/AutocompleteReturn.h"
#include "toolkit/AlertAccessoryViews.h"
#include "toolkit/ModernRunAlertPanel.h"
#include "toolkit/ProgressIndicatorToolTip.h"
#include "toolkit/UserDefaults.h"
#include "toolkit/ToolkitStrings.h"

// The count line of each finished search ("quorval.search" in QT_LOGGING_RULES).
Q_LOGGING_CATEGORY(lcSearch, "quorval.search")

namespace {
QString Tr(const char* english) { return QCoreApplication::translate("SearchPanelController", english); }

}  // namespace

// One notification may stand for several kinds of news, so each step asks the engine whether it
// has something and does nothing otherwise. Without a search or a search center there is nothing
// to ask.
void SearchTab::searchNotificationCallback() {
  if (!mSearch || !sSearchCenterRef) return;
  // 1. New results: the count line, the end of the run, the views reset.
  if (QVGetSearchWithResults(sSearchCenterRef) == mSearch) {
    // Comes first because it fills mLastCounts, which the lines below read for the end of the run
    // and the number of rows.
    displayNumberOfResults();
    if (mLastCounts.finished) searchFinished();
    currentResultTable()->clearSelection();
    currentResultTable()->scrollToTop();
    mPreviewHandoff->updatePreviewForRows({});  // the rows shown may be other matches now
    // The model is reset to the new row count before step 3 passes on row infos, so infos that
    // arrive with the same notification land in the new rows and are not wiped by the reset.
    mMatches->reset(mLastCounts.listed);
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    if (defaults.boolForKey("ProposeFixingTypos"))
      mCurrentQuerySuggestionTag =
          QVRequestQuerySuggestion(mSearch, 2, float(defaults.doubleForKey("AutocompleteDistanceRankFactor")));
    // A search that waited for this run starts from the event loop, after this handler has
    // returned; started here, it would change mSearch while the steps below still use it.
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
  // The tag is the one stored when the suggestion was requested. A different tag means the answer
  // belongs to another request and its words may not fit the present query.
  if (tag != mCurrentQuerySuggestionTag || bad.empty()) return;
  // Both words are kept in members because suggestFix needs them later, when the user accepts the
  // proposal.
  mSuggestPopoverBadWord = QString::fromStdString(bad);
  mSuggestPopoverBetterWord = QString::fromStdString(better);
  if (!mSuggestPopover) {
    mSuggestPopover = new SuggestPopover(this);
    mSuggestPopover->setFixAction([this] { suggestFix(); });
  }
  mSuggestPopover->showSuggestion(mSuggestPopoverBadWord, mSuggestPopoverBetterWord, mQueryField);
}

// Runs when the user accepts the proposal, which may be long after it was shown, so it works on
// the text the field holds now.
void SearchTab::suggestFix() {
  if (mSuggestPopoverBadWord.isEmpty()) return;
  // The word is replaced where it stands as a whole word of the query.
  QString text = mQueryField->text();
  // With "teh" as the bad word, "teh tehran" changes only in its first word. The lookarounds are
  // used in place of \b so that a word ending in a sign, such as "c++", still matches before a
  // space, and escape() keeps its plus signs literal. The Unicode option lets accented letters
  // count as word characters.
  const QRegularExpression word("(?<!\\w)" + QRegularExpression::escape(mSuggestPopoverBadWord) + "(?!\\w)",
                                QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
  text.replace(word, mSuggestPopoverBetterWord);
  // If the word is no longer in the query, nothing was replaced and no new search is run.
  if (text == mQueryField->text()) return;
  mQueryField->setText(text);
  performSearch();
}

// Fetches one document content and hands it to every registered receiver, along with the tag by
// which a receiver can tell its own request from others.
void SearchTab::collectMatchContent() {
  uint32_t tag = 0;
  int32_t sourceID = 0;
  uint64_t documentID = 0;
  const char *path = nullptr, *text = nullptr, *title = nullptr, *displayName = nullptr, *people = nullptr,
             *keywords = nullptr, *other = nullptr, *spotlight = nullptr, *tags = nullptr;
  if (!QVGetMatchContent(mSearch, &tag, &sourceID, &documentID, &path, &text, &title, &displayName, &people,
                         &keywords, &other, &spotlight, &tags))
    return;
  // A null field becomes an empty string, since the engine may leave out values a document does
  // not have.
  auto str = [](const char* utf8) { return QString::fromUtf8(utf8 ? utf8 : ""); };
  // The texts are copied into QStrings before the first receiver runs, so what a receiver does
  // with the engine cannot change what the next one gets. Note that the display name comes after
  // the Spotlight text in the receiver call, not after the title.
  const QString sPath = str(path), sText = str(text), sTitle = str(title), sDisplayName = str(displayName),
                sPeople = str(people), sKeywords = str(keywords), sOther = str(other), sSpotlight = str(spotlight),
                sTags = str(tags);
  // A receiver may unregister while it handles the content: the count is read each time.
  for (size_t i = 0; i < mContentReceivers.size(); ++i)
    mContentReceivers[i]->receivedContentForPath(sPath, int64_t(sourceID), documentID, sText, sTitle, sPeople,
                                                 sKeywords, sOther, sSpotlight, sDisplayName, sTags, tag);
}

// The pointer is not owned: a receiver must unregister before it is destroyed. One registered
// twice gets each content twice and has to unregister twice, as each removal takes out a single
// entry.
void SearchTab::registerContentReceiver(ContentReceiver* receiver) {
  if (receiver) mContentReceivers.push_back(receiver);
}

void SearchTab::unregisterContentReceiver(ContentReceiver* receiver) {
  auto it = std::find(mContentReceivers.begin(), mContentReceivers.end(), receiver);
  if (it != mContentReceivers.end()) mContentReceivers.erase(it);
}

// Asks for completions of the word before the cursor. One request runs at a time, and a nonzero
// mAutocompleteCommandTag marks it as pending; the answer is picked up by collectWordSuggestions.
void SearchTab::startAutoComplete(QLineEdit* field) {
  if (!mSearch || !field) return;
  if (mAutocompleteCommandTag != 0) {  // the answer to the last request would be stale
    // No second request is sent. The field is remembered, and collectWordSuggestions asks again
    // for it once the pending answer has come in.
    mAutocompletePendingButOutdated = true;
    mAutocompleteTextView = field;
    return;
  }
  const QString text = field->text().left(field->cursorPosition());
  // Takes the piece after the last space, quote or parenthesis: with the cursor at the end of
  // "annual (rep" the word is "rep". Right after a separator the word is empty, and the length
  // test below ends the method.
  const QString word = text.section(QRegularExpression("[\\s\"()]"), -1);
  if (word.size() < 2) return;
  // Only the first checked source is asked for words, even if several are checked.
  const std::vector<QVSourceRef> sources = mSourceList->checkedSources();
  if (sources.empty()) return;
  mAutocompleteTextView = field;
  // The temporary UTF-8 array lives until the end of this statement, so its pointer is valid for
  // the call but must not be kept.
  mAutocompleteCommandTag = QVRequestPartialWordSuggestions(
      mSearch, sources.front(), word.toUtf8().constData(), true, 0, 20,
      float(UserDefaults::standardUserDefaults().doubleForKey("AutocompleteDistanceRankFactor")));
}

// Ends the pending request in one of three ways: a cancelled one is dropped, an outdated one is
// asked again, and one whose tag matches is shown.
void SearchTab::collectWordSuggestions() {
  uint32_t tag = 0;
  std::vector<std::string> words;
  if (!QVGetPartialWordSuggestions(mSearch, &tag, &words)) return;
  // Tested before the outdated flag, so a request that is both cancelled and outdated is not sent
  // again.
  if (mAutocompletePendingButCancelled) {
    mAutocompleteCommandTag = 0;
    mAutocompletePendingButCancelled = mAutocompletePendingButOutdated = false;
  } else if (mAutocompletePendingButOutdated) {
    // The tag must be zero before startAutoComplete runs; otherwise that method would take the old
    // request as still pending and only mark it outdated again.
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
      // The word is worked out again from the field, as the cursor or the text may have moved on
      // since the request.
      const QString before = field->text().left(field->cursorPosition());
      const QString word = before.section(QRegularExpression("[\\s\"()]"), -1);
      if (!mCompleter) {
        mCompleter = new QCompleter(this);
        mCompleter->setCaseSensitivity(Qt::CaseInsensitive);
        mCompleter->setCompletionMode(QCompleter::PopupCompletion);
        mCompleter->setObjectName("wordCompleter");
        // One model for the tab's completions: setting another would put the completer's own
        // key handling ahead of AutocompleteReturn's again.
        mCompleter->setModel(new QStringListModel(mCompleter));
        // The completer is attached with setWidget, not with QLineEdit::setCompleter, so the field
        // does not take the chosen word by itself and this handler has to insert it.
        connect(mCompleter, qOverload<const QString&>(&QCompleter::activated), this, [this](const QString& chosen) {
          QLineEdit* target = mCompleter->widget() ? qobject_cast<QLineEdit*>(mCompleter->widget()) : nullptr;
          if (!target) return;
          const QString head = target->text().left(target->cursorPosition());
          const QString partial = head.section(QRegularExpression("[\\s\"()]"), -1);
          const QString tail = target->text().mid(target->cursorPosition());
          // Only the part before the cursor is replaced: "rep 2020" with the cursor after "rep"
          // and "report" chosen gives "report 2020". setText moves the cursor to the end, so the
          // next line puts it back behind the inserted word, here at 0 + 6 = 6.
          target->setText(head.left(head.size() - partial.size()) + chosen + tail);
          target->setCursorPosition(head.size() - partial.size() + chosen.size());
        });
        // Return on a chosen word puts it in before the field runs the search.
        AutocompleteReturn::watch(mCompleter);
      }
      static_cast<QStringListModel*>(mCompleter->model())->setStringList(mAutocompleteSuggestions);
      mCompleter->setWidget(field);
      mCompleter->setCompletionPrefix(word);
      // A hidden field gets no popup, and an empty list opens none.
      if (!mAutocompleteSuggestions.isEmpty() && field->isVisible()) mCompleter->complete();
    }
    mAutocompleteTextView = nullptr;
  }
  // A list with any other tag is dropped.
}

// Reads the counts and flags of the search, passes changes to the model, layout and sorter,
// reports problem states and writes the count line.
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
  // Has to be worked out before mLastCounts is overwritten. It is true if the status changed or
  // the previous counts were unfinished, so two finished notifications in a row with the same
  // wrong search string beep once, not twice.
  const bool newStatus = c.status != mLastCounts.status || !mLastCounts.finished;
  mLastCounts = c;
  if (c.ranked != mResultsAreRanked) {
    mResultsAreRanked = c.ranked;
    mMatches->setResultsAreRanked(c.ranked);
  }
  // The layout tag is applied again only when one of the two flags changes, not at every count.
  // Either flag is enough to let excerpts be requested.
  if (c.excerpts != mExcerptsCanBeRequested || c.spotlightAttributes != mSpotlightAttributesCanBeRequested) {
    mExcerptsCanBeRequested = c.excerpts;
    mSpotlightAttributesCanBeRequested = c.spotlightAttributes;
    CompositeLayoutTag* layoutTag = mLayoutManager->compositeLayoutTag();
    layoutTag->setExcerptsCanBeRequested(c.excerpts || c.spotlightAttributes);
    layoutTag->applyStoredTag();
  }
  // The columns shown for these results, then the excerpts that fit the view that shows them.
  mLayoutManager->columnChooser()->updateColumnVisibility(c.ranked, c.excerpts || c.spotlightAttributes);
  updateExcerptRequests();
  mSorter->setResultsAreRanked(c.ranked);  // a change sorts again by the column kept for it

  switch (c.status) {
    case SearchCountText::kIncorrectSearchString:
      if (newStatus) Alerts::beep();
      break;
    case SearchCountText::kNothingIndexed:
      // Counts can arrive several times during a run, so this panel and those below wait for the
      // finished one.
      if (c.finished) {
        const int answer = ModernRunAlertPanel(Tr("No file or folder has been indexed in index “%1”")
                                                   .arg(SearchCenterController::localizedSourceName(indexName)),
                                               Tr("Quorval will only find information within indexed folders."),
                                               LocalizableTr::tr("OK"),
                                               Tr("Choose Folders…"));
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
  // Takes the last part of the path and skips empty parts, so "/srv/docs/" gives "docs" despite
  // its final slash.
  const QString folderName = mSearchFolder.isEmpty() ? QString() : mSearchFolder.section('/', -1, -1, QString::SectionSkipEmpty);
  const QString line = SearchCountText::text(c, folderName);
  mShowsLaunching = false;
  mResultCountField->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  mResultCountField->setText(line);
  // Intermediate lines are shown but not logged, which leaves one log entry per finished count.
  if (c.finished) qCInfo(lcSearch, "count line: %s", qPrintable(line));
  emit countLineChanged(line);
}

// Turns the width available for excerpts into a number of words and gives it to the layout, or 0
// when neither excerpts nor Spotlight attributes can be requested. The estimate itself is kept in
// either case, because toolTipContext uses it too.
void SearchTab::updateExcerptRequests() {
  QFont font;
  const double width = mLayoutManager->excerptWidth(&font);
  // A width of 0 or less means there is no measured excerpt area, so no font is passed along with
  // it.
  mEstimatedExcerptsLengthInWords = ExcerptLengthEstimate::wordsThatFit(
      width > 0 ? &font : nullptr, width, UserDefaults::standardUserDefaults().doubleForKey("ExcerptsAverageWordLength"));
  const bool excerpts = mExcerptsCanBeRequested || mSpotlightAttributesCanBeRequested;
  mLayoutManager->setExcerptWords(excerpts ? int(mEstimatedExcerptsLengthInWords) : 0);
}

// Gathers what a result tooltip needs. Without a search, or for a view other than the current
// result table, there is no context.
std::optional<ResultTooltip::Context> SearchTab::toolTipContext(const QAbstractItemView* view) const {
  if (!mSearch || view != currentResultTable()) return std::nullopt;
  ResultTooltip::Context context;
  context.search = mSearch;
  context.dateName = Tr("Date");
  // The tooltip carries the excerpt only when the current view does not show it already.
  context.includeExcerpt = !mLayoutManager->currentViewShowsExcerpts();
  context.excerptsCanBeRequested = mExcerptsCanBeRequested;
  context.excerptWords = int(mEstimatedExcerptsLengthInWords);
  context.searchWords = mSearchWordList;
  return context;
}
