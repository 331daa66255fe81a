// Found files shown by the file road in a search window over the real local indexer, each
// screenshot under Xvfb: a mail with its header lines, an image, an .odt and a .docx laid out as
// PDF by the office suite's converter with the word highlighted (the second look from the
// quick-preview cache, no conversion run), and a PDF with its hit.
#include <QTest>

#include "../../search/tests/ResultRowsFixture.h"
#include "PdfFixture.h"
#include "PreviewWindowFixture.h"
#include "preview/FileRoad.h"
#include "preview/ImagePreviewView.h"
#include "preview/MorePDFView.h"
#include "preview/MoreTextView.h"
#include "preview/OfficeConversion.h"
#include "preview/PdfHitHighlighter.h"
#include "preview/PdfPageImages.h"
#include "preview/PreviewController.h"
#include "preview/PreviewHits.h"
#include "preview/PreviewPane.h"
#include "qtestsupport/PictureCheck.h"
#include "search/MatchesTable.h"
#include "shell/QuorvalApp.h"
#include "testsupport/DocumentFixtures.h"

namespace {
// One search window over a folder of five documents is opened for all the tests, and a single
// search for "quillwort" finds every one of them. A test selects a row by its name, waits until
// the preview pane shows the right page, and then checks the text, the image or the hits. Loading,
// layout and highlighting finish some time after the selection, so their results are waited for
// before values that depend on them are compared. The order of the tests matters: the cache test
// counts on the conversions made by the office test before it.
bool Write(const QString& path, const std::string& bytes) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(bytes.data(), qint64(bytes.size())) == qint64(bytes.size());
}
}  // namespace

class PreviewFileRowsTest : public previewtest::FoundRowsTest {
  Q_OBJECT
private slots:
  void initTestCase();
  void cleanupTestCase();
  void aMailShowsItsHeaderLines();
  void anImageShowsAsAnImage();
  void officeDocumentsShowLaidOutWithTheirHit_data();
  void officeDocumentsShowLaidOutWithTheirHit();
  // Qt runs the slots in the order declared, so this one has to stay below the office test, whose
  // conversions fill the cache it reads.
  void theSecondLookComesFromTheCache();
  void aPdfShowsWithItsHit();

private:
  PreviewPane* pane() const { return preview()->getContainerView(); }
  void screenshot(const QString& name);
  // The PDF viewer shows the document of `name` (a PDF, or the PDF it was laid out as).
  bool showsPdf(const QString& name) const {
    // The viewer's path is that of the found document even when the pages drawn are a PDF made
    // from it, so one check serves both herbarium.odt and report.pdf.
    return pane()->page() == PreviewPane::kPDF && pane()->pdfView()->path() == mDocs + "/" + name;
  }
};

void PreviewFileRowsTest::initTestCase() {
  mDocs = qtestsupport::TestRoot() + "/docs";
  QVERIFY(QDir().mkpath(mDocs));
  // The blank line ends the mail's header. The searched word stands once, in the body, which is
  // why a single occurrence is expected later.
  QVERIFY(Write(mDocs + "/survey.eml",
                "From: Ann Rowe <ann@example.org>\nTo: Bob Lane <bob@example.org>\nSubject: Pond survey\n"
                "Date: Tue, 3 Mar 2020 10:20:00 +0000\nContent-Type: text/plain; charset=utf-8\n\n"
                "The quillwort came back this spring, all along the north shore.\n"));
  // The picture holds no text, so its row is found through the file name.
  QImage picture(320, 200, QImage::Format_RGB32);
  picture.fill(QColor(70, 120, 60));
  // Dots stand 40 pixels apart and move one pixel to the right every 20 rows: at y = 199 the shift
  // is 9, so the last dot is at x = 289, still inside the 320 pixels.
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; x += 40) picture.setPixelColor(x + (y / 20) % 40, y, QColor(220, 230, 160));
  QVERIFY(picture.save(mDocs + "/quillwort-photo.PNG", "PNG"));
  QVERIFY(Write(mDocs + "/herbarium.odt",
                testsupport::OfficeSuiteOdtOf({"Herbarium sheets", "A quillwort pressed in 1921 at the lake shore."})));
  QVERIFY(Write(mDocs + "/field-notes.docx",
                testsupport::OfficeSuiteDocxOf({"Field notes", "The quillwort grows in the shallow pools."})));
  // Two pages of one line each; the word is only on the second, so the hit must be reported there.
  QVERIFY(
      pdftest::WritePdf(mDocs + "/report.pdf", {{{{72, 100}, "Survey report"}}, {{{72, 300}, "quillwort counts"}}}));
  QCOMPARE(previewtest::OpenPreviewWindow(mDocs, 6, mShell, mWindow, mTab), QString());
  // All five files have to be found here, since the tests pick their rows by name from this one
  // result.
  QVERIFY(searchtest::SearchFor(mTab, "quillwort", "5 items found"));
}

void PreviewFileRowsTest::cleanupTestCase() { previewtest::ClosePreviewWindow(mShell, mWindow); }

