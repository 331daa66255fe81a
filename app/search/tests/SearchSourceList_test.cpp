// The source list of a search tab over the real engine and local indexer: the local index
// checked as it arrives and its server's box following it, a saved search's sources found
// again by index number or by name, a checked index that disconnects unchecked and checked
// again once it is back (its relaunch shown in the status line), a stopped index offered to
// start, and a remote server that cannot be reached: its box, its commands and its removal.
#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTest>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "LocalIndexFixture.h"
#include "qtestsupport/AlertRecorder.h"
#include "qtestsupport/QtTestEnvironment.h"
#include "search/SearchSourceItem.h"
#include "search/SearchSourceList.h"
#include "search/SearchTab.h"
#include "search/SearchTabModel.h"
#include "search/SearchWindow.h"
#include "searchcenter/QVSearchCenterEngine.h"
#include "shell/SearchCenterController.h"
#include "toolkit/Alert.h"

namespace {
using qtestsupport::AlertRecorder;

// A loopback port that nobody serves: bound once, then let go.
uint16_t UnservedPort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof(address);
  bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  close(fd);
  return ntohs(address.sin_port);
}

QVSourceInfos InfosOf(QVSourceRef source) {
  QVSourceInfos infos;
  QVGetSourceInfos(source, &infos);
  return infos;
}
}  // namespace

class SearchSourceListTest : public QObject {
  Q_OBJECT
private slots:
  void initTestCase();
  void cleanupTestCase();
  void theLocalIndexIsCheckedAndItsServerFollows();
  void aSavedSearchFindsItsSourcesByNumberOrName();
  void aDisconnectedIndexComesBackChecked();
  void anUnreachableServerStaysUncheckedAndIsRemoved();

private:
  std::unique_ptr<SearchCenterController> mShell;
  std::unique_ptr<SearchWindow> mWindow;
  SearchTab* mTab = nullptr;
  QVSourceRef mIndex = nullptr;
  QVSourceRef mServer = nullptr;
};

void SearchSourceListTest::initTestCase() {
  const QString docs = qtestsupport::TestRoot() + "/docs";
  QVERIFY(QDir().mkpath(docs));
  QFile f(docs + "/note.txt");
  QVERIFY(f.open(QIODevice::WriteOnly));
  f.write("harbour");
  f.close();
  mShell = std::make_unique<SearchCenterController>();
  QVCollectionRef collection = searchtest::LaunchIndexingFolder(*mShell, docs);
  QVERIFY(collection);
  QTRY_VERIFY_WITH_TIMEOUT(searchtest::IndexedAtLeast(collection, 1), 120000);
  mWindow = std::make_unique<SearchWindow>();
  mTab = mWindow->tabAt(0);
  QTRY_VERIFY_WITH_TIMEOUT(!mTab->sourceList()->checkedSources().empty(), 20000);
  mIndex = mTab->sourceList()->checkedSources().front();
  mServer = InfosOf(mIndex).parentSource;
  QVERIFY(mServer);
}

void SearchSourceListTest::cleanupTestCase() {
  mWindow.reset();
  mShell->applicationWillTerminate();
  mShell.reset();
}

void SearchSourceListTest::theLocalIndexIsCheckedAndItsServerFollows() {
  SearchSourceList* list = mTab->sourceList();
  SearchSourceItem* index = list->nodeForSource(mIndex);
  SearchSourceItem* server = list->nodeForSource(mServer);
  QVERIFY(index && server);
  QCOMPARE(index->parent(), server);
  QCOMPARE(server->parent(), list->rootItem());
  QCOMPARE(list->itemForSource(mServer)->childCount(), 1);
  QCOMPARE(list->itemForSource(mServer)->text(0), SearchCenterController::localizedSourceName(InfosOf(mServer).name));
  // All its indexes checked: the server is checked too (it owns no state of its own).
  QCOMPARE(server->checkState(), int32_t(SearchSourceItem::kChecked));
  QCOMPARE(list->flattenedSourceItemList(true, true, true).size(), size_t(2));
  QCOMPARE(list->checkedSources(), std::vector<QVSourceRef>{mIndex});

  // The index's box clicked: both unchecked; the server's box clicked: both checked again.
  list->itemForSource(mIndex)->setCheckState(0, Qt::Unchecked);
  QCOMPARE(index->checkState(), int32_t(SearchSourceItem::kUnchecked));
  QCOMPARE(server->checkState(), int32_t(SearchSourceItem::kUnchecked));
  QCOMPARE(list->itemForSource(mServer)->checkState(0), Qt::Unchecked);
  list->itemForSource(mServer)->setCheckState(0, Qt::Checked);
  QCOMPARE(index->checkState(), int32_t(SearchSourceItem::kChecked));
  QCOMPARE(server->checkState(), int32_t(SearchSourceItem::kChecked));
  QCOMPARE(list->itemForSource(mIndex)->checkState(0), Qt::Checked);
  // The server's entry waits for further indexes of that server.
  QVERIFY(list->isInAutoselectSearchSources(-1, kQVSourceKindServer, InfosOf(mServer).name, false, true));
}

