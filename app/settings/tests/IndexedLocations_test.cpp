// The indexed-locations editor over the real local indexer: an empty index shows the two
// headings; a folder added and applied gets indexed (a real search finds its word) and its
// removal takes its files out again; folders the user adds index every type but XML and
// logs; the types table's order; deleting and adding custom rows against the engine's
// positions; the blacklist written only when it changed and the notice of a change by the
// indexer; the troublesome files; the shared existence cache of server tables; unreadable
// folders reported once.
#include <QAction>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QProgressBar>
#include <QRadioButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "../src/FolderAccessCheck.h"
#include "LocationsFixture.h"
#include "qtestsupport/QtTestEnvironment.h"
#include "searchcenter/QVCollections.h"
#include "bedrock/CFileSpec.h"
#include "settings/BlacklistTable.h"
#include "settings/GenericPathControl.h"
#include "settings/HogsTable.h"
#include "settings/RemoteFileExistsCache.h"
#include "settings/RemoteFilesTable.h"
#include "shell/SearchCenterController.h"
#include "toolkit/FilesTableModel.h"

using namespace locationstest;

class IndexedLocationsTest : public QObject {
  Q_OBJECT
private slots:
  void initTestCase();
  void cleanupTestCase();
  void anIndexWithoutLocationsShowsTheTwoHeadings();
  void commonAncestor_data();
  void commonAncestor();
  void anAddedFolderIsIndexedAndItsRemovalTakesItsFilesOut();
  void selectingAnotherRowCommitsTheShownOne();
  void theInvisibleItemsPopupFollowsTheInsidePackagesEntry();
  void deletingAndAddingCustomRowsFollowTheEnginePositions();
  void theBlacklistIsWrittenOnlyWhenItChanged();
  void aBlacklistChangeByTheIndexerIsAnnounced();
  void troublesomeFilesComeFromTheEngineAtMost100();
  void theReportIsAPrivateFileOfTheSelectedPaths();
  void theServerExistenceCacheIsSharedPerServer();
  void anUnreadableFolderIsReportedOnce();
  void everyControlHasAPlainName();

private:
  QString folder(const QString& name) const { return mRoot + "/" + name; }

  std::unique_ptr<SearchCenterController> mShell;
  std::unique_ptr<LocalSources> mSources;
  QVCollectionRef mCollection = nullptr;
  QString mRoot;
};

void IndexedLocationsTest::initTestCase() {
  mRoot = qtestsupport::TestRoot() + "/folders";
  QVERIFY(searchtest::WriteTextFiles(folder("notes"), {{"trip.txt", "a zephyr over the quiet lagoon"}}));
  QVERIFY(searchtest::WriteTextFiles(folder("other"), {{"list.txt", "apples and pears"}}));
  for (const char* name : {"a", "b", "c"}) QVERIFY(QDir().mkpath(folder(name)));
  mShell = std::make_unique<SearchCenterController>();
  mCollection = searchtest::LaunchLocalIndexer(*mShell);
  QVERIFY(mCollection);
  mSources = std::make_unique<LocalSources>();
  QVERIFY(WaitFor([&] { return mSources->ready(); }, 20000));
}

void IndexedLocationsTest::cleanupTestCase() {
  mSources.reset();
  mShell->applicationWillTerminate();
  mShell.reset();
}

void IndexedLocationsTest::anIndexWithoutLocationsShowsTheTwoHeadings() {
  IndexedLocationController editor;
  QVERIFY(!editor.loaded());
  QVERIFY(Load(editor, mCollection));
  QCOMPARE(Rows(editor), (QStringList{"Predefined locations:", "Custom folders:"}));
  for (const FilesTableItemPtr& row : editor.widgets().mLocationsTable->getItems()) {
    QVERIFY(row->mIsSeparator);
    QVERIFY(!row->mSelected);
  }
  // A heading has no check box: no check state to draw, nothing to tick.
  const QAbstractItemModel* model = editor.widgets().mLocationsTable->model();
  const int checkColumn = editor.widgets().mLocationsTable->filesModel()->columnWithIdentifier("checkbox");
  QVERIFY(checkColumn >= 0);
  for (int row = 0; row < model->rowCount(); ++row) {
    const QModelIndex cell = model->index(row, checkColumn);
    QVERIFY(!cell.data(Qt::CheckStateRole).isValid());
    QVERIFY(!cell.flags().testFlag(Qt::ItemIsUserCheckable));
  }
  QCOMPARE(editor.commonIndexedFoldersAncestor(), QString("/"));
  QCOMPARE(editor.widgets().mTabView->currentIndex(), int(IndexedLocationsView::kEmptyTab));
  QVERIFY(!editor.widgets().mSpinningIndicator->isVisible());
  editor.terminateAndRelease();
}

