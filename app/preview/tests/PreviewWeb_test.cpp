// The web viewer of the preview on real pages: a local HTML file shows with its hits wrapped
// in highlight elements, marked on the scroller and listed; script, style and head text is
// never searched; a word split by markup is one word; the highlights of a search go before
// the next one and leave the page as it was; stepping through hits scrolls and selects them;
// export writes the page with its highlights and one UTF-8 declaration; remote content of a
// local page is not fetched until the user asks; zoom, pinch and printing.
#include <QMenu>
#include <QPrinter>
#include <QTimer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QToolButton>
#include <QWebEngineFindTextResult>
#include <QWebEnginePage>
#include <QWebEngineProfile>

#include "WebPreviewFixture.h"
#include "preview/HtmlFile.h"
#include "preview/JVMarkedScroller.h"
#include "preview/PreviewController.h"
#include "preview/PreviewHits.h"
#include "preview/PreviewPane.h"
#include "preview/PreviewViewerCommands.h"
#include "preview/WebHitHighlighter.h"
#include "preview/WebPreviewHolder.h"

namespace {
// The body shows two keepers, and a word split over two text nodes. Its script would write a third
// keeper if it ran, so the counts of two in the tests also depend on the page's own scripts
// staying off. The cells stand side by side without white space.
const QByteArray kKeeperPage =
    "<html><head><title>keeper of the head</title><script>var keeper = 1;</script>"
    "<style>.keeper { color: red }</style></head><body>"
    "<p>The <b>keeper</b> of the light.</p>"
    "<p>par<b>tial</b> keeper</p>"
    "<script>document.write('keeper')</script>"
    "<table><tr><td>left</td><td>right</td></tr></table>"
    "</body></html>";
}  // namespace

// Most tests get a preview of their own from showPage, so highlights, zoom and history don't pass
// from one to the next. The web profile and the application object are shared by the whole run,
// which makes the places of the first and last tests matter.
class PreviewWebTest : public QObject {
  Q_OBJECT
private slots:
  // Has to stay first: Qt Test runs the slots in the order of their declaration, and once a page
  // was shown a profile may exist for the rest of the run.
  void noWebEngineBeforeTheFirstWebPreview();
  void localPageShowsItsHitsHighlighted();
  void pageTextLeavesOutScriptStyleAndHead();
  void aFramesetPageGivesItsFramesTexts();
  void backAndForwardShowTheirPagesHighlighted();
  void findGoesToTheWord();
  void contextMenuOffersWhatAPreviewCanDo();
  void walkTextSeparatesBlocksAndCells_data();
  void walkTextSeparatesBlocksAndCells();
  void searchingAgainRemovesTheEarlierHighlights();
  void nextAndPreviousOccurrenceScrollAndSelect();
  void aLongPageIsMarkedWhole();
  void htmlFilesByName_data();
  void htmlFilesByName();
  void exportKeepsHighlightsAndDeclaresUtf8Once();
  void remoteContentIsNotFetchedUntilAsked();
  void zoomStepsAndLimits();
  void pinchZoomsOneStepPerTwentyPercent_data();
  void pinchZoomsOneStepPerTwentyPercent();
  void printingUsesNarrowMarginsAndRestoresThePrinters();
  // Last: it plays the application's end.
  void pagesGoWhenTheApplicationQuits();

private:
  // Shows `path` in a new preview searching for `words`, and waits until its hits are marked.
  std::unique_ptr<PreviewController> showPage(const QString& path, const QString& words);
};

// Returns null when the highlighting isn't finished within 30 seconds, so callers check the
// pointer before they use it. The caller owns the preview, and with it the view and page that the
// raw pointers taken from it refer to.
std::unique_ptr<PreviewController> PreviewWebTest::showPage(const QString& path, const QString& words) {
  auto preview = std::make_unique<PreviewController>(nullptr);
  preview->getContainerView()->resize(640, 480);
  preview->getContainerView()->show();
  // The words are set before the page is loaded, so that the search following the load already has
  // them.
  preview->setSearchString(words, true);
  // The spy has to exist before the load starts, or a finish that comes early would be missed and
  // the wait would run out.
  QSignalSpy finished(preview->hits()->webHighlighter(), &WebHitHighlighter::highlightingFinished);
  preview->updatePreviewWithWebFile(path, QFileInfo(path).fileName(), 0, 1);
  if (!finished.wait(30000)) return nullptr;
  return preview;
}

