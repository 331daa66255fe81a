// What a search tab reads from its engine search besides the rows, over the real local
// indexer: the alert of an index with nothing indexed, document contents handed to every
// content receiver in order, word completion and typo proposals, and the ways a run starts
// (typing while search-as-you-type is on, Ctrl+Return into a new tab, curly quotes offered
// to be straightened), with the Spotlight keys a run's criteria filter on.
#include <QAction>
#include <QDir>
#include <QMenu>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <chrono>
#include <thread>

#include "LocalIndexFixture.h"
#include "qtestsupport/AlertRecorder.h"
#include "qtestsupport/QtTestEnvironment.h"
#include "search/ContentReceiver.h"
#include "search/MatchesModel.h"
#include "search/SearchEngineCalls.h"
#include "search/SearchSourceList.h"
#include "search/SearchTabControllerNotifier.h"
#include "search/SearchTab.h"
#include "search/SelectedSourceChecks.h"
#include "search/TabQueryRunner.h"
#include "search/TabSearch.h"
#include "search/SearchQueryRow.h"
#include "search/CompletionRequests.h"
#include "search/SearchWindow.h"
#include "search/SuggestPopover.h"
#include "searchcenter/QVSearchCenterEngine.h"
#include "shell/SearchCenterController.h"
#include "toolkit/Alert.h"
#include "toolkit/NotificationCenter.h"
#include "toolkit/UserDefaults.h"

namespace {
using qtestsupport::AlertRecorder;

// A receiver that notes every call and acts only on its own request's tag.
struct RecordingReceiver : ContentReceiver {
  // Goes into the shared list on each call, so the list shows which receiver was called and in
  // what order.
  QString name;
  QStringList* calls = nullptr;
  // Stays 0 until the test stores the tag that QVRequestMatchContent returned. The test counts on
  // the content arriving after that call has returned, since a delivery during the call would be
  // compared with the old tag.
  uint32_t ownTag = 0;
  QString path, text;
  void receivedContentForPath(const QString& p, int64_t, uint64_t, const QString& t, const QString&, const QString&,
                              const QString&, const QString&, const QString&, const QString&, const QString&,
                              uint32_t tag) override {
    *calls << name;
    // The call is already noted here, so the list also holds receivers that heard the content of
    // another request, while path and text stay empty for them.
    if (tag != ownTag) return;
    path = p;
    text = t;
  }
};

// Replaces the whole query and presses Return as a user would. The text goes in through setText,
// which QLineEdit does not report as an edit by the user, so the Return is what starts the run.
// The counts arrive later through the event loop, and callers have to wait for them.
void Search(SearchTab* tab, const QString& text) {
  tab->queryField()->setText(text);
  QTest::keyClick(tab->queryField(), Qt::Key_Return);
}
}  // namespace

class SearchNotificationsTest : public QObject {
  Q_OBJECT
private slots:
  void initTestCase();
  void cleanupTestCase();
  // Has to stay the first test: Qt Test runs the slots in the order of their declaration, and the
  // index is empty only until a later test calls ensureIndexed().
  void anIndexWithNothingIndexedSaysSo();
  void contentsReachEveryReceiverInOrder();
  void wordCompletionProposesIndexedWords();
  void aTypoIsProposedAFix();
  void aProposalAnotherTabTakesShowsInItsOwnTab();
  void typingSearchesWhenSearchAsYouTypeIsOn();
  void theSearchAsYouTypeNotificationReachesEveryTab();
  void ctrlReturnRunsTheQueryInANewTab();
  void curlyQuotesAreOfferedToBeStraightened();
  void spotlightKeysOfTheCriteriaAreCollected();
  void progressPollsShowThePhase();
  void theFieldChoiceGoesToTheEngine();

private:
  // Shows the window and hands back its first tab once a source is checked, or null if there is no
  // tab or no source gets checked within ten seconds. It returns null instead of using QVERIFY,
  // whose bare return does not fit a function with a result, so each caller verifies the pointer.
  SearchTab* readyTab(SearchWindow& window);
  // Gives the index its folder on the first call and does nothing after a success. Every test that
  // needs results calls it first, so such a test can also be run alone.
  void ensureIndexed();

