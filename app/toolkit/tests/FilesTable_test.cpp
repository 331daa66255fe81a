// FilesTable: drops by kind, duplicates, typed edits, removal, the size column (folder
// sizes computed off the main thread), Space on check boxes, and "Move to Bin…" into the
// freedesktop trash of the test's XDG data folder.
#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFile>
#include <QMenu>
#include <QMimeData>
#include <QRandomGenerator>
#include <QTextDocument>
#include <QSignalSpy>
#include <QToolButton>
#include <QUrl>

#include "qtestsupport/QtTestEnvironment.h"
#include "toolkit/Alert.h"
#include "toolkit/FilesTable.h"
#include "toolkit/FilesTableColumns.h"
#include "toolkit/FilesTableContextMenu.h"
#include "toolkit/FilesTableModel.h"

namespace {
// Changes some of a table's options, keeping the others.
template <class Change>
void Configure(FilesTable& table, Change change) {
  // Works on a copy and hands it back in one setOptions call, so a change of two flags reaches the
  // table as one step.
  FilesTableOptions options = table.options();
  change(options);
  table.setOptions(options);
}
// The folder must already exist, as it is not created here. The size is exact, which the size
// column tests build on.
void WriteFile(const QString& path, int bytes) {
  QFile file(path);
  QVERIFY(file.open(QIODevice::WriteOnly));
  file.write(QByteArray(bytes, 'x'));
}

class CountingClient : public FilesTableClient {
public:
  // Counts notifications and not files, so a test can tell one notice for a whole drop from one
  // for each path.
  void filesTableChanged(FilesTable*) override { ++changes; }
  int changes = 0;
};

// Looks the column up by identifier because its position depends on which columns are shown.
// Reading the cell is also what asks for a folder's size, so the first call may get the pending
// text and a later one the result.
QString SizeText(FilesTable& table, int row) {
  const int column = table.filesModel()->columnWithIdentifier("size");
  return table.filesModel()->index(row, column).data().toString();
}
}  // namespace

// Drives a FilesTable the way a user would, with sent drag events, key clicks, the add dialog and
// the context actions, and then reads the result from getFiles, the model and the client's
// counter. Options are changed through Configure, and items are changed through the pointers that
// getItems returns. hasFileListChanged separates the user's edits from lists set by the program.
// Folder sizes and some removals arrive through the event loop, so those checks wait instead of
// comparing at once.
class FilesTableTest : public QObject {
  Q_OBJECT
  QString mRoot;

private Q_SLOTS:
  void init() {
    // Each test gets a folder of its own, so files left by an earlier test cannot change names,
    // counts or sizes.
    mRoot = qtestsupport::TestRoot() + "/files-" + QString::number(QRandomGenerator::global()->generate());
    QVERIFY(QDir().mkpath(mRoot));
  }
  void cleanup() { Alert::setRunHookForTesting({}); }