void PreviewWebTest::noWebEngineBeforeTheFirstWebPreview() {
  PreviewController preview(nullptr);
  IndexedContent content;
  content.text = "a plain text";
  preview.updatePreviewWithContents(content);
  QVERIFY(!preview.getContainerView()->webHolder()->existingWebView());
  // Looks through the application's children at every depth, so a profile started on the side
  // would be found as well as one made for a view.
  QVERIFY(qApp->findChildren<QWebEngineProfile*>().isEmpty());
}

void PreviewWebTest::localPageShowsItsHitsHighlighted() {
  auto preview = showPage(webtest::WritePage("keeper.html", kKeeperPage), "keeper partial");
  QVERIFY(preview);
  PreviewPane* pane = preview->getContainerView();
  QCOMPARE(pane->page(), PreviewPane::kWeb);
  MoreWebView* view = preview->getContainerView()->viewerCommands()->webView();
  QVERIFY(view);
  QCOMPARE(view->accessibleName(), QString("Web Preview"));
  QVERIFY(MoreWebView::previewProfile()->isOffTheRecord());
  // Two keepers of the body and "partial" across its two text nodes: three occurrences, four
  // elements; the keepers of the title, the scripts and the style are not among them.
  const QList<Occurrence>& hits = preview->hits()->webHighlighter()->occurrences();
  QCOMPARE(hits.size(), 3);
  QCOMPARE(webtest::HighlightElementCount(view), 4);
  const QString text = preview->hits()->webHighlighter()->searchedText();
  // The hits are read back from the searched text by their ranges. They come in page order and not
  // grouped by word, which is why partial stands between the keepers.
  QStringList found;
  for (const Occurrence& hit : hits) found << text.mid(hit.location, hit.length);
  QCOMPARE(found, (QStringList{"keeper", "partial", "keeper"}));
  // The index of the word within the search string: partial is the second of the two.
  QCOMPARE(hits[1].searchItemIdx, 1);
  // The excerpt runs on across the B element, whose borders leave no trace in it.
  QVERIFY2(hits[0].excerpt.contains("The keeper of the light"), qPrintable(hits[0].excerpt));
  // The element of a hit: black text on the word's colour, bold, 120 %.
  const QVariantList style = webtest::Evaluate(view,
                                               "var s = document.getElementsByTagName('span_custom')[0].style;"
                                               "[s.color, s.fontWeight, s.fontSize, s.backgroundColor !== '']")
                                 .toList();
  // The style is read as the browser writes it back, so black appears as an rgb value. The
  // background is tested only for being set, since its colour depends on the palette.
  QCOMPARE(style, (QVariantList{"rgb(0, 0, 0)", "bold", "120%", true}));
  // The element sits inside the B element; the title and the scripts are untouched.
  QCOMPARE(webtest::Evaluate(view, "document.getElementsByTagName('span_custom')[0].parentNode.nodeName").toString(),
           QString("B"));
  QCOMPARE(webtest::Evaluate(view, "document.title").toString(), QString("keeper of the head"));
  QCOMPARE(pane->webHolder()->scroller()->marks().size(), 3);
  // A mark's identifier is the index of its occurrence; a click on the mark hands it back to find
  // the hit.
  QCOMPARE(pane->webHolder()->scroller()->marks()[2].identifier, 2);
  // The first hit becomes current by itself, without a step to it.
  QCOMPARE(preview->hits()->currentOccurrence(), 0);
}

void PreviewWebTest::pageTextLeavesOutScriptStyleAndHead() {
  auto preview = showPage(webtest::WritePage("text.html", kKeeperPage), "keeper");
  QVERIFY(preview);
  // The text is asked of the page and comes back later by signal, so the spy is set up before the
  // request.
  QSignalSpy text(preview->getContainerView()->viewerCommands()->webView(), &MoreWebView::textReady);
  preview->getContainerView()->viewerCommands()->webView()->requestText();
  QVERIFY(text.wait(20000));
  // Text nodes join without separators: the split word stays whole, the paragraphs touch.
  QCOMPARE(text.first().first().toString(), QString("The keeper of the light.partial keeperleftright"));
  // This is another text than the one above: the highlighter builds its own and puts separators
  // between blocks and cells.
  const QString searched = preview->hits()->webHighlighter()->searchedText();
  // In this page "color" occurs only in the style and "head" only in the title, so finding either
  // would show that a part not displayed was walked.
  QVERIFY(!searched.contains("var keeper") && !searched.contains("color") && !searched.contains("head"));
}

