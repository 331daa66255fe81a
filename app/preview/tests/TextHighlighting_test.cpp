// The hits of the search words in a previewed text, found by the index's own matcher: the
// batches they are coloured in, their colours and sizes, their scroller marks, switching a
// word off, and stepping from hit to hit with the buttons and the find keys.
#include <QSignalSpy>
#include <QTextBlock>
#include <QToolButton>
#include <QtTest>

#include "preview/HighlightPalette.h"
#include "preview/JVMarkedScroller.h"
#include "preview/MoreTextView.h"
#include "preview/PreviewController.h"
#include "preview/PreviewHits.h"
#include "preview/PreviewPane.h"
#include "preview/TextHitHighlighter.h"
#include "qtestsupport/QtTestEnvironment.h"

namespace {
// "keeper" 120 times, "light" after every third one.
QString KeeperText() {
  QString text;
  for (int i = 0; i < 120; ++i) text += QString("line %1 the keeper%2 rows\n").arg(i).arg(i % 3 == 0 ? " light" : "");
  return text;
}

// Keeps the order in which the scroller lists its marks, so one comparison with Sequence() checks
// their number, their numbering and their order together.
QList<int64_t> MarkIdentifiers(const JVMarkedScroller* scroller) {
  QList<int64_t> ids;
  for (const JVMark& mark : scroller->marks()) ids << mark.identifier;
  return ids;
}

// The identifiers 0 to count - 1, so Sequence(3) is 0, 1, 2 and Sequence(0) is empty.
QList<int64_t> Sequence(int count) {
  QList<int64_t> ids;
  for (int i = 0; i < count; ++i) ids << i;
  return ids;
}
}  // namespace

// Each test gets its own controller with a shown pane, feeds it through show() and then waits for
// the highlighter's finished(), because show() itself returns without waiting for the hits. Read
// occurrences, marks or the current hit only after that wait.
class TextHighlightingTest : public QObject {
  Q_OBJECT
private slots:
  void init();
  void cleanup();
  void hitsAreColouredInBatchesOfFiftyAndMarked();
  void aWordSwitchedOffIsNeitherColouredNorListed();
  void nextAndPreviousWalkTheHitsInOrderAndStopAtTheEnds();
  void aNewDocumentStartsWithoutTheOldHits();

private:
  void show(const QString& searchString, const QString& text);
  std::unique_ptr<PreviewController> mPreview;
};

void TextHighlightingTest::init() {
  mPreview = std::make_unique<PreviewController>(nullptr);
  mPreview->getContainerView()->resize(500, 400);
  mPreview->getContainerView()->show();
  // A failure here makes Qt Test skip the test function, so no test goes on with a pane that never
  // came up.
  QVERIFY(QTest::qWaitForWindowExposed(mPreview->getContainerView()));
}

void TextHighlightingTest::cleanup() { mPreview.reset(); }

void TextHighlightingTest::show(const QString& searchString, const QString& text) {
  // The words are set first, then the text. The path is the same for each call, so a second show()
  // in one test replaces the text under an unchanged path.
  mPreview->setSearchString(searchString, true);
  IndexedContent content;
  content.path = "/docs/keeper.txt";
  content.text = text;
  mPreview->updatePreviewWithContents(content);
}

void TextHighlightingTest::hitsAreColouredInBatchesOfFiftyAndMarked() {
  // Both spies are connected before show(), since a spy records only what is emitted after it was
  // made.
  QSignalSpy batches(mPreview->hits()->textHighlighter(), &TextHitHighlighter::batchDone);
  QSignalSpy first(mPreview->hits()->textHighlighter(), &TextHitHighlighter::firstOccurrencesReady);
  show("keeper", KeeperText());
  QCOMPARE(mPreview->getContainerView()->page(), PreviewPane::kText);
  QTRY_VERIFY(mPreview->hits()->textHighlighter()->finished());
  QList<int> sizes;
  // The signal's first argument is the size of its batch: 120 hits come as 50, 50 and the
  // remaining 20.
  for (const QList<QVariant>& batch : batches) sizes << batch.first().toInt();
  QCOMPARE(sizes, (QList<int>{50, 50, 20}));
  QCOMPARE(first.size(), 1);  // once, after the first batch
  QCOMPARE(mPreview->hits()->currentOccurrence(), 0);

  JVMarkedScroller* scroller = mPreview->getContainerView()->scroller();
  QCOMPARE(MarkIdentifiers(scroller), Sequence(120));
  // Marks go down the document as the hits do, in the word's medium colour.
  QVERIFY(scroller->marks().first().location < scroller->marks().last().location);
  QCOMPARE(scroller->marks().first().color, HighlightPalette::mediumHighlightColor(0));

  // Each hit is drawn bold, 1.2 times its text's size, on the word's colour; the document's
  // own formats stay as they were (no edit, nothing to undo).
  const QList<Occurrence>& occurrences = mPreview->hits()->textHighlighter()->occurrences();
  QCOMPARE(occurrences.size(), 120);
  MoreTextView* view = mPreview->getContainerView()->textView();
  const QTextCharFormat drawn = view->highlights().formatAt(int(occurrences[5].location));
  QCOMPARE(drawn.fontWeight(), int(QFont::Bold));
  QCOMPARE(drawn.fontPointSize(), view->fixedWidthFont().pointSizeF() * 1.2);
  QCOMPARE(drawn.background().color(), HighlightPalette::appearanceHighlightColor(0, false));
  // formatAt() above gives what is drawn, documentFormatAt() what the document itself holds.
  // Colouring through the document's formats would set a background here and fill the undo stack.
  QVERIFY(view->highlights().documentFormatAt(int(occurrences[5].location)).background().style() == Qt::NoBrush);
  QVERIFY(!view->document()->isUndoAvailable());
  // Between the hits the text is drawn as it is.
  QVERIFY(view->highlights().formatAt(int(occurrences[5].location) - 2).fontWeight() != int(QFont::Bold));
  // An occurrence's location and length count characters of the plain text, so mid() has to cut
  // out exactly the word.
  QCOMPARE(view->document()->toPlainText().mid(occurrences[5].location, occurrences[5].length), QString("keeper"));
  QVERIFY2(occurrences[5].excerpt.contains("line 5 the keeper rows"), qPrintable(occurrences[5].excerpt));
}

