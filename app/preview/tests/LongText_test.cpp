// A long text in the preview (longer than the part matched first and than what the view lays
// out at once): marks placed from the laid-out blocks, estimated below them and exact once the
// text is laid out; hits coloured as formats of the blocks' layouts, the document untouched;
// a range far below shown once the layout has caught up with it; a new search over the whole
// text; the bound of the text shown.
#include <QSignalSpy>
#include <QTextBlock>
#include <QTextLayout>
#include <QtTest>

#include "preview/IndexedContent.h"
#include "preview/JVMarkedScroller.h"
#include "preview/MoreTextView.h"
#include "preview/PreviewController.h"
#include "preview/PreviewHits.h"
#include "preview/PreviewPane.h"
#include "preview/TextHitHighlighter.h"
#include "qtestsupport/QtTestEnvironment.h"

namespace {
// A loaded machine may take long to lay 360,000 characters out: the waits are generous.
constexpr int kWait = 30000;

// 4,000 lines of about 90 characters (some 360,000), "keeper" on every tenth one.
QString LongText() {
  QString text;
  for (int i = 0; i < 4000; ++i)
    text += QString("line %1 %2 the quiet harbour lies under the north wind and the ledger\n")
                .arg(i)
                .arg(i % 10 == 0 ? "keeper" : "rower");
  return text;
}

int BlocksWithoutLines(const QTextDocument* document) {
  int empty = 0;
  for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
    empty += block.layout()->lineCount() == 0;
  return empty;
}
}  // namespace

class LongTextTest : public QObject {
  Q_OBJECT
private slots:
  void init();
  void cleanup();
  void marksStandWhereTheirHitsAreOnceTheTextIsLaidOut();
  void aPlaceBelowTheLaidOutPartIsEstimatedThenExact();
  void aRangeFarBelowIsShownOnceLaidOut();
  void coloursBelowTheLaidOutPartWaitForTheLayout();
  void aNewSearchRecoloursTheWholeText();
  void theWholeTextIsShownUpToTheMemoryBound();

private:
  void show(const QString& searchString, const QString& text);
  std::unique_ptr<PreviewController> mPreview;
};

void LongTextTest::init() {
  mPreview = std::make_unique<PreviewController>(nullptr);
  mPreview->getContainerView()->resize(500, 400);
  mPreview->getContainerView()->show();
  QVERIFY(QTest::qWaitForWindowExposed(mPreview->getContainerView()));
}

void LongTextTest::cleanup() { mPreview.reset(); }

void LongTextTest::show(const QString& searchString, const QString& text) {
  mPreview->setSearchString(searchString, true);
  IndexedContent content;
  content.path = "/docs/harbour.txt";
  content.text = text;
  mPreview->updatePreviewWithContents(content);
}

void LongTextTest::marksStandWhereTheirHitsAreOnceTheTextIsLaidOut() {
  QSignalSpy batches(mPreview->hits()->textHighlighter(), &TextHitHighlighter::batchDone);
  show("keeper", LongText());
  QTRY_VERIFY_WITH_TIMEOUT(mPreview->hits()->textHighlighter()->finished(), kWait);
  MoreTextView* view = mPreview->getContainerView()->textView();
  QTRY_VERIFY_WITH_TIMEOUT(view->layoutComplete(), kWait);
  QCOMPARE(BlocksWithoutLines(view->document()), 0);
  // 400 hits in batches of 50, the beginning's hits among them once.
  QList<int> sizes;
  for (const QList<QVariant>& batch : batches) sizes << batch.first().toInt();
  QCOMPARE(sizes, QList<int>(8, 50));
  const QList<Occurrence>& occurrences = mPreview->hits()->textHighlighter()->occurrences();
  const QVector<JVMark>& marks = mPreview->getContainerView()->scroller()->marks();
  QCOMPARE(occurrences.size(), 400);
  QCOMPARE(marks.size(), 400);
  for (qsizetype i = 0; i < marks.size(); ++i) QCOMPARE(marks[i].identifier, int64_t(i));
  // Every block having lines does not mean no relayout is pending (a wider scroll bar, new
  // formats): asking where the last character stands settles the layout, and the marks follow
  // its last change.
  view->pointForCharacterAtIndex(int(view->document()->characterCount()) - 1);
  const auto marksOffTheirHits = [&] {
    QStringList off;
    for (qsizetype i = 0; i < marks.size(); ++i) {
      const int64_t y = int64_t(view->pointForCharacterAtIndex(int(occurrences[i].location)).y());
      if (marks[i].location != y) off << QString("mark %1 at %2, its hit at %3").arg(i).arg(marks[i].location).arg(y);
    }
    return off.join("; ");
  };
  QTRY_COMPARE_WITH_TIMEOUT(marksOffTheirHits(), QString(), kWait);
  // The last hit is coloured like the first, and the document's own formats never changed.
  const int last = int(occurrences.last().location);
  QCOMPARE(view->document()->toPlainText().mid(last, 6), QString("keeper"));
  QCOMPARE(view->highlights().formatAt(last).fontWeight(), int(QFont::Bold));
  QCOMPARE(view->highlights().documentFormatAt(last).background().style(), Qt::NoBrush);
  QVERIFY(!view->document()->isUndoAvailable());
}