void PreviewWebTest::aFramesetPageGivesItsFramesTexts() {
  // Both frames are written before the page that names them, and their relative addresses need
  // them in the same folder. The title of the first must not turn up in the text.
  webtest::WritePage("frame-a.html", "<html><head><title>A</title></head><body><p>first frame</p></body></html>");
  webtest::WritePage("frame-b.html", "<html><body><p>second frame</p></body></html>");
  auto preview = showPage(webtest::WritePage("frames.html",
                                             "<html><head><title>Frames</title></head>"
                                             "<frameset cols=\"50%,50%\"><frame src=\"frame-a.html\">"
                                             "<frame src=\"frame-b.html\"></frameset></html>"),
                          "frame");
  QVERIFY(preview);
  QSignalSpy text(preview->getContainerView()->viewerCommands()->webView(), &MoreWebView::textReady);
  // The frames load on their own and may not be there when the outer page is done. The macro
  // evaluates the lambda again until the answer holds both texts or the time is up.
  QTRY_VERIFY_WITH_TIMEOUT(
      [&] {
        // Drops the answer of the last attempt, so that first() below reads the one to this
        // request.
        text.clear();
        preview->getContainerView()->viewerCommands()->webView()->requestText();
        // The wait stands first because first() must not be called on an empty list, which is what
        // a timeout leaves.
        return text.wait(5000) && text.first().first().toString() == "first framesecond frame";
      }(),
      20000);
}

void PreviewWebTest::backAndForwardShowTheirPagesHighlighted() {
  // The word keeper appears three times here but counts as two hits: the one with the apostrophe
  // is taken as another word.
  const QString second =
      webtest::WritePage("second.html", "<html><body><p>the keeper and the keeper's keeper</p></body></html>");
  auto preview = showPage(webtest::WritePage("first.html", kKeeperPage), "keeper");
  QVERIFY(preview);
  WebPreviewHolder* holder = preview->getContainerView()->webHolder();
  // Takes whichever tool button is found first, so the next line makes sure it is the right one
  // before it is clicked.
  QToolButton* back = holder->findChild<QToolButton*>();  // the bar's first button
  QCOMPARE(back->accessibleName(), QString("Back"));
  QVERIFY(!back->isEnabled());
  QCOMPARE(preview->hits()->webHighlighter()->occurrences().size(), 2);
  // A link followed in the page (its page goes on): the new page is searched.
  QSignalSpy finished(preview->hits()->webHighlighter(), &WebHitHighlighter::highlightingFinished);
  // Loading through the view, rather than showing a new file in the preview, keeps the first page
  // in the history, so there is something to go back to.
  preview->getContainerView()->viewerCommands()->webView()->load(QUrl::fromLocalFile(second));
  QVERIFY(finished.wait(20000));
  // Both pages give two hits, so it is the file name that tells which of them is shown.
  QCOMPARE(preview->getContainerView()->viewerCommands()->webView()->url().fileName(), QString("second.html"));
  QCOMPARE(preview->hits()->webHighlighter()->occurrences().size(), 2);
  QVERIFY(back->isEnabled());
  back->click();
  // The same spy serves every step, since each wait looks for a new signal and not for those
  // already recorded.
  QVERIFY(finished.wait(20000));
  QCOMPARE(preview->getContainerView()->viewerCommands()->webView()->url().fileName(), QString("first.html"));
  QCOMPARE(preview->hits()->webHighlighter()->occurrences().size(), 2);
  // Still two elements and not four: coming back to a page doesn't wrap its hits a second time.
  QCOMPARE(webtest::HighlightElementCount(preview->getContainerView()->viewerCommands()->webView()), 2);
  preview->getContainerView()->viewerCommands()->webView()->goBackForward(1);
  QVERIFY(finished.wait(20000));
  QCOMPARE(preview->getContainerView()->viewerCommands()->webView()->url().fileName(), QString("second.html"));
}

void PreviewWebTest::findGoesToTheWord() {
  auto preview = showPage(webtest::WritePage("find.html", kKeeperPage), "light");
  QVERIFY(preview);
  // The search runs in the page and reports by signal; the second argument of findString chooses
  // the backward direction.
  QSignalSpy found(preview->getContainerView()->viewerCommands()->webView()->page(), &QWebEnginePage::findTextFinished);
  preview->getContainerView()->viewerCommands()->webView()->findString("keeper", false);
  QVERIFY(found.wait(20000));
  const auto result = found.first().first().value<QWebEngineFindTextResult>();
  QCOMPARE(result.numberOfMatches(), 2);  // the body's two, not the head's or the script's
  // Backwards from there: the other one.
  preview->getContainerView()->viewerCommands()->webView()->findString("keeper", true);
  QVERIFY(found.wait(20000));
  const int back = found.last().first().value<QWebEngineFindTextResult>().activeMatch();
  // Which of the two matches becomes active first is left open. What counts is that the backward
  // search lands on the other one, still within 1 to 2.
  QVERIFY(back >= 1 && back <= 2 && back != result.activeMatch());
}