  void dropAddsOnlyAcceptedKinds() {
    QDir().mkpath(mRoot + "/folder");
    WriteFile(mRoot + "/plain.txt", 10);
    QVERIFY(QFile::link(mRoot + "/plain.txt", mRoot + "/link.txt"));
    FilesTable table;
    CountingClient client;
    table.setClient(&client);
    table.resize(400, 200);
    table.show();
    // The viewport has its real size only once the window is up, and the drop point below is taken
    // from its middle.
    QVERIFY(QTest::qWaitForWindowExposed(&table));

    QMimeData data;
    // One path of each kind: a folder, a plain file, a link and a name that does not exist. With
    // the default options just the folder is taken.
    data.setUrls({QUrl::fromLocalFile(mRoot + "/folder"), QUrl::fromLocalFile(mRoot + "/plain.txt"),
                  QUrl::fromLocalFile(mRoot + "/link.txt"), QUrl::fromLocalFile(mRoot + "/missing")});
    const QPoint where = table.viewport()->rect().center();
    QDragEnterEvent enter(where, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(table.viewport(), &enter);
    // One usable path among the four is enough for the drag to be accepted; the others are sorted
    // out at the drop.
    QVERIFY(enter.isAccepted());
    QDropEvent drop(where, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(table.viewport(), &drop);
    QVERIFY(drop.isAccepted());
    QCOMPARE(table.getFiles(), QStringList{mRoot + "/folder"});
    // A drop gives one notice, however many paths it carried.
    QCOMPARE(client.changes, 1);
    QVERIFY(table.hasFileListChanged());
    QCOMPARE(table.selectedRowIndexes(), QVector<int>{0});

    // Dropping A again with B: A stays once, B is added and selected.
    QDir().mkpath(mRoot + "/second");
    // Returns true because at least "second" is new. The row that was already there is neither
    // doubled nor selected.
    QVERIFY(table.acceptDroppedPaths({mRoot + "/folder", mRoot + "/second"}));
    QCOMPARE(table.getFiles(), (QStringList{mRoot + "/folder", mRoot + "/second"}));
    QCOMPARE(table.selectedRowIndexes(), QVector<int>{1});

    // Files and links are taken when the table accepts them.
    Configure(table, [](FilesTableOptions& o) { o.acceptFiles = o.acceptAliases = true; });
    QVERIFY(table.acceptDroppedPaths({mRoot + "/plain.txt", mRoot + "/link.txt"}));
    // Two folders from before plus the file and the link make four.
    QCOMPARE(table.getFiles().size(), 4);
  }

  // The add button's dialog lets a table of folders choose a folder, also when the table takes
  // links and disk images too (the indexed locations), and files when it takes files.
  void addDialogChoosesWhatTheTableTakes() {
    QDir().mkpath(mRoot + "/Letters");
    WriteFile(mRoot + "/plain.txt", 10);
    // The three flags are the options given to the table, mode is what the dialog must then use,
    // and an empty chosen path means the dialog is cancelled instead of accepted.
    struct Case {
      const char* name;
      bool files, folders, aliases;
      QFileDialog::FileMode mode;
      QString chosen;
    } cases[] = {
        {"folders and links", false, true, true, QFileDialog::Directory, mRoot + "/Letters"},
        {"folders", false, true, false, QFileDialog::Directory, mRoot + "/Letters"},
        {"files", true, false, false, QFileDialog::ExistingFiles, mRoot + "/plain.txt"},
        {"links only", false, false, true, QFileDialog::ExistingFiles, QString()},
    };
    for (const Case& c : cases) {
      QWidget window;
      // The window owns the table and is destroyed at the end of each round, so the next case
      // starts without an old dialog that findChild could pick up.
      auto* table = new FilesTable(&window);
      Configure(*table, [&c](FilesTableOptions& o) {
        o.acceptFiles = c.files;
        o.acceptFolders = c.folders;
        o.acceptAliases = c.aliases;
      });
      window.show();
      // Returns while the dialog is still open, which is why the test can look for it and work it
      // from here.
      table->addFiles();
      auto* dialog = window.findChild<QFileDialog*>();
      QVERIFY2(dialog, c.name);
      // Accepting folders decides for Directory, with or without links. Links alone give
      // ExistingFiles, just as files do.
      QCOMPARE(dialog->fileMode(), c.mode);
      if (c.chosen.isEmpty()) {
        dialog->reject();
        continue;
      }
      // The folder is set before the selection, so the chosen name is looked up in the place where
      // it exists.
      dialog->setDirectory(mRoot);
      dialog->selectFile(c.chosen);
      // accept is protected in QFileDialog, so it is called by name through the meta-object.
      QMetaObject::invokeMethod(dialog, "accept");  // as the dialog's Open button does
      QVERIFY2(QTest::qWaitFor([&] { return !table->getFiles().isEmpty(); }), c.name);
      QCOMPARE(table->getFiles(), QStringList{c.chosen});
    }
  }

  // Two separate reasons to refuse are tested one after the other: a table that is not editable,
  // and one whose paths are not on this machine.
  void notEditableOrServerTablesTakeNoDrops() {
    QDir().mkpath(mRoot + "/folder");
    FilesTable table;
    Configure(table, [](FilesTableOptions& o) { o.editable = false; });
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(mRoot + "/folder")});
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(table.viewport(), &enter);
    QVERIFY(!enter.isAccepted());
    // Made editable again first, so that localFilesystem is the one reason left for the refusal
    // below.
    Configure(table, [](FilesTableOptions& o) { o.editable = true; });
    Configure(table, [](FilesTableOptions& o) { o.localFilesystem = false; });
    QVERIFY(!table.acceptDroppedPaths({mRoot + "/folder"}));
    QVERIFY(table.getFiles().isEmpty());
  }