void IndexedLocationsTest::commonAncestor_data() {
  QTest::addColumn<QStringList>("paths");
  QTest::addColumn<QString>("ancestor");
  QTest::newRow("none") << QStringList{} << "/";
  QTest::newRow("one") << QStringList{"/home/a"} << "/home/a";
  QTest::newRow("whole components") << QStringList{"/home/a", "/home/ab"} << "/home";
  QTest::newRow("shorter later") << QStringList{"/srv/x/y/z", "/srv/x", "/srv/x/q"} << "/srv/x";
  QTest::newRow("nothing shared") << QStringList{"/a/b", "/c/b"} << "/";
}

void IndexedLocationsTest::commonAncestor() {
  QFETCH(QStringList, paths);
  QFETCH(QString, ancestor);
  QCOMPARE(IndexedLocationController::computeCommonAncestorForPaths(paths), ancestor);
}

void IndexedLocationsTest::anAddedFolderIsIndexedAndItsRemovalTakesItsFilesOut() {
  IndexedLocationController editor;
  QVERIFY(Load(editor, mCollection));
  const IndexedLocationsView& ui = editor.widgets();
  ui.mLocationsTable->addOrSetFilesDidEnd({folder("notes")});  // the chooser's answer
  QCOMPARE(Rows(editor), (QStringList{"Predefined locations:", "Custom folders:", folder("notes")}));
  auto added = std::static_pointer_cast<IndexedLocation>(ui.mLocationsTable->getItems().last());
  QCOMPARE(added->mFileTypes, 0xFFF9FFFFu);
  QVERIFY(added->isCustomFolder());
  const QModelIndex check = ui.mLocationsTable->model()->index(
      2, ui.mLocationsTable->filesModel()->columnWithIdentifier("checkbox"));
  QCOMPARE(check.data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
  QVERIFY(check.flags().testFlag(Qt::ItemIsUserCheckable));

  // Selected, the folder shows in the detail area with its 19 types, XML and logs unticked.
  QCOMPARE(ui.mLocationsTable->selectedRowIndexes(), QVector<int>{2});
  QCOMPARE(ui.mTabView->currentIndex(), int(IndexedLocationsView::kFolderTab));
  QCOMPARE(ui.mPathCtrl->url().toLocalFile(), folder("notes"));
  QVector<uint32_t> types;
  QStringList unticked;
  for (const CheckItemPtr& item : ui.mTypesTable->items()) {
    const auto& type = static_cast<const TypeItem&>(*item);
    types << type.mType;
    QVERIFY2(!type.mTitle.contains('!'), qPrintable(type.mTitle));
    if (!type.mChecked) unticked << QString::number(type.mType);
  }
  QCOMPARE(types, (QVector<uint32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 16, 19, 18, 17, 15}));
  QCOMPARE(unticked, (QStringList{"18", "17"}));

  QVERIFY(ApplyAndCommit(editor, mCollection));
  QCOMPARE(EngineLocations(mCollection), QStringList{folder("notes") + " on"});
  QCOMPARE(editor.commonIndexedFoldersAncestor(), folder("notes"));
  QVERIFY(SearchComesToGive(mSources->index, "zephyr", {folder("notes") + "/trip.txt"}));

  // Removed and applied: its file leaves the results.
  ui.mLocationsTable->selectRow(2);
  ui.mLocationsTable->removeSelection();
  QCOMPARE(Rows(editor), (QStringList{"Predefined locations:", "Custom folders:"}));
  QVERIFY(ApplyAndCommit(editor, mCollection));
  QCOMPARE(EngineLocations(mCollection), QStringList{});
  QCOMPARE(editor.commonIndexedFoldersAncestor(), QString("/"));
  QVERIFY(SearchComesToGive(mSources->index, "zephyr", {}));
  editor.terminateAndRelease();
}