void PreviewWebTest::contextMenuOffersWhatAPreviewCanDo() {
  auto preview = showPage(webtest::WritePage("menu.html", kKeeperPage), "keeper");
  QVERIFY(preview);
  MoreWebView* view = preview->getContainerView()->viewerCommands()->webView();
  QStringList shown;
  // The menu opens some time after the click, when the page has answered, so the test can't read
  // it straight after the release. A timer also keeps ticking if the menu runs an event loop of
  // its own.
  QTimer poll;  // reads the menu once it shows, then closes it
  connect(&poll, &QTimer::timeout, view, [&] {
    auto* menu = view->findChild<QMenu*>();
    if (!menu || !menu->isVisible()) return;
    // Stopped before the actions are read, so that a later tick can't add them to the list twice.
    poll.stop();
    for (QAction* action : menu->actions())
      if (!action->isSeparator()) shown << action->text();
    menu->close();
  });
  poll.start(20);
  // A right click reaches the page, whose menu request comes back to the view.
  QWidget* content = view->focusProxy();
  QVERIFY(content);
  QTest::mousePress(content, Qt::RightButton, {}, QPoint(20, 20));
  QTest::mouseRelease(content, Qt::RightButton, {}, QPoint(20, 20));
  QTRY_VERIFY_WITH_TIMEOUT(!shown.isEmpty(), 20000);
  // Separators were left out above, so this counts the real entries only.
  QCOMPARE(shown.size(), 5);  // Back, Forward, Reload, Copy, Select All: nothing to save or open
  for (const QString& text : shown) QVERIFY2(!text.contains("Save") && !text.contains("Source"), qPrintable(text));
}

void PreviewWebTest::walkTextSeparatesBlocksAndCells_data() {
  QTest::addColumn<QByteArray>("body");
  QTest::addColumn<QString>("expected");  // a part of the searched text
  // A block puts a line feed before and after its text, so two neighbours have two between them.
  // Without these separators the last word of one paragraph and the first of the next would be
  // searched as one word.
  QTest::newRow("paragraph around its text") << QByteArray("<p>one</p><p>two</p>") << QString("\none\n\ntwo\n");
  // A space goes before each cell's text and the table's end gives a line feed, so a and b stay
  // two words although the markup has nothing between them.
  QTest::newRow("cells without white space")
      << QByteArray("<table><tr><td>a</td><td>b</td></tr></table>") << QString("\n a b\n");
  QTest::newRow("line break") << QByteArray("x<br>y") << QString("x\ny");
  // Inline elements add no separator, which is what lets a word split by markup be found whole.
  QTest::newRow("markup inside a word") << QByteArray("<p>par<b>tial</b></p>") << QString("\npartial\n");
}

void PreviewWebTest::walkTextSeparatesBlocksAndCells() {
  QFETCH(QByteArray, body);
  QFETCH(QString, expected);
  // The word occurs in no row, so nothing is wrapped; the searched text is built even when there
  // are no hits.
  auto preview = showPage(webtest::WritePage("walk.html", "<html><body>" + body + "</body></html>"), "zzz");
  QVERIFY(preview);
  const QString searched = preview->hits()->webHighlighter()->searchedText();
  // Only a part is compared, since the walk may put separators of its own around the body's
  // content. Line feeds are spelled out to make a failure readable.
  QVERIFY2(searched.contains(expected), qPrintable(QString(searched).replace('\n', "\\n")));
}

void PreviewWebTest::searchingAgainRemovesTheEarlierHighlights() {
  // An empty search still reports that it finished, otherwise showPage would give up here. The
  // page is thus shown without highlights.
  auto preview = showPage(webtest::WritePage("again.html", kKeeperPage), "");
  QVERIFY(preview);
  MoreWebView* view = preview->getContainerView()->viewerCommands()->webView();
  // Taken before anything is wrapped; the end of the test compares against it.
  const QString original = webtest::Evaluate(view, "document.body.innerHTML").toString();
  QVERIFY(!original.isEmpty());
  QCOMPARE(webtest::HighlightElementCount(view), 0);

  QSignalSpy finished(preview->hits()->webHighlighter(), &WebHitHighlighter::highlightingFinished);
  preview->setSearchString("keeper partial", false);
  preview->startSearching();
  QVERIFY(finished.wait(20000));
  // Three hits, of which the split word takes two elements.
  QCOMPARE(webtest::HighlightElementCount(view), 4);
  // The second word switched off: only the keepers are wrapped.
  preview->highlightWords({true, false}, true);
  QVERIFY(finished.wait(20000));
  QCOMPARE(preview->hits()->webHighlighter()->occurrences().size(), 2);
  QCOMPARE(webtest::HighlightElementCount(view), 2);
  // No words: every element goes and the text nodes are whole again.
  preview->setSearchString("", false);
  preview->startSearching();
  QVERIFY(finished.wait(20000));
  QCOMPARE(webtest::Evaluate(view, "document.body.innerHTML").toString(), original);
  // Markup looks the same whether a text is one node or several, so the comparison above can't see
  // text left in pieces. Reading the first child's own value can.
  QCOMPARE(webtest::Evaluate(view, "document.querySelector('p:nth-of-type(2)').firstChild.nodeValue").toString(),
           QString("par"));
  QCOMPARE(preview->getContainerView()->webHolder()->scroller()->marks().size(), 0);
}

