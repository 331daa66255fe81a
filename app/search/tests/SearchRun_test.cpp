// A search window over the real local indexer: typing a word and Return shows the count line
// and the rows, the engine calls of a run come in their order, no checked index asks first,
// and a tab's teardown ends its engine search. The count line texts are checked as a table.
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

#include "HarbourWindowsFixture.h"
#include "qtestsupport/AlertRecorder.h"
#include "qtestsupport/QtTestEnvironment.h"
#include "search/MatchesModel.h"
#include "search/SearchCountText.h"
#include "search/SearchEngineCalls.h"
#include "search/SearchSourceList.h"
#include "search/SearchTab.h"
#include "search/TabSearch.h"
#include "search/SearchWindow.h"
#include "searchcenter/QVSearchCenterEngine.h"
#include "searchcenter/StarterSettingsFile.h"
#include "shell/SearchCenterController.h"
#include "toolkit/Alert.h"
#include "toolkit/UserDefaults.h"

namespace {
using qtestsupport::AlertRecorder;

// The engine calls of the tabs, recorded on their way to the real engine.
struct RecordingCalls : SearchEngineCalls {
  // Holds one line per call, in order. A test clears it to look at the next run alone.
  QStringList calls;
  // Puts the recorder in the place of the shared calls for its lifetime, so a test chooses what is
  // recorded by where it declares the object. Calls made before that, such as those of a window
  // being set up, are not in the list.
  RecordingCalls() { SearchEngineCalls::setShared(this); }
  ~RecordingCalls() override { SearchEngineCalls::setShared(nullptr); }
  // Like the overrides below, it notes the call before passing it on. The list therefore has the
  // order in which the tab made its calls, even if the engine should call back.
  void releaseSearch(QVSearchRef s) override { calls << "QVReleaseSearch"; SearchEngineCalls::releaseSearch(s); }
  void abortSearch(QVSearchRef s) override { calls << "QVAbortSearch"; SearchEngineCalls::abortSearch(s); }
  void resetSearch(QVSearchRef s) override { calls << "QVResetSearch"; SearchEngineCalls::resetSearch(s); }
  bool addSource(QVSearchRef s, QVSourceRef source) override {
    QVSourceInfos infos;
    // A source is an opaque reference, so its name is fetched from the engine to give a line that
    // can be compared.
    QVGetSourceInfos(source, &infos);
    calls << QString("QVSearchAddSource %1").arg(infos.name);
    return SearchEngineCalls::addSource(s, source);
  }
  void setSimpleSearchString(QVSearchRef s, const char* text, uint32_t fields) override {
    calls << QString("QVSetSimpleSearchString %1 %2").arg(text).arg(fields);
    SearchEngineCalls::setSimpleSearchString(s, text, fields);
  }
  void addComplexSearchString(QVSearchRef s, const QVQuery& q) override {
    // The fields of the query are left out of the line: a test that compares the list checks the
    // operator and the text.
    calls << QString("QVAddComplexSearchString %1 %2").arg(q.queryOperator).arg(QString::fromStdString(q.searchString));
    SearchEngineCalls::addComplexSearchString(s, q);
  }
  void addTextFilter(QVSearchRef s, const QVFilter& f) override {
    calls << QString("QVAddTextFilter %1 %2").arg(f.filterKind).arg(QString::fromStdString(f.filterString));
    SearchEngineCalls::addTextFilter(s, f);
  }
  void addDateFilter(QVSearchRef s, const QVFilter& f) override {
    // Kind and operator are noted, the date itself is not, so the expected line does not depend on
    // the day the test runs.
    calls << QString("QVAddDateFilter %1 %2").arg(f.filterKind).arg(f.filterOperator);
    SearchEngineCalls::addDateFilter(s, f);
  }
  void addFileTypeFilter(QVSearchRef s, uint32_t type) override {
    calls << QString("QVAddFileTypeFilter %1").arg(type);
    SearchEngineCalls::addFileTypeFilter(s, type);
  }
  void setSearchFilterByPath(QVSearchRef s, const char* path) override {
    // An empty path leaves the line with a space at its end, and the expected lists below have
    // that space too.
    calls << QString("QVSetSearchFilterByPath %1").arg(path);
    SearchEngineCalls::setSearchFilterByPath(s, path);
  }
  void performSearch(QVSearchRef s, bool any, uint32_t max, double timeout) override {
    calls << "QVPerformSearch";
    SearchEngineCalls::performSearch(s, any, max, timeout);
  }
  void unregisterSourceNotification(QVSearchCenterRef c, void* context) override {
    calls << "QVUnregisterSourceNotification";
    SearchEngineCalls::unregisterSourceNotification(c, context);
  }
};

// Sorted, so the comparison does not depend on the order in which the engine lists its matches. A
// row whose path has not arrived adds an empty string, which is why callers repeat the comparison
// until it holds.
QStringList Paths(SearchTab* tab) {
  QStringList paths;
  for (int row = 0; row < tab->matches()->rowCount(); ++row) paths << tab->matches()->pathAt(row);
  paths.sort();
  return paths;
}

// Sets the text without typing it and then presses Return, which starts the run. What the tab does
// while handling the key is done on return, the results are not.
void Search(SearchTab* tab, const QString& text) {
  tab->queryField()->setText(text);
  QTest::keyClick(tab->queryField(), Qt::Key_Return);
}

}  // namespace