  void setFilesDropsDuplicatesAndIsNoUserChange() {
    FilesTable table;
    // The first "/a" keeps its place and the later one is dropped. Setting the list from code does
    // not count as a change by the user.
    table.setFiles({"/a", "/b", "/a"});
    QCOMPARE(table.getFiles(), (QStringList{"/a", "/b"}));
    QVERIFY(!table.hasFileListChanged());
    Configure(table, [](FilesTableOptions& o) { o.allowsDuplicates = true; });
    table.setFiles({"/a", "/a"});
    QCOMPARE(table.getFiles().size(), 2);
    // Equal paths with different labels are not duplicates.
    Configure(table, [](FilesTableOptions& o) { o.allowsDuplicates = false; });
    // The items share a path and differ in their label, so both stay although duplicates are off.
    table.setItems({FilesTableItem::itemWithPath("/a", "One", QString(), true),
                    FilesTableItem::itemWithPath("/a", "Two", QString(), true)});
    QCOMPARE(table.getItems().size(), 2);
  }

  void removalKeepsRowsThatMayNotGo() {
    FilesTable table;
    CountingClient client;
    table.setClient(&client);
    table.setFiles({"/a", "/b", "/c"});
    // getItems hands out pointers to the table's own items, so this flag takes effect on the row
    // itself.
    table.getItems()[1]->mRemovable = false;
    table.selectAll();
    QTest::keyClick(&table, Qt::Key_Delete);
    // With all three rows selected, Delete takes "/a" and "/c", leaves the protected row and sends
    // a single notice.
    QCOMPARE(table.getFiles(), QStringList{"/b"});
    QCOMPARE(client.changes, 1);
    // Not editable: Delete does nothing and goes no further.
    Configure(table, [](FilesTableOptions& o) { o.editable = false; });
    table.selectAll();
    QTest::keyClick(&table, Qt::Key_Delete);
    QCOMPARE(table.getFiles(), QStringList{"/b"});
  }

  void removeButtonFollowsSelection() {
    FilesTable table;
    QToolButton add, remove;
    table.setAddRemoveButtons(&add, &remove);
    table.setFiles({"/a", "/b"});
    QVERIFY(!remove.isEnabled());
    table.selectRow(0);
    QVERIFY(remove.isEnabled());
    table.getItems()[1]->mRemovable = false;
    table.selectAll();
    // One row that may not go disables the button for the whole selection, although "/a" could be
    // removed. The Delete key is more lenient: in removalKeepsRowsThatMayNotGo it removes the rows
    // that may go.
    QVERIFY(!remove.isEnabled());
  }

  void typedServerPaths() {
    FilesTable table;
    Configure(table, [](FilesTableOptions& o) { o.localFilesystem = false; });
    // Both kinds of separator are understood, so "C:\Data\Reports" shows "Reports" and "/srv/data"
    // shows "data". A path that ends in a backslash is shown whole, since nothing follows its last
    // separator.
    table.setFiles({"C:\\Data\\Reports", "C:\\Data\\", "Data", "/srv/data"});
    auto name = [&](int row) { return table.filesModel()->index(row, 0).data().toString(); };
    QCOMPARE(name(0), QString("Reports"));
    QCOMPARE(name(1), QString("C:\\Data\\"));
    QCOMPARE(name(2), QString("Data"));
    QCOMPARE(name(3), QString("data"));
    // Typing the same path changes nothing; the empty string removes the row.
    table.filesModel()->setData(table.filesModel()->index(2, 0), "Data");
    QVERIFY(!table.hasFileListChanged());
    table.filesModel()->setData(table.filesModel()->index(2, 0), "");
    // The row may disappear only after setData has returned, so the count is waited for: four rows
    // become three.
    QTRY_COMPARE(table.getFiles().size(), 3);
    QVERIFY(table.hasFileListChanged());
    QCOMPARE(table.filesModel()->index(0, table.filesModel()->columnWithIdentifier("file")).data().toString(), QString("Reports"));
  }

