// Screenshots of what a person meets doing things to found files, under a private X server over
// the real local indexer: the rows' contextual menu, the quick preview showing a PDF in the
// PDF viewer, the question before moving to the Bin and the PDF parser choice. Each picture is
// checked for a drawn window and kept in build/screenshots/.
#include <QMenu>
#include <QSignalSpy>
#include <QTest>

#include "PdfFixture.h"
#include "PreviewWindowFixture.h"
#include "preview/MorePDFView.h"
#include "preview/QuickPreviewFileView.h"
#include "qtestsupport/PictureCheck.h"
#include "search/FoundFileCommands.h"
#include "search/FoundFileMover.h"
#include "search/MatchesTable.h"
#include "search/QuickPreviewPanel.h"
#include "search/ResultActions.h"
#include "search/ResultContextMenu.h"
#include "shell/QuorvalApp.h"
#include "toolkit/Alert.h"

namespace {
// Shows each alert for real, takes its picture and answers Cancel: nothing is moved or written.
struct AlertCamera {
  QStringList shots, messages;
  QString next;
  AlertCamera() {
    Alert::setRunHookForTesting([this](Alert& alert) {
      alert.layoutAlert();
      alert.show();
      QTest::qWait(150);
      shots << qtestsupport::SaveScreenShot(next);
      messages << alert.messageText();
      alert.hide();
      return int(Alert::SecondButton);
    });
  }
  ~AlertCamera() { Alert::setRunHookForTesting(nullptr); }
};
}  // namespace

class FoundFilesScreenshotTest : public previewtest::FoundRowsTest {
  Q_OBJECT
private slots:
  void initTestCase();
  void cleanupTestCase();
  void theContextualMenu();
  void theQuickPreview();
  void theQuestionsBeforeMovingAndChoosingTheParser();
};

void FoundFilesScreenshotTest::initTestCase() {
  mDocs = qtestsupport::TestRoot() + "/docs";
  QVERIFY(searchtest::WriteTextFiles(mDocs, {{"pond notes.txt", "the quillwort grows by the pond"},
                                             {"letter.txt", "I found quillwort near the old mill"}}));
  QVERIFY(pdftest::WritePdf(mDocs + "/herbarium.pdf", {{{{72, 100}, "Pressed leaves of the fern"},
                                                         {{72, 130}, "A quillwort from the lake shore"}}}));
  QCOMPARE(previewtest::OpenPreviewWindow(mDocs, 3, mShell, mWindow, mTab), QString());
  QVERIFY(searchtest::SearchFor(mTab, "quillwort", "3 items found"));
  mShell->setRecentMoveToFolders({qtestsupport::TestRoot() + "/Archive"});
}

void FoundFilesScreenshotTest::cleanupTestCase() { previewtest::ClosePreviewWindow(mShell, mWindow); }

void FoundFilesScreenshotTest::theContextualMenu() {
  selectRowNamed("herbarium.pdf");
  MatchesTable* table = mTab->matchesTable();
  QMenu* menu = table->contextualMenu();
  mTab->resultViews()->contextMenu()->populateContextualMenu(menu);
  const int row = int(searchtest::RowNames(mTab->matches()).indexOf("herbarium.pdf"));
  menu->popup(table->viewport()->mapToGlobal(searchtest::RowCentre(table, row)));
  QTRY_VERIFY(menu->isVisible());
  QTest::qWait(200);
  const QString shot = qtestsupport::SaveScreenShot("found_files_context_menu");
  QCOMPARE(qtestsupport::PictureProblem(shot, qtestsupport::ScreenRegion(menu)), QString());
  menu->close();
}

void FoundFilesScreenshotTest::theQuickPreview() {
  selectRowNamed("herbarium.pdf");
  mTab->toolbarActionWithIdentifier("QuickLookMatchItemID");
  QuickPreviewPanel* panel = mTab->resultViews()->resultActions()->quickPreviewPanel();
  QVERIFY(panel && panel->isVisible());
  auto* viewers = dynamic_cast<QuickPreviewFileView*>(panel->viewer());
  QVERIFY(viewers);
  QTRY_COMPARE(viewers->currentWidget(), static_cast<QWidget*>(viewers->pdfView()));
  QTest::qWait(500);  // the pages are rendered off the main thread
  const QString shot = qtestsupport::SaveScreenShot("found_files_quick_preview");
  QCOMPARE(qtestsupport::PictureProblem(shot, qtestsupport::ScreenRegion(panel)), QString());
  panel->close();
}

void FoundFilesScreenshotTest::theQuestionsBeforeMovingAndChoosingTheParser() {
  AlertCamera camera;
  selectRowNamed("herbarium.pdf");
  camera.next = "found_files_move_confirmation";
  mTab->resultViews()->foundFileMover()->moveToTrash();
  camera.next = "found_files_parser_choice";
  mTab->resultViews()->foundFileCommands()->chooseExtractor();
  QCOMPARE(camera.messages, (QStringList{"Do you really want to move 1 item to the Bin?",
                                         "Please choose the parser to use to extract indexable text for the "
                                         "selected PDF files"}));
  for (const QString& shot : camera.shots) QCOMPARE(qtestsupport::PictureProblem(shot), QString());
  QVERIFY(QFile::exists(mDocs + "/herbarium.pdf"));  // cancelled: still there
}

QUORVAL_QTEST_MAIN_WITH_APP(FoundFilesScreenshotTest, QuorvalApp)
#include "FoundFiles_screenshot_test.moc"