void PreviewFileRowsTest::screenshot(const QString& name) {
  QTest::qWait(200);  // the pages and highlights drawn
  QUORVAL_VERIFY_PICTURE(qtestsupport::SaveScreenshot(mWindow.get(), name));
}

void PreviewFileRowsTest::aMailShowsItsHeaderLines() {
  selectRowNamed("survey.eml");
  QTRY_COMPARE_WITH_TIMEOUT(pane()->page(), PreviewPane::kText, 20000);
  const QString text = pane()->textView()->toPlainText();
  for (const char* line :
       {"Subject: Pond survey", "From: Ann Rowe <ann@example.org>", "To: Bob Lane <bob@example.org>", "Date: "})
    QVERIFY2(text.contains(line), qPrintable(text));
  QVERIFY(text.contains("The quillwort came back this spring"));
  // The hits may arrive after the text is shown, so the count is waited for and not compared at
  // once.
  QTRY_COMPARE(preview()->hits()->occurrences().size(), 1);
  screenshot("preview_file_mail");
}

void PreviewFileRowsTest::anImageShowsAsAnImage() {
  selectRowNamed("quillwort-photo.PNG");
  QTRY_COMPARE_WITH_TIMEOUT(pane()->page(), PreviewPane::kImage, 20000);
  // This is the picture's own size, whatever size the pane draws it at.
  QCOMPARE(pane()->imageView()->image().size(), QSize(320, 200));
  screenshot("preview_file_image");
}

void PreviewFileRowsTest::officeDocumentsShowLaidOutWithTheirHit_data() {
  QTest::addColumn<QString>("name");
  QTest::newRow("odt") << "herbarium.odt";
  QTest::newRow("docx") << "field-notes.docx";
}

void PreviewFileRowsTest::officeDocumentsShowLaidOutWithTheirHit() {
  QFETCH(QString, name);
  if (OfficeConversion::converterProgram().isEmpty())
    QSKIP("no office suite converter (soffice, package libreoffice-writer-nogui) is installed");
  // Taken before the row is selected, as the selection starts the conversion; the count runs on
  // across tests, so only the difference means anything.
  const int conversions = OfficeConversion::conversionsRun();
  selectRowNamed(name);
  // The longer limit leaves time for the converter program to start and lay out the document.
  QTRY_VERIFY_WITH_TIMEOUT(showsPdf(name), 30000);
  QCOMPARE(OfficeConversion::conversionsRun(), conversions + 1);
  QVERIFY(!preview()->fileRoad()->reading().fromCache);
  // The number of occurrences is final only when the highlighter has finished; an earlier count
  // could be too low.
  QTRY_VERIFY(preview()->hits()->pdfHighlighter()->finished());
  QCOMPARE(preview()->hits()->occurrences().size(), 1);  // the word, highlighted in the laid-out page
  QTRY_VERIFY(pane()->pdfView()->pageImages()->pageIsRendered(0));
  screenshot("preview_file_" + QFileInfo(name).suffix());
}

void PreviewFileRowsTest::theSecondLookComesFromTheCache() {
  if (OfficeConversion::converterProgram().isEmpty())
    QSKIP("no office suite converter (soffice, package libreoffice-writer-nogui) is installed");
  const int conversions = OfficeConversion::conversionsRun();
  for (const char* name : {"herbarium.odt", "field-notes.docx"}) {
    selectRowNamed("report.pdf");  // another row between the two looks
    // Waiting for the report makes sure the pane has left the earlier document, so the check on
    // the name below cannot pass on what was already shown.
    QTRY_VERIFY_WITH_TIMEOUT(showsPdf("report.pdf"), 20000);
    selectRowNamed(name);
    QTRY_VERIFY_WITH_TIMEOUT(showsPdf(name), 20000);
    QVERIFY(preview()->fileRoad()->reading().fromCache);
    QTRY_VERIFY(preview()->hits()->pdfHighlighter()->finished());
    QCOMPARE(preview()->hits()->occurrences().size(), 1);
  }
  // Compared after both documents, so a conversion for either of them would show.
  QCOMPARE(OfficeConversion::conversionsRun(), conversions);  // no conversion ran
}

void PreviewFileRowsTest::aPdfShowsWithItsHit() {
  selectRowNamed("report.pdf");
  QTRY_VERIFY_WITH_TIMEOUT(showsPdf("report.pdf"), 20000);
  QTRY_VERIFY(preview()->hits()->pdfHighlighter()->finished());
  QCOMPARE(preview()->hits()->occurrences().size(), 1);
  // Pages count from 0, so 1 is the second page, where the word was written.
  QCOMPARE(preview()->hits()->occurrences().first().page, 1);
  // The page with the hit is the one waited for, so that the screenshot has it drawn.
  QTRY_VERIFY(pane()->pdfView()->pageImages()->pageIsRendered(1));
  screenshot("preview_file_pdf");
}

QUORVAL_QTEST_MAIN_WITH_APP(PreviewFileRowsTest, QuorvalApp)
#include "PreviewFileRows_screenshot_test.moc"
