// The log viewer of an index, over the real local indexer (the engine reads this machine's
// index package as a server reads its own): the logs the package lists, the last 10,000
// bytes of one and ten times more on Show More, one named log alone, and a name that is no
// log of the package (a path included) refused.
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardPaths>

#include "../src/IndexLogsWindow.h"
#include "LocalSources.h"
#include "qtestsupport/QtTestEnvironment.h"

// Drives IndexLogsWindow against a log whose every byte is known. The setup starts the local
// indexer, waits for its sources and writes UploadScript.log into the index package, keeping the
// same bytes in mScriptLog. Both tests open their own window on that index, wait until waiting()
// turns false after a request, then compare the text shown with the end of mScriptLog.
class IndexLogsTest : public QObject {
  Q_OBJECT
private slots:
  void initTestCase();
  void cleanupTestCase();
  void theListedLogsAndTheirEnds();
  void oneLogAloneAndNamesThatAreNoLog();

private:
  std::unique_ptr<SearchCenterController> mShell;
  std::unique_ptr<settingstest::LocalSources> mSources;
  QString mPackage;
  QByteArray mScriptLog;
};

void IndexLogsTest::initTestCase() {
  mShell = std::make_unique<SearchCenterController>();
  QVERIFY(searchtest::LaunchLocalIndexer(*mShell));
  mSources = std::make_unique<settingstest::LocalSources>();
  QVERIFY(searchtest::WaitFor([&] { return mSources->ready(); }, 20000));
  mPackage = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/Quorval/Main Index.qvindex";
  QVERIFY(QFileInfo::exists(mPackage + "/QuorvalIndexer.log"));
  // 25,000 bytes of numbered lines: the end of the log is known.
  for (int i = 0; mScriptLog.size() < 25000; ++i) mScriptLog += QByteArray("upload line ") + QByteArray::number(i) + "\n";
  // Closed, and so flushed, when this function returns, before a test reads it.
  QFile log(mPackage + "/UploadScript.log");
  QVERIFY(log.open(QIODevice::WriteOnly));
  log.write(mScriptLog);
}

void IndexLogsTest::cleanupTestCase() {
  // Reverse of the setup: the sources go while the shell still exists.
  mSources.reset();
  mShell->applicationWillTerminate();
  mShell.reset();
}

void IndexLogsTest::theListedLogsAndTheirEnds() {
  IndexLogsWindow window(mSources->index, mSources->serverSettings());
  window.show();
  window.showLogList();
  QStringList names;
  for (int i = 0; i < window.logsPopup()->count(); ++i) names << window.logsPopup()->itemText(i);
  QVERIFY2(names.contains("QuorvalIndexer.log") && names.contains("UploadScript.log"), qPrintable(names.join(", ")));
  QCOMPARE(window.logsPopup()->currentIndex(), 0);
  QTRY_VERIFY_WITH_TIMEOUT(!window.waiting(), 20000);
  QVERIFY(window.reloadButton()->isEnabled());

  window.logsPopup()->setCurrentIndex(int(names.indexOf("UploadScript.log")));
  window.selectLog();
  // Checked before the event loop runs again, so the wait below is for this request and not for
  // the log loaded earlier.
  QVERIFY(window.waiting());
  QTRY_VERIFY_WITH_TIMEOUT(!window.waiting(), 20000);
  QCOMPARE(window.logText()->toPlainText().toUtf8(), mScriptLog.right(IndexLogsWindow::kFirstLogBytes));
  QCOMPARE(window.sizeField()->text(), QString("Last 10 kB of 25 kB"));
  QVERIFY(window.moreButton()->isEnabled());
  window.moreButton()->click();
  // The limit grows on the click itself, before the answer; 100,000 exceeds the 25,002 bytes, so
  // the whole log follows and nothing more is offered.
  QCOMPARE(window.logSizeTruncate(), 100000);
  QTRY_VERIFY_WITH_TIMEOUT(!window.waiting(), 20000);
  QCOMPARE(window.logText()->toPlainText().toUtf8(), mScriptLog);
  QVERIFY(!window.moreButton()->isEnabled());
}

void IndexLogsTest::oneLogAloneAndNamesThatAreNoLog() {
  IndexLogsWindow window(mSources->index, mSources->serverSettings());
  window.showSingleLog("UploadScript.log");
  QCOMPARE(window.windowTitle(), QString("UploadScript.log"));
  // The window is never shown here, so isVisible() would be false in any case; isVisibleTo() tells
  // whether the popup itself is hidden.
  QVERIFY(!window.logsPopup()->isVisibleTo(&window));
  QTRY_VERIFY_WITH_TIMEOUT(!window.waiting(), 20000);
  QVERIFY2(window.logText()->toPlainText().toUtf8() == mScriptLog.right(IndexLogsWindow::kFirstLogBytes),
           qPrintable(window.sizeField()->text() + " / " + window.logText()->toPlainText().right(40)));
  // The last two names lead to the real file, so they must be refused for their form. The window
  // still holds the log loaded above, which a refusal has to clear.
  for (const QString& name : {QString("missing.log"), QString("../Main Index.qvindex/UploadScript.log"),
                              QString(mPackage + "/UploadScript.log")}) {
    window.showSingleLog(name);
    QTRY_VERIFY_WITH_TIMEOUT(!window.waiting(), 20000);
    QCOMPARE(window.sizeField()->text(), QString("No log found"));
    QVERIFY(window.logText()->toPlainText().isEmpty());
    QVERIFY(!window.moreButton()->isEnabled());
  }
}

QUORVAL_QTEST_MAIN(IndexLogsTest)
#include "IndexLogs_test.moc"
