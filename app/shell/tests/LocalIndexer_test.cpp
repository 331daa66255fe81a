// The shell with the real local indexer: launch and login as administrator, a damaged index
// offered for rebuilding, the indexer's unexpected exit offered for relaunching, and a quit
// that leaves no process behind.
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <csignal>

#include "NamedSources.h"
#include "bedrock/CProcessServices.h"
#include "qtestsupport/AlertRecorder.h"
#include "qtestsupport/QtTestEnvironment.h"
#include "searchcenter/QVSearch.h"
#include "searchcenter/QVSearchCenter.h"
#include "searchcenter/StarterSettingsFile.h"
#include "shell/SearchCenterController.h"
#include "shell/ShellPaths.h"
#include "toolkit/Alert.h"
#include "toolkit/UserDefaults.h"

namespace {

using qtestsupport::AlertRecorder;
using qtestsupport::SeenAlert;

// The indexer processes the engine logged as started, in order.
QList<pid_t> StartedIndexers() {
  // The whole log is read on each call, and a log that can't be opened gives an empty list.
  // Callers take back() for the indexer started last, which holds only once a start has been
  // logged.
  QFile file(ShellPaths::logPath());
  QList<pid_t> pids;
  if (!file.open(QIODevice::ReadOnly)) return pids;
  const QString log = QString::fromUtf8(file.readAll());
  // Group 1 is the process number: "local indexer: started, process 4321" yields 4321.
  static const QRegularExpression sStarted("local indexer: started, process (\\d+)");
  for (auto it = sStarted.globalMatch(log); it.hasNext();) pids << pid_t(it.next().captured(1).toInt());
  return pids;
}

// Signal 0 delivers nothing and only asks whether the process exists. The pid > 0 test matters
// because kill() takes 0 and negative numbers as process groups, so a pid of 0 would look alive. A
// child that has exited but was not yet reaped still counts as running.
bool IsRunning(pid_t pid) { return pid > 0 && ::kill(pid, 0) == 0; }

// The local index's source, from a registration of the test's own.
struct SourceWatch : shelltest::NamedSources {
  QVSourceRef localIndex = nullptr;
  // Each call drains the pending source changes, which is why the tests can poll it. Until the
  // local index has been reported, it returns default infos and leaves localIndex null, so call it
  // before using localIndex.
  QVSourceInfos Infos() {
    localIndex = latest(kQVLocalIndexName);
    QVSourceInfos infos;
    if (localIndex) QVGetSourceInfos(localIndex, &infos);
    return infos;
  }
};

}  // namespace

// Qt Test runs initTestCase() first and then the other private slots in the order declared here.
// Each test makes its own controller and learns the process numbers from the engine's log.
class LocalIndexerTest : public QObject {
  Q_OBJECT
private slots:
  void initTestCase();
  void aDamagedIndexIsOfferedForRebuilding();
  void launchesLogsInAndQuitsWithItsIndexer();
  void anExitedIndexerIsOfferedForRelaunching();
};

void LocalIndexerTest::initTestCase() {
  ShellPaths::setHelperProgramFolder(QUORVAL_BIN_DIR);
  StarterSettingsFile starter;
  starter.Load(StarterSettingsFile::DefaultPath());
  starter.firstQueryPort = starter.lastQueryPort = 0;  // any free port: tests run side by side
  // Only the two ports change between Load and Save.
  starter.Save(StarterSettingsFile::DefaultPath());
  UserDefaults::standardUserDefaults().removeObjectForKey("LaunchLocalIndexer");
  UserDefaults::standardUserDefaults().setBool("FirstTimeAssistantRun", true);  // no welcome window
}

void LocalIndexerTest::aDamagedIndexIsOfferedForRebuilding() {
  // A package whose index is no database.
  const QString index = ShellPaths::getMainIndexPathForQVVersion(2);
  // Removed first, so that no file of an earlier index survives beside the damaged one.
  QDir(index).removeRecursively();
  QVERIFY(QDir().mkpath(index));
  QFile damaged(index + "/Index");
  QVERIFY(damaged.open(QIODevice::WriteOnly));
  damaged.write("this is no index");
  damaged.close();

  AlertRecorder alerts;
  // The answer is chosen by the buttons offered: Rebuild Index stands third in its alert, hence
  // ThirdButton. It is set before the launch, since the alert comes up during it.
  alerts.answerFor = [](const SeenAlert& a) {
    return a.buttons.contains("Rebuild Index") ? int(Alert::ThirdButton) : int(Alert::FirstButton);
  };
  SearchCenterController controller;
  // Collects the error of each launch in order: the failure on the damaged index first, then the
  // launch after the rebuild.
  QList<int> outcomes;
  connect(&controller, &SearchCenterController::localIndexerLaunched, this,
          [&](int error, int) { outcomes << error; });
  bool quitAsked = false;
  connect(&controller, &SearchCenterController::terminateRequested, this, [&] { quitAsked = true; });
  controller.applicationWillFinishLaunching();
  QVERIFY(controller.shouldHaveLocalIndexer());
  QTRY_VERIFY_WITH_TIMEOUT(outcomes.size() >= 2, 60000);
  qInfo("launch outcomes: %d then %d", outcomes[0], outcomes[1]);
  // Any code from 1006 to 1010 is accepted; the test does not pin which one this damage produces.
  QVERIFY(outcomes[0] >= 1006 && outcomes[0] <= 1010);
  QCOMPARE(outcomes[1], 0);  // rebuilt
  QVERIFY(!quitAsked);
  QVERIFY(!alerts.seen.empty());
  const SeenAlert& shown = alerts.seen.front();
  QCOMPARE(shown.message, QString("An error occurred when opening the index."));
  // The detail inside the parentheses is left open, so only the text's two ends are compared.
  QVERIFY2(shown.informative.startsWith("The index appears corrupt (") &&
               shown.informative.endsWith(". Do you want to rebuild it?"),
           qPrintable(shown.informative));
  QCOMPARE(shown.buttons, (QStringList{"Quit", "Send a Report", "Rebuild Index"}));
  // The list is read before termination, and the processes are then checked without waiting:
  // applicationWillTerminate() may return only when every logged indexer has gone.
  const QList<pid_t> pids = StartedIndexers();
  QVERIFY(!pids.isEmpty());
  controller.applicationWillTerminate();
  for (pid_t pid : pids) QVERIFY(!IsRunning(pid));
}

