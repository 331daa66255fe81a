// Predefined locations in the indexed-locations editor, over the real local indexer with a
// file-type definition of the user's own whose one definition id stands at three positions:
// the editor shows one row for it, under the first heading, not removable; ticking it
// enables all three positions at the next apply and unticking disables them all; custom
// folders still follow it.
#include <QDir>
#include <QFile>
#include <QStackedWidget>

#include "LocationsFixture.h"
#include "qtestsupport/QtTestEnvironment.h"
#include "searchcenter/QVCollections.h"
#include "settings/GenericPathControl.h"
#include "settings/RemoteFilesTable.h"
#include "toolkit/CheckTable.h"
#include "shell/SearchCenterController.h"

using namespace locationstest;

namespace {
constexpr const char* kDefID = "com.example.projects";

// A definition whose three folders all exist (definitions of missing folders are dropped).
bool WriteDefinition(const QString& root) {
  QString locations;
  for (const char* name : {"one", "two", "three"}) {
    if (!QDir().mkpath(root + "/" + name)) return false;
    locations += QString(
                     "<Location><Path>%1/%2</Path><FileTypes>4294967295</FileTypes>"
                     "<IndexInvisibleFlags>2</IndexInvisibleFlags></Location>")
                     .arg(root, name);
  }
  const QString folder = qEnvironmentVariable("XDG_DATA_HOME") + "/Quorval";
  if (!QDir().mkpath(folder)) return false;
  QFile file(folder + "/Projects.qvdef");
  if (!file.open(QIODevice::WriteOnly)) return false;
  const QString text = QString(
                           "<?xml version=\"1.0\" encoding=\"utf-8\"?><QuorvalFileTypeDefinition>"
                           "<Enabled>false</Enabled><SortOrder>05</SortOrder><QVDefID>%1</QVDefID>"
                           "<Version>1</Version><Locations>%2</Locations></QuorvalFileTypeDefinition>")
                           .arg(kDefID, locations);
  return file.write(text.toUtf8()) > 0;
}

QStringList Positions(QVCollectionRef collection) {
  QStringList positions;
  const int32_t count = QVCollectionSettingsCountIndexedLocations(collection);
  for (int32_t i = 0; i < count; ++i) {
    bool enabled = false;
    const char* id = nullptr;
    QVCollectionSettingsIndexedLocationGetInfo(collection, i, &enabled, &id, nullptr, nullptr, nullptr, nullptr,
                                               nullptr, nullptr, nullptr, nullptr);
    positions << QString("%1 %2").arg(QString::fromUtf8(id && *id ? id : "custom")).arg(enabled ? "on" : "off");
  }
  return positions;
}
}  // namespace

class IndexedLocationsPredefinedTest : public QObject {
  Q_OBJECT
private slots:
  void initTestCase();
  void cleanupTestCase();
  void oneDefinitionAtThreePositionsIsOneRowThatDisablesAll();

private:
  std::unique_ptr<SearchCenterController> mShell;
  QVCollectionRef mCollection = nullptr;
  QString mRoot;
};

void IndexedLocationsPredefinedTest::initTestCase() {
  mRoot = qtestsupport::TestRoot() + "/projects";
  QVERIFY(WriteDefinition(mRoot));
  mShell = std::make_unique<SearchCenterController>();
  mCollection = searchtest::LaunchLocalIndexer(*mShell);
  QVERIFY(mCollection);
}

void IndexedLocationsPredefinedTest::cleanupTestCase() {
  mShell->applicationWillTerminate();
  mShell.reset();
}

void IndexedLocationsPredefinedTest::oneDefinitionAtThreePositionsIsOneRowThatDisablesAll() {
  const QString id(kDefID);
  QCOMPARE(Positions(mCollection), (QStringList{id + " off", id + " off", id + " off"}));
  IndexedLocationController editor;
  QVERIFY(Load(editor, mCollection));
  const IndexedLocationsView& ui = editor.widgets();
  QCOMPARE(Rows(editor), (QStringList{"Predefined locations:", mRoot + "/one", "Custom folders:"}));
  auto row = std::static_pointer_cast<IndexedLocation>(ui.mLocationsTable->getItems()[1]);
  QCOMPARE(row->mQVDefID, id);
  QCOMPARE(row->mLocationIndexes, (QVector<int32_t>{0, 1, 2}));
  QVERIFY(!row->mSelected);
  QVERIFY(!row->mRemovable);
  QCOMPARE(editor.commonIndexedFoldersAncestor(), QString("/"));

  // Selected: the predefined group, no path; a definition other than the home folder says
  // nothing of types.
  ui.mLocationsTable->selectRow(1);
  QCOMPARE(ui.mTabView->currentIndex(), int(IndexedLocationsView::kFolderTab));
  QVERIFY(ui.mPathCtrl->isHidden());
  QVERIFY(ui.mTypesTable->isHidden());
  // It cannot be removed.
  ui.mLocationsTable->removeSelection();
  QCOMPARE(Rows(editor).size(), 3);

  // Ticked, with a custom folder after it: the three positions are enabled, the folder follows.
  ui.mLocationsTable->addOrSetFilesDidEnd({mRoot + "/custom"});
  row->mSelected = true;
  QVERIFY(ApplyAndCommit(editor, mCollection));
  QCOMPARE(Positions(mCollection), (QStringList{id + " on", id + " on", id + " on", "custom on"}));
  QCOMPARE(editor.commonIndexedFoldersAncestor(), mRoot);

  // Unticked: all three positions are disabled at the next apply.
  row->mSelected = false;
  QVERIFY(ApplyAndCommit(editor, mCollection));
  QCOMPARE(Positions(mCollection), (QStringList{id + " off", id + " off", id + " off", "custom on"}));
  QCOMPARE(editor.commonIndexedFoldersAncestor(), mRoot + "/custom");

  IndexedLocationController reread;
  QVERIFY(Load(reread, mCollection));
  QCOMPARE(Rows(reread), (QStringList{"Predefined locations:", mRoot + "/one", "Custom folders:", mRoot + "/custom"}));
  QVERIFY(!reread.widgets().mLocationsTable->getItems()[1]->mSelected);
  QCOMPARE(std::static_pointer_cast<IndexedLocation>(reread.widgets().mLocationsTable->getItems()[1])
               ->mLocationIndexes.size(),
           3);
  reread.terminateAndRelease();
  editor.terminateAndRelease();
}

QUORVAL_QTEST_MAIN(IndexedLocationsPredefinedTest)
#include "IndexedLocationsPredefined_test.moc"