void TextHighlightingTest::aWordSwitchedOffIsNeitherColouredNorListed() {
  show("light keeper", KeeperText());
  QTRY_VERIFY(mPreview->hits()->textHighlighter()->finished());
  // 120 hits of "keeper" and 40 of "light".
  QCOMPARE(mPreview->hits()->textHighlighter()->occurrences().size(), 160);
  // Only the first word stays on: 40 hits, marked 0 to 39, the other word's colour is gone.
  mPreview->highlightWords({true, false}, true);
  QTRY_VERIFY(mPreview->hits()->textHighlighter()->finished());
  // Fetched after the wait, so the list read here is the one left by the pass with the second word
  // off.
  const QList<Occurrence>& occurrences = mPreview->hits()->textHighlighter()->occurrences();
  QCOMPARE(occurrences.size(), 40);
  // Index 0 is "light", the first word of the search string; "keeper" would be 1.
  for (const Occurrence& o : occurrences) QCOMPARE(o.searchItemIdx, 0);
  QCOMPARE(MarkIdentifiers(mPreview->getContainerView()->scroller()), Sequence(40));
  MoreTextView* view = mPreview->getContainerView()->textView();
  const int keeper = int(view->document()->toPlainText().indexOf("keeper"));
  QCOMPARE(view->highlights().formatAt(keeper).background().style(), Qt::NoBrush);
  QVERIFY(view->highlights().formatAt(keeper).fontWeight() != int(QFont::Bold));
  const int light = int(view->document()->toPlainText().indexOf("light"));
  QCOMPARE(view->highlights().formatAt(light).background().color(), HighlightPalette::appearanceHighlightColor(0, false));
}

void TextHighlightingTest::nextAndPreviousWalkTheHitsInOrderAndStopAtTheEnds() {
  show("keeper", QString("a keeper\n%1b keeper\n%1c keeper\n").arg(QString("filler line\n").repeated(80)));
  QTRY_VERIFY(mPreview->hits()->textHighlighter()->finished());
  PreviewPane* pane = mPreview->getContainerView();
  MoreTextView* view = pane->textView();
  QCOMPARE(mPreview->hits()->currentOccurrence(), 0);
  QVERIFY(!pane->previousButton()->isEnabled());
  QCOMPARE(pane->nextButton()->accessibleName(), QString("Next Match"));
  QCOMPARE(pane->previousButton()->accessibleName(), QString("Previous Match"));

  // A step selects its hit in the text view, so the text cursor tells which hit was reached; the
  // letter before "keeper" tells the three lines apart.
  auto selected = [view] { return view->textCursor().selectedText(); };
  auto lineOfSelection = [view] { return view->textCursor().block().text(); };
  pane->nextButton()->click();
  QCOMPARE(mPreview->hits()->currentOccurrence(), 1);
  QCOMPARE(lineOfSelection(), QString("b keeper"));
  QCOMPARE(selected(), QString("keeper"));
  // The hit is brought into view, 36 points below the top.
  QCOMPARE(view->verticalScrollBar()->value(), int(view->pointForCharacterAtIndex(view->textCursor().selectionStart()).y()) - 36);
  view->setFocus();
  QTest::keySequence(view, QKeySequence::FindNext);
  QCOMPARE(mPreview->hits()->currentOccurrence(), 2);
  QCOMPARE(lineOfSelection(), QString("c keeper"));
  QVERIFY(!pane->nextButton()->isEnabled());
  // No step past the last hit, nor before the first.
  QTest::keySequence(view, QKeySequence::FindNext);
  QCOMPARE(mPreview->hits()->currentOccurrence(), 2);
  QTest::keySequence(view, QKeySequence::FindPrevious);
  QCOMPARE(mPreview->hits()->currentOccurrence(), 1);
  pane->previousButton()->click();
  QCOMPARE(mPreview->hits()->currentOccurrence(), 0);
  QCOMPARE(lineOfSelection(), QString("a keeper"));
  // Called directly because Qt ignores click() on a disabled button, and the previous button is
  // disabled at the first hit. This way the stop at index 0 is tested in the stepping itself.
  mPreview->hits()->goToPreviousOccurrence();
  QCOMPARE(mPreview->hits()->currentOccurrence(), 0);
}

void TextHighlightingTest::aNewDocumentStartsWithoutTheOldHits() {
  show("keeper", KeeperText());
  QTRY_VERIFY(mPreview->hits()->textHighlighter()->finished());
  // The same word and path with a text that lacks the word: a hit, a mark or an enabled button
  // found below could only come from the first text.
  show("keeper", "no such word here");
  QTRY_VERIFY(mPreview->hits()->textHighlighter()->finished());
  QVERIFY(mPreview->hits()->textHighlighter()->occurrences().isEmpty());
  QVERIFY(mPreview->getContainerView()->scroller()->marks().isEmpty());
  QCOMPARE(mPreview->getContainerView()->textView()->toPlainText(), QString("no such word here"));
  QVERIFY(!mPreview->getContainerView()->nextButton()->isEnabled());
}

QUORVAL_QTEST_MAIN(TextHighlightingTest)
#include "TextHighlighting_test.moc"