void IndexedLocationsTest::selectingAnotherRowCommitsTheShownOne() {
  IndexedLocationController editor;
  QVERIFY(Load(editor, mCollection));
  const IndexedLocationsView& ui = editor.widgets();
  ui.mLocationsTable->addOrSetFilesDidEnd({folder("a"), folder("b")});
  ui.mLocationsTable->selectRow(2);
  // Edit the shown row: a skipped subfolder, only chosen types, no PDF, another path.
  ui.mIgnoredFoldersTable->setFiles({folder("a") + "/skip"});
  ui.mOnlyIndexFilenameWhenIndexingContentRadio->setChecked(true);
  ui.mTypesTable->items().first()->mChecked = false;  // type 0
  ui.mPathCtrl->setURL(QUrl::fromLocalFile(folder("c")));
  ui.mLocationsTable->selectRow(3);
  auto first = std::static_pointer_cast<IndexedLocation>(ui.mLocationsTable->getItems()[2]);
  QCOMPARE(first->mPath, folder("c"));
  QCOMPARE(first->mIgnoredFolders, QStringList{folder("a") + "/skip"});
  QVERIFY(first->mOnlyIndexFilenameWhenIndexingContent);
  QCOMPARE(first->mFileTypes, 0xFFFFFFFEu & 0xFFF9FFFFu);
  // The second row shows its own settings.
  QCOMPARE(ui.mPathCtrl->url().toLocalFile(), folder("b"));
  QVERIFY(ui.mIgnoredFoldersTable->getFiles().isEmpty());
  QVERIFY(ui.mIndexAllFilenamesRadio->isChecked());
  QVERIFY(ui.mTypesTable->items().first()->mChecked);
  // Selecting a heading shows the empty tab.
  ui.mLocationsTable->selectRow(0);
  QCOMPARE(ui.mTabView->currentIndex(), int(IndexedLocationsView::kEmptyTab));
  editor.terminateAndRelease();
}

void IndexedLocationsTest::theInvisibleItemsPopupFollowsTheInsidePackagesEntry() {
  IndexedLocationController editor;
  QVERIFY(Load(editor, mCollection));
  const IndexedLocationsView& ui = editor.widgets();
  ui.mLocationsTable->addOrSetFilesDidEnd({folder("a")});
  QMenu* menu = ui.mIndexHiddenPopupButton->menu();
  const auto entry = [menu](int tag) {
    for (QAction* action : menu->actions())
      if (action->data().toInt() == tag) return action;
    return static_cast<QAction*>(nullptr);
  };
  // A new folder's flags are 2: inside packages on, its refinements enabled.
  QVERIFY(entry(2)->isChecked());
  QVERIFY(entry(4)->isEnabled() && entry(8)->isEnabled());
  entry(4)->trigger();
  entry(1)->trigger();
  QVERIFY(entry(4)->isChecked());
  entry(2)->trigger();  // off: 4 and 8 are disabled and turned off
  QVERIFY(!entry(2)->isChecked());
  QVERIFY(!entry(4)->isEnabled() && !entry(8)->isEnabled());
  QVERIFY(!entry(4)->isChecked());
  QVERIFY(entry(1)->isEnabled() && entry(16)->isEnabled());
  ui.mLocationsTable->selectRow(0);  // commits
  auto row = std::static_pointer_cast<IndexedLocation>(ui.mLocationsTable->getItems()[2]);
  QCOMPARE(row->mIndexInvisibleFlags, 1u);
  editor.terminateAndRelease();
}

