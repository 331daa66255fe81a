// Printing what the preview shows, to a PDF printer read back with Poppler: a long text's
// lines all reach the paper (wrapped to its width, over several pages), a PDF is printed page
// by page with its pages drawn, and bytes that are no PDF print nothing.
#include <QPrinter>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "PdfFixture.h"
#include "preview/MorePDFView.h"
#include "preview/MoreTextView.h"
#include "preview/PdfFile.h"
#include "preview/PreviewPrinting.h"
#include "qtestsupport/QtTestEnvironment.h"

namespace {
std::unique_ptr<QPrinter> PdfPrinter(const QString& path) {
  auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
  printer->setOutputFormat(QPrinter::PdfFormat);
  printer->setOutputFileName(path);
  printer->setPageSize(QPageSize(QPageSize::A4));
  return printer;
}

// Dark pixels of a page of the printed file, rendered small.
int DarkPixels(const Poppler::Page& page) {
  const QImage image = page.renderToImage(36, 36);
  int dark = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) dark += qGray(image.pixel(x, y)) < 128;
  return dark;
}
}  // namespace

class PreviewPrintingTest : public QObject {
  Q_OBJECT
private slots:
  void aLongTextIsPrintedWholeAtThePapersWidth() {
    QTemporaryDir dir;
    MoreTextView view;
    view.resize(200, 200);  // narrower than the paper: the paper's width is used, not the view's
    QString text;
    for (int i = 0; i < 300; ++i) text += QString("line %1 of the keeper's long log of the harbour lights\n").arg(i);
    view.setPlainText(text, MoreTextView::WidthFont::PlainText);
    const QString out = dir.filePath("text.pdf");
    view.printTo(PdfPrinter(out).get());
    std::unique_ptr<Poppler::Document> printed(Poppler::Document::load(out));
    QVERIFY(printed);
    QVERIFY(printed->numPages() > 1);
    QString all;
    for (int i = 0; i < printed->numPages(); ++i) all += std::unique_ptr<Poppler::Page>(printed->page(i))->text(QRectF());
    QVERIFY(all.contains("line 0 of the keeper"));
    QVERIFY(all.contains("line 299 of the keeper's long log of the harbour lights"));
  }

  void aPdfIsPrintedPageByPage() {
    QTemporaryDir dir;
    const QString source = dir.filePath("two.pdf");
    QVERIFY(pdftest::WritePdf(source, {{{QPointF(72, 100), "The first page of the herbarium"}},
                                       {{QPointF(72, 100), "The second page of the herbarium"}}}));
    MorePDFView view;
    view.setDocument(PdfFile::read(source));
    const QString out = dir.filePath("printed.pdf");
    QVERIFY(view.printTo(PdfPrinter(out).get()));
    std::unique_ptr<Poppler::Document> printed(Poppler::Document::load(out));
    QVERIFY(printed);
    QCOMPARE(printed->numPages(), 2);
    for (int i = 0; i < 2; ++i) QVERIFY2(DarkPixels(*std::unique_ptr<Poppler::Page>(printed->page(i))) > 20, "a blank page");
  }

  void bytesThatAreNoPdfPrintNothing() {
    QTemporaryDir dir;
    QVERIFY(!PreviewPrinting::printPdf("not a pdf at all", PdfPrinter(dir.filePath("none.pdf")).get()));
    QVERIFY(!QFile::exists(dir.filePath("none.pdf")));
  }
};

QUORVAL_QTEST_MAIN(PreviewPrintingTest)
#include "PreviewPrinting_test.moc"
