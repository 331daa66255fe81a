// The hits of a PDF's search counted per page and per word, as the page thumbnails show them:
// which pages are shown in which order, and the badges of one page. The hits are those the
// real PDF highlighter finds in PDFs written by the test.
#include "preview/PdfPageHits.h"

#include <QFontMetricsF>
#include <QTest>

#include "PdfFixture.h"
#include "preview/HighlightPalette.h"
#include "preview/PdfHitBadges.h"
#include "preview/PdfHitHighlighter.h"
#include "preview/PreviewController.h"
#include "preview/PreviewHits.h"
#include "qtestsupport/QtTestEnvironment.h"

namespace {
// The hits `search` finds in the PDF at `path`, found by the preview's own highlighter.
QList<Occurrence> HitsOf(const QString& path, const QString& search) {
  PreviewController preview(nullptr);
  preview.setSearchString(search, true);
  preview.updatePreviewWithPDFFile(path);
  if (!QTest::qWaitFor([&] { return preview.hits()->pdfHighlighter()->finished(); }, 20000)) return {};
  return preview.hits()->occurrences();
}

// `count` lines on a page, each with `word` once.
QList<pdftest::Line> LinesOf(const QString& word, int count, double top = 80) {
  QList<pdftest::Line> lines;
  for (int i = 0; i < count; ++i) lines.append({{60, top + i * 18}, QString("the keeper saw a %1 here").arg(word)});
  return lines;
}

const QStringList kSixWords = {"amber", "basalt", "cobalt", "granite", "jasper", "marble"};
}  // namespace

class PdfPageHitsTest : public QObject {
  Q_OBJECT
private slots:
  void initTestCase();
  void shownPages_data();
  void shownPages();
  void badges_data();
  void badges();
  void wordsPastTheTwentiethAreNotCounted();

private:
  QString mEightPages, mSixWords;
};

void PdfPageHitsTest::initTestCase() {
  // Eight pages; "lantern" once on page 3 and three times on page 7, "log" once on every page.
  QList<QList<pdftest::Line>> pages(8);
  for (int p = 0; p < 8; ++p) pages[p] = {{{60, 60}, QString("Page %1 of the log").arg(p + 1)}};
  pages[2] << LinesOf("lantern", 1);
  pages[6] << LinesOf("lantern", 3);
  mEightPages = qtestsupport::TestRoot() + "/eight-pages.pdf";
  QVERIFY(pdftest::WritePdf(mEightPages, pages));
  // One page on which word i of kSixWords appears i + 1 times.
  QList<pdftest::Line> lines;
  for (int i = 0; i < kSixWords.size(); ++i) lines << LinesOf(kSixWords[i], i + 1, 80 + lines.size() * 18);
  mSixWords = qtestsupport::TestRoot() + "/six-words.pdf";
  QVERIFY(pdftest::WritePdf(mSixWords, {lines}));
}

void PdfPageHitsTest::shownPages_data() {
  QTest::addColumn<QString>("search");
  QTest::addColumn<bool>("hide");
  QTest::addColumn<bool>("sort");
  QTest::addColumn<QList<int>>("shown");
  const QList<int> all = {0, 1, 2, 3, 4, 5, 6, 7};
  QTest::newRow("all pages in order") << "lantern" << false << false << all;
  QTest::newRow("pages 3 and 7 only") << "lantern" << true << false << QList<int>{2, 6};
  QTest::newRow("pages 3 and 7, more hits first") << "lantern" << true << true << QList<int>{6, 2};
  QTest::newRow("every page, more hits first") << "lantern" << false << true << QList<int>{6, 2, 0, 1, 3, 4, 5, 7};
  QTest::newRow("no hit: hiding shows every page") << "driftwood" << true << false << all;
  QTest::newRow("no hit: nor sorts them") << "driftwood" << true << true << all;
  QTest::newRow("a hit on every page: as many each") << "log" << true << true << all;
}

void PdfPageHitsTest::shownPages() {
  QFETCH(QString, search);
  QFETCH(bool, hide);
  QFETCH(bool, sort);
  QFETCH(QList<int>, shown);
  PdfPageHits hits;
  hits.setPageCount(8);
  hits.setOccurrences(HitsOf(mEightPages, search));
  QCOMPARE(hits.shownPages(hide, sort), shown);
}