  std::unique_ptr<SearchCenterController> mShell;
  QVCollectionRef mCollection = nullptr;
  QString mDocs;
  // Set once the three files are known to be indexed. The index lives as long as the shell, so the
  // tests after that share it.
  bool mIndexed = false;
};

void SearchNotificationsTest::initTestCase() {
  mDocs = qtestsupport::TestRoot() + "/docs";
  // The expected counts rest on these words: "harbour" is in all three files, "night" and "lights"
  // only in alpha.txt, "wall" only in beta.txt, "master" only in gamma.txt. A changed text or an
  // added file changes the counts in the tests below.
  QVERIFY(searchtest::WriteTextFiles(mDocs, {
      {"alpha.txt", "the harbour lights at night"},
      {"beta.txt", "a walk along the harbour wall"},
      {"gamma.txt", "harbour master report"},
  }));
  mShell = std::make_unique<SearchCenterController>();
  mCollection = searchtest::LaunchLocalIndexer(*mShell);  // no location yet
  QVERIFY(mCollection);
  SearchWindow::installFactory();
}

void SearchNotificationsTest::cleanupTestCase() {
  // The shell is told of the end while it still exists, and is destroyed after that.
  mShell->applicationWillTerminate();
  mShell.reset();
}

SearchTab* SearchNotificationsTest::readyTab(SearchWindow& window) {
  window.showWindow();
  SearchTab* tab = window.tabAt(0);
  if (!tab) return nullptr;
  // The sources get checked some time after the window shows. A search before that would find no
  // index selected and ask about it instead of running.
  if (!QTest::qWaitFor([tab] { return !tab->sourceList()->checkedSources().empty(); }, 10000)) return nullptr;
  return tab;
}

void SearchNotificationsTest::ensureIndexed() {
  if (mIndexed) return;
  searchtest::AddIndexedLocation(mCollection, mDocs);
  // A timeout leaves this function before the flag is set, so the next test that needs the files
  // tries again.
  QTRY_VERIFY_WITH_TIMEOUT(searchtest::IndexedAtLeast(mCollection, 3), 120000);
  mIndexed = true;
}

void SearchNotificationsTest::anIndexWithNothingIndexedSaysSo() {
  SearchWindow window;
  SearchTab* tab = readyTab(window);
  QVERIFY(tab);
  QVERIFY(!tab->sourceList()->checkedSources().empty());
  // In place before the run starts, so the alert that the run raises lands in its list.
  AlertRecorder alerts;
  Search(tab, "harbour");
  QTRY_VERIFY_WITH_TIMEOUT(!alerts.messages.isEmpty(), 20000);
  QCOMPARE(alerts.messages.front(), QString("No file or folder has been indexed in index “Indexed Files” / "
                                            "Quorval will only find information within indexed folders."));
  // Status 201 is told by the alert alone: the count line stays empty and does not say that no
  // item was found.
  QCOMPARE(tab->tabSearch()->lastCounts().status, 201);
  QCOMPARE(tab->resultCountField()->text(), QString());
}

