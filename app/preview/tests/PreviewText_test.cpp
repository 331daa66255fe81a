// The indexed text as the preview lays it out: long lines broken, metadata values made
// readable, the header lines above the body, the hit colours and the excerpt of a hit.
#include <QTextBlock>
#include <QTextDocument>
#include <QtTest>

#include "preview/IndexedContent.h"
#include "preview/HighlightPalette.h"
#include "preview/HitExtractor.h"
#include "preview/IndexedTextLayout.h"
#include "preview/LongLines.h"
#include "preview/MoreTextView.h"
#include "qtestsupport/QtTestEnvironment.h"
#include "toolkit/UserDefaults.h"

// Each _data slot feeds rows to the test of the same name, which Qt Test then runs once per row.
// The tests call static functions or lay out into a view of their own, so they can run in any
// order; the one that touches the shared user defaults unsets its key before and after.
class PreviewTextTest : public QObject {
  Q_OBJECT
private slots:
  void wrapLongLines_data();
  void wrapLongLines();
  void metadataSeparatorsBecomeReadable_data();
  void metadataSeparatorsBecomeReadable();
  void headerLinesStandAboveAHalfHeightBreakAndTheBody();
  void textWithoutMetadataIsPlain();
  void paletteColoursFollowTheWordIndexAndTheSoftSetting();
  void excerptLengthFollowsTheCursor_data();
  void excerptLengthFollowsTheCursor();
  void aLongTextIsShownFromItsBeginningCutAtABreak();
  void excerptOfAHit_data();
  void excerptOfAHit();
};

void PreviewTextTest::aLongTextIsShownFromItsBeginningCutAtABreak() {
  // A small limit stands for the real one (kLongestPreviewText, 8 M characters).
  const qsizetype limit = qsizetype(1) << 20;
  // Exactly limit characters, 1,048,576 of them: the limit is inclusive, so the text comes back
  // without a notice.
  const QString shortText = QString(limit, QLatin1Char('a'));
  QCOMPARE(IndexedContent::boundedForPreview(shortText, limit), shortText);
  // Lines of 99 letters: the cut falls after the last whole line within the limit.
  QString lines;
  while (lines.size() < 3 * limit) lines += QString(99, QLatin1Char('b')) + QLatin1Char('\n');
  // Every line takes 100 characters with its line feed, so the last break within the limit is at
  // index 1,048,499, 77 below the limit.
  const QString bounded = IndexedContent::boundedForPreview(lines, limit);
  // The lines hold no two line feeds in a row, so the first pair marks where the kept text stops
  // and the notice starts.
  const qsizetype end = bounded.indexOf(QStringLiteral("\n\n"));
  QVERIFY(end > limit - 100 && end <= limit);
  QCOMPARE(bounded.left(end), lines.left(end));
  QVERIFY(bounded.endsWith(QStringLiteral("open it to read the rest.")));
  // No break at all: cut at the limit, never between the halves of a surrogate pair.
  QString emoji;
  while (emoji.size() < limit + 10) emoji += QString::fromUtf8("\xF0\x9F\x90\xA7");
  // With the x in front, high surrogates sit at odd indexes. The limit is even, so a cut exactly
  // there would keep index 1,048,575, a high surrogate, and lose its other half. Without the x the
  // pairs would line up with the limit and the check would prove nothing.
  emoji.prepend(QLatin1Char('x'));
  const QString cut = IndexedContent::boundedForPreview(emoji, limit);
  // The emoji hold no line feed, so the first one found belongs to the notice.
  const qsizetype cutEnd = cut.indexOf(QLatin1Char('\n'));
  QVERIFY(cutEnd <= limit);
  QVERIFY(!cut.at(cutEnd - 1).isHighSurrogate());
}

void PreviewTextTest::wrapLongLines_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<int>("maxLength");
  QTest::addColumn<QString>("wrapped");
  const QString letters(10000, 'a');
  QString twoBreaks = letters;
  // The later break goes in first, while 8194 still counts letters only; the second insertion then
  // moves it to 8195. Left are 4097, 4097 and 10,000 - 8194 = 1806 letters.
  twoBreaks.insert(8194, '\n');
  twoBreaks.insert(4097, '\n');
  QTest::newRow("10,000 letters at 4096: lines of 4097, 4097 and 1806") << letters << 4096 << twoBreaks;
  QTest::newRow("a short line is left alone") << "short text" << 4096 << "short text";
  QTest::newRow("one character") << "a" << 1 << "a";
  // The break takes the place of the space, so the text keeps its length of 11.
  QTest::newRow("white space is replaced") << "aaa bbb ccc" << 5 << "aaa\nbbb\nccc";
  // The comma stays on its line and the break is added after it. The seven letters that follow
  // offer no place to break, so six of them, one more than maxLength, fill a line, just as 4096
  // gives lines of 4097.
  QTest::newRow("after punctuation") << "aa,bbbbbbb" << 5 << "aa,\nbbbbbb\nb";
  QTest::newRow("existing line ends count") << "aaaa\nbbbb\ncccc" << 5 << "aaaa\nbbbb\ncccc";
}

