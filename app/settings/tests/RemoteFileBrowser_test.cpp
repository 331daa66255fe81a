// The server file browser over the local server of a real local indexer (this machine, so
// the browser lists the test's own folders): listing and sorting, invisible items, what may
// be chosen, selecting a path down the columns, the column cache, saving over an existing
// file or folder, new folders, and the kept window frame.
#include <QProgressBar>

#include "PreferencesTestSupport.h"
#include "RemoteBrowserFixture.h"
#include "settings/RemoteFileBrowser.h"
#include "toolkit/Alert.h"
#include "toolkit/UserDefaults.h"
#include "toolkit/WindowFrameAutosave.h"

using namespace browsertest;
using preftest::AlertRecorder;

// Each test registers a WhenModal callback, then makes the blocking browser call; the callback
// plays the user and stores what it sees in locals that are compared after the call. A failing
// QVERIFY or QCOMPARE inside a callback leaves only that callback, so the checks after the call
// matter too. The tests share one tree on disk, and some of them add to it.
class RemoteFileBrowserTest : public QObject {
  Q_OBJECT
private slots:
  void initTestCase();
  void cleanupTestCase();
  void listsSortedFoldersAndFilesDownThePath();
  void invisibleItemsOnlyWhenAsked();
  void enablingRules_data();
  void enablingRules();
  void aColumnIsFetchedAgainOnlyWhenItsFolderChanges();
  void arrowKeysMoveBetweenColumns();
  void savingOverAnExistingFileAsksToReplaceIt();
  void savingOverAFolderOnlyAllowsCancel();
  void aNewFolderIsCreatedListedAndSelected();
  void theWindowFrameIsKept();

private:
  // Gives an item's absolute path. For the tree folder itself use mTree, since an empty argument
  // would leave a slash at the end.
  QString path(const QString& relative) const { return mTree + "/" + relative; }
  // Opens the browser with the options these tests vary and returns the chosen path. The answer is
  // null when nothing was chosen, which includes callbacks that only look and never press Open.
  QString choose(bool file, bool folder, const std::optional<QStringList>& extensions, bool invisible,
                 const QString& selecting, bool newFolder = false) {
    return RemoteFileBrowser::chooseFile(file, folder, false, false, extensions, newFolder, invisible, mServer,
                                         selecting, RemoteFileBrowser::kActionOpen);
  }

  std::unique_ptr<SearchCenterController> mShell;
  QVServerSettingsRef mServer = nullptr;
  QString mTree;
};

// The indexer must be launched before its server settings are fetched. A failure here keeps all
// the test functions from running.
void RemoteFileBrowserTest::initTestCase() {
  mShell = std::make_unique<SearchCenterController>();
  QVERIFY(searchtest::LaunchLocalIndexer(*mShell));
  mServer = LocalServerSettings();
  QVERIFY(mServer);
  mTree = qtestsupport::TestRoot() + "/tree";
  // A slash at the end makes a folder. The names are picked for the rules under test: two numbers
  // that sort differently as text and by value, one extension in both cases, a file and a folder
  // to save over, and dot names for the invisible items.
  QVERIFY(MakeTree(mTree, {"Alpha/Beta/Gamma/deep.txt", "Alpha/Beta/other.txt", "Alpha/Bravo/", ".hidden/",
                           "report 10.txt", "report 9.txt", "tool.scpt", "other.SCPT", "existing.txt",
                           "Existing Folder/", ".profile"}));
}

// Termination is announced before the controller is destroyed, so it can still act on it.
void RemoteFileBrowserTest::cleanupTestCase() {
  mShell->applicationWillTerminate();
  mShell.reset();
}

