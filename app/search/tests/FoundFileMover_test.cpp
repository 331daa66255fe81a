// Moving found files, over the real local indexer and a second local index: to the Bin (the
// desktop's trash) with one update of the indexes for files of both, after which a search
// finds them no more; to a folder (old and new paths in one update), never over a file of
// the same name; the confirmation and its separate silencing; and the recent move-to folders
// of the contextual menu (a folder chosen goes first, Alt turns an item into its removal); and
// files the Bin refuses, deleted or kept as the user answers.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QFileDialog>
#include <QMenu>
#include <QStandardPaths>
#include <QTest>

#include "FoundFilesFixture.h"
#include "ResultRowsFixture.h"
#include "qtestsupport/AlertRecorder.h"
#include "search/FoundFileMover.h"
#include "search/MatchesTable.h"
#include "search/RecentFoldersMenu.h"
#include "search/ResultContextMenu.h"
#include "search/SearchSourceList.h"
#include "search/SearchTabLayout.h"
#include "search/SearchWindow.h"
#include "search/TabSearch.h"
#include "shell/QuorvalApp.h"
#include "shell/SearchCenterController.h"
#include "shell/RecentFolders.h"
#include "toolkit/AlertAccessoryViews.h"
#include "toolkit/UserDefaults.h"

class FoundFileMoverTest : public QObject {
  Q_OBJECT
private slots:
  void initTestCase();
  void cleanupTestCase();
  void init();
  void filesOfTwoIndexesGoToTheBinInOneUpdate();
  void aMoveToAFolderNeverReplacesAFile();
  void theConfirmationIsSilencedByItsOwnKind();
  void theRecentFoldersOfTheMenu();
  void filesTheBinRefusesAreDeletedOrKeptAsAnswered();
  void aTrashThatCannotBeMadeRefusesTheFile();

private:
  void selectNamed(const QStringList& names);

  std::unique_ptr<SearchCenterController> mShell;
  std::unique_ptr<searchtest::RecordingIndexUpdates> mUpdates;
  std::unique_ptr<SearchWindow> mWindow;
  SearchTab* mTab = nullptr;
  MatchesTable* mTable = nullptr;
  QString mDocs, mLetters, mTarget;
};

void FoundFileMoverTest::initTestCase() {
  const QString root = qtestsupport::TestRoot();
  mDocs = root + "/docs";
  mLetters = root + "/letters/files";
  mTarget = root + "/target";
  QVERIFY(searchtest::WriteTextFiles(mDocs, {{"barrel.txt", "a barrel of herring"},
                                             {"basket.txt", "a basket of herring"},
                                             {"crate.txt", "a crate of herring"},
                                             {"net.txt", "a net of mackerel"},
                                             {"hook.txt", "a hook of mackerel"},
                                             {"oar.txt", "an oar of sprat"},
                                             {"keel.txt", "a keel of sprat"}}));
  QVERIFY(searchtest::WriteTextFiles(mLetters, {{"letter.txt", "a letter about herring"}}));
  QVERIFY(searchtest::WriteTextFiles(mTarget, {{"hook.txt", "the hook already there"}}));
  mShell = std::make_unique<SearchCenterController>();
  QVCollectionRef collection = searchtest::LaunchIndexingFolder(*mShell, mDocs);
  QVERIFY(collection);
  QTRY_VERIFY_WITH_TIMEOUT(searchtest::IndexedAtLeast(collection, 7), 120000);
  const QString problem = searchtest::OpenTableWindow(mWindow, mTab);
  QVERIFY2(problem.isEmpty(), qPrintable(problem));
  QVSourceRef letters = searchtest::AddSecondLocalIndex(mTab->sourceList(), "Letters", mLetters);
  QVERIFY(letters);
  QVSourceInfos infos;
  QVGetSourceInfos(letters, &infos);
  QTRY_VERIFY_WITH_TIMEOUT(searchtest::IndexedAtLeast(infos.collection, 1), 120000);
  QTRY_COMPARE_WITH_TIMEOUT(mTab->sourceList()->checkedSources().size(), size_t(2), 10000);
  mUpdates = std::make_unique<searchtest::RecordingIndexUpdates>();
  mTable = mTab->matchesTable();
}