// The fixture supplies the shell, the folder of documents and the running index that all tests
// here share. It is a private base because nothing outside the test needs it.
class SearchRunTest : public QObject, private searchtest::HarbourWindowsFixture {
  Q_OBJECT
private slots:
  void initTestCase();
  void cleanupTestCase();
  void countLineTexts_data();
  void countLineTexts();
  void aWordInThreeFilesListsThemAndTheCountLine();
  void anIncorrectStringAndAnAbortShowTheirStatus();
  void aRunCallsTheEngineInOrderAndAnEmptyQueryChangesNothing();
  void criteriaGoToTheEngineAsStringsThenFilters();
  void noCheckedIndexOffersToCheckEveryAvailableOne();
  void tabsOpenCloseAndTearDownTheirSearch();
  void launchingIndexesShowInTheStatusLine();
  void aStoppedIndexIsOfferedToStartAndComesBackChecked();

private:
  SearchTab* readyTab(SearchWindow& window) { return checkedTab(&window, 0, 10000); }
};

void SearchRunTest::initTestCase() {
  // Three of the four files contain "harbour". The fourth makes sure that a count of 3 comes from
  // the word and not from listing whatever is indexed.
  QVERIFY(startIndex({
      {"alpha.txt", "the harbour lights at night"},
      {"beta.txt", "a walk along the harbour wall"},
      {"gamma.txt", "harbour master report"},
      {"delta.txt", "nothing about the sea here"},
  }));
}

void SearchRunTest::cleanupTestCase() { stopIndex(); }

