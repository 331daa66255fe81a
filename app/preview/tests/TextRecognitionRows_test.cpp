// Text recognition from a search window's rows, over the real local indexer: a PDF whose
// second page is a scan is found by the words of its first; "Recognize Text in PDF Files…"
// from the row's menu rewrites it, and afterwards a search finds the words of the scan. An
// image found among the results is converted from the File menu's command into a PDF that the
// index finds, the image gone from the folder.
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTest>

#include "../../search/tests/ResultRowsFixture.h"
#include "PreviewWindowFixture.h"
#include "ScanFixture.h"
#include "preview/PDF_OCRManager.h"
#include "qtestsupport/AlertRecorder.h"
#include "search/CommandRouter.h"
#include "search/MatchFiles.h"
#include "search/MatchesTable.h"
#include "search/ResultContextMenu.h"
#include "search/ResultViews.h"
#include "search/SearchWindow.h"
#include "search/SearchWindowMenus.h"
#include "search/TabMenus.h"
#include "search/TextRecognitionCommand.h"
#include "shell/QuorvalApp.h"
#include "toolkit/FileTags.h"
#include "toolkit/UserDefaults.h"

class TextRecognitionRowsTest : public QObject {
  Q_OBJECT
private slots:
  void initTestCase();
  void cleanupTestCase();
  void aRecognisedPdfIsFoundByTheWordsOfItsScan();
  void anImageConvertedFromTheFileMenuIsFoundAsAPdf();

private:
  void selectRowNamed(const QString& name);
  // Searches until the index has caught up with the files (it updates them in the background).
  bool searchUntil(const QString& text, const QString& counted);

  std::unique_ptr<SearchCenterController> mShell;
  std::unique_ptr<SearchWindow> mWindow;
  SearchTab* mTab = nullptr;
  QString mDocs;
};

void TextRecognitionRowsTest::initTestCase() {
  mDocs = qtestsupport::TestRoot() + "/docs";
  QVERIFY(searchtest::WriteTextFiles(mDocs, {{"notes.txt", "herbarium list for the spring"}}));
  QVERIFY(scantest::WriteScannedPdf(mDocs + "/survey.pdf", {"Quillwort grows beside", "the quiet mountain pond"},
                                    "Herbarium survey"));
  QVERIFY(scantest::WriteScannedImage(mDocs + "/receipt.png", {"Sedge and rush", "bought at the market"}));
  UserDefaults::standardUserDefaults().setBool("PDF OCR backup", false);
  UserDefaults::standardUserDefaults().setBool("PDF Converter backup", false);
  QCOMPARE(previewtest::OpenPreviewWindow(mDocs, 3, mShell, mWindow, mTab), QString());
  PDF_OCRManager::installInSearchWindows();
}

void TextRecognitionRowsTest::cleanupTestCase() {
  // The application quits no event loop here: its managers go as they would at its quit.
  delete PDF_OCRManager::pdf_ocrManager();
  delete PDF_OCRManager::pdf_converterManager();
  previewtest::ClosePreviewWindow(mShell, mWindow);
}

void TextRecognitionRowsTest::selectRowNamed(const QString& name) {
  const int row = int(searchtest::RowNames(mTab->matches()).indexOf(name));
  QVERIFY2(row >= 0, qPrintable(searchtest::RowNames(mTab->matches()).join(", ")));
  mTab->matchesTable()->selectRow(row);
  // What the commands act on: the selected row, with its file known.
  QTRY_COMPARE(mTab->resultViews()->selectedResultRows(), QList<int>{row});
  QTRY_VERIFY(MatchFiles::fileOfRow(mTab->search(), row).has_value());
}

bool TextRecognitionRowsTest::searchUntil(const QString& text, const QString& counted) {
  for (int attempt = 0; attempt < 30; ++attempt) {
    if (searchtest::SearchFor(mTab, text, counted)) return true;
    QTest::qWait(1000);
  }
  return false;
}