void PreviewTextTest::wrapLongLines() {
  QFETCH(QString, text);
  QFETCH(int, maxLength);
  QFETCH(QString, wrapped);
  const QString result = LongLines::wrapLongLines(text, maxLength);
  QCOMPARE(result, wrapped);
  if (text.size() == 10000) {
    QCOMPARE(result.count('\n'), 2);
    const QStringList lines = result.split('\n');
    QCOMPARE((QList<qsizetype>{lines[0].size(), lines[1].size(), lines[2].size()}), (QList<qsizetype>{4097, 4097, 1806}));
  }
}

void PreviewTextTest::metadataSeparatorsBecomeReadable_data() {
  QTest::addColumn<QString>("value");
  QTest::addColumn<QString>("shown");
  // The three characters between a and b count as one separator; a ‖ standing alone gives a line
  // feed instead, as the next row shows.
  QTest::newRow("values of a field") << "a‖ↂ‖b" << "a / b";
  QTest::newRow("attribute items") << "k1＝v1‖k2＝v2" << "k1: v1\nk2: v2";
  QTest::newRow("further values") << "x⦚y⦚z" << "x ‧ y ‧ z";
  QTest::newRow("an empty value between two") << "x⦚⦚z" << "x ‧  ‧ z";
  QTest::newRow("two ＝: both shown") << "k＝a＝b" << "k: a: b";
}

void PreviewTextTest::metadataSeparatorsBecomeReadable() {
  QFETCH(QString, value);
  QFETCH(QString, shown);
  QCOMPARE(IndexedTextLayout::displayValue(value), shown);
}

void PreviewTextTest::headerLinesStandAboveAHalfHeightBreakAndTheBody() {
  MoreTextView view;
  IndexedContent content;
  content.title = "T";
  content.tags = "a‖ↂ‖b";
  content.text = "the body";
  IndexedTextLayout::layOut(&view, content);
  QCOMPARE(view.toPlainText(), QString("Title: T\nTags: a / b\n\nthe body"));
  QVERIFY(view.displaysPlainText());
  const QTextDocument* document = view.document();
  // Four blocks in a fixed order, one for each line of the plain text above; the third is the
  // empty break.
  const QTextBlock title = document->findBlockByNumber(0), tags = title.next(), spacer = tags.next(), body = spacer.next();
  // The header lines sit on the header background, the labels bold and the values not.
  for (const QTextBlock& line : {title, tags}) {
    // The expected colour comes from the view's own palette, so the check doesn't depend on the
    // desktop theme.
    QCOMPARE(line.blockFormat().background().color(), IndexedTextLayout::headerColor(view.palette()));
    QCOMPARE(line.begin().fragment().charFormat().fontWeight(), int(QFont::Bold));
  }
  // A fragment is a run of characters in one format, so this text shows that the bold run ends
  // after the label's space and the value starts the next fragment.
  QCOMPARE(tags.begin().fragment().text(), QString("Tags: "));
  QTextBlock::iterator value = tags.begin();
  ++value;
  QVERIFY(value.fragment().charFormat().fontWeight() != int(QFont::Bold));
  // The break is half the body's size and has no header background.
  QCOMPARE(spacer.charFormat().font().pointSizeF(), view.fixedWidthFont().pointSizeF() / 2);
  QCOMPARE(spacer.blockFormat().background().style(), Qt::NoBrush);
  QCOMPARE(body.text(), QString("the body"));
  QCOMPARE(body.blockFormat().background().style(), Qt::NoBrush);

  // Attribute keys are shown by their names, never as identifiers.
  content.spotlightMetadata = "kMDItemLogicalSize＝64‖kMDItemAuthors＝Ann⦚Tom";
  // The tags are still set, so finding the attributes in blocks 1 and 2 also fixes their place
  // above the tags.
  IndexedTextLayout::layOut(&view, content);
  const QString attributes = view.document()->findBlockByNumber(1).text() + "\n" + view.document()->findBlockByNumber(2).text();
  QVERIFY2(attributes.startsWith("File Metadata: ") && !attributes.contains("kMDItem"), qPrintable(attributes));
  // The ‖ between two attributes starts a new line without a label of its own, while the ⦚ within
  // a value becomes a dot on the same line.
  QVERIFY2(attributes.contains(": 64\n") && attributes.endsWith(": Ann ‧ Tom"), qPrintable(attributes));
  content.spotlightMetadata.clear();

  // Metadata with an empty text: the header lines and only the break.
  content.text.clear();
  content.tags.clear();
  IndexedTextLayout::layOut(&view, content);
  // Two line feeds mean three blocks: the title, the break and an empty last one.
  QCOMPARE(view.toPlainText(), QString("Title: T\n\n"));
}

void PreviewTextTest::textWithoutMetadataIsPlain() {
  MoreTextView view;
  IndexedContent content;
  content.text = QString(5000, 'x');
  IndexedTextLayout::layOut(&view, content);
  // 5000 letters at 4096 give lines of 4097 and 903, hence the two blocks below: neither a header
  // line nor a break is added.
  QCOMPARE(view.toPlainText(), LongLines::wrapLongLines(content.text, 4096));
  QCOMPARE(view.document()->blockCount(), 2);
  QCOMPARE(view.accessibleName(), QString("Preview"));
  QVERIFY(view.isReadOnly());
}