void PreviewWebTest::nextAndPreviousOccurrenceScrollAndSelect() {
  QByteArray body;
  // Paragraphs 5, 25 and 45 of the 60 hold the word, so the page is taller than the view and its
  // hits lie well apart.
  for (int i = 0; i < 60; ++i) body += i % 20 == 5 ? "<p>the keeper climbs</p>" : "<p>stairs and stairs</p>";
  auto preview = showPage(webtest::WritePage("long.html", "<html><body>" + body + "</body></html>"), "keeper");
  QVERIFY(preview);
  QCOMPARE(preview->hits()->webHighlighter()->occurrences().size(), 3);
  MoreWebView* view = preview->getContainerView()->viewerCommands()->webView();
  WebPreviewHolder* holder = preview->getContainerView()->webHolder();
  const QVector<JVMark>& marks = holder->scroller()->marks();
  QVERIFY(marks[0].location < marks[1].location && marks[1].location < marks[2].location);
  // Stepping stops at the ends instead of wrapping round: no previous at the first hit and,
  // further down, no next at the last.
  QVERIFY(!holder->previousButton()->isEnabled() && holder->nextButton()->isEnabled());

  holder->nextButton()->click();
  holder->nextButton()->click();
  // The current hit changes at once, while scrolling and selecting happen later in the page. That
  // is why this is compared directly and the page's state is waited for.
  QCOMPARE(preview->hits()->currentOccurrence(), 2);
  QVERIFY(!holder->nextButton()->isEnabled());
  // The hit's element is at the top of the view, selected; the scroller follows the page.
  QTRY_VERIFY_WITH_TIMEOUT(webtest::Evaluate(view, "window.scrollY").toDouble() > 0, 10000);
  QTRY_COMPARE_WITH_TIMEOUT(view->selectedText(), QString("keeper"), 10000);
  QTRY_VERIFY_WITH_TIMEOUT(holder->scroller()->value() > 0, 10000);
  // The word isn't split here, so element 2 is also hit 2. The rectangle's top is counted from the
  // visible area, and 0 to 40 pixels means the hit stands at its upper edge and isn't hidden above
  // it.
  const double top = webtest::Evaluate(view,
                                       "document.getElementsByTagName('span_custom')[2]"
                                       ".getBoundingClientRect().top")
                         .toDouble();
  QVERIFY2(top >= 0 && top < 40, qPrintable(QString::number(top)));

  holder->previousButton()->click();
  QCOMPARE(preview->hits()->currentOccurrence(), 1);
  // Dragging the scroller scrolls the page.
  holder->scroller()->setValue(0);
  QTRY_COMPARE_WITH_TIMEOUT(webtest::Evaluate(view, "window.scrollY").toDouble(), 0.0, 10000);
  // A click on a mark goes to its occurrence.
  emit holder->scroller()->markClicked(2);
  QCOMPARE(preview->hits()->currentOccurrence(), 2);
  QTRY_VERIFY_WITH_TIMEOUT(webtest::Evaluate(view, "window.scrollY").toDouble() > 0, 10000);
  // With the hit selected, it becomes the search string.
  QSignalSpy chosen(view, &MoreWebView::searchStringChosen);
  view->useSelectionForFind();
  QCOMPARE(chosen.size(), 1);
  QCOMPARE(chosen.first().first().toString(), QString("keeper"));
}