void SearchNotificationsTest::contentsReachEveryReceiverInOrder() {
  ensureIndexed();
  SearchWindow window;
  SearchTab* tab = readyTab(window);
  QVERIFY(tab);
  Search(tab, "master");
  QTRY_COMPARE_WITH_TIMEOUT(tab->resultCountField()->text(), QString("1 item found"), 20000);
  // The count can show before the row has its data, so the path of row 0 is awaited before the
  // content of that row is requested.
  QTRY_VERIFY_WITH_TIMEOUT(!tab->matches()->pathAt(0).isEmpty(), 10000);

  QStringList calls;
  RecordingReceiver preview, info;
  preview.name = "preview";
  info.name = "info";
  // Both receivers write to one list, which is what makes their order relative to each other
  // visible.
  preview.calls = info.calls = &calls;
  tab->registerContentReceiver(&preview);
  tab->registerContentReceiver(&info);
  preview.ownTag = QVRequestMatchContent(tab->search(), 0, 0, false);
  QTRY_VERIFY_WITH_TIMEOUT(!preview.path.isEmpty(), 20000);
  // One delivery called both, in the order of their registration. The second noted its name and
  // then stopped, as its own tag was still 0.
  QCOMPARE(calls, (QStringList{"preview", "info"}));
  QCOMPARE(preview.path, mDocs + "/gamma.txt");
  QVERIFY2(preview.text.contains("harbour master"), qPrintable(preview.text));
  QVERIFY(info.path.isEmpty());  // another request's content

  // An unregistered receiver hears nothing more.
  tab->unregisterContentReceiver(&preview);
  info.ownTag = QVRequestMatchContent(tab->search(), 0, 0, false);
  // The first receiver's path is still filled from the first delivery, so the wait is for the
  // second receiver, whose path was empty until now.
  QTRY_VERIFY_WITH_TIMEOUT(!info.path.isEmpty(), 20000);
  QCOMPARE(calls, (QStringList{"preview", "info", "info"}));
  tab->unregisterContentReceiver(&info);
}

void SearchNotificationsTest::wordCompletionProposesIndexedWords() {
  ensureIndexed();
  SearchWindow window;
  SearchTab* tab = readyTab(window);
  QVERIFY(tab);
  // A finished run comes first because the words of a completion arrive with a search's
  // notifications.
  Search(tab, "lights");
  QTRY_COMPARE_WITH_TIMEOUT(tab->resultCountField()->text(), QString("1 item found"), 20000);
  tab->queryField()->setText("harb");
  // The cursor stands behind the fourth letter, at the end of the word to complete.
  tab->queryField()->setCursorPosition(4);
  tab->queryRunner()->startAutoComplete(tab->queryField());
  // The tag is nonzero while a completion is pending and returns to 0 when it is over, so the wait
  // below ends with the answer and not with a fixed delay.
  QVERIFY(tab->tabSearch()->completions()->commandTag() != 0);
  QTRY_COMPARE_WITH_TIMEOUT(tab->tabSearch()->completions()->commandTag(), 0u, 20000);
  QVERIFY2(tab->tabSearch()->completions()->suggestions().contains("harbour"), qPrintable(tab->tabSearch()->completions()->suggestions().join(",")));

  // A run started meanwhile cancels the completion: its words are dropped.
  tab->queryField()->setText("mast");
  tab->queryRunner()->startAutoComplete(tab->queryField());
  // Checked before Return is pressed: the rest shows a cancelled completion only if one is still
  // pending at this point. "master" is in gamma.txt, so an answer that was let through would
  // contain it.
  QVERIFY(tab->tabSearch()->completions()->commandTag() != 0);
  QTest::keyClick(tab->queryField(), Qt::Key_Return);
  QTRY_COMPARE_WITH_TIMEOUT(tab->tabSearch()->completions()->commandTag(), 0u, 20000);
  QVERIFY(!tab->tabSearch()->completions()->suggestions().contains("master"));
}

void SearchNotificationsTest::aTypoIsProposedAFix() {
  ensureIndexed();
  UserDefaults::standardUserDefaults().setBool("ProposeFixingTypos", true);
  SearchWindow window;
  SearchTab* tab = readyTab(window);
  QVERIFY(tab);
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  Search(tab, "harbuor");
  // The proposal is asked for after the last counts of the run, so the end of the run is awaited
  // first and the popover after it, each with its own time limit.
  QTRY_VERIFY_WITH_TIMEOUT(!tab->tabSearch()->searchInProgress(), 20000);
  QTRY_VERIFY_WITH_TIMEOUT(tab->queryRow()->suggestPopover() && tab->queryRow()->suggestPopover()->isVisible(), 20000);
  QCOMPARE(tab->queryRow()->suggestPopover()->field()->text(), QString("Did you mean “harbour” instead of “harbuor”?"));
  QTest::keyClick(tab->queryField(), Qt::Key_End);  // the query keeps the keyboard
  QVERIFY(tab->queryRow()->suggestPopover()->isVisible());
  // Taking the fix puts the proposed word into the field and runs it without another Return:
  // "harbuor" becomes "harbour", which is in all three files.
  tab->queryRow()->suggestPopover()->fixButton()->click();
  QVERIFY(!tab->queryRow()->suggestPopover()->isVisible());
  QCOMPARE(tab->queryField()->text(), QString("harbour"));
  QTRY_COMPARE_WITH_TIMEOUT(tab->resultCountField()->text(), QString("3 items found"), 20000);
}