void PdfPageHitsTest::badges_data() {
  QTest::addColumn<int>("words");  // the first `words` of kSixWords are searched
  QTest::addColumn<double>("imageHeight");
  QTest::addColumn<QStringList>("texts");
  QTest::addColumn<int>("summaryFrom");  // the first word of the summing badge, -1: none
  QTest::addColumn<bool>("summaryGrey");
  QTest::newRow("6 words, 60 points: 3 rows, the last sums 4") << 6 << 60.0 << QStringList{"1", "2", "18"} << 2 << true;
  QTest::newRow("3 words, 60 points: the last row one word") << 3 << 60.0 << QStringList{"1", "2", "3"} << 2 << false;
  QTest::newRow("2 words, 60 points: each its own") << 2 << 60.0 << QStringList{"1", "2"} << -1 << false;
  QTest::newRow("6 words, 120 points: 7 rows, each its own")
      << 6 << 120.0 << QStringList{"1", "2", "3", "4", "5", "6"} << -1 << false;
  QTest::newRow("6 words, 102 points: 6 rows, the last one word")
      << 6 << 102.0 << QStringList{"1", "2", "3", "4", "5", "6"} << 5 << false;
  QTest::newRow("6 words, 20 points: one badge sums all") << 6 << 20.0 << QStringList{"21"} << 0 << true;
  QTest::newRow("6 words, 10 points: one badge sums all") << 6 << 10.0 << QStringList{"21"} << 0 << true;
}

void PdfPageHitsTest::badges() {
  QFETCH(int, words);
  QFETCH(double, imageHeight);
  QFETCH(QStringList, texts);
  QFETCH(int, summaryFrom);
  QFETCH(bool, summaryGrey);
  PdfPageHits hits;
  hits.setPageCount(1);
  hits.setOccurrences(HitsOf(mSixWords, kSixWords.mid(0, words).join(' ')));
  QCOMPARE(hits.page(0).wordsWithHits(), words);
  const QRectF image(30, 40, 50, imageHeight);
  const QFontMetricsF metrics(QApplication::font());
  const QList<PdfHitBadge> badges = PdfHitBadges::layout(hits.page(0), image, metrics, false);
  QStringList shown;
  for (const PdfHitBadge& badge : badges) shown << badge.text;
  QCOMPARE(shown, texts);
  for (int row = 0; row < badges.size(); ++row) {
    const PdfHitBadge& badge = badges[row];
    // Right-aligned on the image, one row every 17 points from its top.
    QCOMPARE(badge.rect.right(), image.right());
    QCOMPARE(badge.rect.top(), image.top() + row * 17.0);
    QCOMPARE(badge.rect.height(), 15.0);
    QCOMPARE(badge.rect.width(), metrics.horizontalAdvance(badge.text) + 15.0);
    QCOMPARE(badge.firstWord, row);
    const bool sums = row == summaryFrom;
    QCOMPARE(badge.summary, sums);
    const QColor expected = sums && summaryGrey ? QColor::fromRgbF(0.75f, 0.75f, 0.75f)
                                                : HighlightPalette::appearanceHighlightColor(row, false);
    QCOMPARE(badge.color, expected);
  }
}

void PdfPageHitsTest::wordsPastTheTwentiethAreNotCounted() {
  QList<Occurrence> occurrences(3);
  occurrences[0].searchItemIdx = 19;
  occurrences[1].searchItemIdx = 20;
  occurrences[2].page = 5;  // beyond the document
  PdfPageHits hits;
  hits.setPageCount(2);
  hits.setOccurrences(occurrences);
  QCOMPARE(hits.page(0).countTotalOccurrences(), uint64_t(1));
  QCOMPARE(hits.page(0).countOccurrences(19), uint64_t(1));
  QCOMPARE(hits.page(0).countOccurrences(20), uint64_t(0));
  QCOMPARE(hits.page(1).countTotalOccurrences(), uint64_t(0));
  const QList<PdfHitBadge> badges =
      PdfHitBadges::layout(hits.page(0), QRectF(0, 0, 40, 60), QFontMetricsF(QApplication::font()), false);
  QCOMPARE(badges.size(), 1);
  QCOMPARE(badges[0].firstWord, 19);
}

QUORVAL_QTEST_MAIN(PdfPageHitsTest)
#include "PdfPageHits_test.moc"