  void spaceTogglesCheckBoxesOfSelection() {
    FilesTable table;
    int toggled = 0;
    QObject::connect(&table, &FilesTable::checkboxToggled, [&] { ++toggled; });
    table.columns().setShowCheckboxes(true);
    table.setFiles({"/a", "/b", "/c"});
    // Items start out selected, so clearing the middle one gives the mixed state. Space turns a
    // mixed selection off as a whole, and the second press turns it on as a whole.
    table.getItems()[1]->mSelected = false;  // mixed: on, off, on
    table.selectAll();
    QTest::keyClick(&table, Qt::Key_Space);
    for (const auto& item : table.getItems()) QVERIFY(!item->mSelected);
    // Check marks are not part of the file list, so toggling them leaves it unchanged.
    QVERIFY(!table.hasFileListChanged());
    QTest::keyClick(&table, Qt::Key_Space);
    for (const auto& item : table.getItems()) QVERIFY(item->mSelected);
    QCOMPARE(toggled, 0);  // the key tells nobody
  }

  void folderSizeComputedOffTheMainThread() {
    const QString folder = mRoot + "/sized";
    QDir().mkpath(folder + "/sub");
    WriteFile(folder + "/a.bin", 100);
    WriteFile(folder + "/sub/b.bin", 50);
    // The sum is 100 + 50 = 150 bytes. Following the link would count a.bin twice and give 250.
    QVERIFY(QFile::link(folder + "/a.bin", folder + "/link"));  // links count nothing
    WriteFile(mRoot + "/plain.bin", 1536);
    FilesTable table;
    table.columns().setShowSizes(true, "Size");
    table.setFiles({folder, mRoot + "/plain.bin", mRoot + "/gone"});
    QSignalSpy changed(table.filesModel(), &QAbstractItemModel::dataChanged);
    // Units are steps of 1000, so 1536 bytes are 1.536 kB, shown as 1.5 kB. A plain file has its
    // size at once, without a pending text.
    QCOMPARE(SizeText(table, 1), QString("1.5 kB"));
    QCOMPARE(SizeText(table, 2), QString("N/A"));
    const QString first = SizeText(table, 0);
    // The worker may or may not have finished by now, so both texts are right here; the wait below
    // settles on the final one.
    QVERIFY(first == FilesTableModel::pendingSizeText() || first == "150 B");
    QTRY_COMPARE(SizeText(table, 0), QString("150 B"));
    Configure(table, [](FilesTableOptions& o) { o.localFilesystem = false; });
    // The file still exists, but with localFilesystem off its path is not looked up on this
    // machine.
    QCOMPARE(SizeText(table, 1), QString("N/A"));
  }

  void largeFolderDoesNotBlockTheWindow() {
    const QString folder = mRoot + "/large";
    QDir().mkpath(folder);
    // At one byte each, 100000 files add up to the 100 kB expected below, and they are enough to
    // keep the walk busy for a while.
    const int kFiles = 100000;
    for (int i = 0; i < kFiles; ++i) {
      QFile f(folder + "/f" + QString::number(i));
      QVERIFY(f.open(QIODevice::WriteOnly));
      f.write("x", 1);
    }
    FilesTable table;
    table.columns().setShowSizes(true);
    table.setFiles({folder});
    table.show();
    QElapsedTimer clock;
    clock.start();
    const QString first = SizeText(table, 0);
    const qint64 askMs = clock.elapsed();
    // The total could be here at once only if the call had walked the folder itself, so the
    // pending text shows that the work went elsewhere.
    QCOMPARE(first, FilesTableModel::pendingSizeText());  // not walked on this thread
    // The event loop keeps running while the walk goes on.
    int ticks = 0;
    QTimer ticker;
    // A tick is counted only when the event loop gets to run, so a blocked main thread would leave
    // the count low.
    connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(5);
    QTRY_COMPARE_WITH_TIMEOUT(SizeText(table, 0), QString("100 kB"), 60000);
    // Times and ticks are logged and not compared, as they depend on the machine; the checks are
    // the two texts and the 60 second limit.
    qInfo("size of %d files: asked in %lld ms, shown after %lld ms, %d event-loop ticks meanwhile", kFiles,
          askMs, clock.elapsed(), ticks);
  }