void IndexedLocationsTest::deletingAndAddingCustomRowsFollowTheEnginePositions() {
  for (const char* name : {"a", "b", "c"}) QVERIFY(AddLocationAndCommit(mCollection, folder(name)));
  QCOMPARE(EngineLocations(mCollection).size(), 3);

  IndexedLocationController editor;
  QVERIFY(Load(editor, mCollection));
  const IndexedLocationsView& ui = editor.widgets();
  QCOMPARE(Rows(editor),
           (QStringList{"Predefined locations:", "Custom folders:", folder("a"), folder("b"), folder("c")}));
  QCOMPARE(editor.commonIndexedFoldersAncestor(), mRoot);
  // Two rows deleted: the last two positions go.
  ui.mLocationsTable->selectionModel()->clearSelection();
  ui.mLocationsTable->selectRow(3);
  ui.mLocationsTable->selectionModel()->select(ui.mLocationsTable->model()->index(4, 0),
                                               QItemSelectionModel::Select | QItemSelectionModel::Rows);
  ui.mLocationsTable->removeSelection();
  QVERIFY(ApplyAndCommit(editor, mCollection));
  QCOMPARE(EngineLocations(mCollection), QStringList{folder("a") + " on"});

  // Two rows added past the end: two positions appended.
  ui.mLocationsTable->addOrSetFilesDidEnd({folder("b"), folder("c")});
  QVERIFY(ApplyAndCommit(editor, mCollection));
  QCOMPARE(EngineLocations(mCollection), (QStringList{folder("a") + " on", folder("b") + " on", folder("c") + " on"}));

  // Everything unticked: the common ancestor is the root.
  for (const FilesTableItemPtr& row : ui.mLocationsTable->getItems()) row->mSelected = false;
  QVERIFY(ApplyAndCommit(editor, mCollection));
  QCOMPARE(editor.commonIndexedFoldersAncestor(), QString("/"));
  QCOMPARE(EngineLocations(mCollection),
           (QStringList{folder("a") + " off", folder("b") + " off", folder("c") + " off"}));

  // Leave the index empty for the other tests.
  ui.mLocationsTable->selectAll();
  ui.mLocationsTable->removeSelection();
  QVERIFY(ApplyAndCommit(editor, mCollection));
  QCOMPARE(EngineLocations(mCollection), QStringList{});
  editor.terminateAndRelease();

  // Two positions of the same folder show as one row; the next apply keeps one position.
  QVERIFY(AddLocationAndCommit(mCollection, folder("a")));
  QVERIFY(AddLocationAndCommit(mCollection, folder("a")));
  IndexedLocationController twice;
  QVERIFY(Load(twice, mCollection));
  QCOMPARE(Rows(twice), (QStringList{"Predefined locations:", "Custom folders:", folder("a")}));
  QVERIFY(ApplyAndCommit(twice, mCollection));
  QCOMPARE(EngineLocations(mCollection), QStringList{folder("a") + " on"});
  twice.widgets().mLocationsTable->selectRow(2);
  twice.widgets().mLocationsTable->removeSelection();
  QVERIFY(ApplyAndCommit(twice, mCollection));
  QCOMPARE(EngineLocations(mCollection), QStringList{});
  twice.terminateAndRelease();
}

namespace {
QStringList ManualBlacklist(QVCollectionRef collection) {
  QStringList paths;
  const int32_t count = QVCollectionSettingsCountManualIgnoredFiles(collection);
  for (int32_t i = 0; i < count; ++i) {
    const char* path = nullptr;
    if (QVCollectionSettingsGetManualIgnoredFile(collection, i, &path)) paths << QString::fromUtf8(path);
  }
  return paths;
}
}  // namespace

void IndexedLocationsTest::theBlacklistIsWrittenOnlyWhenItChanged() {
  IndexedLocationController editor;
  QVERIFY(Load(editor, mCollection));
  BlacklistTable* blacklist = editor.widgets().mBlackListTable;
  QVERIFY(blacklist->getItems().isEmpty());
  // An entry that only the engine's copy holds survives an apply of an unchanged list.
  QVCollectionSettingsAddManualIgnoredFile(mCollection, "/srv/engine-only.txt");
  editor.applyChangesForCollection(mCollection);
  QCOMPARE(ManualBlacklist(mCollection), QStringList{"/srv/engine-only.txt"});

  // Files added from the troublesome files mark the list changed: the table's rows replace it.
  HogsTable* hogs = editor.widgets().mHogsTable;
  hogs->setItems({FilesTableItem::itemWithPath(folder("notes") + "/trip.txt", 0.5f)});
  hogs->selectRow(0);
  AlertRecorder alerts;
  hogs->addToBlackList();
  QCOMPARE(alerts.messages, QStringList{"Do you want to add 1 files to the blacklist? / They will be removed from "
                                        "the index the next time it is updated."});
  QVERIFY(blacklist->hasFileListChanged());
  QVERIFY(ApplyAndCommit(editor, mCollection));
  QCOMPARE(ManualBlacklist(mCollection), QStringList{folder("notes") + "/trip.txt"});
  QVERIFY(!blacklist->hasFileListChanged());

  // Read back by a new editor, with an entry of the indexer's own: the indexer's entries
  // first with their mark, then the user's without; written back, each keeps its kind.
  QVCollectionSettingsAddIgnoredFile(mCollection, "/srv/auto.bin");
  QVERIFY(Commit(mCollection));
  IndexedLocationController reread;
  QVERIFY(Load(reread, mCollection));
  BlacklistTable* rereadList = reread.widgets().mBlackListTable;
  QCOMPARE(rereadList->getFiles(), (QStringList{"/srv/auto.bin", folder("notes") + "/trip.txt"}));
  QVERIFY(!rereadList->getItems()[0]->mStatusIcon.isNull());
  QVERIFY(rereadList->getItems()[1]->mStatusIcon.isNull());
  rereadList->setItems({rereadList->getItems()[0]});
  rereadList->setFileListChanged(true);
  QVERIFY(ApplyAndCommit(reread, mCollection));
  QCOMPARE(ManualBlacklist(mCollection), QStringList{});
  int32_t automatic = 0;
  QVCollectionSettingsCountIgnoredFiles(mCollection, &automatic, nullptr, nullptr);
  QCOMPARE(automatic, 1);
  rereadList->setItems({});
  rereadList->setFileListChanged(true);
  QVERIFY(ApplyAndCommit(reread, mCollection));
  QVCollectionSettingsCountIgnoredFiles(mCollection, &automatic, nullptr, nullptr);
  QCOMPARE(automatic, 0);
  reread.terminateAndRelease();
  editor.terminateAndRelease();
}