// Each row gives the numbers of one run and the line they must produce, so the wording is checked
// without an engine. An empty folder stands for a search that is not limited to one.
void SearchRunTest::countLineTexts_data() {
  QTest::addColumn<int>("listed");
  QTest::addColumn<int>("further");
  QTest::addColumn<bool>("upTo");
  QTest::addColumn<int>("outside");
  QTest::addColumn<int>("status");
  QTest::addColumn<QString>("folder");
  QTest::addColumn<QString>("line");
  QTest::newRow("none") << 0 << 0 << false << 0 << 0 << "" << "No item found";
  QTest::newRow("one") << 1 << 0 << false << 0 << 0 << "" << "1 item found";
  QTest::newRow("grouped") << 1234 << 0 << false << 0 << 0 << "" << "1,234 items found";
  // The total is the sum of both numbers: 100 listed and 2,245 further ones give 2,345.
  QTest::newRow("of") << 100 << 2245 << false << 0 << 0 << "" << "100 of 2,345 items found";
  QTest::newRow("of up to") << 100 << 2245 << true << 0 << 0 << "" << "100 of up to 2,345 items found";
  QTest::newRow("folder") << 12 << 0 << false << 3 << 0 << "Projects" << "12 items found in “Projects” (3 outside)";
  // "up to" is left out when nothing is outside, even though the flag is set. The row after the
  // next statement has 3 outside with the same flag and does show it.
  QTest::newRow("folder none outside") << 12 << 0 << true << 0 << 0 << "Projects"
                                       << "12 items found in “Projects” (0 outside)";
  QTest::newRow("folder up to") << 12 << 0 << true << 3 << 0 << "Projects"
                                << "12 items found in “Projects” (up to 3 outside)";
  // A status with a text of its own replaces the count: the same zeros with status 0 read "No item
  // found".
  QTest::newRow("200") << 0 << 0 << false << 0 << 200 << "" << "Incorrect search string";
  QTest::newRow("202") << 0 << 0 << false << 0 << 202 << "" << "Search aborted";
  // For 201, 203 and 204 the line has to be empty, as an alert tells the user what happened and a
  // count of none would mislead.
  QTest::newRow("201 is an alert") << 0 << 0 << false << 0 << 201 << "" << "";
  QTest::newRow("203 is an alert") << 0 << 0 << false << 0 << 203 << "" << "";
  QTest::newRow("204 is an alert") << 0 << 0 << false << 0 << 204 << "" << "";
}

void SearchRunTest::countLineTexts() {
  QFETCH(int, listed);
  QFETCH(int, further);
  QFETCH(bool, upTo);
  QFETCH(int, outside);
  QFETCH(int, status);
  QFETCH(QString, folder);
  QFETCH(QString, line);
  SearchCounts counts;
  counts.listed = listed;
  counts.further = further;
  counts.upTo = upTo;
  counts.outsideFolder = outside;
  counts.status = status;
  // The folder is passed beside the counts because it is not part of them.
  QCOMPARE(SearchCountText::text(counts, folder), line);
}

void SearchRunTest::aWordInThreeFilesListsThemAndTheCountLine() {
  SearchWindow window;
  window.showWindow();
  SearchTab* tab = readyTab(window);
  QVERIFY(tab);
  QVERIFY(!tab->sourceList()->checkedSources().empty());
  Search(tab, "harbour");
  QTRY_COMPARE_WITH_TIMEOUT(tab->resultCountField()->text(), QString("3 items found"), 20000);
  // The rows may fill in after the count line, so the paths have their own wait.
  QTRY_COMPARE_WITH_TIMEOUT(Paths(tab), (QStringList{mDocs + "/alpha.txt", mDocs + "/beta.txt", mDocs + "/gamma.txt"}), 10000);
  QTRY_VERIFY_WITH_TIMEOUT(!tab->tabSearch()->searchInProgress(), 10000);
  // The query becomes the title of its tab and, as this tab is the current one, of the window.
  QCOMPARE(window.tabs()->tabText(0), QString("harbour"));
  QCOMPARE(window.windowTitle(), QString("harbour"));
  QUORVAL_VERIFY_PICTURE(qtestsupport::SaveScreenshot(&window, "search-window-results"));

  Search(tab, "zzqqxxnothing");
  QTRY_COMPARE_WITH_TIMEOUT(tab->resultCountField()->text(), QString("No item found"), 20000);
  // The three rows of the run before must be gone, not just the count line changed.
  QCOMPARE(tab->matches()->rowCount(), 0);
}

