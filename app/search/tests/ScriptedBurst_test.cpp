// Scripted searches in a burst under the running application over the real local indexer:
// 1,000 "SearchText" calls are each answered and run in the one window the first of them
// opened while the user has not touched it (the process's memory is printed and bounded); once
// the user types in that window, it is theirs and the next scripted search opens its own.
#include <QCoreApplication>
#include <QFile>
#include <QLineEdit>
#include <QTest>

#include <cstdio>
#include <memory>

#include "HarbourWindowsFixture.h"
#include "qtestsupport/ProcessStatus.h"
#include "qtestsupport/QtTestEnvironment.h"
#include "search/MatchesModel.h"
#include "search/SearchTab.h"
#include "search/TabSearch.h"
#include "search/SearchWindow.h"
#include "shell/QuorvalApp.h"
#include "shell/SearchCenterController.h"

class ScriptedBurstTest : public QObject, private searchtest::HarbourWindowsFixture {
  Q_OBJECT
 private slots:
  void initTestCase();
  void cleanupTestCase();
  void aBurstRunsInTheWindowTheFirstCallOpened();
  void aWindowTheUserTouchedIsLeftToThem();
};

void ScriptedBurstTest::initTestCase() {
  QVERIFY(startIndex({
      {"keeper.txt", "the lighthouse keeper writes his log"},
      {"gulls.txt", "gulls circle the lighthouse at dawn"},
      {"harbour.txt", "boats in the harbour"},
  }));
}

void ScriptedBurstTest::cleanupTestCase() { stopIndex(); }

void ScriptedBurstTest::aBurstRunsInTheWindowTheFirstCallOpened() {
  const size_t windowsBefore = mShell->windows().searchWindows().size();
  const size_t before = qtestsupport::ResidentKB();
  constexpr int kCalls = 1000;
  int answered = 0;
  for (int i = 0; i < kCalls; ++i) {
    // Each call as the D-Bus command brings it, the event loop turning in between.
    answered += QuorvalApp::searchService(QString(i % 2 ? "lighthouse" : "harbour")).isEmpty();
    QCoreApplication::processEvents();
  }
  QCOMPARE(answered, kCalls);
  QCOMPARE(mShell->windows().searchWindows().size(), windowsBefore + 1);
  SearchTab* tab = newestTab();
  QVERIFY(tab);
  // The last call's search is the one shown, with its rows.
  QTRY_VERIFY_WITH_TIMEOUT(!tab->tabSearch()->searchInProgress() && tab->matches()->rowCount() == 2, 30000);
  const size_t after = qtestsupport::ResidentKB();
  std::printf(
      "[ burst ] %d scripted searches: %zu window(s) opened; RSS %zu MB before, %zu MB "
      "after, peak %zu MB\n",
      kCalls, mShell->windows().searchWindows().size() - windowsBefore, before / 1024, after / 1024,
      qtestsupport::PeakResidentKB() / 1024);
  QVERIFY(after < before + 100 * 1024);
}

void ScriptedBurstTest::aWindowTheUserTouchedIsLeftToThem() {
  QCOMPARE(QuorvalApp::searchService(QString("lighthouse")), QString());
  SearchTab* scripted = newestTab();
  QVERIFY(scripted);
  const size_t windows = mShell->windows().searchWindows().size();
  QCOMPARE(QuorvalApp::searchService(QString("harbour")), QString());
  QCOMPARE(mShell->windows().searchWindows().size(), windows);  // still untouched: reused
  QTest::keyClick(scripted->queryField(), Qt::Key_End);
  QCOMPARE(QuorvalApp::searchService(QString("gulls")), QString());
  QCOMPARE(mShell->windows().searchWindows().size(), windows + 1);
  QVERIFY(newestTab() != scripted);
  QTRY_VERIFY_WITH_TIMEOUT(!scripted->tabSearch()->searchInProgress(), 20000);
  QCOMPARE(scripted->matches()->rowCount(), 1);  // the user's window kept its "harbour"
}

QUORVAL_QTEST_MAIN(ScriptedBurstTest)
#include "ScriptedBurst_test.moc"