void IndexedLocationsTest::aBlacklistChangeByTheIndexerIsAnnounced() {
  int32_t count = 0, newCount = 0, oldCount = 0;
  QVCollectionSettingsCountIgnoredFiles(mCollection, &count, &newCount, &oldCount);
  // The indexer has seen changes the user was not told of.
  QVCollectionSettingsSetIgnoredFilesOldChangeCount(mCollection, newCount + 3);
  QVERIFY(Commit(mCollection));

  AlertRecorder alerts;
  alerts.answer = Alert::SecondButton;  // "View blacklist…"
  IndexedLocationController editor;
  QVERIFY(Load(editor, mCollection));
  QCOMPARE(alerts.messages, QStringList{"Some files have been recently added to the blacklist / Files that caused "
                                        "problems to the indexer are automatically added to the blacklist."});
  QVERIFY(editor.widgets().mBlackListSheet->isVisible());
  editor.widgets().mBlackListOK->click();
  QVERIFY(!editor.widgets().mBlackListSheet->isVisible());
  // Told once: selecting the tab again says nothing; committed, a new editor says nothing.
  editor.didSelectTabView();
  QCOMPARE(alerts.messages.size(), 1);
  QVERIFY(ApplyAndCommit(editor, mCollection));
  IndexedLocationController again;
  QVERIFY(Load(again, mCollection));
  again.didSelectTabView();
  QCOMPARE(alerts.messages.size(), 1);
  again.terminateAndRelease();
  editor.terminateAndRelease();
}

void IndexedLocationsTest::troublesomeFilesComeFromTheEngineAtMost100() {
  std::vector<QVGarbageDocument> documents(150);
  for (int i = 0; i < 150; ++i) documents[i] = {"/srv/file" + std::to_string(i), float(150 - i) / 150.0f};
  const QVector<FilesTableItemPtr> rows = IndexedLocationController::hogsRowsForDocuments(documents);
  QCOMPARE(rows.size(), 100);
  QCOMPARE(rows.first()->mPath, QString("/srv/file0"));
  QCOMPARE(rows.last()->mPath, QString("/srv/file99"));
  QCOMPARE(rows.last()->mRank, 51.0f / 150.0f);

  // The real engine's answer fills the sheet's table once it arrives: an indexed document
  // of 1,200 words found nowhere else (the engine asks for 1,000 at least) is one.
  QByteArray words;
  for (int i = 0; i < 1200; ++i)
    words += "zq" + QByteArray(1, char('a' + i / 676)) + char('a' + i / 26 % 26) + char('a' + i % 26) + " ";
  QVERIFY(QDir().mkpath(folder("garbage")));
  QFile garbage(folder("garbage") + "/noise.txt");
  QVERIFY(garbage.open(QIODevice::WriteOnly) && garbage.write(words) > 0);
  garbage.close();
  QVERIFY(AddLocationAndCommit(mCollection, folder("garbage")));
  QVERIFY(SearchComesToGive(mSources->index, "zqaaa", {garbage.fileName()}));
  IndexedLocationController editor;
  QVERIFY(Load(editor, mCollection));
  const IndexedLocationsView& ui = editor.widgets();
  ui.mHogsTable->setItems({FilesTableItem::itemWithPath("/stale", 0.1f)});
  editor.hogsOpen();
  QVERIFY(ui.mHogsSheet->isVisible());
  QVERIFY(ui.mHogsTable->getFiles().isEmpty());
  QVERIFY(WaitFor([&] { return !ui.mHogsSpinner->isVisible(); }, 20000));
  // The table shows the engine's answer, in its order.
  std::vector<QVGarbageDocument> answer;
  QVERIFY(QVGetGarbageDocuments(mCollection, &answer));
  QStringList answered;
  for (const QVGarbageDocument& document : answer) answered << QString::fromStdString(document.path);
  QVERIFY2(answered.contains(garbage.fileName()), qPrintable(answered.join(", ")));
  QCOMPARE(ui.mHogsTable->getFiles(), answered.mid(0, 100));
  ui.mHogsOK->click();
  // Leave the index empty for the other tests.
  ui.mLocationsTable->selectAll();
  ui.mLocationsTable->removeSelection();
  QVERIFY(ApplyAndCommit(editor, mCollection));
  QCOMPARE(EngineLocations(mCollection), QStringList{});
  editor.terminateAndRelease();
}