void RemoteFileBrowserTest::listsSortedFoldersAndFilesDownThePath() {
  QStringList treeRows, titles;
  QList<QStringList> selected;
  WhenModal("RemoteBrowser", [&](QWidget* window) {
    const QList<QListView*> columns = Columns(window);
    // Top level, then one column per folder down to Gamma's contents.
    const int depth = int(mTree.split('/', Qt::SkipEmptyParts).size());
    // For a tree at /a/b/tree the depth is 3: columns 0 to 2 list /, /a and /a/b, column 3 lists
    // the tree, and Alpha, Beta and Gamma add three more, 7 in all. The selected deep.txt is a
    // file and adds no column.
    QCOMPARE(columns.size(), depth + 4);
    // Either name shows that the first column lists the root of the file system.
    QCOMPARE(RowNames(columns.first()).contains("tmp") || RowNames(columns.first()).contains("home"), true);
    treeRows = RowNames(columns[depth]);
    // Starts at the tree's own column, so four names are collected, whatever the depth of the test
    // root.
    for (int c = depth; c < columns.size(); ++c) selected << QStringList{SelectedName(columns[c])};
    titles << Named<QPushButton>(window, "Open")->text() << Named<QPushButton>(window, "Cancel")->text();
    // isVisibleTo tells whether the field itself was hidden, independent of whether the window is
    // on screen.
    QVERIFY(!Named<QLineEdit>(window, "Name")->isVisibleTo(window));
    QVERIFY(!Named<QPushButton>(window, "New Folder…")->isVisibleTo(window));
    QVERIFY(Named<QPushButton>(window, "Open")->isEnabled());
    // Shown only while a folder is listed.
    QVERIFY(Named<QProgressBar>(window, "Listing the folder") &&
            !Named<QProgressBar>(window, "Listing the folder")->isVisible());
    // Open closes the browser, and the preselected path becomes the answer without a click on any
    // row.
    QTest::mouseClick(Named<QPushButton>(window, "Open"), Qt::LeftButton);
  });
  const QString answer = choose(true, true, std::nullopt, false, path("Alpha/Beta/Gamma/deep.txt"));
  QCOMPARE(answer, path("Alpha/Beta/Gamma/deep.txt"));
  // Names as the desktop sorts them: case ignored, numbers by value; invisible ones left out.
  QCOMPARE(treeRows, (QStringList{"Alpha", "Existing Folder", "existing.txt", "other.SCPT", "report 9.txt",
                                  "report 10.txt", "tool.scpt"}));
  QCOMPARE(selected, (QList<QStringList>{{"Alpha"}, {"Beta"}, {"Gamma"}, {"deep.txt"}}));
  QCOMPARE(titles, (QStringList{"Open", "Cancel"}));
}

void RemoteFileBrowserTest::invisibleItemsOnlyWhenAsked() {
  for (const bool invisible : {false, true}) {
    QStringList rows;
    WhenModal("RemoteBrowser", [&](QWidget* window) { rows = RowNames(Columns(window).last()); });
    QVERIFY(choose(true, true, std::nullopt, invisible, path("Alpha")).isNull());
    // Alpha is selected: the last column is its contents; the tree's column is the one before.
    WhenModal("RemoteBrowser", [&](QWidget* window) {
      const QList<QListView*> columns = Columns(window);
      // The tree's column is second to last because the selected Alpha has added its own contents
      // behind it.
      rows = RowNames(columns[columns.size() - 2]);
    });
    QVERIFY(choose(true, true, std::nullopt, invisible, path("Alpha")).isNull());
    // Comparing with the flag makes one line check both passes: absent when invisible is false,
    // present when it is true.
    QCOMPARE(rows.contains(".hidden"), invisible);
    QCOMPARE(rows.contains(".profile"), invisible);
    QVERIFY(rows.contains("Alpha"));
  }
}

// Each row gives the browser's options, the item clicked in the tree's column, and three results:
// whether the row can be selected, whether Open is enabled, and what the call returns.
void RemoteFileBrowserTest::enablingRules_data() {
  QTest::addColumn<bool>("file");
  QTest::addColumn<bool>("folder");
  QTest::addColumn<QStringList>("extensions");  // empty: no list
  QTest::addColumn<QString>("item");
  QTest::addColumn<bool>("rowEnabled");
  QTest::addColumn<bool>("buttonEnabled");
  QTest::addColumn<QString>("chosen");  // relative to the tree; null for none
  // Extensions are given without the dot.
  const QStringList scripts{"applescript", "scpt"};
  const QString none;
  QTest::newRow(".scpt listed") << true << false << scripts << "tool.scpt" << true << true << "tool.scpt";
  // The extension list does not disable the row: the file can be selected, but Open stays disabled
  // and the answer is null.
  QTest::newRow(".SCPT compares exactly") << true << false << scripts << "other.SCPT" << true << false << none;
  // The row stays enabled although folders cannot be chosen, because it must still be possible to
  // walk into the folder.
  QTest::newRow("folder opens, not chosen") << true << false << QStringList() << "Alpha" << true << false << none;
  QTest::newRow("folder chosen") << false << true << QStringList() << "Alpha" << true << true << "Alpha";
  QTest::newRow("any file") << true << true << QStringList() << "report 9.txt" << true << true << "report 9.txt";
  // A file row cannot be selected without files: the click leaves the tree folder chosen.
  QTest::newRow("no files") << false << true << QStringList() << "report 9.txt" << false << true << ".";
}

