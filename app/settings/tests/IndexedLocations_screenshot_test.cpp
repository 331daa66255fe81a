// Screenshots of the indexed-locations editor over the real local indexer, under a private
// X server: the editor with two custom folders and one selected (the detail area shown),
// the blacklist sheet and the troublesome-files sheet. Kept in build/screenshots/.
#include <QDialog>
#include <QFileInfo>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "LocationsFixture.h"
#include "qtestsupport/QtTestEnvironment.h"
#include "settings/BlacklistTable.h"
#include "settings/HogsTable.h"
#include "shell/SearchCenterController.h"

using namespace locationstest;

// Puts the locations editor into a plain window, brings it and its two sheets into a presentable
// state, and saves a picture of each. initTestCase writes sample files and registers two folders
// with the engine, which the editor then loads as rows. The ignored folder, blacklist and
// troublesome-file rows are set straight on the tables and never applied, so the engine's settings
// stay as initTestCase left them. Each sheet is closed before the next step.
class IndexedLocationsScreenshotTest : public QObject {
  Q_OBJECT
private slots:
  void initTestCase();
  void cleanupTestCase();
  void editorAndSheets();

private:
  std::unique_ptr<SearchCenterController> mShell;
  QVCollectionRef mCollection = nullptr;
  QString mRoot;
};

void IndexedLocationsScreenshotTest::initTestCase() {
  mRoot = qtestsupport::TestRoot() + "/Projects";
  // The four sample files are the ones the two sheets list later, so their rows name files that
  // exist on disk.
  QVERIFY(searchtest::WriteTextFiles(mRoot + "/Reports", {{"q1.txt", "first quarter"}}));
  QVERIFY(
      searchtest::WriteTextFiles(mRoot + "/Letters", {{"note.txt", "dear friend"}, {"old-archive.mbox", "From a"}}));
  QVERIFY(searchtest::WriteTextFiles(mRoot + "/Reports", {{"huge-scan.pdf", "%PDF-1.4"}}));
  mShell = std::make_unique<SearchCenterController>();
  mCollection = searchtest::LaunchLocalIndexer(*mShell);
  QVERIFY(mCollection);
  // Each location is appended after the earlier ones, so this order gives the row order expected
  // below: Reports, then Letters.
  for (const char* name : {"/Reports", "/Letters"}) QVERIFY(AddLocationAndCommit(mCollection, mRoot + name));
}

void IndexedLocationsScreenshotTest::cleanupTestCase() {
  mShell->applicationWillTerminate();
  mShell.reset();
}

void IndexedLocationsScreenshotTest::editorAndSheets() {
  IndexedLocationController editor;
  QWidget window;
  window.setWindowTitle("Files");
  auto* layout = new QVBoxLayout(&window);
  layout->addWidget(editor.view());
  window.resize(640, 620);
  window.show();
  QVERIFY(Load(editor, mCollection));
  const IndexedLocationsView& ui = editor.widgets();
  QCOMPARE(Rows(editor),
           (QStringList{"Predefined locations:", "Custom folders:", mRoot + "/Reports", mRoot + "/Letters"}));
  // Rows 0 and 1 are the headings, so row 2 is the Reports folder. Select it before filling the
  // ignored folders: a selection loads the row's own list into that table and would replace the
  // example.
  ui.mLocationsTable->selectRow(2);
  ui.mIgnoredFoldersTable->setFiles({mRoot + "/Reports/Drafts"});
  QCOMPARE(ui.mTabView->currentIndex(), int(IndexedLocationsView::kFolderTab));
  // Runs the event loop for a moment so that pending layout and painting are done before the
  // picture is taken.
  QTest::qWait(300);
  QUORVAL_VERIFY_PICTURE(qtestsupport::SaveScreenshot(&window, "settings_indexed_locations"));

  // The first row carries the mark of entries the indexer added itself, the second has none, as
  // for a file the user added; the picture shows both kinds.
  ui.mBlackListTable->setItems(
      {FilesTableItem::itemWithPath(mRoot + "/Reports/huge-scan.pdf", BlacklistTable::automaticMark()),
       FilesTableItem::itemWithPath(mRoot + "/Letters/old-archive.mbox")});
  editor.blackListOpen();
  QVERIFY(ui.mBlackListSheet->isVisible());
  ui.mBlackListTable->selectRow(1);
  QTest::qWait(300);
  QUORVAL_VERIFY_PICTURE_IN(qtestsupport::SaveScreenShot("settings_blacklist_sheet"), qtestsupport::ScreenRegion(ui.mBlackListSheet));
  ui.mBlackListOK->click();

  editor.hogsOpen();
  // Opening the sheet empties the table and asks the engine; its answer fills the table later.
  // Rows set before the spinner hides would be overwritten by that answer.
  QVERIFY(WaitFor([&] { return !ui.mHogsSpinner->isVisible(); }, 20000));
  // Example rows, so that the picture shows ranks.
  ui.mHogsTable->setItems({FilesTableItem::itemWithPath(mRoot + "/Reports/q1.txt", 0.9f),
                           FilesTableItem::itemWithPath(mRoot + "/Letters/note.txt", 0.4f)});
  ui.mHogsTable->selectRow(0);
  QTest::qWait(300);
  QUORVAL_VERIFY_PICTURE_IN(qtestsupport::SaveScreenShot("settings_troublesome_files_sheet"),
                            qtestsupport::ScreenRegion(ui.mHogsTable->window()));
  ui.mHogsOK->click();
  editor.terminateAndRelease();
  layout->removeWidget(editor.view());
  // Taking the view out of the layout does not change its parent. The window is declared after the
  // editor and so is destroyed first; as a child, the view would be deleted with it while the
  // editor still exists.
  editor.view()->setParent(nullptr);
}

QUORVAL_QTEST_MAIN(IndexedLocationsScreenshotTest)
#include "IndexedLocations_screenshot_test.moc"