void IndexedLocationsTest::theReportIsAPrivateFileOfTheSelectedPaths() {
  const QString report = BlacklistTable::writeReport({"/srv/one.txt", "/srv/two words.pdf"});
  QVERIFY(!report.isNull());
  QCOMPARE(QFileInfo(report).absolutePath(),
           QString::fromStdString(CFileSpec::GetContainerPath(CBasicFileSpec::kTemporaryItems)));
  QCOMPARE(QFile(report).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteOther),
           QFile::Permissions());
  QFile file(report);
  QVERIFY(file.open(QIODevice::ReadOnly));
  QCOMPARE(file.readAll(), QByteArray("/srv/one.txt\n/srv/two words.pdf\n"));
  // A second report is a new file: nothing is written through a name fixed in advance.
  const QString second = BlacklistTable::writeReport({"/srv/three"});
  QVERIFY(second != report);
  QFile::remove(report);
  QFile::remove(second);
}

void IndexedLocationsTest::theServerExistenceCacheIsSharedPerServer() {
  const QVServerSettingsRef local = mSources->serverSettings();
  QVERIFY(local);
  // A server nobody answers for: a port that was free a moment ago.
  uint16_t port = 0;
  {
    const int probe = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    QVERIFY(bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0);
    QVERIFY(getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length) == 0);
    port = ntohs(address.sin_port);
    close(probe);
  }
  QVSourceRef unreachableSource = QVAddSource(sSearchCenterRef, "127.0.0.1", port, false, false, nullptr);
  QVSourceInfos infos;
  QVGetSourceInfos(unreachableSource, &infos);
  const QVServerSettingsRef unreachable = infos.serverSettings;
  QVERIFY(unreachable && unreachable != local);

  RemoteFilesTable first, second, elsewhere;
  first.setRemoteServer(local);
  second.setRemoteServer(local);
  elsewhere.setRemoteServer(unreachable);
  QVERIFY(!first.options().localFilesystem);
  const QString path = folder("later.txt");
  QVERIFY(!first.fileExists(path));  // asked from the server: missing
  QVERIFY(searchtest::WriteTextFiles(mRoot, {{"later.txt", "now here"}}));
  QVERIFY(!second.fileExists(path));    // the same server's cached answer
  QVERIFY(elsewhere.fileExists(path));  // an unreachable server counts it as existing
  QVERIFY(elsewhere.fileExists("/srv/never/there"));
  QCOMPARE(RemoteFileExistsCache::countForServer(local), 1);
  QCOMPARE(RemoteFileExistsCache::countForServer(unreachable), 2);
  QCOMPARE(RemoteFileExistsCache::keyForServer(local),
           QString::number(quint64(reinterpret_cast<uintptr_t>(local)), 16));

  // A double click on a server entry does nothing (no editing, nothing opened).
  first.setItems({FilesTableItem::itemWithPath(path)});
  first.doubleClick(0);
  QVERIFY(first.findChildren<QLineEdit*>().isEmpty());
  // Without a server the table is local again and asks this machine.
  first.setRemoteServer(nullptr);
  QVERIFY(first.options().localFilesystem);
  QVERIFY(first.fileExists(path));
  QVRemoveSource(unreachableSource);
}