void TextRecognitionRowsTest::aRecognisedPdfIsFoundByTheWordsOfItsScan() {
  QVERIFY(searchtest::SearchFor(mTab, "herbarium", "2 items found"));
  QVERIFY(!searchtest::SearchFor(mTab, "quillwort", "1 item found"));  // the scan has no text yet
  QVERIFY(searchtest::SearchFor(mTab, "herbarium", "2 items found"));
  // A selection without a file of the command's kind says so, and nothing starts.
  {
    qtestsupport::AlertRecorder alerts;
    selectRowNamed("notes.txt");
    mTab->resultViews()->textRecognition()->performPDF_OCROnImages(false);
    selectRowNamed("survey.pdf");
    mTab->resultViews()->textRecognition()->performPDF_OCROnImages(true);
    QCOMPARE(alerts.messageTexts(), (QStringList{"No PDF file has been selected", "No image file has been selected"}));
    QVERIFY(!PDF_OCRManager::pdf_ocrManager()->isRunning());
  }

  PDF_OCRManager* manager = PDF_OCRManager::pdf_ocrManager();
  QSignalSpy finished(manager, &PDF_OCRManager::jobFinished);
  qtestsupport::AlertRecorder alerts;
  QMenu menu;
  mTab->resultViews()->contextMenu()->populateContextualMenu(&menu);
  QAction* recognize = nullptr;
  for (QAction* item : menu.actions())
    if (item->text() == "Recognize Text in PDF Files…") recognize = item;
  QVERIFY(recognize);
  QVERIFY(recognize->isEnabled());
  recognize->trigger();
  QCOMPARE(alerts.messageTexts().value(0),
           QString("When some text has been optically recognized in a scanned PDF file:"));
  // While the job runs the Window menu brings its progress panel back; afterwards the item goes.
  QMenu* windowMenu = mWindow->menuBar()->findChild<QMenu*>("windowMenu");
  QVERIFY(windowMenu);
  QAction* progress = windowMenu->findChild<QAction*>("showPDFOCRProgressWindow");
  QVERIFY(progress);
  emit windowMenu->aboutToShow();
  QVERIFY(progress->isVisible());
  QVERIFY(!windowMenu->findChild<QAction*>("showPDFConverterProgressWindow")->isVisible());
  QVERIFY(finished.wait(180000));
  emit windowMenu->aboutToShow();
  QVERIFY(!progress->isVisible());
  QCOMPARE(alerts.messageTexts().last(), QString("Some text has been recognized in 1 PDF documents"));
  QCOMPARE(FileTags::read(mDocs + "/survey.pdf"), std::optional<QStringList>(QStringList{"OCR"}));
  // The index was told: the scan's words are found.
  QVERIFY(searchUntil("quillwort", "1 item found"));
  QCOMPARE(searchtest::RowNames(mTab->matches()), QStringList{"survey.pdf"});
}

void TextRecognitionRowsTest::anImageConvertedFromTheFileMenuIsFoundAsAPdf() {
  QVERIFY(searchUntil("receipt", "1 item found"));
  selectRowNamed("receipt.png");
  QAction* convert = mWindow->menus()->tabMenus()->item("convertImagesToPDF");
  QVERIFY(convert);
  QVERIFY(mTab->commandRouter()->validateMenuItem(convert));
  PDF_OCRManager* manager = PDF_OCRManager::pdf_converterManager();
  QSignalSpy finished(manager, &PDF_OCRManager::jobFinished);
  qtestsupport::AlertRecorder alerts;
  convert->trigger();
  QCOMPARE(alerts.messageTexts().value(0), QString("When some text has been optically recognized in an image file:"));
  QVERIFY(finished.wait(180000));
  QCOMPARE(alerts.messageTexts().last(), QString("Some text has been recognized in 1 PDF documents"));
  QVERIFY(!QFile::exists(mDocs + "/receipt.png"));
  QVERIFY(scantest::PdfText(mDocs + "/receipt.pdf").contains("market"));
  QVERIFY(searchUntil("market", "1 item found"));
  QCOMPARE(searchtest::RowNames(mTab->matches()), QStringList{"receipt.pdf"});
}

QUORVAL_QTEST_MAIN_WITH_APP(TextRecognitionRowsTest, QuorvalApp)
#include "TextRecognitionRows_test.moc"