void RemoteFileBrowserTest::enablingRules() {
  QFETCH(bool, file);
  QFETCH(bool, folder);
  QFETCH(QStringList, extensions);
  QFETCH(QString, item);
  QFETCH(bool, rowEnabled);
  QFETCH(bool, buttonEnabled);
  QFETCH(QString, chosen);
  // The flags start as the opposite of what is expected, so the comparisons at the end fail if the
  // callback never ran or stopped early.
  bool rowWas = !rowEnabled, buttonWas = !buttonEnabled, clicked = false;
  WhenModal("RemoteBrowser", [&](QWidget* window) {
    const QList<QListView*> columns = Columns(window);
    // The tree is selected; its contents are the last column.
    QListView* contents = columns.last();
    const int row = RowOf(contents, item);
    QVERIFY(row >= 0);
    // Read before the click, so it is the state of the row as listed and not an effect of
    // selecting it.
    rowWas = contents->model()->index(row, 0).flags().testFlag(Qt::ItemIsEnabled);
    clicked = ClickRow(contents, item);
    buttonWas = Named<QPushButton>(window, "Open")->isEnabled();
    // Confirming a disabled button does nothing; the window stays.
    QTest::keyClick(contents, Qt::Key_Return);
    // With Open enabled, Return confirms and the call gives the chosen path. With Open disabled
    // the window has to be still there, and the call later returns null.
    if (!buttonWas) QVERIFY(window->isVisible());
  });
  // An empty column stands for no list at all and is passed as nullopt, so that it does not become
  // a list which no extension matches.
  const QString answer =
      choose(file, folder, extensions.isEmpty() ? std::nullopt : std::optional<QStringList>(extensions), false, mTree);
  QVERIFY(clicked);
  QCOMPARE(rowWas, rowEnabled);
  QCOMPARE(buttonWas, buttonEnabled);
  // Null means nothing chosen, a dot means the tree folder itself, and anything else is resolved
  // below the tree.
  QCOMPARE(answer, chosen.isNull() ? QString() : chosen == "." ? mTree : path(chosen));
}

// Follows one column through three states: as first listed, kept while the selection moves inside
// its folder, and listed again after the parent's selection went elsewhere and came back. A file
// added on disk in between tells a kept list from a new one.
void RemoteFileBrowserTest::aColumnIsFetchedAgainOnlyWhenItsFolderChanges() {
  QStringList before, kept, refetched;
  WhenModal("RemoteBrowser", [&](QWidget* window) {
    QList<QListView*> columns = Columns(window);
    const int alpha = int(columns.size()) - 1;  // Alpha's contents
    before = RowNames(columns[alpha]);
    // Added after the column was listed, so the name can appear only through a new listing.
    QVERIFY(MakeTree(mTree, {"Alpha/late.txt"}));
    // Selecting inside Alpha keeps Alpha's column as it was listed.
    QVERIFY(ClickRow(columns[alpha], "Beta"));
    columns = Columns(window);
    kept = RowNames(columns[alpha]);
    // If Alpha's contents are column 5, there were 6 columns; selecting Beta adds its contents as
    // a seventh, which is alpha + 2.
    QCOMPARE(columns.size(), alpha + 2);
    // Another folder, then Alpha again: Alpha's folder changed twice and is listed anew.
    QVERIFY(ClickRow(columns[alpha - 1], "Existing Folder"));
    // The contents of Existing Folder take the place of Alpha's column and Beta's is gone, so the
    // count drops back to alpha + 1.
    QCOMPARE(Columns(window).size(), alpha + 1);
    QVERIFY(ClickRow(Columns(window)[alpha - 1], "Alpha"));
    refetched = RowNames(Columns(window)[alpha]);
  });
  QVERIFY(choose(true, true, std::nullopt, false, path("Alpha")).isNull());
  QVERIFY(!before.contains("late.txt"));
  QCOMPARE(kept, before);
  QVERIFY(refetched.contains("late.txt"));
  // Puts Alpha back as initTestCase made it for the tests that follow.
  QFile::remove(path("Alpha/late.txt"));
}