void SearchNotificationsTest::aProposalAnotherTabTakesShowsInItsOwnTab() {
  // The engine queues the typo proposals of every tab alike, so one tab's signal can take
  // another tab's proposal first.
  ensureIndexed();
  UserDefaults::standardUserDefaults().setBool("ProposeFixingTypos", true);
  SearchWindow window;
  SearchTab* asking = readyTab(window);
  QVERIFY(asking);
  window.newTab();
  SearchTab* other = window.tabAt(1);
  QVERIFY(other);
  QTRY_VERIFY_WITH_TIMEOUT(!other->sourceList()->checkedSources().empty(), 10000);
  // The asking tab hears none of its own signals from its last counts on, just before it
  // asks for the proposal: the engine's entries for it stay queued.
  SearchTabControllerNotifier& notifier = SearchTabControllerNotifier::shared();
  // Tells the wait below that the asking tab has been taken out of the notifier. The slot sets it
  // from inside the signal of the finished counts.
  bool deaf = false;
  const QMetaObject::Connection unregister =
      connect(asking->tabSearch(), &TabSearch::resultsCounted, this, [&](const SearchCounts& counts, bool) {
        // A run may report counts before it is finished. Leaving the notifier on one of those
        // would keep the tab from hearing its last counts, after which the proposal is asked for.
        if (!counts.finished) return;
        notifier.unregisterTab(asking->tabSearch());
        deaf = true;
      });
  Search(asking, "harbuor");
  QTRY_VERIFY_WITH_TIMEOUT(deaf, 20000);
  // The slot refers to locals of this function, while its context object, the test, outlives them.
  // Left connected, it would also take the tab out again at the next finished count.
  disconnect(unregister);
  // The request for a proposal was made although the tab no longer hears its signals, so an entry
  // for it will be queued.
  QVERIFY(asking->tabSearch()->querySuggestionTag() != 0);
  notifier.registerTab(asking->tabSearch());
  // The other tab's signal comes first (the event loop does not run: the asking tab's own
  // signals wait). The engine queues the proposal on its own thread when the reply comes,
  // hence the repeated signal until it is taken.
  const auto shown = [asking] {
    return asking->queryRow()->suggestPopover() && asking->queryRow()->suggestPopover()->isVisible();
  };
  // At most a thousand tries with ten milliseconds between them, about ten seconds in all. The
  // thread sleeps instead of waiting with QTest, which would run the event loop and let the asking
  // tab take its proposal itself.
  for (int tries = 0; tries < 1000 && !shown(); ++tries) {
    other->tabSearch()->searchNotificationCallback();
    if (!shown()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  QVERIFY(shown());
  QCOMPARE(asking->queryRow()->suggestPopover()->field()->text(),
           QString("Did you mean “harbour” instead of “harbuor”?"));
  // The tab that took the proposal from the queue must not show it. A popover that was never
  // created counts as not shown.
  QVERIFY(!other->queryRow()->suggestPopover() || !other->queryRow()->suggestPopover()->isVisible());
}

void SearchNotificationsTest::typingSearchesWhenSearchAsYouTypeIsOn() {
  ensureIndexed();
  SearchWindow window;
  SearchTab* tab = readyTab(window);
  QVERIFY(tab);
  QToolButton* button = tab->findChild<QToolButton*>("searchButton");
  QVERIFY(button);
  QVERIFY(tab->queryRow()->searchButtonVisible());
  UserDefaults::standardUserDefaults().setBool("SearchAsYouType", true);
  // Changing the default alone is not what the row is tested on here: it is told directly to read
  // the setting again. The next test covers the same change by way of the notification.
  tab->queryRow()->searchAsYouTypeChanged();
  QVERIFY(!tab->queryRow()->searchButtonVisible());
  QVERIFY(button->isHidden());
  // Sends a key event for each letter, which the field reports as typing. The setText used by
  // Search() would not do that. Runs for "w", "wa" and "wal" may come before the one for "wall",
  // so both checks below wait for the final state.
  QTest::keyClicks(tab->queryField(), "wall");  // no Return
  QTRY_COMPARE_WITH_TIMEOUT(tab->resultCountField()->text(), QString("1 item found"), 20000);
  QTRY_COMPARE_WITH_TIMEOUT(tab->matches()->pathAt(0), mDocs + "/beta.txt", 10000);
  // The defaults are shared by all tests of the process, so the setting is switched off again for
  // those that expect a Return to be needed.
  UserDefaults::standardUserDefaults().setBool("SearchAsYouType", false);
  tab->queryRow()->searchAsYouTypeChanged();
  QVERIFY(tab->queryRow()->searchButtonVisible());
}

void SearchNotificationsTest::theSearchAsYouTypeNotificationReachesEveryTab() {
  SearchWindow window;
  QVERIFY(readyTab(window));
  window.newTab();
  QCOMPARE(window.tabCount(), 2);
  UserDefaults::standardUserDefaults().setBool("SearchAsYouType", true);
  NotificationCenter::defaultCenter().postNotificationName("SearchAsYouTypeChanged");
  // There is no wait here: the notification has to reach both tabs before the post returns. No
  // file needs to be indexed either, as nothing is searched.
  for (int i = 0; i < 2; ++i) QVERIFY(!window.tabAt(i)->queryRow()->searchButtonVisible());
  UserDefaults::standardUserDefaults().setBool("SearchAsYouType", false);
  NotificationCenter::defaultCenter().postNotificationName("SearchAsYouTypeChanged");
  for (int i = 0; i < 2; ++i) QVERIFY(window.tabAt(i)->queryRow()->searchButtonVisible());
}

void SearchNotificationsTest::ctrlReturnRunsTheQueryInANewTab() {
  ensureIndexed();
  SearchWindow window;
  SearchTab* tab = readyTab(window);
  QVERIFY(tab);
  Search(tab, "harbour");
  QTRY_COMPARE_WITH_TIMEOUT(tab->resultCountField()->text(), QString("3 items found"), 20000);
  tab->queryField()->setText("night");
  // This file's main names no QuorvalApp, so the key reaches the field with its modifier.
  // SearchKeysInAppTest goes through similar steps under that application object.
  QTest::keyClick(tab->queryField(), Qt::Key_Return, Qt::ControlModifier);
  QCOMPARE(window.tabCount(), 2);
  QCOMPARE(window.tabs()->currentIndex(), 0);  // not selected
  SearchTab* second = window.tabAt(1);
  QTRY_COMPARE_WITH_TIMEOUT(second->resultCountField()->text(), QString("1 item found"), 20000);
  QCOMPARE(second->queryField()->text(), QString("night"));
  QCOMPARE(tab->resultCountField()->text(), QString("3 items found"));  // kept its results
}

void SearchNotificationsTest::curlyQuotesAreOfferedToBeStraightened() {
  ensureIndexed();
  SearchWindow window;
  SearchTab* tab = readyTab(window);
  QVERIFY(tab);
  AlertRecorder alerts;
  alerts.answer = Alert::SecondButton;  // "Don’t replace"
  Search(tab, "“harbour wall”");
  // The question is asked while Return is being handled, so the alert is already recorded when
  // Search() comes back.
  QCOMPARE(alerts.messages.size(), 1);
  QVERIFY(alerts.messages.front().startsWith("Did you want to use straight quotes? / Use straight quotes ( \" )"));
  QCOMPARE(tab->queryField()->text(), QString("“harbour wall”"));
  alerts.answer = Alert::FirstButton;  // "Replace with straight quotes"
  Search(tab, "“harbour wall”");
  QCOMPARE(tab->queryField()->text(), QString("\"harbour wall\""));
  // The straight quotes make it a phrase: "harbour" is in three files, "harbour wall" only in
  // beta.txt.
  QTRY_COMPARE_WITH_TIMEOUT(tab->resultCountField()->text(), QString("1 item found"), 20000);
}

void SearchNotificationsTest::spotlightKeysOfTheCriteriaAreCollected() {
  ensureIndexed();
  SearchWindow window;
  SearchTab* tab = readyTab(window);
  QVERIFY(tab);
  // Builds a row on one fixed Spotlight key, so the rows differ in nothing but their operator.
  auto attributeRow = [](int resultOperator) {
    CriterionRecord row;
    row.fieldTag = CriterionRecord::kSpotlightRow;
    row.attributeKey = "kMDItemAuthors";
    row.attributeOperator = resultOperator;
    row.text = "Ann";
    return row;
  };
  CriterionRecord words;
  words.text = "harbour";
  tab->tabSearch()->query().setCriteria({words, attributeRow(1), attributeRow(2)}, false);
  tab->performSearch();
  // Operators 1 and 2 both count, and two rows on the same key give one entry. The list is ready
  // as soon as performSearch() returns.
  QCOMPARE(tab->tabSearch()->filterSpotlightAttributes(), QStringList{"kMDItemAuthors"});
  tab->tabSearch()->query().setCriteria({words, attributeRow(4), attributeRow(200)}, false);
  tab->performSearch();
  // Operators 4 and 200 add no key. The empty result also shows that the list is built anew for
  // each run, or the key of the run before would still be in it.
  QCOMPARE(tab->tabSearch()->filterSpotlightAttributes(), QStringList());
  QTRY_VERIFY_WITH_TIMEOUT(!tab->tabSearch()->searchInProgress(), 20000);

  // The index with its three files is above a bound of -1 and not above a bound of a million.
  QVERIFY(SelectedSourceChecks::chexkIfOneSelectedSourceHasMoreThanIndexedFiles(*tab->sourceList(), -1));
  QVERIFY(!SelectedSourceChecks::chexkIfOneSelectedSourceHasMoreThanIndexedFiles(*tab->sourceList(), 1000000));
}

void SearchNotificationsTest::progressPollsShowThePhase() {
  ensureIndexed();
  SearchWindow window;
  SearchTab* tab = readyTab(window);
  QVERIFY(tab);
  // The engine is asked everything but to start, and reports the phase the test sets.
  struct ScriptedProgress : SearchEngineCalls {
    uint32_t phase = 4;
    float fraction = 0.25f;
    int polls = 0;
    // Takes the place of the shared engine calls for as long as it lives. It is declared after the
    // window and so destroyed before it, also when a failed check returns early, and the window
    // closes without the script in place.
    ScriptedProgress() { SearchEngineCalls::setShared(this); }
    ~ScriptedProgress() override { SearchEngineCalls::setShared(nullptr); }
    // The run never starts in the engine, so no counts end it and the progress bar stays up for as
    // long as the test polls.
    void performSearch(QVSearchRef, bool, uint32_t, double) override {}
    bool getSearchProgress(QVSearchRef, uint32_t* p, float* f) override {
      ++polls;
      *p = phase;
      *f = fraction;
      return true;
    }
  } scripted;
  auto* progress = tab->findChild<QProgressBar*>("searchProgress");
  QVERIFY(progress);
  Search(tab, "harbour");
  QVERIFY(tab->tabSearch()->searchInProgress());
  QVERIFY(progress->isVisible());
  QCOMPARE(progress->maximum(), 0);  // indeterminate until the first poll
  // The wait has to catch the exact number of polls. That works because QTRY_COMPARE looks again
  // far more often than the half second between two polls.
  QTRY_COMPARE_WITH_TIMEOUT(scripted.polls, 1, 2000);
  // Worked out as a share of the maximum, so the check does not depend on the scale of the bar:
  // 0.25 has to give 25 percent with any maximum.
  QCOMPARE(double(progress->value()) * 100.0 / progress->maximum(), 25.0);  // determinate, 25 %
  QCOMPARE(progress->toolTip(), QString("Abort filtering"));
  scripted.phase = 0;
  QTRY_COMPARE_WITH_TIMEOUT(scripted.polls, 2, 2000);  // every half second
  // Phase 0 makes the bar indeterminate again and clears its tooltip, although the script still
  // reports a fraction of 0.25.
  QCOMPARE(progress->maximum(), 0);
  QCOMPARE(progress->toolTip(), QString());
  scripted.phase = 2;
  QTRY_COMPARE_WITH_TIMEOUT(scripted.polls, 3, 2000);
  QCOMPARE(progress->toolTip(), QString("Abort regular expression searching"));
}

void SearchNotificationsTest::theFieldChoiceGoesToTheEngine() {
  ensureIndexed();
  SearchWindow window;
  SearchTab* tab = readyTab(window);
  QVERIFY(tab);
  struct FieldRecorder : SearchEngineCalls {
    QList<uint32_t> fields;
    FieldRecorder() { SearchEngineCalls::setShared(this); }
    ~FieldRecorder() override { SearchEngineCalls::setShared(nullptr); }
    void addComplexSearchString(QVSearchRef s, const QVQuery& q) override {
      // Notes the fields and then passes the string on to the real engine, so the tests below can
      // check the counts as well.
      fields << q.searchFields;
      SearchEngineCalls::addComplexSearchString(s, q);
    }
  } recorder;
  QToolButton* choice = tab->queryRow()->fieldChoiceButton();
  QVERIFY(choice && choice->menu());
  QAction* fileName = nullptr;
  // The action is found by its number and not by its title. If no action carries 2, the pointer
  // stays null and the next check stops the test.
  for (QAction* action : choice->menu()->actions())
    if (action->data().toInt() == 2) fileName = action;
  QVERIFY(fileName && !fileName->icon().isNull());
  fileName->trigger();  // the search button shows: no run yet
  QVERIFY(recorder.fields.isEmpty());
  QCOMPARE(tab->tabSearch()->query().searchOnFields(), 2u);
  // The choice is kept in the defaults as well as in the query of the tab, and both are set before
  // any run.
  QCOMPARE(UserDefaults::standardUserDefaults().integerForKey("searchOnFields"), 2);
  QVERIFY(fileName->isChecked());
  Search(tab, "gamma");  // found by its file name only
  QCOMPARE(recorder.fields, QList<uint32_t>{2});
  QTRY_COMPARE_WITH_TIMEOUT(tab->resultCountField()->text(), QString("1 item found"), 20000);

  // "IgnoreOtherMetadata" takes the other metadata out of "everything".
  UserDefaults::standardUserDefaults().setBool("IgnoreOtherMetadata", true);
  tab->setSearchOnFields(255);
  Search(tab, "harbour");
  // Without the other metadata, 255 goes to the engine as 223, which is 255 less 32. The string is
  // handed over while Return is handled, so there is nothing to wait for.
  QCOMPARE(recorder.fields.last(), 223u);
  UserDefaults::standardUserDefaults().removeObjectForKey("IgnoreOtherMetadata");
  // While searching as you type, a new field choice runs at once.
  UserDefaults::standardUserDefaults().setBool("SearchAsYouType", true);
  tab->queryRow()->searchAsYouTypeChanged();
  tab->queryRunner()->changeSearchOnFields(1);
  // The choice alone added this entry: no key was pressed and no text changed.
  QCOMPARE(recorder.fields.last(), 1u);
  UserDefaults::standardUserDefaults().setBool("SearchAsYouType", false);
  tab->queryRow()->searchAsYouTypeChanged();
  tab->setSearchOnFields(255);
}

QUORVAL_QTEST_MAIN(SearchNotificationsTest)
#include "SearchNotifications_test.moc"