void LongTextTest::aPlaceBelowTheLaidOutPartIsEstimatedThenExact() {
  MoreTextView view;
  view.resize(500, 400);
  view.show();
  QVERIFY(QTest::qWaitForWindowExposed(&view));
  const QString text = LongText();
  view.setPlainText(text, MoreTextView::WidthFont::PlainText);
  view.holdLazyLayout(true);  // nothing but what is shown is laid out
  const int far = int(text.size()) - 50;
  QVERIFY(!view.isLaidOut(far));
  bool exact = true;
  const double estimate = view.documentYForCharacterAtIndex(far, &exact);
  QVERIFY(!exact);
  QVERIFY(!view.isLaidOut(far));  // asking laid nothing out
  view.holdLazyLayout(false);
  QTRY_VERIFY_WITH_TIMEOUT(view.layoutComplete(), kWait);
  const double y = view.documentYForCharacterAtIndex(far, &exact);
  QVERIFY(exact);
  QCOMPARE(y, view.pointForCharacterAtIndex(far).y());
  // By its share of the text, the estimate lands within a tenth of the document of the place.
  QVERIFY2(std::abs(estimate - y) < y / 10, qPrintable(QString("%1 against %2").arg(estimate).arg(y)));
}

void LongTextTest::aRangeFarBelowIsShownOnceLaidOut() {
  MoreTextView view;
  view.resize(500, 400);
  view.show();
  QVERIFY(QTest::qWaitForWindowExposed(&view));
  const QString text = LongText();
  view.setPlainText(text, MoreTextView::WidthFont::PlainText);
  view.holdLazyLayout(true);  // the layout reaches the range by the view's own slices only
  const int far = int(text.lastIndexOf("keeper"));
  QSignalSpy shown(&view, &MoreTextView::characterRangeShown);
  view.showCharacterRange(far, 6, 36);
  QVERIFY(view.showingPending());
  QVERIFY(shown.isEmpty());
  QTRY_COMPARE_WITH_TIMEOUT(shown.size(), 1, kWait);
  QCOMPARE(shown.first().first().toInt(), far);
  QVERIFY(!view.showingPending());
  QCOMPARE(view.textCursor().selectedText(), QString("keeper"));
  QCOMPARE(view.verticalScrollBar()->value(),
           std::min(view.verticalScrollBar()->maximum(), int(view.pointForCharacterAtIndex(far).y()) - 36));
  // A new text forgets a range still waiting.
  view.setPlainText(text, MoreTextView::WidthFont::PlainText);
  view.showCharacterRange(far, 6, 36);
  QVERIFY(view.showingPending());
  view.setPlainText("short", MoreTextView::WidthFont::PlainText);
  QVERIFY(!view.showingPending());
  view.holdLazyLayout(false);
}

