// The users table of an index's Sharing tab over the real local server (its starter
// settings file holds the users and the index's grants): one row per user, ticked when
// granted; unticking a user and applying takes the index from that user alone; a user
// without a grant cannot be ticked (grants are given on the server itself).
#include <QCheckBox>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTreeView>

#include "LocationsFixture.h"
#include "SettingsWindowsFixture.h"
#include "qtestsupport/QtTestEnvironment.h"
#include "searchcenter/StarterSettingsFile.h"
#include "settings/SettingItem.h"
#include "settings/SettingPaneCollection.h"
#include "settings/SettingsController.h"
#include "settings/SettingsOutlineModel.h"
#include "settings/SharingTabController.h"
#include "settings/UserItem.h"

using searchtest::WaitFor;
using settingstest::CellText;
using settingstest::Node;
using settingstest::Pane;

namespace {
QString MainPackage() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/Quorval/Main Index.qvindex";
}

std::vector<int32_t> StoredGrants() {
  StarterSettingsFile starter;
  starter.Load(StarterSettingsFile::DefaultPath());
  const StarterSettingsFile::Source* source = starter.FindSourceWithPath(MainPackage().toStdString());
  return source ? source->userIDs : std::vector<int32_t>{};
}

// Clicks the row of the user, as a person does (a click toggles the box).
void ClickUser(CheckTable* table, const QString& name) {
  for (int row = 0; row < table->model()->rowCount(); ++row) {
    const QModelIndex index = table->model()->index(row, 0);
    if (index.data().toString() != name) continue;
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(index).center());
    return;
  }
  QFAIL(qPrintable("no row for " + name));
}
}  // namespace

class IndexSharingUsersTest : public QObject {
  Q_OBJECT
private slots:
  void initTestCase();
  void cleanupTestCase();
  void usersAndTheirGrants();

private:
  std::unique_ptr<SearchCenterController> mShell;
  SettingsController* mController = nullptr;
};

void IndexSharingUsersTest::initTestCase() {
  mShell = std::make_unique<SearchCenterController>();
  QVERIFY(searchtest::LaunchLocalIndexer(*mShell));
  // Three users of the server; two may search the main index.
  StarterSettingsFile starter;
  starter.Load(StarterSettingsFile::DefaultPath());
  starter.users = {{1, "ann", "", "", false, false}, {2, "bob", "", "", false, false}, {3, "cy", "", "", false, false}};
  starter.SourceForPath(MainPackage().toStdString()).userIDs = {1, 2};
  starter.Save(StarterSettingsFile::DefaultPath());
  mController = SettingsController::getSettings(true);
  QVERIFY(mController);
  mController->open();
}

void IndexSharingUsersTest::cleanupTestCase() {
  if (SettingsController* c = SettingsController::getSettings(false)) c->close(false);
  mShell->applicationWillTerminate();
  mShell.reset();
}

void IndexSharingUsersTest::usersAndTheirGrants() {
  SettingItem* server = nullptr;
  SettingItem* index = nullptr;
  QVERIFY(WaitFor([&] { return (server = Node(mController, "This Computer")) &&
                               (index = Node(mController, "Indexed Files", server)); }, 20000));
  mController->selectItem(index);
  QVERIFY(WaitFor([&] { return Pane(mController) && Pane(mController)->settingsReceived(); }, 30000));
  SettingPaneCollection* pane = Pane(mController);
  CheckTable* table = pane->widgets().sharingUsersTable;
  QStringList rows;
  for (const CheckItemPtr& item : table->items()) rows << item->title() + (item->checked() ? " ✓" : "");
  QCOMPARE(rows, (QStringList{"ann ✓", "bob ✓", "cy"}));
  // Usable only while the index is shared.
  pane->widgets().sharingSharedChk->setChecked(false);
  pane->sharingTab()->updateButtonsStatus();
  QVERIFY(!table->isEnabled());
  pane->widgets().sharingSharedChk->setChecked(true);
  pane->sharingTab()->updateButtonsStatus();
  QVERIFY(table->isEnabled());
  QTabWidget* tabs = pane->widgets().tabView;
  for (int i = 0; i < tabs->count(); ++i) {
    if (tabs->widget(i)->objectName() == "sharing") tabs->setCurrentIndex(i);
  }
  QTRY_VERIFY(table->isVisible());

  // cy has no grant: the click leaves the box empty. bob is unticked.
  ClickUser(table, "cy");
  ClickUser(table, "bob");
  rows.clear();
  for (const CheckItemPtr& item : table->items()) rows << item->title() + (item->checked() ? " ✓" : "");
  QCOMPARE(rows, (QStringList{"ann ✓", "bob", "cy"}));
  pane->applyChanges(true);
  QVERIFY(WaitFor([&] { return StoredGrants() == std::vector<int32_t>{1}; }, 20000));
  // Ticked again before the next apply, a user whose grant is gone stays unticked.
  ClickUser(table, "bob");
  QVERIFY(!table->items()[1]->checked());
}

QUORVAL_QTEST_MAIN(IndexSharingUsersTest)
#include "IndexSharingUsers_test.moc"