void FoundFileMoverTest::cleanupTestCase() {
  mWindow.reset();
  mUpdates.reset();
  mShell->applicationWillTerminate();
  mShell.reset();
}

void FoundFileMoverTest::init() {
  mUpdates->updates.clear();
  UserDefaults::standardUserDefaults().removeObjectForKey(AlertAccessoryViews::kIgnoreAlertsKey);
}

void FoundFileMoverTest::selectNamed(const QStringList& names) {
  mTable->clearSelection();
  const QStringList rows = searchtest::RowNames(mTab->matches());
  for (const QString& name : names)
    mTable->selectionModel()->select(mTable->model()->index(int(rows.indexOf(name)), 0),
                                     QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

void FoundFileMoverTest::filesOfTwoIndexesGoToTheBinInOneUpdate() {
  QVERIFY(searchtest::SearchFor(mTab, "herring", "4 items found"));
  qtestsupport::AlertRecorder alerts;
  selectNamed({"barrel.txt", "basket.txt", "letter.txt"});
  mTab->resultViews()->foundFileMover()->moveToTrash();
  QCOMPARE(alerts.messageTexts(), QStringList{"Do you really want to move 3 items to the Bin?"});
  QCOMPARE(alerts.buttons.first(), (QStringList{"Move to Bin", "Cancel"}));
  // In the desktop's trash, gone from their folders.
  const QString trash = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/Trash/files/";
  for (const char* name : {"barrel.txt", "basket.txt", "letter.txt"}) {
    QVERIFY2(QFile::exists(trash + name), name);
    QVERIFY(!QFile::exists(mDocs + "/" + name) && !QFile::exists(mLetters + "/" + name));
  }
  // One update of every index concerned, with the three paths.
  QCOMPARE(mUpdates->updates.size(), size_t(1));
  QCOMPARE(mUpdates->updates.front().server, QVServerSettingsRef(nullptr));
  QStringList paths = mUpdates->updates.front().paths;
  paths.sort();
  QCOMPARE(paths, (QStringList{mDocs + "/barrel.txt", mDocs + "/basket.txt", mLetters + "/letter.txt"}));
  // Both indexes follow: a search finds the one file left.
  QTRY_VERIFY_WITH_TIMEOUT(searchtest::SearchFor(mTab, "herring", "1 item found") &&
                               searchtest::RowNames(mTab->matches()) == QStringList{"crate.txt"},
                           60000);
}

void FoundFileMoverTest::aMoveToAFolderNeverReplacesAFile() {
  QVERIFY(searchtest::SearchFor(mTab, "mackerel", "2 items found"));
  qtestsupport::AlertRecorder alerts;
  selectNamed({"net.txt", "hook.txt"});
  mTab->resultViews()->foundFileMover()->moveToPath(mTarget, false, true);
  QCOMPARE(alerts.messageTexts(), (QStringList{"Do you really want to move 2 items to folder “target”?",
                                               "An error occurred when moving 1 item."}));
  QCOMPARE(alerts.buttons.first(), (QStringList{"Move to Folder", "Cancel"}));
  // net.txt moved; hook.txt stayed, and the file of that name in the folder is unchanged.
  QVERIFY(QFile::exists(mTarget + "/net.txt") && !QFile::exists(mDocs + "/net.txt"));
  QVERIFY(QFile::exists(mDocs + "/hook.txt"));
  QFile there(mTarget + "/hook.txt");
  QVERIFY(there.open(QIODevice::ReadOnly));
  QCOMPARE(there.readAll(), QByteArray("the hook already there"));
  QCOMPARE(mUpdates->updates.size(), size_t(1));
  QCOMPARE(mUpdates->updates.front().paths, (QStringList{mDocs + "/net.txt", mTarget + "/net.txt"}));
  // The index lets the moved file go (the folder it went to is no index's).
  QTRY_VERIFY_WITH_TIMEOUT(searchtest::SearchFor(mTab, "mackerel", "1 item found") &&
                               searchtest::RowNames(mTab->matches()) == QStringList{"hook.txt"},
                           60000);
}

void FoundFileMoverTest::theConfirmationIsSilencedByItsOwnKind() {
  QCOMPARE(searchtest::RowNames(mTab->matches()), QStringList{"hook.txt"});
  FoundFileMover* mover = mTab->resultViews()->foundFileMover();
  qtestsupport::AlertRecorder alerts;
  alerts.answer = Alert::SecondButton;  // Cancel: nothing moves
  selectNamed({"hook.txt"});
  // One file to the Bin and one file to a folder are told apart, and so is several files.
  UserDefaults::standardUserDefaults().setObject(
      AlertAccessoryViews::kIgnoreAlertsKey,
      CPropertyList::MakeDictionary({{"MoveToPath-Multi-Trash", CPropertyList::Integer(Alert::FirstButton)}}));
  mover->moveToTrash();
  QCOMPARE(alerts.messageTexts(), QStringList{"Do you really want to move 1 item to the Bin?"});
  mover->moveToPath(mTarget, false, true);
  QCOMPARE(alerts.messageTexts().size(), 2);
  QVERIFY(QFile::exists(mDocs + "/hook.txt"));
  QVERIFY(mUpdates->updates.empty());
}

void FoundFileMoverTest::theRecentFoldersOfTheMenu() {
  QCOMPARE(searchtest::RowNames(mTab->matches()), QStringList{"hook.txt"});
  mShell->recentFolders().setMoveToFolders({mTarget});
  FoundFileMover* mover = mTab->resultViews()->foundFileMover();
  qtestsupport::AlertRecorder alerts;
  selectNamed({"hook.txt"});
  // A folder chosen in the panel: moved there without a question, and first in the list.
  const QString chosen = qtestsupport::TestRoot() + "/chosen";
  QVERIFY(QDir().mkpath(chosen));
  mover->moveToFolder(FoundFileMover::kChooseFolderTag);
  QFileDialog* panel = mover->folderPanel();
  QVERIFY(panel);
  QCOMPARE(panel->labelText(QFileDialog::Accept), QString("Move to"));
  panel->setDirectory(chosen);
  panel->selectFile(chosen);
  // The rows of the moment the user asked move, whatever the selection became since (a menu
  // opened on an unselected row gives the earlier selection back once it closes).
  mTable->clearSelection();
  QMetaObject::invokeMethod(panel, "accept");
  QVERIFY(alerts.seen.empty());
  QVERIFY(QFile::exists(chosen + "/hook.txt"));
  QCOMPARE(mShell->recentFolders().moveToFolders(), (QStringList{chosen, mTarget}));
  QCOMPARE(UserDefaults::standardUserDefaults().stringArrayForKey("RecentMoveToFolders"), (QStringList{chosen, mTarget}));
  // The menu lists them after "Move to Folder…"; with Alt, each becomes its removal.
  QMenu menu;
  mTab->resultViews()->contextMenu()->populateContextualMenu(&menu);
  QStringList titles;
  for (QAction* item : menu.actions())
    if (item->isVisible() && !item->isSeparator()) titles << item->text();
  const int at = int(titles.indexOf("Move to Folder…"));
  QVERIFY(at >= 0);
  QCOMPARE(titles.mid(at + 1, 2), (QStringList{"Move to folder “chosen”…", "Move to folder “target”…"}));
  RecentFoldersMenu::showAlternates(&menu, true);
  QAction* removal = nullptr;
  for (QAction* item : menu.actions())
    if (item->isVisible() && item->text() == "Remove “target” from Recent Folders") removal = item;
  QVERIFY(removal);
  removal->trigger();
  QCOMPARE(mShell->recentFolders().moveToFolders(), QStringList{chosen});
  QVERIFY(alerts.seen.empty());  // nothing moved, nothing asked
}

void FoundFileMoverTest::filesTheBinRefusesAreDeletedOrKeptAsAnswered() {
  QVERIFY(searchtest::SearchFor(mTab, "sprat", "2 items found"));
  // Files gone since they were indexed: the Bin refuses them.
  QVERIFY(QFile::remove(mDocs + "/oar.txt") && QFile::remove(mDocs + "/keel.txt"));
  FoundFileMover* mover = mTab->resultViews()->foundFileMover();
  qtestsupport::AlertRecorder alerts;
  const QStringList names = searchtest::RowNames(mTab->matches());
  const QString question = QString("The item “%1” can’t be moved to the Bin. Do you want to try to delete it "
                                   "immediately?").arg(names.first());
  struct Case {
    const char* answer;  // to the first refusal
    QStringList messages;
    size_t updates;
  };
  const Case cases[] = {
      // Continue: the first file is no error; the second one counts, without a question.
      {"Continue",
       {"Do you really want to move 2 items to the Bin?", question, "An error occurred when moving 1 item to the Bin."},
       0},
      // Delete: asked once; both are deleted (gone already) and their index is told.
      {"Delete", {"Do you really want to move 2 items to the Bin?", question}, 1},
  };
  for (const Case& c : cases) {
    alerts.clear();
    mUpdates->updates.clear();
    alerts.answerFor = [&c](const qtestsupport::SeenAlert& alert) {
      const int index = int(alert.buttons.indexOf(c.answer));
      return index >= 0 ? Alert::codeForButton(index) : int(Alert::FirstButton);
    };
    mTable->selectAll();
    mover->moveToTrash();
    QCOMPARE(alerts.messageTexts(), c.messages);
    QCOMPARE(mUpdates->updates.size(), c.updates);
  }
  QCOMPARE(mUpdates->updates.front().paths, (QStringList{mDocs + "/" + names[0], mDocs + "/" + names[1]}));
  // The index lets them go.
  auto searchFindsNothing = [this] {
    mTab->queryField()->setText("sprat");
    QTest::keyClick(mTab->queryField(), Qt::Key_Return);
    return searchtest::WaitFor([this] { return mTab->resultCountField()->text() == "No item found"; }, 5000);
  };
  QTRY_VERIFY_WITH_TIMEOUT(searchFindsNothing(), 60000);
}

void FoundFileMoverTest::aTrashThatCannotBeMadeRefusesTheFile() {
  // A file where the trash folder would go: the move is refused, and the file stays where it
  // is (never moved somewhere else).
  const QString trash = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/Trash";
  const bool kept = QFileInfo::exists(trash);
  QVERIFY(!kept || QDir().rename(trash, trash + ".kept"));
  QVERIFY(searchtest::WriteTextFiles(QFileInfo(trash).absolutePath(), {{"Trash", "not a folder"}}));
  QVERIFY(searchtest::SearchFor(mTab, "herring", "1 item found"));
  qtestsupport::AlertRecorder alerts;
  alerts.answerFor = [](const qtestsupport::SeenAlert& alert) {
    const int index = int(alert.buttons.indexOf("Continue"));
    return index >= 0 ? Alert::codeForButton(index) : int(Alert::FirstButton);
  };
  mTable->selectAll();
  mTab->resultViews()->foundFileMover()->moveToTrash();
  QCOMPARE(alerts.messageTexts(), (QStringList{"Do you really want to move 1 item to the Bin?",
                                               "The item “crate.txt” can’t be moved to the Bin. Do you want to try "
                                               "to delete it immediately?"}));
  QVERIFY(QFile::exists(mDocs + "/crate.txt"));
  QVERIFY(mUpdates->updates.empty());
  QVERIFY(QFile::remove(trash));
  QVERIFY(!kept || QDir().rename(trash + ".kept", trash));
}

QUORVAL_QTEST_MAIN_WITH_APP(FoundFileMoverTest, QuorvalApp)
#include "FoundFileMover_test.moc"
#include "moc_FoundFilesFixture.cpp"
