// The source list of a search tab while this machine's three indexes launch together, each
// with an indexer of its own: the status line says "Launching 3 indexers", then each index is
// listed below the local server, and one search over the three finds a file in each.
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include "LocalIndexFixture.h"
#include "qtestsupport/QtTestEnvironment.h"
#include "search/MatchesModel.h"
#include "search/SearchSourceItem.h"
#include "search/SearchSourceList.h"
#include "search/SearchTab.h"
#include "search/SearchWindow.h"
#include "searchcenter/QVSearchCenterEngine.h"
#include "searchcenter/StarterSettingsFile.h"
#include "shell/SearchCenterController.h"
#include "shell/ShellPaths.h"
#include "toolkit/UserDefaults.h"

namespace {

QVSourceInfos InfosOf(QVSourceRef source) {
  QVSourceInfos infos;
  QVGetSourceInfos(source, &infos);
  return infos;
}

// A folder holding one file with the word "lantern"; the file's path.
QString WriteFolder(const QString& name) {
  const QString folder = qtestsupport::TestRoot() + "/" + name;
  QDir().mkpath(folder);
  QFile file(folder + "/" + name + " lantern.txt");
  if (file.open(QIODevice::WriteOnly)) file.write("a lantern by the harbour\n");
  return file.fileName();
}

}  // namespace

class SearchSourceListLocalIndexesTest : public QObject {
  Q_OBJECT
private slots:
  void threeLocalIndexesLaunchTogetherAndAreSearched();
};

void SearchSourceListLocalIndexesTest::threeLocalIndexesLaunchTogetherAndAreSearched() {
  // Two indexes besides the main one, both started with it.
  StarterSettingsFile starter;
  starter.Load(StarterSettingsFile::DefaultPath());
  starter.firstQueryPort = starter.lastQueryPort = 0;  // any free port: tests run side by side
  for (const char* name : {"Work", "Mail"}) {
    starter.SourceForPath((qtestsupport::TestRoot() + "/" + name + ".qvindex").toStdString()).autoLaunch = true;
  }
  starter.Save(StarterSettingsFile::DefaultPath());
  const QStringList files = {WriteFolder("main docs"), WriteFolder("work docs"), WriteFolder("mail docs")};

  ShellPaths::setHelperProgramFolder(QUORVAL_BIN_DIR);
  UserDefaults::standardUserDefaults().removeObjectForKey("LaunchLocalIndexer");
  UserDefaults::standardUserDefaults().setBool("FirstTimeAssistantRun", true);  // no welcome window
  auto shell = std::make_unique<SearchCenterController>();
  int outcome = -1;
  QObject::connect(shell.get(), &SearchCenterController::localIndexerLaunched, shell.get(),
                   [&outcome](int error, int) { outcome = error; });
  shell->applicationWillFinishLaunching();
  auto window = std::make_unique<SearchWindow>();
  window->resize(1000, 600);
  window->show();
  SearchTab* tab = window->tabAt(0);
  SearchSourceList* list = tab->sourceList();
  QString launchingShot;

  // The status line while they launch, until the three are connected.
  QStringList lines;
  std::vector<QVSourceRef> indexes;
  searchtest::WaitFor(
      [&] {
        const QString line = tab->resultCountField()->text();
        if (lines.isEmpty() || lines.back() != line) lines << line;
        if (line == "Launching 3 indexers" && launchingShot.isEmpty())
          launchingShot = qtestsupport::SaveScreenshot(window.get(), "source-list-launching-3-indexers");
        indexes.clear();
        for (SearchSourceItem* node : list->flattenedSourceItemList(false, true, false)) {
          if (InfosOf(node->source()).availability == kQVAvailabilityAvailable) indexes.push_back(node->source());
        }
        return indexes.size() == 3 && outcome == 0;
      },
      60000);
  qInfo("status line while launching: %s", qPrintable(lines.join(" | ")));
  QCOMPARE(outcome, 0);
  QCOMPARE(indexes.size(), size_t(3));
  QVERIFY2(lines.contains("Launching 3 indexers"), qPrintable(lines.join(" | ")));
  QTRY_COMPARE_WITH_TIMEOUT(tab->resultCountField()->text(), QString(), 10000);

  // Listed below the local server, each its own source and its own index.
  QStringList names;
  for (QVSourceRef index : indexes) {
    const QVSourceInfos infos = InfosOf(index);
    QCOMPARE(list->nodeForSource(index)->parent(), list->nodeForSource(infos.parentSource));
    names << list->itemForSource(index)->text(0);
  }
  names.sort();
  QCOMPARE(names, (QStringList{"Indexed Files", "Mail", "Work"}));

  // Each indexes a folder of its own; every one is checked and searched.
  for (int i = 0; i < 3; ++i) {
    QVCollectionRef collection = InfosOf(indexes[size_t(i)]).collection;
    QVERIFY(QVGetCollectionSettingsWithTimeout(collection, 20));
    const int32_t count = QVCollectionSettingsAddIndexedLocation(collection);
    const QString folder = QFileInfo(files[i]).path();
    QVCollectionSettingsIndexedLocationSetInfo(collection, count - 1, true, folder.toUtf8().constData(), -1, 2, false);
    QVSetCollectionSettings(collection);
  }
  for (QVSourceRef index : indexes) {
    QTRY_VERIFY_WITH_TIMEOUT(searchtest::IndexedAtLeast(InfosOf(index).collection, 1), 120000);
    if (list->itemForSource(index)->checkState(0) != Qt::Checked) list->itemForSource(index)->setCheckState(0, Qt::Checked);
  }
  QCOMPARE(list->checkedSources().size(), size_t(3));
  tab->queryField()->setText("lantern");
  QTest::keyClick(tab->queryField(), Qt::Key_Return);
  QTRY_COMPARE_WITH_TIMEOUT(tab->resultCountField()->text(), QString("3 items found"), 20000);
  QStringList paths;
  for (int row = 0; row < tab->matches()->rowCount(); ++row) paths << tab->matches()->pathAt(row);
  paths.sort();
  QStringList expected = files;
  expected.sort();
  QCOMPARE(paths, expected);
  if (!launchingShot.isEmpty()) QUORVAL_VERIFY_PICTURE(launchingShot);  // the launch may be over before a look
  QUORVAL_VERIFY_PICTURE(qtestsupport::SaveScreenshot(window.get(), "source-list-three-indexes-searched"));

  window.reset();
  shell->applicationWillTerminate();
  shell.reset();
}

QUORVAL_QTEST_MAIN(SearchSourceListLocalIndexesTest)
#include "SearchSourceListLocalIndexes_test.moc"