void PreviewWebTest::aLongPageIsMarkedWhole() {
  // More than one slice of walking and wrapping: every hit is wrapped once, listed in page
  // order and marked from the top down.
  QByteArray body;
  // The odd rows hold the word, 2000 of the 4000, each time split into two text nodes.
  for (int i = 0; i < 4000; ++i)
    body += "<div><p>row " + QByteArray::number(i) + (i % 2 ? " of the <i>kee</i>per</p>" : " stairs</p>") + "</div>";
  auto preview = showPage(webtest::WritePage("many.html", "<html><body>" + body + "</body></html>"), "keeper");
  QVERIFY(preview);
  const QList<Occurrence>& hits = preview->hits()->webHighlighter()->occurrences();
  QCOMPARE(hits.size(), 2000);
  QCOMPARE(webtest::HighlightElementCount(preview->getContainerView()->viewerCommands()->webView()),
           4000);  // two pieces per hit
  const QVector<JVMark>& marks = preview->getContainerView()->webHolder()->scroller()->marks();
  QCOMPARE(marks.size(), 2000);
  // Strictly rising positions rule out a hit listed twice as well as one out of order, also where
  // one slice ends and the next begins. The marks can be held to the same rule because each hit
  // has a row to itself.
  for (qsizetype i = 1; i < hits.size(); ++i) {
    QVERIFY(hits[i - 1].location < hits[i].location);
    QVERIFY(marks[i - 1].location < marks[i].location);
  }
  // Row 3999 is the last odd one, so the work reached the end of the page.
  QVERIFY(hits.last().excerpt.contains("row 3999 of the keeper"));
}

void PreviewWebTest::htmlFilesByName_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<bool>("html");
  QTest::newRow("html") << "page.html" << true;
  QTest::newRow("capitals") << "PAGE.HTM" << true;
  QTest::newRow("xhtml") << "page.xhtml" << true;
  QTest::newRow("text") << "page.txt" << false;
  // Without a dot there is no suffix, so the whole name doesn't count as one.
  QTest::newRow("html in the name only") << "html" << false;
  // Only the last suffix decides.
  QTest::newRow("pdf") << "page.html.pdf" << false;
}

void PreviewWebTest::htmlFilesByName() {
  QFETCH(QString, name);
  QFETCH(bool, html);
  // Nothing exists at this path: the answer comes from the name alone. The next call also needs
  // the file to be there.
  QCOMPARE(HtmlFile::isHtmlName("/docs/" + name), html);
  const QString path = webtest::WritePage(name, "<p>x</p>");
  QCOMPARE(HtmlFile::isExistingHtmlFile(path), html);
  // A fitting name without a file behind it isn't enough.
  QVERIFY(!HtmlFile::isExistingHtmlFile(path + ".gone.html"));
  QVERIFY(!HtmlFile::isExistingHtmlFile(QFileInfo(path).absolutePath()));  // a folder
}

void PreviewWebTest::exportKeepsHighlightsAndDeclaresUtf8Once() {
  // A Latin-1 page with two declarations of its own.
  const QByteArray page =
      "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=iso-8859-1\">"
      "<title>Caf\xe9</title><meta charset=\"iso-8859-1\"></head>"
      "<body><p>The keeper of the caf\xe9.</p></body></html>";
  auto preview = showPage(webtest::WritePage("latin.html", page), "keeper");
  QVERIFY(preview);
  // The bytes e9 above are é in Latin-1. They have to be decoded by the page's own declaration
  // before they can be written out as UTF-8.
  const QString out = qtestsupport::TestRoot() + "/exported.html";
  QSignalSpy exported(preview->getContainerView()->viewerCommands()->webView(), &MoreWebView::exportFinished);
  preview->getContainerView()->viewerCommands()->webView()->exportDocumentWithHighlights(out);
  QVERIFY(exported.wait(20000));
  // The second argument of the signal tells whether the file was written.
  QCOMPARE(exported.first().at(1).toBool(), true);
  QFile file(out);
  QVERIFY(file.open(QIODevice::ReadOnly));
  const QByteArray saved = file.readAll();
  // The new declaration comes first in the head, before the title with its accented letter.
  QVERIFY(saved.startsWith("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\">"));
  // Counts both forms of declaration, the short one and the one inside a content attribute. Either
  // of the page's own, if kept, would contradict the new one.
  QCOMPARE(saved.count("charset"), 1);
  QCOMPARE(saved.count("<span_custom"), 1);
  QVERIFY(saved.contains(QString("The <span_custom").toUtf8()));
  // The é is now two bytes, which a reader following the old declaration would show as two wrong
  // characters.
  QVERIFY(saved.contains(QString("caf\u00e9.").toUtf8()));
  // The shown page itself keeps its declarations.
  QCOMPARE(webtest::Evaluate(preview->getContainerView()->viewerCommands()->webView(),
                             "document.querySelectorAll('meta').length")
               .toInt(),
           2);
  // A folder that cannot be written: the failure is told.
  exported.clear();
  preview->getContainerView()->viewerCommands()->webView()->exportDocumentWithHighlights(
      "/proc/no-such-folder/out.html");
  QVERIFY(exported.wait(20000));
  QCOMPARE(exported.first().at(1).toBool(), false);
}