void PreviewTextTest::paletteColoursFollowTheWordIndexAndTheSoftSetting() {
  UserDefaults& defaults = UserDefaults::standardUserDefaults();
  // The defaults are shared by the whole process. The key is removed rather than set to false, so
  // the colours for an absent setting are what is checked.
  defaults.removeObjectForKey("HighlightColorSoft");
  QCOMPARE(HighlightPalette::lightHighlightColor(0), QColor::fromRgbF(1, 1, 0.5));
  // Six colours repeat: 6 wraps to 0, and 13 = 2 * 6 + 1 wraps to 1.
  QCOMPARE(HighlightPalette::lightHighlightColor(6), HighlightPalette::lightHighlightColor(0));
  QCOMPARE(HighlightPalette::lightHighlightColor(13), HighlightPalette::lightHighlightColor(1));
  QCOMPARE(HighlightPalette::mediumHighlightColor(3), QColor::fromRgbF(0.8f, 0.4f, 0.4f));
  defaults.setBool("HighlightColorSoft", true);
  // Same call, same index, other colour: the setting is looked up when a colour is asked for, so a
  // change takes effect without a restart.
  QCOMPARE(HighlightPalette::lightHighlightColor(0), QColor::fromRgbF(0.9f, 0.9f, 0.675f));
  QCOMPARE(HighlightPalette::appearanceHighlightColor(0, false), QColor::fromRgbF(0.9f, 0.9f, 0.675f));
  defaults.removeObjectForKey("HighlightColorSoft");
}

void PreviewTextTest::excerptLengthFollowsTheCursor_data() {
  QTest::addColumn<double>("cursor");
  QTest::addColumn<qsizetype>("extension");
  // A negative cursor means that none was set and gives the same length as 0.25. The casts matter,
  // since a row's values must have exactly the types of its columns.
  QTest::newRow("none set") << -1.0 << qsizetype(25);
  QTest::newRow("0") << 0.0 << qsizetype(10);
  QTest::newRow("0.25") << 0.25 << qsizetype(25);
  QTest::newRow("0.5") << 0.5 << qsizetype(133);
  QTest::newRow("1") << 1.0 << qsizetype(1000);
}

void PreviewTextTest::excerptLengthFollowsTheCursor() {
  QFETCH(double, cursor);
  QFETCH(qsizetype, extension);
  QCOMPARE(HitExtractor::extensionForCursor(cursor), extension);
}

void PreviewTextTest::excerptOfAHit_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<qsizetype>("at");
  QTest::addColumn<qsizetype>("length");
  QTest::addColumn<qsizetype>("extension");
  QTest::addColumn<QString>("excerpt");
  // The text ends 13 characters after the hit, short of the 25 allowed, so the excerpt stops at
  // the text's ends. The ellipses stand on both sides even though nothing was left out.
  QTest::newRow("a hit at the start") << "keeper of the light" << qsizetype(0) << qsizetype(6) << qsizetype(25)
                                      << "…keeper of the light…";
  QTest::newRow("no extension: the hit alone") << "the keeper rows" << qsizetype(4) << qsizetype(6) << qsizetype(0)
                                               << "…keeper…";
  // The hit moves when white space collapses: it is at 10 in the text but at 9 in the excerpt,
  // after the ellipsis and "one two ".
  QTest::newRow("line feeds and double spaces make one line")
      << "one  two\n\nkeeper\tthree" << qsizetype(10) << qsizetype(6) << qsizetype(25) << "…one two keeper three…";
  // Eight characters before the hit reach back to index 15, the last letter of gamma, and that
  // partial word is dropped. Eight after it end exactly with epsilon, which stays.
  QTest::newRow("cut at a word boundary")
      << "alpha beta gamma delta keeper epsilon zeta eta theta" << qsizetype(23) << qsizetype(6) << qsizetype(8)
      << "…delta keeper epsilon…";
}

void PreviewTextTest::excerptOfAHit() {
  QFETCH(QString, text);
  QFETCH(qsizetype, at);
  QFETCH(qsizetype, length);
  QFETCH(qsizetype, extension);
  QFETCH(QString, excerpt);
  HitExtractor::Range hit;
  // The hit comes back through the last argument, counted in the excerpt and not in the text.
  const QString result = HitExtractor::getExcerptFrom(text, {at, length}, extension, &hit);
  QCOMPARE(result, excerpt);
  // The returned range covers exactly the hit.
  QCOMPARE(result.mid(hit.location, hit.length), text.mid(at, length));
  // Only the ellipsis, a single character, stands before a hit at the start.
  if (at == 0) QCOMPARE(hit.location, qsizetype(1));
}

// The class is declared in this source file, so moc's output has to be included after it, where
// the class is complete.
QUORVAL_QTEST_MAIN(PreviewTextTest)
#include "PreviewText_test.moc"
