// The application menu of a search window, over the real local indexer: "Quorval Search"
// comes first with "Preferences…" (Ctrl+,) and "Quit Quorval Search" (Ctrl+Q); Ctrl+Q is an
// ordinary quit in order: the engine is released and the local indexer process ends.
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QTest>
#include <csignal>

#include "LocalIndexFixture.h"
#include "qtestsupport/QtTestEnvironment.h"
#include "search/SearchWindow.h"
#include "shell/SearchCenterController.h"
#include "shell/ShellWindows.h"
#include "shell/ShellPaths.h"

namespace {
struct CountingPreferences : PreferencesOpener {
  static inline int opened = 0;
  void getPreferences() override { ++opened; }
  void closePreferences() override {}
  void showBlacklist() override {}
};

// The processes the engine logged as its local indexers.
QList<pid_t> StartedIndexers() {
  QFile file(ShellPaths::logPath());
  QList<pid_t> pids;
  if (!file.open(QIODevice::ReadOnly)) return pids;
  static const QRegularExpression sStarted("local indexer: started, process (\\d+)");
  for (auto it = sStarted.globalMatch(QString::fromUtf8(file.readAll())); it.hasNext();)
    pids << pid_t(it.next().captured(1).toInt());
  return pids;
}

bool IsRunning(pid_t pid) { return pid > 0 && ::kill(pid, 0) == 0; }

QStringList Titles(const QMenu* menu) {
  QStringList titles;
  for (QAction* a : menu->actions())
    titles << (a->isSeparator() ? QString("-") : a->text() + " " + a->shortcut().toString());
  return titles;
}
}  // namespace

class ApplicationMenuTest : public QObject {
  Q_OBJECT
 private slots:
  void preferencesAndQuitComeFirstAndCtrlQQuitsInOrder();
};

void ApplicationMenuTest::preferencesAndQuitComeFirstAndCtrlQQuitsInOrder() {
  SearchCenterController::setPreferencesOpener(std::make_unique<CountingPreferences>());
  SearchCenterController shell;
  QVERIFY(searchtest::LaunchLocalIndexer(shell));
  const QList<pid_t> indexers = StartedIndexers();
  QVERIFY(!indexers.isEmpty() && IsRunning(indexers.back()));

  auto* window = new SearchWindow;
  window->setAttribute(Qt::WA_DeleteOnClose);
  window->show();
  window->activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(window));
  const QList<QAction*> menus = window->menuBar()->actions();
  QVERIFY(!menus.isEmpty() && menus.front()->menu());
  QCOMPARE(menus.front()->text(), QString("Quorval Search"));
  QCOMPARE(Titles(menus.front()->menu()),
           (QStringList{"About Quorval Search ", "Check for Updates… ", "-", "Preferences… Ctrl+,", "Manage Indexes… ",
                        "-", "Quit Quorval Search Ctrl+Q"}));

  QTest::keyClick(window, Qt::Key_Comma, Qt::ControlModifier);
  QCOMPARE(CountingPreferences::opened, 1);

  // Ctrl+Q in the running application: its event loop ends, the shell's termination runs
  // (as the program's main connects it), and the indexer goes with it.
  bool terminateAsked = false;
  connect(&shell, &SearchCenterController::terminateRequested, this, [&] { terminateAsked = true; });
  const auto ending =
      connect(qApp, &QCoreApplication::aboutToQuit, &shell, &SearchCenterController::applicationWillTerminate);
  QTimer::singleShot(0, window, [window] { QTest::keyClick(window, Qt::Key_Q, Qt::ControlModifier); });
  QTimer guard;  // a missed quit fails, never hangs
  guard.setSingleShot(true);
  connect(&guard, &QTimer::timeout, qApp, [] { QCoreApplication::exit(1); });
  guard.start(60000);
  const int status = qApp->exec();
  guard.stop();
  QCOMPARE(status, 0);
  disconnect(ending);
  QVERIFY(terminateAsked);
  QVERIFY(sSearchCenterRef == nullptr);
  QTRY_VERIFY_WITH_TIMEOUT(!IsRunning(indexers.back()), 15000);
  SearchCenterController::setPreferencesOpener(nullptr);
}

QUORVAL_QTEST_MAIN(ApplicationMenuTest)
#include "ApplicationMenu_test.moc"