void SearchSourceListTest::aSavedSearchFindsItsSourcesByNumberOrName() {
  SearchSourceList* list = mTab->sourceList();
  const QVSourceInfos infos = InfosOf(mIndex);
  struct Case {
    const char* what;
    int32_t number;
    std::string name;
    bool found;
  };
  const Case cases[] = {
      {"renamed, same number", infos.indexNumber, "Renamed Index", true},
      {"same name, other number", infos.indexNumber + 7, infos.name, true},
      {"neither", infos.indexNumber + 7, "Another Index", false},
  };
  for (const Case& c : cases) {
    list->setAutoselectSearchSources({{c.number, kQVSourceKindIndex, c.name}});
    QVERIFY2((list->nodeForSource(mIndex)->checkState() == SearchSourceItem::kChecked) == c.found, c.what);
    // A found index leaves the list; one not found waits in it.
    QCOMPARE(list->autoselectSearchSources().empty(), c.found);
  }
  list->setAutoselectSearchSources({{infos.indexNumber, kQVSourceKindIndex, infos.name}});
  QCOMPARE(list->checkedSources(), std::vector<QVSourceRef>{mIndex});
}

void SearchSourceListTest::aDisconnectedIndexComesBackChecked() {
  SearchSourceList* list = mTab->sourceList();
  QTreeWidgetItem* row = list->itemForSource(mIndex);
  list->setCurrentItem(row);
  QVERIFY(list->disconnectAction()->isEnabled());  // connected
  QVERIFY(!list->removeAction()->isEnabled());      // the local sources stay
  QVERIFY(!list->resetLoginAction()->isEnabled());  // no stored login
  AlertRecorder alerts;
  alerts.answer = Alert::SecondButton;  // the shell's own offers to relaunch: not now

  list->disconnectAction()->trigger();
  QTRY_COMPARE_WITH_TIMEOUT(row->checkState(0), Qt::Unchecked, 30000);
  QVERIFY(list->isInAutoselectSearchSources(InfosOf(mIndex).indexNumber, kQVSourceKindIndex, InfosOf(mIndex).name,
                                            true, false));
  QTRY_VERIFY_WITH_TIMEOUT(InfosOf(mIndex).availability != kQVAvailabilityAvailable, 30000);

  // Checking it now asks first; Cancel leaves it unchecked (still waited for).
  alerts.clear();
  row->setCheckState(0, Qt::Checked);
  QCOMPARE(alerts.messageTexts(), QStringList{"The index “Indexed Files” is stopped"});
  QCOMPARE(row->checkState(0), Qt::Unchecked);

  // Connected again: the indexer relaunches (shown in the status line), then the index is checked.
  QStringList lines;
  bool busy = false;
  QVConnectSource(mIndex, 0, false);
  searchtest::WaitFor(
      [&] {
        const QString line = mTab->resultCountField()->text();
        if (lines.isEmpty() || lines.back() != line) lines << line;
        busy = busy || mTab->tabModel()->isProcessing();
        return row->checkState(0) == Qt::Checked;
      },
      60000);
  qInfo("status line during the relaunch: %s", qPrintable(lines.join(" | ")));
  QCOMPARE(row->checkState(0), Qt::Checked);
  QVERIFY(list->autoselectSearchSources().empty());
  QVERIFY2(lines.contains("Launching indexer"), qPrintable(lines.join(" | ")));
  QVERIFY(busy);
  QVERIFY(!mTab->tabModel()->isProcessing());
  QCOMPARE(mTab->resultCountField()->text(), QString());
}

void SearchSourceListTest::anUnreachableServerStaysUncheckedAndIsRemoved() {
  const uint16_t port = UnservedPort();
  SearchSourceList* list = mTab->sourceList();
  QVSourceRef remote = QVAddSource(sSearchCenterRef, "127.0.0.1", port, false, false, "Nowhere");
  QTRY_VERIFY_WITH_TIMEOUT(list->nodeForSource(remote), 10000);
  SearchSourceItem* node = list->nodeForSource(remote);
  QCOMPARE(node->parent(), list->rootItem());
  QCOMPARE(list->itemForSource(remote)->text(0), QString("Nowhere"));

  // Checked with no index listed yet: it connects, and its own box stays unchecked.
  AlertRecorder alerts;
  alerts.answer = Alert::SecondButton;
  list->itemForSource(remote)->setCheckState(0, Qt::Checked);
  QCOMPARE(node->checkState(), int32_t(SearchSourceItem::kUnchecked));
  QVERIFY(list->isInAutoselectSearchSources(-1, kQVSourceKindServer, "Nowhere", false, true));
  QCOMPARE(list->checkedSources(), std::vector<QVSourceRef>{mIndex});

  list->setCurrentItem(list->itemForSource(remote));
  QVERIFY(list->removeAction()->isEnabled());
  QVERIFY(!list->disconnectAction()->isEnabled());
  QVERIFY(!list->resetLoginAction()->isEnabled());
  list->removeAction()->trigger();
  QTRY_VERIFY_WITH_TIMEOUT(!list->nodeForSource(remote), 10000);
  QVERIFY(!list->itemForSource(remote));
  QCOMPARE(list->topLevelItemCount(), 1);
  QVERIFY(!list->removeAction()->isEnabled());  // nothing selected now
}

QUORVAL_QTEST_MAIN(SearchSourceListTest)
#include "SearchSourceList_test.moc"
