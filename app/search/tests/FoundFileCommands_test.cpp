// The toolbar's items and the commands on found files, as a person uses them on the rows of a
// search over the real local indexer: which items a selection enables and what each does
// (the desktop asked to open, show or mail the files, the panes and views switched), the
// question before opening ten files, the PDF parser choice written on PDF files only, the
// steps to the previous and next found file, re-indexing, and a rename the index follows.
#include <sys/xattr.h>

#include <QAbstractButton>
#include <QClipboard>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPdfWriter>
#include <QTest>
#include <QUrl>

#include "FoundFilesFixture.h"
#include "ResultRowsFixture.h"
#include "qtestsupport/AlertRecorder.h"
#include "search/CommandRouter.h"
#include "search/FoundFileCommands.h"
#include "search/MatchesTable.h"
#include "search/ResultActions.h"
#include "search/ResultContextMenu.h"
#include "search/ResultSelection.h"
#include "search/SearchSourceList.h"
#include "search/IndexStatusDrawer.h"
#include "search/SearchTabCommands.h"
#include "search/SearchTabLayout.h"
#include "search/SearchWindow.h"
#include "search/SearchWindowToolbar.h"
#include "search/TabSearch.h"
#include "search/TabToolbarValidation.h"
#include "shell/QuorvalApp.h"
#include "shell/SearchCenterController.h"
#include "toolkit/DisableSubviews.h"
#include "toolkit/MoreToolbarItem.h"

namespace {
// Gives the parser name stored in the file's extended attribute. getxattr answers a negative size
// when the attribute or the file is missing, or when the value is longer than the 63 bytes
// offered; each gives a null string. QString compares null and empty as equal, so an attribute
// that is absent and one that is empty look the same to the checks.
QString Extractor(const QString& path) {
  char value[64] = {};
  const ssize_t size = getxattr(QFile::encodeName(path).constData(), FoundFileCommands::kExtractorAttribute, value,
                                sizeof value - 1);
  return size < 0 ? QString() : QString::fromUtf8(value, int(size));
}
}  // namespace

class FoundFileCommandsTest : public QObject {
  Q_OBJECT
private slots:
  void initTestCase();
  void cleanupTestCase();
  void init();
  void theToolbarItemsFollowTheirTable();
  void eachToolbarItemDoesWhatItNames();
  void openingTenFilesAsksFirst();
  void theParserChoiceIsWrittenOnPdfFilesOnly();
  void nextAndPreviousFoundFileStopAtTheEnds();
  void reindexingTellsEachFilesIndex();
  void aRenamedFileIsFoundUnderItsNewName();
  void copyPathTakesRemoteResultsOpenSkipsThem();

private:
  void select(QList<int> rows);
  int rowOf(const QString& name) const;

  std::unique_ptr<SearchCenterController> mShell;
  std::unique_ptr<searchtest::RecordingXdgOpen> mXdgOpen;
  searchtest::RecordingFileManager mFileManager;
  std::unique_ptr<searchtest::RecordingIndexUpdates> mUpdates;
  std::unique_ptr<SearchWindow> mWindow;
  // Plain pointers into the open window: OpenTableWindow fills mTab, and mTable is taken from it.
  // The test does not delete them, and they must not be used once mWindow is reset.
  SearchTab* mTab = nullptr;
  MatchesTable* mTable = nullptr;
  QString mDocs;
  uint16_t mPort = 0;
};