void LocalIndexerTest::launchesLogsInAndQuitsWithItsIndexer() {
  AlertRecorder alerts;
  // Declared outside the block so that the process numbers outlive the controller.
  QList<pid_t> pids;
  {
    SearchCenterController controller;
    int outcome = -1;
    connect(&controller, &SearchCenterController::localIndexerLaunched, this,
            [&](int error, int) { outcome = error; });
    controller.applicationWillFinishLaunching();
    // Made after the launch call because its constructor registers with sSearchCenterRef at once.
    SourceWatch watch;
    QTRY_COMPARE_WITH_TIMEOUT(outcome, 0, 60000);
    // Waited for separately, since a launch outcome of 0 need not mean that the source already
    // reports itself as running.
    QTRY_VERIFY_WITH_TIMEOUT(watch.Infos().runState == kQVRunStateRunning, 20000);
    const QVSourceInfos infos = watch.Infos();
    QCOMPARE(infos.administrator, uint8_t(1));
    QCOMPARE(infos.availability, int32_t(kQVAvailabilityAvailable));
    pids = StartedIndexers();
    QVERIFY(!pids.isEmpty());
    QVERIFY(IsRunning(pids.back()));
    QVERIFY(alerts.seen.empty());
    // Ends the registration while the search center still exists; the destructor's own stop() then
    // does nothing.
    watch.stop();
  }  // quitting: the controller's termination
  QVERIFY(sSearchCenterRef == nullptr);
  QTRY_VERIFY_WITH_TIMEOUT(!IsRunning(pids.back()), 15000);
}

void LocalIndexerTest::anExitedIndexerIsOfferedForRelaunching() {
  AlertRecorder alerts;
  alerts.answerFor = [](const SeenAlert& a) {
    return a.buttons.contains("Relaunch") ? int(Alert::FirstButton) : int(Alert::SecondButton);
  };
  SearchCenterController controller;
  int launches = 0;
  connect(&controller, &SearchCenterController::localIndexerLaunched, this, [&](int error, int) {
    // Failed launches are not counted, so a count of 2 means the relaunch itself succeeded.
    if (error == 0) ++launches;
  });
  controller.applicationWillFinishLaunching();
  SourceWatch watch;
  QTRY_COMPARE_WITH_TIMEOUT(launches, 1, 60000);
  const pid_t first = StartedIndexers().back();
  // SIGKILL can't be caught, so the indexer gets no chance to shut down in order.
  QVERIFY(::kill(first, SIGKILL) == 0);

  QTRY_VERIFY_WITH_TIMEOUT(!alerts.seen.empty(), 30000);
  QCOMPARE(alerts.seen.front().message,
           QString("The indexer has unexpectedly exited. Do you want to relaunch it, or to quit Quorval?"));
  QCOMPARE(alerts.seen.front().buttons, (QStringList{"Relaunch", "Quit"}));
  // The exit must be told once, as the relaunch question, and not also as a lost connection.
  for (const SeenAlert& a : alerts.seen) QVERIFY2(!a.message.contains("has disconnected"), qPrintable(a.message));

  QTRY_COMPARE_WITH_TIMEOUT(launches, 2, 60000);
  const pid_t second = StartedIndexers().back();
  QVERIFY(second != first);
  QTRY_VERIFY_WITH_TIMEOUT(watch.Infos().runState == kQVRunStateRunning, 20000);
  QCOMPARE(watch.Infos().availability, int32_t(kQVAvailabilityAvailable));
  // Searches work again: one through the relaunched indexer ends with its answer.
  QVSearchRef search = QVNewSearch(sSearchCenterRef, 0, true, 0, nullptr, nullptr);
  // localIndex was refreshed by the watch.Infos() calls just above, after the relaunch.
  QVSearchAddSource(search, watch.localIndex);
  QVSetSimpleSearchString(search, "anything", 0xFFFF);
  QVPerformSearch(search, false, 100, 10);
  // The -1 values can't be mistaken for the expected 0 matches and status 201.
  int32_t listed = -1, further = 0, outside = 0, status = -1;
  uint8_t upTo = 0, ranked = 0, excerpts = 0, attributes = 0, finished = 0;
  const char* statusIndex = nullptr;
  // The comma expression fetches fresh counts on every poll and then tests finished; the outer
  // parentheses keep the macro from splitting it into several arguments.
  QTRY_VERIFY_WITH_TIMEOUT(
      (QVCountMatches(search, &listed, &further, &upTo, &outside, &ranked, &excerpts, &attributes,
                      &finished, &status, &statusIndex),
       finished == 1),
      20000);
  // The relaunched indexer answered: its new index holds no folder yet (201, with its name).
  QCOMPARE(listed, 0);
  QCOMPARE(status, 201);
  QVERIFY(statusIndex && *statusIndex);
  QVReleaseSearch(search);
  watch.stop();
  controller.applicationWillTerminate();
  QTRY_VERIFY_WITH_TIMEOUT(!IsRunning(second), 15000);
}

QUORVAL_QTEST_MAIN(LocalIndexerTest)
#include "LocalIndexer_test.moc"