void SearchRunTest::anIncorrectStringAndAnAbortShowTheirStatus() {
  SearchWindow window;
  SearchTab* tab = readyTab(window);
  QVERIFY(tab);
  Search(tab, "\"harbour");  // an unclosed quote
  QTRY_COMPARE_WITH_TIMEOUT(tab->resultCountField()->text(), QString("Incorrect search string"), 20000);
  // The line comes from status 200 and not from a count of none, which would read differently.
  QCOMPARE(tab->tabSearch()->lastCounts().status, 200);
  QCOMPARE(tab->matches()->rowCount(), 0);

  // Aborted at once: the engine reports status 202 unless the indexer answered first.
  Search(tab, "harbour");
  tab->tabSearch()->abort();
  // Either outcome has to end the run. The text is looked at only after that, as it can still
  // change until then.
  QTRY_VERIFY_WITH_TIMEOUT(!tab->tabSearch()->searchInProgress(), 20000);
  qInfo("after an abort: %s", qPrintable(tab->resultCountField()->text()));
  QVERIFY2(tab->resultCountField()->text() == "Search aborted" || tab->resultCountField()->text() == "3 items found",
           qPrintable(tab->resultCountField()->text()));
  // The check above accepts both texts. This one ties them to the status, so an abort that the
  // engine did report cannot show a count.
  if (tab->tabSearch()->lastCounts().status == 202) QCOMPARE(tab->resultCountField()->text(), QString("Search aborted"));
}

void SearchRunTest::aRunCallsTheEngineInOrderAndAnEmptyQueryChangesNothing() {
  SearchWindow window;
  SearchTab* tab = readyTab(window);
  QVERIFY(tab);
  // Created once the tab is ready, so the list starts with the run itself.
  RecordingCalls recorder;
  Search(tab, "harbour");
  // Compared without a wait: the calls are made while Return is handled. The old search is aborted
  // and reset before anything is added, and sources, string and path are all set before the search
  // is performed. The 4 is the operator that a query from the field gets here.
  QCOMPARE(recorder.calls, (QStringList{"QVAbortSearch", "QVResetSearch",
                                        QString("QVSearchAddSource ") + kQVLocalIndexName,
                                        "QVAddComplexSearchString 4 harbour", "QVSetSearchFilterByPath ",
                                        "QVPerformSearch"}));
  QTRY_COMPARE_WITH_TIMEOUT(tab->resultCountField()->text(), QString("3 items found"), 20000);

  recorder.calls.clear();
  Search(tab, "");
  // An empty query stops before the first engine call. Even the abort is missing, and so the
  // earlier results stay as they are.
  QCOMPARE(recorder.calls, QStringList());
  QCOMPARE(tab->resultCountField()->text(), QString("3 items found"));
}

void SearchRunTest::criteriaGoToTheEngineAsStringsThenFilters() {
  SearchWindow window;
  SearchTab* tab = readyTab(window);
  QVERIFY(tab);
  CriterionRecord words;
  words.fieldTag = 255;
  words.text = "harbour";
  // A row without text must not reach the engine: neither its operator 7 nor an empty string is in
  // the list of calls.
  CriterionRecord emptyExact;
  emptyExact.fieldTag = 255;
  emptyExact.queryOperator = 7;
  CriterionRecord name;
  name.fieldTag = CriterionRecord::kTextualRow;
  name.textualField = 1;
  name.textualOperator = 0;  // the name contains
  name.text = "a";
  // Differs from the row above in operator and text alone, so its absence from the calls comes
  // from the expression that does not compile.
  CriterionRecord badRegex = name;
  badRegex.textualOperator = 4;
  badRegex.text = "(";
  CriterionRecord age;
  age.fieldTag = CriterionRecord::kDateRow;
  age.dateOperator = 100;
  age.ageText = "1";
  age.ageUnit = 3;
  // Five rows go in and three come out: one string, one text filter and one date filter. The empty
  // row and the broken expression are dropped, and the run goes on without them.
  tab->tabSearch()->query().setCriteria({words, emptyExact, name, badRegex, age}, false);
  AlertRecorder alerts;
  RecordingCalls recorder;
  tab->performSearch();
  QCOMPARE(recorder.calls, (QStringList{"QVAbortSearch", "QVResetSearch",
                                        QString("QVSearchAddSource ") + kQVLocalIndexName,
                                        "QVAddComplexSearchString 0 harbour", "QVAddTextFilter 1 a",
                                        "QVAddDateFilter 100 100", "QVSetSearchFilterByPath ",
                                        "QVPerformSearch"}));
  QCOMPARE(tab->tabSearch()->queryName(), QString("harbour"));
  QCOMPARE(tab->tabSearch()->searchString(), QString("harbour"));
  // The word list has one entry, from the row of words. The "a" of the name filter is not counted
  // as a searched word.
  QCOMPARE(tab->tabSearch()->searchWordList().size(), size_t(1));
  // The regular expression that does not compile is reported after the run started.
  QTRY_COMPARE(alerts.messages.size(), 1);
  QVERIFY2(alerts.messages.front().startsWith("Regular expression error at character 2: "),
           qPrintable(alerts.messages.front()));
  // The files that hold the word, all named with an "a" and changed within the year.
  QTRY_COMPARE_WITH_TIMEOUT(tab->resultCountField()->text(), QString("3 items found"), 20000);
}