// With 5 columns at the start, index 3 is the tree with Alpha selected and index 4 is Alpha's
// contents. Right selects Beta in column 4 and adds a sixth column; Left goes back to column 3 and
// the sixth disappears.
void RemoteFileBrowserTest::arrowKeysMoveBetweenColumns() {
  QString intoAlpha, afterLeft;
  int columnsAfterLeft = 0, columnsBefore = 0;
  WhenModal("RemoteBrowser", [&](QWidget* window) {
    QList<QListView*> columns = Columns(window);
    columnsBefore = int(columns.size());
    QListView* tree = columns[columns.size() - 2];
    QCOMPARE(SelectedName(tree), QString("Alpha"));
    // Right: into Alpha, whose first row is selected (and its column listed).
    QTest::keyClick(tree, Qt::Key_Right);
    columns = Columns(window);
    // The same column that was last before the key press, now holding a selection.
    intoAlpha = SelectedName(columns[columnsBefore - 1]);
    QCOMPARE(int(columns.size()), columnsBefore + 1);
    // Left: back to the tree's column, Alpha still selected there.
    QTest::keyClick(columns[columnsBefore - 1], Qt::Key_Left);
    columns = Columns(window);
    columnsAfterLeft = int(columns.size());
    afterLeft = SelectedName(columns[columnsBefore - 2]);
  });
  QVERIFY(choose(true, true, std::nullopt, false, path("Alpha")).isNull());
  QCOMPARE(intoAlpha, QString("Beta"));
  QCOMPARE(columnsAfterLeft, columnsBefore);
  QCOMPARE(afterLeft, QString("Alpha"));
}

// The recorder keeps the text and buttons of each alert and answers it with the value set
// beforehand, so the answer has to be set before the click that raises the alert.
void RemoteFileBrowserTest::savingOverAnExistingFileAsksToReplaceIt() {
  AlertRecorder alerts;
  bool emptyDisables = false, stayedAfterCancel = false;
  QString title;
  WhenModal("RemoteBrowser", [&](QWidget* window) {
    auto* name = Named<QLineEdit>(window, "Name");
    QPushButton* save = Named<QPushButton>(window, "Save");
    QVERIFY(name && save && name->isVisibleTo(window));
    QCOMPARE(name->text(), QString("existing.txt"));
    title = save->text();
    // Emptying the field must disable Save; typing the name again enables it for the clicks below.
    name->clear();
    emptyDisables = !save->isEnabled();
    QTest::keyClicks(name, "existing.txt");
    alerts.answer = Alert::SecondButton;  // "Cancel": back to the browser
    QTest::mouseClick(save, Qt::LeftButton);
    // Can be read right after the click, since the alert has been answered by then. Cancel must
    // close the alert only and leave the browser open.
    stayedAfterCancel = window->isVisible();
    alerts.answer = Alert::FirstButton;  // "Replace"
    QTest::mouseClick(save, Qt::LeftButton);
  });
  const QString answer = RemoteFileBrowser::saveFileInDefaultFolder(mTree, "existing.txt", false, mServer);
  QCOMPARE(answer, path("existing.txt"));
  QCOMPARE(title, QString("Save"));
  QVERIFY(emptyDisables);
  QVERIFY(stayedAfterCancel);
  // Two equal entries, one for the click answered with Cancel and one for the click answered with
  // Replace.
  QCOMPARE(alerts.messages, QStringList(2, "“existing.txt” already exists. Do you want to replace it? / A file with "
                                            "the same name already exists. Replacing it will overwrite its current "
                                            "contents."));
  QCOMPARE(alerts.buttons.first(), (QStringList{"Replace", "Cancel"}));

  // A name not taken asks nothing.
  WhenModal("RemoteBrowser", [&](QWidget* window) {
    Named<QLineEdit>(window, "Name")->setText("fresh.txt");
    // Return in the name field confirms just as a click on Save does.
    QTest::keyClick(Named<QLineEdit>(window, "Name"), Qt::Key_Return);
  });
  QCOMPARE(RemoteFileBrowser::saveFileInDefaultFolder(mTree, "", false, mServer), path("fresh.txt"));
  // Still the two alerts from the first half, so saving under the new name raised none.
  QCOMPARE(alerts.messages.size(), 2);
}

