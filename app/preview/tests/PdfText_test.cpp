// The text of a PDF as the preview searches it: pages joined with a space after each, the page
// stops, a hit turned back into its parts on each page (the closing space left out); and the
// run-after-run search, which finds exactly what one search of the whole text finds, phrases
// running over the end of a run included.
#include <QtTest>

#include "PdfFixture.h"
#include "preview/PdfDocumentText.h"
#include "preview/PdfTextSearch.h"
#include "qtestsupport/QtTestEnvironment.h"

namespace {
QVector<QRectF> Boxes(const QString& text, double y) {
  QVector<QRectF> boxes;
  for (qsizetype i = 0; i < text.size(); ++i) boxes << (text[i] == ' ' ? QRectF() : QRectF(10.0 * i, y, 10, 12));
  return boxes;
}

std::vector<QuorvalSearchWord> Words(const QString& query) {
  std::vector<QuorvalSearchWord> words;
  QuorvalQueryText::ParseSearchString(reinterpret_cast<const char16_t*>(query.utf16()), words);
  return words;
}

QList<QPair<int, int>> Places(const std::vector<PdfHit>& hits) {
  QList<QPair<int, int>> places;
  for (const PdfHit& hit : hits) places << qMakePair(hit.found.position, hit.found.length);
  return places;
}
}  // namespace

class PdfTextTest : public QObject {
  Q_OBJECT
private slots:
  void pagesAreJoinedWithTheirStops();
  void aHitIsSplitAtThePageEndWithoutTheClosingSpace();
  void theRunAfterRunSearchFindsWhatOneSearchFinds();
};

void PdfTextTest::pagesAreJoinedWithTheirStops() {
  PdfDocumentText text;
  text.appendPage("ab", Boxes("ab", 0));
  text.appendPage("", {});
  text.appendPage("cd", Boxes("cd", 0));
  QCOMPARE(text.text(), QString("ab cd "));
  QCOMPARE(text.pageStops(), (QVector<int>{3, 3, 6}));
  QCOMPARE(text.pageCount(), 3);
  QCOMPARE(text.pageText(0), QString("ab"));
  QCOMPARE(text.pageText(1), QString());
  QCOMPARE(text.pageText(2), QString("cd"));
}

void PdfTextTest::aHitIsSplitAtThePageEndWithoutTheClosingSpace() {
  PdfDocumentText text;
  text.appendPage("lamp", Boxes("lamp", 100));
  text.appendPage("light house", Boxes("light house", 50));
  // "lamp light": four letters on page 0, the space after the page, five letters on page 1.
  const QList<PdfHitPart> parts = text.partsOf(0, 10);
  QCOMPARE(parts.size(), 2);
  QCOMPARE(parts[0].page, 0);
  QCOMPARE(parts[0].bounds, QRectF(0, 100, 40, 12));
  QCOMPARE(parts[1].page, 1);
  QCOMPARE(parts[1].bounds, QRectF(0, 50, 50, 12));
  QCOMPARE(parts[1].lines.size(), 1);
  // A hit that would end on the closing space stops before it.
  const QList<PdfHitPart> last = text.partsOf(6, 10);
  QCOMPARE(last.size(), 1);
  QCOMPARE(last[0].bounds, QRectF(10, 50, 100, 12));
  QVERIFY(text.partsOf(-1, 2).isEmpty());
  QVERIFY(text.partsOf(15, 5).isEmpty());
}

void PdfTextTest::theRunAfterRunSearchFindsWhatOneSearchFinds() {
  // Every page ends with "lamp" and the next begins with "light": the phrase runs over every
  // page end, so also over the ends of the runs.
  QList<QList<pdftest::Line>> pages;
  for (int i = 0; i < 40; ++i)
    pages.append({{{72, 100}, QString("light of page %1").arg(i + 1)}, {{72, 300}, "the keeper trims the lamp"}});
  const QString path = qtestsupport::TestRoot() + "/runs.pdf";
  QVERIFY(pdftest::WritePdf(path, pages));
  QFile file(path);
  QVERIFY(file.open(QIODevice::ReadOnly));
  const QByteArray bytes = file.readAll();
  const PdfDocumentText whole = PdfDocumentText::extract(bytes, 1);
  QCOMPARE(whole.pageCount(), 40);
  for (const QString& query : {QString("keeper"), QString("\"lamp light\""), QString("keeper \"lamp light\" page")}) {
    const std::vector<QuorvalSearchWord> words = Words(query);
    const std::vector<PdfHit> expected = PdfTextSearch::search(whole, 0, 0, int(whole.text().size()), words);
    QVERIFY(!expected.empty());
    QFuture<PdfSearchStep> steps = PdfTextSearch::start(bytes, QString(), nullptr, nullptr, words, 3);
    steps.waitForFinished();
    std::vector<PdfHit> found;
    for (const PdfSearchStep& step : steps.results()) found.insert(found.end(), step.hits.begin(), step.hits.end());
    QCOMPARE(Places(found), Places(expected));
    QCOMPARE(steps.results().last().text->text(), whole.text());
    QVERIFY(steps.resultCount() > 2);  // it did come in runs
  }
  // The phrase's hits lie on two pages each.
  const std::vector<PdfHit> phrase =
      PdfTextSearch::search(whole, 0, 0, int(whole.text().size()), Words("\"lamp light\""));
  QCOMPARE(int(phrase.size()), 2 * 39);  // each word of the phrase is a hit of its own
  QCOMPARE(phrase[0].parts.first().page, 0);
  QCOMPARE(phrase[1].parts.first().page, 1);
}

QUORVAL_QTEST_MAIN(PdfTextTest)
#include "PdfText_test.moc"