void PreviewWebTest::remoteContentIsNotFetchedUntilAsked() {
  QTcpServer server;
  // No port is given, so the system picks a free one and the page is written with it afterwards.
  QVERIFY(server.listen(QHostAddress::LocalHost));
  int connections = 0;
  connect(&server, &QTcpServer::newConnection, &server, [&] {
    while (QTcpSocket* socket = server.nextPendingConnection()) {
      ++connections;
      // Whether the content arrives is of no interest, only that it was asked for; a short refusal
      // ends the request.
      socket->write("HTTP/1.0 404 Not Found\r\nContent-Length: 0\r\n\r\n");
      socket->disconnectFromHost();
    }
  });
  const QByteArray remote = "http://127.0.0.1:" + QByteArray::number(server.serverPort());
  const QByteArray page = "<html><head><link rel=\"stylesheet\" href=\"" + remote +
                          "/style.css\"></head><body>"
                          "<p>the keeper</p><img src=\"" +
                          remote + "/picture.png\"></body></html>";
  auto preview = showPage(webtest::WritePage("remote.html", page), "keeper");
  QVERIFY(preview);
  WebPreviewHolder* holder = preview->getContainerView()->webHolder();
  // Waits until the view has noted a refused request. Counting connections before that could pass
  // merely because nothing had been asked for yet.
  QTRY_VERIFY_WITH_TIMEOUT(preview->getContainerView()->viewerCommands()->webView()->remoteContentWasBlocked(), 10000);
  QVERIFY(!holder->remoteContentBar()->isHidden());
  QCOMPARE(connections, 0);
  // Asked for, the page loads again with its remote content.
  QSignalSpy finished(preview->hits()->webHighlighter(), &WebHitHighlighter::highlightingFinished);
  // The spy is made before the click, since the click starts the new load.
  holder->loadRemoteContentButton()->click();
  QTRY_VERIFY_WITH_TIMEOUT(connections > 0, 20000);
  QVERIFY(holder->remoteContentBar()->isHidden());
  // The search may already have finished while the line before last was waiting. Looking at what
  // the spy has recorded catches that, whereas wait() would look for one more signal.
  QTRY_VERIFY_WITH_TIMEOUT(!finished.isEmpty(), 20000);  // the reloaded page is searched again
  QCOMPARE(preview->hits()->webHighlighter()->occurrences().size(), 1);
  // The next page is local again.
  const int before = connections;
  // A new preview while the first still exists: the user's consent there must not carry over to
  // this one.
  auto next = showPage(webtest::WritePage("remote2.html", page), "keeper");
  QVERIFY(next);
  QTRY_VERIFY_WITH_TIMEOUT(next->getContainerView()->viewerCommands()->webView()->remoteContentWasBlocked(), 10000);
  QCOMPARE(connections, before);
}

void PreviewWebTest::zoomStepsAndLimits() {
  auto preview = showPage(webtest::WritePage("zoom.html", kKeeperPage), "keeper");
  QVERIFY(preview);
  MoreWebView* view = preview->getContainerView()->viewerCommands()->webView();
  QCOMPARE(view->zoomFactor(), 1.0);
  view->zoomIn();
  // One step is a tenth here: up to 1.1, then two steps down through 1.0 to 0.9.
  QCOMPARE(view->zoomFactor(), 1.1);
  view->zoomOut();
  view->zoomOut();
  QCOMPARE(view->zoomFactor(), 0.9);
  view->zoomActualSize();
  QCOMPARE(view->zoomFactor(), 1.0);
  // More steps than there are sizes: those beyond the limit leave the zoom at 5.0 instead of
  // passing it. The same holds below at 0.25.
  for (int i = 0; i < 30; ++i) view->zoomIn();
  QVERIFY(!view->canZoomIn() && view->canZoomOut());
  QCOMPARE(view->zoomFactor(), 5.0);
  for (int i = 0; i < 30; ++i) view->zoomOut();
  QVERIFY(view->canZoomIn() && !view->canZoomOut());
  QCOMPARE(view->zoomFactor(), 0.25);
}