// Unlike a file, a folder cannot be replaced, so the alert offers Cancel alone and the browser
// stays open after it. The test then leaves through the browser's own Cancel, which gives a null
// answer.
void RemoteFileBrowserTest::savingOverAFolderOnlyAllowsCancel() {
  AlertRecorder alerts;
  bool stayed = false;
  WhenModal("RemoteBrowser", [&](QWidget* window) {
    QTest::mouseClick(Named<QPushButton>(window, "Save"), Qt::LeftButton);
    stayed = window->isVisible();
    QTest::mouseClick(Named<QPushButton>(window, "Cancel"), Qt::LeftButton);
  });
  QVERIFY(RemoteFileBrowser::saveFileInDefaultFolder(mTree, "Existing Folder", false, mServer).isNull());
  QVERIFY(stayed);
  QCOMPARE(alerts.messages,
           QStringList{"“Existing Folder” already exists. / A folder with the same name already exists."});
  QCOMPARE(alerts.buttons, QList<QStringList>{{"Cancel"}});
}

void RemoteFileBrowserTest::aNewFolderIsCreatedListedAndSelected() {
  QStringList parentRows;
  QString selected, createTitle;
  bool createDisabledWhenEmpty = false;
  WhenModal("RemoteBrowser", [&](QWidget* window) {
    QPushButton* newFolder = Named<QPushButton>(window, "New Folder…");
    QVERIFY(newFolder && newFolder->isVisibleTo(window) && newFolder->isEnabled());
    // Made behind the browser's back: seen once the parent is listed again.
    QVERIFY(MakeTree(mTree, {"Alpha/sneaky.txt"}));
    // Registered before the click on the button, which opens this second window on top of the
    // browser.
    WhenModal("NewRemoteFolder", [&](QWidget* ask) {
      auto* name = Named<QLineEdit>(ask, "Folder name");
      QPushButton* create = Named<QPushButton>(ask, "Create");
      QVERIFY(name && create);
      createDisabledWhenEmpty = !create->isEnabled();
      QTest::keyClicks(name, "Fresh");
      QTest::mouseClick(create, Qt::LeftButton);
    });
    QTest::mouseClick(newFolder, Qt::LeftButton);
    const QList<QListView*> columns = Columns(window);
    // The new folder is selected and has a column of its own at the end, so Alpha's rows are in
    // the one before it. Finding sneaky.txt there as well shows that Alpha was read again and not
    // just given one more row.
    parentRows = RowNames(columns[columns.size() - 2]);
    selected = SelectedName(columns[columns.size() - 2]);
    QTest::mouseClick(Named<QPushButton>(window, "Open"), Qt::LeftButton);
  });
  // Only folders can be chosen, yet files are still listed, which is why sneaky.txt can be looked
  // for among the rows.
  const QString answer = choose(false, true, std::nullopt, false, path("Alpha"), true);
  QVERIFY(createDisabledWhenEmpty);
  QVERIFY(QFileInfo(path("Alpha/Fresh")).isDir());
  QVERIFY(parentRows.contains("Fresh") && parentRows.contains("sneaky.txt"));
  QCOMPARE(selected, QString("Fresh"));
  QCOMPARE(answer, path("Alpha/Fresh"));
}

void RemoteFileBrowserTest::theWindowFrameIsKept() {
  QPoint moved(57, 63);
  WhenModal("RemoteBrowser", [&](QWidget* window) {
    window->move(moved);
    // The position is read back because a window manager may shift or ignore the move; comparing
    // with the requested point could then fail without a fault in the saving.
    moved = window->geometry().topLeft();  // what the window manager made of it
  });
  QVERIFY(choose(true, true, std::nullopt, false, QString()).isNull());
  // Read only after the browser has closed, and then checked once more through a second browser,
  // which must open at the same place.
  QCOMPARE(WindowFrameAutosave::savedFrame("RemoteBrowser").topLeft(), moved);
  QPoint reopened;
  WhenModal("RemoteBrowser", [&](QWidget* window) { reopened = window->geometry().topLeft(); });
  QVERIFY(choose(true, true, std::nullopt, false, QString()).isNull());
  QCOMPARE(reopened, moved);
}

QUORVAL_QTEST_MAIN(RemoteFileBrowserTest)
#include "RemoteFileBrowser_test.moc"