void SearchRunTest::noCheckedIndexOffersToCheckEveryAvailableOne() {
  SearchWindow window;
  SearchTab* tab = readyTab(window);
  QVERIFY(tab);
  // The row is fetched while its source is still checked, since checkedSources() no longer has it
  // after the next line.
  QTreeWidgetItem* item = tab->sourceList()->itemForSource(tab->sourceList()->checkedSources().front());
  item->setCheckState(0, Qt::Unchecked);
  AlertRecorder alerts;
  alerts.answer = Alert::SecondButton;  // Cancel: nothing runs
  Search(tab, "harbour");
  QCOMPARE(alerts.messages, QStringList{"No index selected / You must select at least one index in which to search."});
  QVERIFY(tab->sourceList()->checkedSources().empty());
  // Cancelling leaves everything as it was: nothing gets checked and no run is under way.
  QVERIFY(!tab->tabSearch()->searchInProgress());

  alerts.answer = Alert::FirstButton;  // OK: every available index is checked and searched
  Search(tab, "harbour");
  // The recorder was not cleared, so this is the question from before and one new one.
  QCOMPARE(alerts.messages.size(), 2);
  QCOMPARE(tab->sourceList()->checkedSources().size(), size_t(1));
  QTRY_COMPARE_WITH_TIMEOUT(tab->resultCountField()->text(), QString("3 items found"), 20000);
}

void SearchRunTest::tabsOpenCloseAndTearDownTheirSearch() {
  // The shell may have windows open already, so the test compares with this number and not with a
  // fixed count.
  const size_t windowsBefore = mShell->windows().searchWindows().size();
  mShell->windows().newSearch();
  QCOMPARE(mShell->windows().searchWindows().size(), windowsBefore + 1);
  // The shell owns the window and this is a plain pointer into its list. It must not be used once
  // the last tab is closed at the end.
  auto* window = static_cast<SearchWindow*>(mShell->windows().searchWindows().back().get());
  QCOMPARE(window->tabs()->tabText(0), QString("Tab 1"));
  window->newTab();
  QCOMPARE(window->tabs()->tabText(1), QString("Tab 2"));
  QCOMPARE(window->tabCount(), 2);

  // A signal for a tab that closed is dropped; the next one, for a live tab, is delivered.
  SearchTab* first = window->tabAt(0);
  // readyTab() waits for the sources of tab 0 only, hence the separate wait for the second tab
  // below.
  SearchTab* second = readyTab(*window) ? window->tabAt(1) : nullptr;
  QVERIFY(second);
  QTRY_VERIFY_WITH_TIMEOUT(!second->sourceList()->checkedSources().empty(), 10000);
  {
    // Lives in its own block, so the calls of the second tab's search further down are not
    // recorded.
    RecordingCalls recorder;
    Search(first, "harbour");
    // Closed right after the run started, without waiting for its results, so signals for the
    // closed tab may still arrive.
    window->closeTab(0);
    QCOMPARE(recorder.calls.count("QVAbortSearch"), 2);  // the run's own, then the teardown's
    QCOMPARE(recorder.calls.count("QVReleaseSearch"), 1);
    QCOMPARE(recorder.calls.count("QVUnregisterSourceNotification"), 1);
  }
  QCOMPARE(window->tabCount(), 1);
  Search(second, "harbour");
  QTRY_COMPARE_WITH_TIMEOUT(second->resultCountField()->text(), QString("3 items found"), 20000);

  // Closing the only tab closes the window.
  window->closeTab(0);
  // The window may leave the shell's list only when the event loop runs, so the number is awaited.
  QTRY_COMPARE(mShell->windows().searchWindows().size(), windowsBefore);
}