void FoundFileCommandsTest::initTestCase() {
  mXdgOpen = std::make_unique<searchtest::RecordingXdgOpen>();
  QVERIFY(mFileManager.registerOnBus());
  mDocs = qtestsupport::TestRoot() + "/docs";
  QVERIFY(searchtest::WriteTextFiles(mDocs, {{"lighthouse.txt", "the lighthouse keeper rows out at night"},
                                             {"harbour.txt", "the harbour keeper counts the boats"}}));
  // The number is padded to two digits with zeros, so the names run from crowd01.txt to
  // crowd10.txt. The pointer from qPrintable lives until the end of the full expression, which is
  // long enough for the call it is passed to.
  for (int i = 1; i <= 10; ++i)
    QVERIFY(searchtest::WriteTextFiles(mDocs, {{qPrintable(QString("crowd%1.txt").arg(i, 2, 10, QChar('0'))), "a crowd"}}));
  {
    // The inner block ends the painter and then the writer, in reverse order of declaration, so
    // the PDF is complete on disk before the folder is given to the indexer. The upper-case
    // extension is deliberate input for the parser test.
    QPdfWriter writer(mDocs + "/Report.PDF");
    QPainter painter(&writer);
    painter.drawText(QPointF(100, 100), "the keeper report");
  }
  mShell = std::make_unique<SearchCenterController>();
  // On a port of its own: the same index is reached again as a server of another machine.
  mPort = searchtest::FreeLoopbackPort();
  QVCollectionRef collection = searchtest::LaunchLocalIndexer(*mShell, mPort);
  QVERIFY(collection);
  searchtest::AddIndexedLocation(collection, mDocs);
  // Thirteen files are expected: two keeper texts, ten crowd texts and the PDF. Searches made
  // before all are indexed would give other counts than the tests wait for.
  QTRY_VERIFY_WITH_TIMEOUT(searchtest::IndexedAtLeast(collection, 13), 120000);
  mUpdates = std::make_unique<searchtest::RecordingIndexUpdates>();
  const QString problem = searchtest::OpenTableWindow(mWindow, mTab);
  QVERIFY2(problem.isEmpty(), qPrintable(problem));
  mTable = mTab->matchesTable();
}

// The window goes first and the shell last, after it has been told that the application ends, so
// that neither the window nor the recorder outlives the shell.
void FoundFileCommandsTest::cleanupTestCase() {
  mWindow.reset();
  mUpdates.reset();
  mShell->applicationWillTerminate();
  mShell.reset();
}

// Each test starts with empty recordings, no selected row and the three keeper files:
// lighthouse.txt (later beacon.txt), harbour.txt and Report.PDF. The search is repeated only when
// a test left another one behind, as the crowd test does. Layout and pane settings are not reset
// here, so a test that changes them has to put them back itself.
void FoundFileCommandsTest::init() {
  mXdgOpen->clear();
  mFileManager.shown.clear();
  mUpdates->updates.clear();
  mUpdates->reindexed.clear();
  if (mTab->tabSearch()->searchString() != "keeper") QVERIFY(searchtest::SearchFor(mTab, "keeper", "3 items found"));
  mTable->clearSelection();
}