void PreviewWebTest::pinchZoomsOneStepPerTwentyPercent_data() {
  QTest::addColumn<double>("scale");
  QTest::addColumn<double>("magnification");
  QTest::addColumn<bool>("canZoom");
  QTest::addColumn<int>("steps");
  QTest::addColumn<double>("scaleAfter");
  // The change is added to the scale, 1.0 + 0.1 = 1.1. That stays below 1.2, so no step is taken
  // and the sum is kept for the next movement.
  QTest::newRow("small change") << 1.0 << 0.1 << true << 0 << 1.1;
  // The sum reaches 1.2, which gives one step, and is divided by 1.2 so that counting starts again
  // from 1.0.
  QTest::newRow("20 % wider: in") << 1.0 << 0.2 << true << 1 << 1.0;
  // 1.0 less a sixth is 1 / 1.2, the threshold for a step out; multiplied by 1.2 the scale is back
  // at 1.0.
  QTest::newRow("narrower to 1/1.2: out") << 1.0 << -(1.0 - 1.0 / 1.2) << true << -1 << 1.0;
  // No step is left to take, yet 1.3 is still divided by 1.2. The movement is used up and doesn't
  // pile up while the fingers go on spreading.
  QTest::newRow("at the largest size") << 1.0 << 0.3 << false << 0 << 1.3 / 1.2;
  // 0.3 - 1.0 would be -0.7, so the scale is held at 0.1. That gives a single step out, and 0.1 *
  // 1.2 = 0.12.
  QTest::newRow("never below 0.1") << 0.3 << -1.0 << true << -1 << 0.12;
}

void PreviewWebTest::pinchZoomsOneStepPerTwentyPercent() {
  QFETCH(double, scale);
  QFETCH(double, magnification);
  QFETCH(bool, canZoom);
  QFETCH(int, steps);
  QFETCH(double, scaleAfter);
  // The function changes scale in place, which the next line checks. The fetched value is a local
  // copy, so the table row stays as it is.
  QCOMPARE(MoreWebView::pinchZoomSteps(scale, magnification, canZoom, canZoom), steps);
  QVERIFY2(qAbs(scale - scaleAfter) < 1e-9, qPrintable(QString::number(scale)));
}

void PreviewWebTest::printingUsesNarrowMarginsAndRestoresThePrinters() {
  auto preview = showPage(webtest::WritePage("print.html", kKeeperPage), "keeper");
  QVERIFY(preview);
  QPrinter printer(QPrinter::HighResolution);
  // Printing to a file needs no printer on the machine.
  printer.setOutputFormat(QPrinter::PdfFormat);
  const QString out = qtestsupport::TestRoot() + "/printed.pdf";
  printer.setOutputFileName(out);
  const QMarginsF own(56.7, 56.7, 56.7, 56.7);  // 20 mm
  printer.setPageMargins(own, QPageLayout::Point);
  QSignalSpy printed(preview->getContainerView()->viewerCommands()->webView(), &QWebEngineView::printFinished);
  // The call returns while the page is still being printed. The printer object has to stay alive
  // until printFinished, which the test waits for below.
  preview->getContainerView()->viewerCommands()->webView()->printTo(&printer);
  // Has to be checked before the wait, because the narrow margins are in place only while the
  // printing runs.
  QCOMPARE(printer.pageLayout().margins(QPageLayout::Point).left(), MoreWebView::kPrintMarginPoints);
  QVERIFY(printed.wait(30000));
  QCOMPARE(printed.first().first().toBool(), true);
  QVERIFY(QFileInfo(out).size() > 0);
  const QMarginsF after = printer.pageLayout().margins(QPageLayout::Point);
  // Compared with some tolerance, since margins may be rounded when they are set and read back.
  QVERIFY(qAbs(after.left() - own.left()) < 0.1 && qAbs(after.bottom() - own.bottom()) < 0.1);
}

void PreviewWebTest::pagesGoWhenTheApplicationQuits() {
  auto preview = showPage(webtest::WritePage("quit.html", kKeeperPage), "keeper");
  QVERIFY(preview);
  MoreWebView* view = preview->getContainerView()->viewerCommands()->webView();
  // The signal is private to the application class and can't be emitted from here, so it is
  // invoked by name. The direct connection means that its handlers have run when the call returns.
  QVERIFY(QMetaObject::invokeMethod(qApp, "aboutToQuit", Qt::DirectConnection));
  // The pages go at once while the view itself is still there, because a page must not outlive the
  // profile it belongs to.
  QVERIFY(view->findChildren<QWebEnginePage*>().isEmpty());
  // The view takes no more scripts, and goes later without its page.
  bool answered = false;
  // The callback refers to a local variable, so the preview is let go below while that variable
  // still exists.
  view->runPreviewScript("1", [&](const QVariant&) { answered = true; });
  QVERIFY(!answered);
  preview.reset();
}

QUORVAL_QTEST_MAIN(PreviewWebTest)
#include "PreviewWeb_test.moc"