void IndexedLocationsTest::anUnreadableFolderIsReportedOnce() {
  // A folder this user may not open, in a folder everybody may pass through.
  QTemporaryDir parent;
  QVERIFY(parent.isValid());
  QFile::setPermissions(parent.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ExeGroup |
                                           QFile::ReadOther | QFile::ExeOther);
  const QString locked = parent.path() + "/locked";
  QVERIFY(QDir().mkpath(locked));
  QVERIFY(QFile::setPermissions(locked, QFile::Permissions()));
  // Root opens every folder: the check runs as another user for the time of the test.
  const bool root = geteuid() == 0;
  if (root) QVERIFY(seteuid(65534) == 0);

  AlertRecorder alerts;
  IndexedLocationController editor;
  editor.loadCollection(mCollection, nullptr);
  const bool loaded = WaitFor([&] { return editor.loaded(); }, 20000);
  editor.widgets().mLocationsTable->addOrSetFilesDidEnd({locked});
  const bool told = WaitFor([&] { return !alerts.messages.isEmpty(); }, 20000);
  // Found again (another folder added): not told twice, once that check has ended.
  QSignalSpy checks(editor.findChild<FolderAccessCheck*>(), &FolderAccessCheck::checked);
  editor.widgets().mLocationsTable->addOrSetFilesDidEnd({folder("a")});
  const bool foundAgain = WaitFor(
      [&] { return !checks.isEmpty() && checks.last().first().toStringList() == QStringList{locked}; }, 20000);
  if (root) QVERIFY(seteuid(0) == 0);
  QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

  QVERIFY(loaded);
  QVERIFY(told);
  QVERIFY(foundAgain);
  QCOMPARE(alerts.messages.size(), 1);
  QVERIFY2(alerts.messages.first().startsWith("Quorval cannot read some of your folders / The indexer cannot read the "
                                              "following folders of the index “Indexed Files”:"),
           qPrintable(alerts.messages.first()));
  QVERIFY(alerts.messages.first().contains(locked + "\n"));
  QVERIFY(!alerts.messages.first().contains(folder("a")));
  for (const char* macOnly : {"pre-authorize", "Full Disk Access", "relaunch"})
    QVERIFY(!alerts.messages.first().contains(macOnly, Qt::CaseInsensitive));
  editor.terminateAndRelease();
}

void IndexedLocationsTest::everyControlHasAPlainName() {
  IndexedLocationController editor;
  const IndexedLocationsView& ui = editor.widgets();
  QStringList names;
  const auto nameOf = [](QWidget* widget) {
    if (!widget->accessibleName().isEmpty()) return widget->accessibleName();
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) return button->text();
    return QString();
  };
  for (QWidget* root : {ui.view, static_cast<QWidget*>(ui.mBlackListSheet), static_cast<QWidget*>(ui.mHogsSheet)}) {
    for (QWidget* widget : root->findChildren<QWidget*>()) {
      const bool control = qobject_cast<QAbstractButton*>(widget) || qobject_cast<QAbstractItemView*>(widget) ||
                           qobject_cast<QLineEdit*>(widget) || widget->inherits("GenericPathControl") ||
                           qobject_cast<QProgressBar*>(widget);
      if (!control || widget->parentWidget()->inherits("QAbstractItemView")) continue;
      const QString name = nameOf(widget);
      QVERIFY2(!name.isEmpty(), widget->metaObject()->className());
      for (const char* internal : {"!", "ItemID", "Finder", "Quick Look"})
        QVERIFY2(!name.contains(internal), qPrintable(name));
      names << name;
    }
  }
  for (const char* expected : {"Indexed folders", "Add Folder", "Remove", "Troublesome Files…", "Blacklist…",
                               "Skipped subfolders", "File types", "Invisible items", "Choose…", "Report…",
                               "Blacklisted files", "Troublesome files", "Add to Blacklist", "Show in Folder"})
    QVERIFY2(names.contains(expected), expected);
}

QUORVAL_QTEST_MAIN(IndexedLocationsTest)
#include "IndexedLocations_test.moc"