// Makes the given rows the whole selection. The Select flag adds to what is selected, hence the
// clearing first; the Rows flag extends each index of column 0 to its full row.
void FoundFileCommandsTest::select(QList<int> rows) {
  mTable->clearSelection();
  for (int row : rows)
    mTable->selectionModel()->select(mTable->model()->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

// Looks the row up by file name, so that tests need not rely on the order of the results. A name
// that is not among them gives -1.
int FoundFileCommandsTest::rowOf(const QString& name) const {
  return int(searchtest::RowNames(mTab->matches()).indexOf(name));
}

void FoundFileCommandsTest::theToolbarItemsFollowTheirTable() {
  struct Case {
    const char* identifier;
    bool withoutSelection, withOneRow;
  };
  // The preview pane is hidden here (no preview in these tests): zoom and preview kind stay off.
  const Case cases[] = {
      {"QuickLookMatchItemID", true, true},   {"CopyPathMatchItemID", true, true},
      {"PreviewMatchItemID", true, true},     {"IndexStatusItemID", true, true},
      {"SourcesItemID", true, true},          {"ScreenLayoutModeItemID", true, true},
      {"ResultListModeItemID", true, true},   {"PopoverItemID", true, true},
      {"OpenMatchItemID", false, true},       {"RevealMatchItemID", false, true},
      {"ShareItemID", false, true},           {"ActionItemID", false, true},
      {"zoomItemID", false, false},           {"changePreviewTypeItemID", false, false},
      {"DetachMatchItemID", false, true},     {"TwinbrookMatchItemID", false, false},
  };
  // The pass without a selection must come first, as it relies on init having cleared the table;
  // the second pass then selects row 0.
  for (bool selected : {false, true}) {
    if (selected) select({0});
    // Holds at once in the pass without a selection. In the other it waits until the selection
    // reports its single file as existing, since the items checked next depend on that.
    QTRY_VERIFY(!selected || mTab->resultViews()->resultSelection()->singleFileSelectedAndExists());
    for (const Case& c : cases)
      QVERIFY2(mTab->validateToolbarItemIdentifier(c.identifier) == (selected ? c.withOneRow : c.withoutSelection),
               c.identifier);
  }
  // The shown items follow: the window revalidates them as the selection changes.
  for (const char* id : {"OpenMatchItemID", "RevealMatchItemID", "ShareItemID", "QuickLookMatchItemID"})
    QVERIFY2(mWindow->toolbar()->itemForIdentifier(id)->isEnabled(), id);
  // The popover item is off over the thumbnail grid.
  SearchTabCommands* commands = mTab->commandRouter()->commands();
  // Goes to the thumbnail grid just for this check and back to the multi-column list, which the
  // tick checks below start from.
  commands->contactSheetTable();
  QVERIFY(!mTab->validateToolbarItemIdentifier("PopoverItemID"));
  commands->multiColumnTable();
  // The menus with state tick the tab's layout and result view.
  commands->toggleLayoutTall();
  // The ticks are brought up to date by validation, so it is called after each change of layout or
  // view and before the menus are read.
  mWindow->toolbar()->validateItems();
  // Returns the number carried by the first ticked entry of the item's menu, or -1 if none is
  // ticked, a value that matches no expected entry.
  auto ticked = [this](const char* id) {
    for (QAction* entry : mWindow->toolbar()->itemForIdentifier(id)->menu()->actions())
      if (entry->isChecked()) return entry->data().toInt();
    return -1;
  };
  QCOMPARE(ticked("ScreenLayoutModeItemID"), 1);
  QCOMPARE(ticked("ResultListModeItemID"), 1);  // the multi-column list of the tall layout
  commands->compactTable();
  mWindow->toolbar()->validateItems();
  QCOMPARE(ticked("ResultListModeItemID"), 2);
  // Back to the wide layout with the multi-column list, which also leaves the window in that state
  // for the tests that follow.
  commands->toggleLayoutWide();
  commands->multiColumnTable();
  mWindow->toolbar()->validateItems();
  QCOMPARE(ticked("ScreenLayoutModeItemID"), 0);
}

void FoundFileCommandsTest::eachToolbarItemDoesWhatItNames() {
  const int row = rowOf("harbour.txt");
  select({row});
  const QString path = mTab->matches()->pathAt(row);
  const QString url = QUrl::fromLocalFile(path).toString();
  // Enabling follows the selection with a delay, so the test waits for it before it uses the item.
  QTRY_VERIFY(mWindow->toolbar()->itemForIdentifier("OpenMatchItemID")->isEnabled());
  SelectedTabCommands& commands = mWindow->tabCommands();
  // The second argument is the number of the chosen menu entry; items used without an entry get
  // -1. Further down, 1 for the layout item chooses the vertical layout.
  commands.toolbarAction("OpenMatchItemID", -1);
  QTRY_COMPARE_WITH_TIMEOUT(mXdgOpen->opened(), QStringList{url}, 10000);
  commands.toolbarAction("RevealMatchItemID", -1);
  QTRY_COMPARE_WITH_TIMEOUT(mFileManager.shown, QStringList{url}, 10000);
  commands.toolbarAction("CopyPathMatchItemID", -1);
  QCOMPARE(QGuiApplication::clipboard()->text(), path);
  // Share: the mail program gets the file as an attachment, the file manager its folder.
  mXdgOpen->clear();
  // The recording was emptied just before, as it still held the address from the Open command and
  // the comparison below is with the whole list.
  commands.toolbarAction("ShareItemID", -1);
  // Share and Action both leave their menu in lastPoppedUpMenu, so the pointer is fetched anew
  // after each command.
  QMenu* share = mTab->resultViews()->resultActions()->lastPoppedUpMenu();
  QVERIFY(share && share->isVisible());
  QCOMPARE(share->actions().size(), 2);
  share->actions().at(0)->trigger();
  share->actions().at(1)->trigger();
  share->close();
  // The recording is one flat list of arguments over all starts: the mail entry adds "--attach"
  // and the plain path, the folder entry adds the folder's URL. The order is that of the two
  // triggers above.
  QTRY_COMPARE_WITH_TIMEOUT(mXdgOpen->opened(), (QStringList{"--attach", path, QUrl::fromLocalFile(mDocs).toString()}),
                            10000);
  // Action: the rows' contextual menu, for the selected row.
  commands.toolbarAction("ActionItemID", -1);
  QMenu* action = mTab->resultViews()->resultActions()->lastPoppedUpMenu();
  QVERIFY(action && action->isVisible());
  // More than ten entries tells the contextual menu from the share menu, which has two.
  QVERIFY(action->actions().size() > 10);
  action->close();
  // The panes, the layout and the result view.
  const bool status = mTab->layoutManager()->indexStatusPanel()->visible();
  // The first call must flip the pane, whatever its state was, and the second puts it back for
  // later tests.
  commands.toolbarAction("IndexStatusItemID", -1);
  QCOMPARE(mTab->layoutManager()->indexStatusPanel()->visible(), !status);
  commands.toolbarAction("IndexStatusItemID", -1);
  const bool preview = mTab->layoutManager()->previewVisible();
  commands.toolbarAction("PreviewMatchItemID", -1);
  QCOMPARE(mTab->layoutManager()->previewVisible(), !preview);
  commands.toolbarAction("PreviewMatchItemID", -1);
  QCOMPARE(mTab->layoutManager()->previewVisible(), preview);
  commands.toolbarAction("ScreenLayoutModeItemID", 1);
  QCOMPARE(mTab->layoutManager()->layout(), int(SearchTabLayout::kVerticalLayout));
  commands.toolbarAction("ResultListModeItemID", 2);
  QCOMPARE(mTab->layoutManager()->resultTableMode(), int(SearchTabLayout::kCompositeTable));
  commands.toolbarAction("ResultListModeItemID", 0);
  QCOMPARE(mTab->layoutManager()->resultTableMode(), int(SearchTabLayout::kThumbnailsTable));
  // Restores the wide layout and the multi-column list after the tour through the composite and
  // thumbnail views.
  commands.toolbarAction("ScreenLayoutModeItemID", 0);
  commands.toolbarAction("ResultListModeItemID", 1);
  QCOMPARE(mTab->layoutManager()->resultTableMode(), int(SearchTabLayout::kMultiColumnTable));
  // The popover setting is kept by the shell, not by the tab, so both the shell's value and the
  // button's checked state are compared. The last call of the item flips the setting back.
  const bool popover = mShell->showThumbnailPopover();
  commands.toolbarAction("PopoverItemID", -1);
  QCOMPARE(mShell->showThumbnailPopover(), !popover);
  mWindow->toolbar()->validateItems();
  auto* popoverButton = qobject_cast<QAbstractButton*>(mWindow->toolbar()->itemForIdentifier("PopoverItemID")->itemWidget());
  QCOMPARE(popoverButton->isChecked(), !popover);
  commands.toolbarAction("PopoverItemID", -1);
  // Quick Preview opens and closes in turn.
  commands.toolbarAction("QuickLookMatchItemID", -1);
  QuickPreviewPanel* panel = mTab->resultViews()->resultActions()->quickPreviewPanel();
  QVERIFY(panel && panel->isVisible());
  commands.toolbarAction("QuickLookMatchItemID", -1);
  QVERIFY(!panel->isVisible());
}

void FoundFileCommandsTest::openingTenFilesAsksFirst() {
  QVERIFY(searchtest::SearchFor(mTab, "crowd", "10 items found"));
  qtestsupport::AlertRecorder alerts;
  alerts.answer = Alert::SecondButton;  // Cancel
  // The two sides of the limit: nine files open without a question, ten bring up the alert. As the
  // recorder answers Cancel, an alert at nine would also keep the files from opening.
  for (int count : {9, 10}) {
    mXdgOpen->clear();
    alerts.clear();
    QList<int> rows;
    for (int row = 0; row < count; ++row) rows << row;
    select(rows);
    mTab->toolbarActionWithIdentifier("OpenMatchItemID");
    if (count == 9) {
      QVERIFY(alerts.seen.empty());
      QTRY_COMPARE_WITH_TIMEOUT(mXdgOpen->opened().size(), 9, 10000);
    } else {
      QCOMPARE(alerts.messageTexts(), QStringList{"Do you really want to open 10 items?"});
      QCOMPARE(alerts.buttons.first(), (QStringList{"OK", "Cancel"}));
      // That nothing happens cannot be waited for as a condition, so a fixed pause gives a wrongly
      // started program time to show up in the recording.
      QTest::qWait(200);  // nothing is started after a cancel
      QVERIFY(mXdgOpen->opened().isEmpty());
    }
  }
  // Copy Path never asks.
  alerts.clear();
  // The ten rows selected by the last pass are still selected, so the clipboard must hold ten
  // lines, one path each.
  mTab->toolbarActionWithIdentifier("CopyPathMatchItemID");
  QVERIFY(alerts.seen.empty());
  QCOMPARE(QGuiApplication::clipboard()->text().split('\n').size(), 10);
}

void FoundFileCommandsTest::theParserChoiceIsWrittenOnPdfFilesOnly() {
  FoundFileCommands* commands = mTab->resultViews()->foundFileCommands();
  const QString pdf = mDocs + "/Report.PDF", text = mDocs + "/harbour.txt";
  qtestsupport::AlertRecorder alerts;
  // Only the text file: nothing to choose.
  select({rowOf("harbour.txt")});
  commands->chooseExtractor();
  QCOMPARE(alerts.messageTexts(), QStringList{"This action is only applicable to PDF files"});
  // The PDF (upper-case extension) and the text file: the choice goes on the PDF alone.
  struct Case {
    int tag;
    const char* written;
  };
  // The order counts: the case that forces no parser comes last and takes the earlier choice off
  // the PDF, so the cancel check at the end starts from a file without one.
  const Case cases[] = {{FoundFileCommands::kXpdfExtractor, "xpdf"},
                        {FoundFileCommands::kSpotlightExtractor, "spotlight"},
                        {FoundFileCommands::kNoForcedExtractor, ""}};
  select({rowOf("Report.PDF"), rowOf("harbour.txt")});
  // The answering function below captures both variables by reference, so changing them before a
  // call changes what the next alert gets.
  int tag = 0;
  int answer = Alert::FirstButton;
  // The user picks the control in the alert, then answers.
  alerts.answerFor = [&](const qtestsupport::SeenAlert&) {
    // The control is looked for among all widgets of the application, by the object name of its
    // container and then by tag, because the test holds no pointer to the alert. It is clicked
    // before the answer is returned, as a user would do it.
    for (QWidget* widget : QApplication::allWidgets())
      if (widget->objectName() == "chooseExtractorView")
        if (auto* control = qobject_cast<QAbstractButton*>(DisableSubviews::subviewWithTag(widget, tag))) control->click();
    return answer;
  };
  for (const Case& c : cases) {
    alerts.clear();
    tag = c.tag;
    commands->chooseExtractor();
    QCOMPARE(alerts.messageTexts(),
             QStringList{"Please choose the parser to use to extract indexable text for the selected PDF files"});
    QCOMPARE(Extractor(pdf), QString(c.written));
    QCOMPARE(Extractor(text), QString());
  }
  // Cancel leaves the file as it was.
  tag = FoundFileCommands::kXpdfExtractor;
  // Another parser is picked and then the alert is cancelled: the click alone must write nothing.
  answer = Alert::SecondButton;
  commands->chooseExtractor();
  QCOMPARE(Extractor(pdf), QString());
}

void FoundFileCommandsTest::nextAndPreviousFoundFileStopAtTheEnds() {
  FoundFileCommands* commands = mTab->resultViews()->foundFileCommands();
  const QList<int> none;
  struct Case {
    QList<int> selected;
    int step;
    QList<int> after;
  };
  // The search gives three rows, 0 to 2. From row 0 a step of +1 selects row 1, while from row 2
  // the same step leaves row 2 selected. Two selected rows give no single starting point, so they
  // stay as they are.
  const Case cases[] = {
      {{0}, +1, {1}}, {{1}, -1, {0}}, {{2}, +1, {2}},  // the last row: nothing
      {{0}, -1, {0}}, {{0, 1}, +1, {0, 1}},            // two rows: nothing
  };
  for (const Case& c : cases) {
    select(c.selected);
    // The command must be offered exactly when it would change the selection: true for {0} and +1,
    // which gives {1}, and false for {2} and +1, which stays {2}.
    QCOMPARE(commands->canChangeFoundFile(c.step), c.after != c.selected);
    commands->changeFoundFile(c.step);
    QCOMPARE(mTab->resultViews()->selectedResultRows(), c.after);
  }
  // The menu's items say the same.
  select({2});
  QMenu menu;
  mTab->resultViews()->contextMenu()->populateContextualMenu(&menu);
  for (QAction* item : menu.actions()) {
    if (item->text() == "Next Found File") QVERIFY(!item->isEnabled());
    if (item->text() == "Previous Found File") QVERIFY(item->isEnabled());
  }
}

void FoundFileCommandsTest::reindexingTellsEachFilesIndex() {
  select({rowOf("harbour.txt"), rowOf("lighthouse.txt")});
  mTab->resultViews()->foundFileCommands()->reindexNow();
  // Paths are expected in the order of the rows, not in the order of selecting. The smaller row
  // number therefore comes first, whichever of the two files it belongs to.
  QCOMPARE(mUpdates->reindexed, (QStringList{mDocs + "/" + searchtest::RowNames(mTab->matches()).at(std::min(
                                                                rowOf("harbour.txt"), rowOf("lighthouse.txt"))),
                                             mDocs + "/" + searchtest::RowNames(mTab->matches()).at(std::max(
                                                                rowOf("harbour.txt"), rowOf("lighthouse.txt")))}));
}

void FoundFileCommandsTest::aRenamedFileIsFoundUnderItsNewName() {
  FoundFileCommands* commands = mTab->resultViews()->foundFileCommands();
  qtestsupport::AlertRecorder alerts;
  const QString old = mDocs + "/lighthouse.txt", renamed = mDocs + "/beacon.txt";
  // Onto a name already taken: refused, said, and the other file untouched.
  select({rowOf("lighthouse.txt")});
  commands->rename();
  QVERIFY(commands->renamePanel());
  commands->renamePanel()->selectFile("harbour.txt");
  // QFileDialog::accept is protected, so it is called by name through the meta-object, which
  // stands in for pressing the button.
  QMetaObject::invokeMethod(commands->renamePanel(), "accept");
  QCOMPARE(alerts.messageTexts(), QStringList{"An error occurred when renaming the file."});
  QVERIFY(QFile::exists(old));
  QFile harbour(mDocs + "/harbour.txt");
  QVERIFY(harbour.open(QIODevice::ReadOnly));
  // The content shows that the taken name was not overwritten; that the file exists would not
  // prove it.
  QCOMPARE(harbour.readAll(), QByteArray("the harbour keeper counts the boats"));
  QVERIFY(mUpdates->updates.empty());
  // A new name: one update with the old and the new path, and a search finds the new name.
  QTRY_VERIFY(!commands->renamePanel());
  select({rowOf("lighthouse.txt")});
  commands->rename();
  QCOMPARE(commands->renamePanel()->labelText(QFileDialog::Accept), QString("Rename"));
  commands->renamePanel()->selectFile("beacon.txt");
  QMetaObject::invokeMethod(commands->renamePanel(), "accept");
  QVERIFY(QFile::exists(renamed) && !QFile::exists(old));
  QCOMPARE(mUpdates->updates.size(), size_t(1));
  // The old path comes first and the new one second; the recorded update is read as such a pair.
  QCOMPARE(mUpdates->updates.front().paths, (QStringList{old, renamed}));
  // The search is repeated until the index has followed. The count alone would not do: the word is
  // in the file's text, so the search can find one item under the old name too. The names are
  // compared only once the count is right.
  QTRY_VERIFY_WITH_TIMEOUT(searchtest::SearchFor(mTab, "lighthouse", "1 item found") &&
                               searchtest::RowNames(mTab->matches()) == QStringList{"beacon.txt"},
                           60000);
}

void FoundFileCommandsTest::copyPathTakesRemoteResultsOpenSkipsThem() {
  // The index served to this machine as a remote server: its rows' files are not reachable.
  QVSourceRef server = QVAddSource(sSearchCenterRef, "127.0.0.1", mPort, false, false, "Mirror");
  QVERIFY(server);
  QVConnectSource(server, 0, false);
  SearchSourceList* list = mTab->sourceList();
  // The comma expression checks all available indexes anew at each poll and then counts them,
  // because the server's index becomes available only some time after connecting. The outer
  // parentheses keep the macro from taking the comma as a separator of its arguments.
  QTRY_VERIFY_WITH_TIMEOUT((list->checkEveryAvailableIndex(), list->checkedSources().size() == 2), 30000);
  // One file, two rows: harbour.txt is found once through the local index and once through the
  // server.
  QVERIFY(searchtest::SearchFor(mTab, "harbour", "2 items found"));
  mTable->selectAll();
  QVERIFY(!mTab->resultViews()->resultSelection()->someFileSelectedAndAllAreAccessible());
  QVERIFY(!mTab->validateToolbarItemIdentifier("OpenMatchItemID"));
  mTab->toolbarActionWithIdentifier("CopyPathMatchItemID");
  // Both rows carry the same path, so it is copied twice, one line for each row.
  QCOMPARE(QGuiApplication::clipboard()->text(), mDocs + "/harbour.txt\n" + mDocs + "/harbour.txt");
  // Called directly although validation has the item off for this selection: the command itself
  // must skip the remote row and pass on just the local file. Reveal is held to the same, with one
  // file shown.
  mTab->toolbarActionWithIdentifier("OpenMatchItemID");
  mTab->toolbarActionWithIdentifier("RevealMatchItemID");
  QTRY_COMPARE_WITH_TIMEOUT(mXdgOpen->opened(), QStringList{QUrl::fromLocalFile(mDocs + "/harbour.txt").toString()},
                            10000);
  QTRY_COMPARE_WITH_TIMEOUT(mFileManager.shown.size(), 1, 10000);
  QVRemoveSource(server);
}

QUORVAL_QTEST_MAIN_WITH_APP(FoundFileCommandsTest, QuorvalApp)
#include "FoundFileCommands_test.moc"
#include "moc_FoundFilesFixture.cpp"