void LongTextTest::coloursBelowTheLaidOutPartWaitForTheLayout() {
  MoreTextView view;
  view.resize(500, 400);
  view.show();
  QVERIFY(QTest::qWaitForWindowExposed(&view));
  const QString text = LongText();
  view.setPlainText(text, MoreTextView::WidthFont::PlainText);
  view.holdLazyLayout(true);
  QTextCharFormat larger;
  larger.setFontWeight(QFont::Bold);
  larger.setFontPointSize(view.fixedWidthFont().pointSizeF() * 1.2);
  // Every "keeper", coloured in ascending batches as the highlighter does: the first batch's
  // blocks are laid out with their colours, the later ones lay nothing more out.
  QList<int> hits;
  for (qsizetype at = text.indexOf("keeper"); at >= 0; at = text.indexOf("keeper", at + 1)) hits << int(at);
  QCOMPARE(hits.size(), 400);
  int laidOut = 0;
  for (qsizetype batch = 0; batch < hits.size(); batch += 50) {
    QList<TextHighlights::Range> ranges;
    for (int hit : hits.mid(batch, 50)) ranges.append({hit, 6, larger});
    view.addHighlights(ranges);
    if (batch == 0) laidOut = TextHighlights::laidOutEnd(view.document());
    QVERIFY(TextHighlights::laidOutEnd(view.document()) <= laidOut);
  }
  QVERIFY(laidOut < text.size() / 4);
  view.holdLazyLayout(false);
  view.completeLayout();
  QTRY_VERIFY_WITH_TIMEOUT(view.layoutComplete(), kWait);
  QCOMPARE(BlocksWithoutLines(view.document()), 0);
  // Every coloured word is laid out with its colour's font: wider than an uncoloured one.
  const auto width = [&view](int at) {
    const QTextBlock block = view.document()->findBlock(at);
    const QTextLine line = block.layout()->lineForTextPosition(at - block.position());
    return line.cursorToX(at - block.position() + 5) - line.cursorToX(at - block.position());
  };
  const double plain = width(int(text.indexOf("rower")));
  for (int hit : hits) QVERIFY2(width(hit) > plain, qPrintable(QString::number(hit)));
}

void LongTextTest::aNewSearchRecoloursTheWholeText() {
  const QString text = LongText();
  show("keeper rower", text);
  QTRY_VERIFY_WITH_TIMEOUT(mPreview->hits()->textHighlighter()->finished(), kWait);
  MoreTextView* view = mPreview->getContainerView()->textView();
  QTRY_VERIFY_WITH_TIMEOUT(view->layoutComplete(), kWait);
  QCOMPARE(mPreview->hits()->textHighlighter()->occurrences().size(), 4000);
  // Only "keeper" stays on: the last "rower" far down loses its colour, the marks follow.
  mPreview->highlightWords({true, false}, true);
  QTRY_VERIFY_WITH_TIMEOUT(mPreview->hits()->textHighlighter()->finished(), kWait);
  QCOMPARE(mPreview->hits()->textHighlighter()->occurrences().size(), 400);
  const int rower = int(text.lastIndexOf("rower"));
  QVERIFY(view->highlights().formatAt(rower).fontWeight() != int(QFont::Bold));
  QCOMPARE(view->highlights().formatAt(rower).background().style(), Qt::NoBrush);
  QCOMPARE(view->highlights().formatAt(int(text.lastIndexOf("keeper"))).fontWeight(), int(QFont::Bold));
  QTRY_VERIFY_WITH_TIMEOUT(view->layoutComplete(), kWait);
  QCOMPARE(BlocksWithoutLines(view->document()), 0);
  const QVector<JVMark>& marks = mPreview->getContainerView()->scroller()->marks();
  QCOMPARE(marks.size(), 400);
  const int lastHit = int(mPreview->hits()->textHighlighter()->occurrences().last().location);
  QTRY_COMPARE_WITH_TIMEOUT(marks.last().location, int64_t(view->pointForCharacterAtIndex(lastHit).y()), kWait);
}

void LongTextTest::theWholeTextIsShownUpToTheMemoryBound() {
  const QString text = LongText();
  show("keeper", text);
  QTRY_VERIFY_WITH_TIMEOUT(mPreview->hits()->textHighlighter()->finished(), kWait);
  QCOMPARE(mPreview->getContainerView()->textView()->document()->toPlainText(), text);
  // A 5 MB text is far from the bound.
  QVERIFY(IndexedContent::kLongestPreviewText >= 5'000'000);
}

QUORVAL_QTEST_MAIN(LongTextTest)
#include "LongText_test.moc"