  void moveToBinUsesTheFreedesktopTrash() {
    WriteFile(mRoot + "/doomed.txt", 5);
    FilesTable table;
    table.setFiles({mRoot + "/doomed.txt"});
    table.selectRow(0);
    // The enabled states reflect the moment of this call, so it is made before they are read and
    // again after the file has gone.
    table.contextActions()->validateMenuItems();
    QVERIFY(table.contextMenu()->actions()[3]->isEnabled());
    QString question;
    int answer = Alert::codeForButton(1);  // Cancel first
    // The hook reads answer by reference, so changing the variable later is enough to confirm the
    // second question.
    Alert::setRunHookForTesting([&](Alert& alert) {
      question = alert.messageText();
      return answer;
    });
    table.contextActions()->contextualMoveToTrash();
    // After Cancel the file must be untouched; only the second run, answered with the first
    // button, moves it.
    QVERIFY(QFile::exists(mRoot + "/doomed.txt"));
    QCOMPARE(question, QString("Do you really want to move 1 file(s) to the Bin?"));
    answer = Alert::codeForButton(0);
    table.contextActions()->contextualMoveToTrash();
    QVERIFY(!QFile::exists(mRoot + "/doomed.txt"));
    const QString trash = qEnvironmentVariable("XDG_DATA_HOME") + "/Trash";
    QVERIFY(QFile::exists(trash + "/files/doomed.txt"));
    // The trash keeps two parts: the file itself under files, and a record of the same name plus
    // .trashinfo under info.
    QVERIFY(QFile::exists(trash + "/info/doomed.txt.trashinfo"));
    QCOMPARE(table.getFiles().size(), 1);  // the row stays, greyed as missing
    // A missing file is told apart by a text colour of its own, so this role now returns a valid
    // value.
    QVERIFY(table.filesModel()->index(0, 0).data(Qt::ForegroundRole).isValid());
    table.contextActions()->validateMenuItems();
    QVERIFY(!table.contextMenu()->actions()[3]->isEnabled());
    QVERIFY(table.contextMenu()->actions()[2]->isEnabled());  // Copy Path always
  }

  void tooltipShowsThePathAsText() {
    FilesTable table;
    table.setFiles({"/x/<b>bold</b>"});
    QTextDocument shown;
    // The tooltip is read back as HTML, as a tooltip would show it. Unless the path is escaped,
    // the tags would vanish and leave "/x/bold".
    shown.setHtml(table.filesModel()->index(0, 0).data(Qt::ToolTipRole).toString());
    QCOMPARE(shown.toPlainText(), QString("/x/<b>bold</b>"));
  }

  void copyPathPutsPathsOnTheClipboard() {
    FilesTable table;
    table.setFiles({"/x/one", "/x/two"});
    table.selectAll();
    table.contextActions()->contextualCopyPath();
    // One path per line in row order, with no line break after the last.
    QCOMPARE(QApplication::clipboard()->text(), QString("/x/one\n/x/two"));
  }

  void clientMakesTheRows() {
    struct Client : FilesTableClient {
      FilesTableItemPtr filesTableItemWithPath(FilesTable*, const QString& path) override {
        auto item = FilesTableItem::itemWithPath(path);
        item->mLabel = "Label of " + path;
        return item;
      }
    } client;
    FilesTable table;
    // The client is set before the files because the rows are made during setFiles, and each row's
    // item comes from the client then.
    table.setClient(&client);
    table.setFiles({"/p"});
    // The label is shown in place of the name taken from the path, which would be "p".
    QCOMPARE(table.filesModel()->index(0, 0).data().toString(), QString("Label of /p"));
  }
};

QUORVAL_QTEST_MAIN(FilesTableTest)
#include "FilesTable_test.moc"