void SearchRunTest::launchingIndexesShowInTheStatusLine() {
  QCOMPARE(SearchCountText::launchingText(3, 0), QString("Launching 3 indexers"));
  QCOMPARE(SearchCountText::launchingText(1, 0), QString("Launching indexer"));
  // One failure decides the text, even with three indexers still counted as launching.
  QCOMPARE(SearchCountText::launchingText(3, 1), QString("Launching failed"));
  // Null, and not just empty, is how the function says that there is nothing to report.
  QVERIFY(SearchCountText::launchingText(0, 0).isNull());
  SearchWindow window;
  SearchTab* tab = readyTab(window);
  QVERIFY(tab);
  tab->setLaunchingSources(3, 0);
  QCOMPARE(tab->resultCountField()->text(), QString("Launching 3 indexers"));
  QVERIFY(tab->resultCountField()->alignment() & Qt::AlignRight);
  // With nothing launching and nothing failed, the launch text is taken off the line again.
  tab->setLaunchingSources(0, 0);
  QCOMPARE(tab->resultCountField()->text(), QString());
}

void SearchRunTest::aStoppedIndexIsOfferedToStartAndComesBackChecked() {
  SearchWindow window;
  SearchTab* tab = readyTab(window);
  QVERIFY(tab);
  // Kept from the start, as the source is no longer among the checked ones once it has stopped.
  QVSourceRef index = tab->sourceList()->checkedSources().front();
  QTreeWidgetItem* item = tab->sourceList()->itemForSource(index);
  AlertRecorder alerts;
  alerts.answer = Alert::SecondButton;  // the shell's own questions: no relaunch

  // A checked index that stops is unchecked…
  QVQuitSource(index, 0, nullptr);
  QTRY_COMPARE_WITH_TIMEOUT(item->checkState(0), Qt::Unchecked, 30000);
  QVSourceInfos infos;
  // The mark can go while the indexer is still quitting, so the state itself is awaited too. The
  // comma expression fetches the infos anew on each try, otherwise the loop would look at the same
  // old state.
  QTRY_VERIFY_WITH_TIMEOUT((QVGetSourceInfos(index, &infos), infos.runState != kQVRunStateRunning &&
                                                                  infos.runState != kQVRunStateQuitting),
                           30000);
  // … and checking it asks first; Start launches it, and it is checked once it is back.
  alerts.clear();
  // Set before the box is checked, because the question is asked and answered inside
  // setCheckState().
  alerts.answer = Alert::FirstButton;
  item->setCheckState(0, Qt::Checked);
  QVERIFY2(alerts.messages.contains("The index “Indexed Files” is stopped / "), qPrintable(alerts.messages.join("|")));
  QCOMPARE(item->checkState(0), Qt::Unchecked);  // not checked directly
  // The check mark returns by itself once the indexer runs again, and the long limit leaves time
  // for its launch.
  QTRY_COMPARE_WITH_TIMEOUT(item->checkState(0), Qt::Checked, 60000);
  // The mark alone does not show that the index answers. Finding all three files does, and it
  // shows that its contents outlast a stop.
  Search(tab, "harbour");
  QTRY_COMPARE_WITH_TIMEOUT(tab->resultCountField()->text(), QString("3 items found"), 20000);
}

QUORVAL_QTEST_MAIN(SearchRunTest)
#include "SearchRun_test.moc"
