// The PDF viewer of the preview, with real Poppler documents written by the test: a document
// opens at its first hit, the hits lie where Poppler's own text boxes put the words, stepping
// moves from page to page; going to a page outside the document changes nothing; damaged files
// show a message; the copy exported with highlights carries one annotation per hit; only the
// pages in sight are rendered; the display settings are kept per settings name; screen
// readers read the page in sight.
#include <QAccessible>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QSignalSpy>
#include <QToolButton>
#include <QtTest>
#include <optional>

#include "../src/PdfViewMenu.h"
#include "PdfFixture.h"
#include "preview/HighlightsExport.h"
#include "preview/JVMarkedScroller.h"
#include "preview/MorePDFView.h"
#include "preview/PdfFile.h"
#include "preview/PdfFindRouting.h"
#include "preview/PdfHitHighlighter.h"
#include "preview/PdfPageImages.h"
#include "preview/PdfViewCommands.h"
#include "preview/PdfViewScale.h"
#include "preview/PreviewController.h"
#include "preview/PreviewHits.h"
#include "preview/PreviewPane.h"
#include "qtestsupport/QtTestEnvironment.h"
#include "toolkit/UserDefaults.h"

namespace {
// Fixtures live flat under the test root, so a file that initTestCase() wrote is found again by
// name in every later test.
QString Path(const QString& name) { return qtestsupport::TestRoot() + "/" + name; }

// The rectangles are the same within a point (Poppler's search and its text boxes round
// differently).
bool Near(const QRectF& a, const QRectF& b) {
  // Each edge is compared on its own and must differ by less than one point. A box moved by 0.9
  // passes, and one whose right edge alone is off by 1.2 fails even if the other three agree.
  return std::abs(a.left() - b.left()) < 1.0 && std::abs(a.top() - b.top()) < 1.0 &&
         std::abs(a.right() - b.right()) < 1.0 && std::abs(a.bottom() - b.bottom()) < 1.0;
}
}  // namespace

// Drives one PreviewController through its public calls and reads the outcome back from the pane,
// the view, the hit list and the marks. The documents are written once for the whole class, while
// every test and every data row gets a controller of its own. Loading, searching and rendering
// finish later on the event loop, so the tests wait with QTRY before they compare. The stored user
// defaults outlive a controller: a test that changes zoom or display mode has to remove those
// keys, or the next view starts with them.
class PreviewPDFTest : public QObject {
  Q_OBJECT
private slots:
  // Qt Test runs this once, then init() and cleanup() around each test and each data row. A
  // _data() function runs before init(), so it must not touch mPreview or view().
  void initTestCase();
  void init();
  void cleanup();
  void opensAtTheFirstHitWithTheRectanglesOfPopplersTextBoxes();
  void aWordSwitchedOffIsNeitherDrawnNorListed();
  void goToPageOutsideTheDocumentChangesNothing_data();
  void goToPageOutsideTheDocumentChangesNothing();
  void aFileThatCannotBeReadShowsAMessage_data();
  void aFileThatCannotBeReadShowsAMessage();
  void exportWritesOneHighlightAnnotationPerHit();
  void onlyThePagesInSightAreRendered();
  void displaySettingsAreKeptPerSettingsName();
  void modesAndRotationLayThePagesOut();
  void screenReadersReadThePageInSight();
  void aClickOnAMarkGoesToItsHit();
  void thePromptsGoToThePageAndZoomTyped();
  void theMenuOffersWhatTheViewCanDo();
  void scrollingPastMarksMakesTheNearestHitCurrent();
  void findCommandsGoToTheWindow();
  void aPaneClosedWhileItsPdfIsReadIsLeftAlone();
  void theReadingWidthFollowsItsSetting_data();
  void theReadingWidthFollowsItsSetting();
  void aPageFittedToTheWidthSettlesItsScrollBar_data();
  void aPageFittedToTheWidthSettlesItsScrollBar();

private:
  // Only starts the loading and returns; callers wait for the page or for the highlighter to
  // finish. Several words in searchString are separate search words, each with its own hits.
  void open(const QString& path, const QString& searchString);
  // Asks the pane anew on each call, so it follows a replaced controller. It needs a living pane
  // and must not be used once the pane is deleted.
  MorePDFView* view() const { return mPreview->getContainerView()->pdfView(); }
  // Made by init() and dropped by cleanup(). aPaneClosedWhileItsPdfIsReadIsLeftAlone() also
  // replaces it in the middle of a test.
  std::unique_ptr<PreviewController> mPreview;
};

void PreviewPDFTest::initTestCase() {
  // The hit counts of many tests rest on these words: "keeper" stands once on each page, "ship"
  // only on the second, and "the" three times on the first page (with the capital one) and once on
  // the second.
  QVERIFY(
      pdftest::WritePdf(Path("two-pages.pdf"),
                        {{{{72, 100}, "The lighthouse keeper climbs the stairs"}, {{72, 130}, "and trims the wick"}},
                         {{{72, 200}, "A ship passes far out"}, {{200, 400}, "the keeper waves"}}}));
  QList<QList<pdftest::Line>> many;
  // One "keeper" a page makes the hit number equal to the zero-based page number: hit 20 is on
  // page 20, whose text says "Page 21". The tests of marks and scrolling use this.
  for (int i = 0; i < 30; ++i) many.append({{{72, 100}, QString("Page %1 of the long log, keeper").arg(i + 1)}});
  QVERIFY(pdftest::WritePdf(Path("thirty-pages.pdf"), many));
  // A page of a scan: wide and short, so that fitted to the width it is about as tall as a
  // preview pane.
  QVERIFY(pdftest::WritePdf(Path("wide-page.pdf"), {{{{72, 100}, "Quillwort grows beside the pond"}}},
                            QPageSize(QSizeF(612, 216), QPageSize::Point)));
}

// The window size decides how many pages are in sight and what a page fitted to the width
// measures. The pane has to be exposed first, since rendering and visibility checks need a window
// that is really shown.
void PreviewPDFTest::init() {
  mPreview = std::make_unique<PreviewController>(nullptr);
  mPreview->getContainerView()->resize(600, 700);
  mPreview->getContainerView()->show();
  QVERIFY(QTest::qWaitForWindowExposed(mPreview->getContainerView()));
}

void PreviewPDFTest::cleanup() { mPreview.reset(); }

void PreviewPDFTest::open(const QString& path, const QString& searchString) {
  // The words are set before the file, so that they are already known when its text is searched.
  mPreview->setSearchString(searchString, true);
  mPreview->updatePreviewWithPDFFile(path);
}

void PreviewPDFTest::opensAtTheFirstHitWithTheRectanglesOfPopplersTextBoxes() {
  open(Path("two-pages.pdf"), "keeper");
  PreviewPane* pane = mPreview->getContainerView();
  // The file is read in the background, so the pane turns to the PDF page only after some rounds
  // of the event loop.
  QTRY_COMPARE(pane->page(), PreviewPane::kPDF);
  QCOMPARE(view()->pageCount(), 2);
  QTRY_VERIFY(mPreview->hits()->pdfHighlighter()->finished());
  // A reference into the live list, still used after the button clicks below. Stepping from hit to
  // hit must therefore leave the list in place.
  const QList<Occurrence>& hits = mPreview->hits()->occurrences();
  QCOMPARE(hits.size(), 2);
  // Each page holds one hit, so hit n must be on page n. That also proves the list is in page
  // order.
  for (int n = 0; n < 2; ++n) {
    const QList<QRectF> poppler = pdftest::PopplerBoxesOf(Path("two-pages.pdf"), n, "keeper");
    QCOMPARE(poppler.size(), 1);
    QCOMPARE(hits[n].page, n);
    QVERIFY2(Near(hits[n].rect, poppler.first()), qPrintable(QString("hit %1: (%2, %3, %4 x %5), Poppler (%6, %7)")
                                                                 .arg(n)
                                                                 .arg(hits[n].rect.x())
                                                                 .arg(hits[n].rect.y())
                                                                 .arg(hits[n].rect.width())
                                                                 .arg(hits[n].rect.height())
                                                                 .arg(poppler.first().x())
                                                                 .arg(poppler.first().y())));
    // excerptHit counts from the start of the excerpt, not of the page, so cutting that range out
    // of the excerpt must give back the word itself.
    QCOMPARE(hits[n].excerpt.mid(hits[n].excerptHit.location, hits[n].excerptHit.length), QString("keeper"));
  }
  // The first hit is where it was drawn: after "The lighthouse " from 72 points in, on the
  // line whose baseline is at 100.
  QFont font("DejaVu Sans");
  // The font and size have to be those the fixture draws with, as the expected left edge is 72
  // plus the measured width of the words before the hit. Six points of slack cover differences in
  // text measuring.
  font.setPixelSize(12);
  const double left = 72 + QFontMetricsF(font).horizontalAdvance("The lighthouse ");
  QVERIFY2(std::abs(hits[0].rect.left() - left) < 6 && hits[0].rect.top() < 100 && hits[0].rect.bottom() > 96,
           qPrintable(QString("%1 %2 %3 expected left %4")
                          .arg(hits[0].rect.left())
                          .arg(hits[0].rect.top())
                          .arg(hits[0].rect.bottom())
                          .arg(left)));
  // The view's own count of drawn highlights is checked apart from the occurrence list, as one
  // could change without the other.
  QCOMPARE(view()->hits()->highlightCount(), 2);
  // One mark per hit, numbered as the occurrences, the second further down.
  const QVector<JVMark>& marks = pane->pdfScroller()->marks();
  QCOMPARE(marks.size(), 2);
  QCOMPARE(marks[0].identifier, 0);
  QCOMPARE(marks[1].identifier, 1);
  QVERIFY(marks[1].location > marks[0].location);
  // It opened at the first hit; Next Match goes to the second page.
  QCOMPARE(mPreview->hits()->currentOccurrence(), 0);
  // Pages are counted from zero here, so this is the first page.
  QCOMPARE(view()->actualCurrentPage(), 0);
  QVERIFY(pane->nextButton()->isEnabled());
  pane->nextButton()->click();
  QCOMPARE(mPreview->hits()->currentOccurrence(), 1);
  QCOMPARE(view()->actualCurrentPage(), 1);
  // Turns the hit's rectangle from page points into the coordinates of the laid-out document, in
  // which the scroll bar's value is the top of the visible part. The whole rectangle has to lie
  // between that value and the value plus the viewport's height.
  const QRectF shown = view()->pageLayout().mapFromPage(1, hits[1].rect);
  const int top = view()->verticalScrollBar()->value();
  QVERIFY(shown.top() >= top && shown.bottom() <= top + view()->viewport()->height());
  pane->previousButton()->click();
  QCOMPARE(view()->actualCurrentPage(), 0);
}

// Three hits at first: "keeper" on both pages and "ship" on the second. With the first word off,
// only "ship" remains, and the list, the drawn highlights and the marks must all drop to one.
void PreviewPDFTest::aWordSwitchedOffIsNeitherDrawnNorListed() {
  open(Path("two-pages.pdf"), "keeper ship");
  QTRY_VERIFY(mPreview->hits()->pdfHighlighter()->finished());
  QCOMPARE(mPreview->hits()->occurrences().size(), 3);
  // The flags stand in the order of the search words, so false belongs to "keeper" and true to
  // "ship".
  mPreview->highlightWords({false, true}, true);
  // Changing the words can start the highlighter again, so its end is awaited a second time before
  // anything is counted.
  QTRY_VERIFY(mPreview->hits()->pdfHighlighter()->finished());
  QCOMPARE(mPreview->hits()->occurrences().size(), 1);
  QCOMPARE(mPreview->hits()->occurrences().first().page, 1);
  QCOMPARE(view()->hits()->highlightCount(), 1);
  QCOMPARE(mPreview->getContainerView()->pdfScroller()->marks().size(), 1);
}

void PreviewPDFTest::goToPageOutsideTheDocumentChangesNothing_data() {
  QTest::addColumn<QString>("typed");
  QTest::addColumn<bool>("goes");
  // The typed number counts from one and this column from zero: "2" leads to 1. The refused rows
  // expect 1 because the test starts on the second page and has to stay there.
  QTest::addColumn<int>("page");
  QTest::newRow("page 2") << "2" << true << 1;
  // Blanks around the number are accepted.
  QTest::newRow("page 1") << " 1 " << true << 0;
  QTest::newRow("0") << "0" << false << 1;
  QTest::newRow("beyond the last") << "3" << false << 1;
  QTest::newRow("negative") << "-1" << false << 1;
  QTest::newRow("not a number") << "two" << false << 1;
}

void PreviewPDFTest::goToPageOutsideTheDocumentChangesNothing() {
  QFETCH(QString, typed);
  QFETCH(bool, goes);
  QFETCH(int, page);
  open(Path("two-pages.pdf"), "");
  QTRY_COMPARE(mPreview->getContainerView()->page(), PreviewPane::kPDF);
  // A fixed zoom keeps the layout from being fitted to the width, so the scroll position can be
  // compared exactly.
  view()->scale()->setVisibleScaleFactor(1.0);
  view()->goToPage(1);
  const int before = view()->verticalScrollBar()->value();
  QCOMPARE(view()->commands()->goToPageFromField(typed), goes);
  QCOMPARE(view()->actualCurrentPage(), page);
  // The current page alone would not show a small scroll within the page, so a refused number must
  // also leave the scroll bar's value untouched.
  if (!goes) QCOMPARE(view()->verticalScrollBar()->value(), before);
}

// Writes the damaged files as well as the rows. It can cut up two-pages.pdf because initTestCase()
// has already written it.
void PreviewPDFTest::aFileThatCannotBeReadShowsAMessage_data() {
  QTest::addColumn<QString>("path");
  QTest::addColumn<QString>("message");
  const QString damaged = "This PDF document cannot be shown: it is damaged or unreadable.";
  QVERIFY(pdftest::WriteTruncatedCopy(Path("two-pages.pdf"), Path("truncated.pdf"), 300));
  QFile text(Path("not-a.pdf"));
  // Starts like a PDF but holds no document, so a check of the first bytes alone would let it
  // through.
  QVERIFY(text.open(QIODevice::WriteOnly) && text.write("%PDF-1.4\nthis is no document\n") > 0);
  text.close();
  QFile empty(Path("empty.pdf"));
  // Opening for writing creates the file with no bytes in it, which is all this row needs.
  QVERIFY(empty.open(QIODevice::WriteOnly));
  empty.close();
  QTest::newRow("truncated") << Path("truncated.pdf") << damaged;
  QTest::newRow("not a PDF") << Path("not-a.pdf") << damaged;
  QTest::newRow("empty") << Path("empty.pdf") << damaged;
  // No test of this class writes this file, so the path leads nowhere. A missing file gets the
  // same message as a damaged one.
  QTest::newRow("gone") << Path("gone.pdf") << damaged;
  QVERIFY(pdftest::WriteLockedPdf(Path("locked.pdf")));
  // A locked document is told apart from a damaged one and has its own message.
  QTest::newRow("locked") << Path("locked.pdf") << "This PDF document is locked with a password.";
}

void PreviewPDFTest::aFileThatCannotBeReadShowsAMessage() {
  QFETCH(QString, path);
  QFETCH(QString, message);
  open(path, "keeper");
  PreviewPane* pane = mPreview->getContainerView();
  QTRY_COMPARE(pane->page(), PreviewPane::kMessage);
  QVERIFY(pane->findChild<QLabel*>() != nullptr);
  bool shown = false;
  // The pane may hold several labels, hidden ones among them, so one that is visible and has
  // exactly this text is looked for.
  for (QLabel* label : pane->findChildren<QLabel*>()) shown = shown || (label->isVisible() && label->text() == message);
  QVERIFY(shown);
  QCOMPARE(mPreview->hits()->occurrences().size(), 0);
  // The pane goes on: a good document after it shows.
  open(Path("two-pages.pdf"), "keeper");
  // The same controller is used again, so an error must leave nothing behind that blocks the next
  // file.
  QTRY_COMPARE(pane->page(), PreviewPane::kPDF);
}

// Counts the hits page by page, exports, then reads the copy back with Poppler and checks both the
// number and the place of the highlights.
void PreviewPDFTest::exportWritesOneHighlightAnnotationPerHit() {
  open(Path("two-pages.pdf"), "keeper the");
  QTRY_VERIFY(mPreview->hits()->pdfHighlighter()->finished());
  QList<int> hitsPerPage{0, 0};
  for (const Occurrence& o : mPreview->hits()->occurrences()) ++hitsPerPage[int(o.page)];
  // Upper and lower case count alike, or the "The" that begins the first line would be missing and
  // the first page would have three hits.
  QCOMPARE(hitsPerPage, (QList<int>{4, 2}));  // keeper, the, the, the / the, keeper
  QFuture<bool> written = mPreview->highlightsExport()->exportDocumentWithHighlightsToFile(Path("exported.pdf"));
  // Waits with the event loop running instead of blocking on the future, so that work which needs
  // this thread can still be done.
  QTRY_VERIFY(written.isFinished());
  QVERIFY(written.result());
  std::unique_ptr<Poppler::Document> copy = Poppler::Document::load(Path("exported.pdf"));
  QVERIFY(copy && copy->numPages() == 2);
  for (int p = 0; p < 2; ++p) {
    std::unique_ptr<Poppler::Page> page = copy->page(p);
    int highlights = 0;
    for (const std::unique_ptr<Poppler::Annotation>& a : page->annotations()) {
      // Annotations of other kinds are passed over and do not count towards the total.
      if (a->subType() != Poppler::Annotation::AHighlight) continue;
      ++highlights;
      // Each lies over a hit of its page.
      const QRectF box = a->boundary();
      const QSizeF size = page->pageSizeF();
      const QRectF points(box.x() * size.width(), box.y() * size.height(), box.width() * size.width(),
                          box.height() * size.height());
      bool overHit = false;
      for (const Occurrence& o : mPreview->hits()->occurrences())
        overHit = overHit || (o.page == p && Near(o.rect, points));
      QVERIFY(overHit);
    }
    // Being over some hit is not enough, as a missing annotation would go unnoticed; the number
    // has to agree with the page's hits too.
    QCOMPARE(highlights, hitsPerPage[p]);
  }
  // The file shown is left as it was.
  std::unique_ptr<Poppler::Document> original = Poppler::Document::load(Path("two-pages.pdf"));
  // The export must go into the copy alone, so the source file still has no annotations on its
  // first page.
  QCOMPARE(int(original->page(0)->annotations().size()), 0);
  // Nothing shown in the PDF viewer: nothing is written.
  mPreview->updatePreviewWithNothing();
  QFuture<bool> none = mPreview->highlightsExport()->exportDocumentWithHighlightsToFile(Path("none.pdf"));
  // Not awaited: with no PDF shown the future has to come back already finished, with false as its
  // result.
  QVERIFY(none.isFinished() && !none.result());
  QVERIFY(!QFile::exists(Path("none.pdf")));
}

void PreviewPDFTest::onlyThePagesInSightAreRendered() {
  // Set up before the file is opened, so that the first pageShown signal cannot be missed.
  QSignalSpy shown(view(), &MorePDFView::pageShown);
  open(Path("thirty-pages.pdf"), "keeper");
  QTRY_COMPARE(mPreview->getContainerView()->page(), PreviewPane::kPDF);
  QTRY_VERIFY(view()->pageImages()->pageIsRendered(0));
  QTRY_VERIFY(shown.size() >= 1);
  QCOMPARE(shown.first().first().toInt(), 0);
  // A fixed wait, because the point is that something does not happen: there is no event to wait
  // for when pages are left unrendered.
  QTest::qWait(300);  // the pages around come too, and no more
  const int inSight =
      int(view()->pageLayout().pagesIn(QRectF(0, 0, view()->viewport()->width(), view()->viewport()->height())).size());
  // Two pages beyond those in sight are allowed. With two in sight, up to four may be cached out
  // of thirty.
  QVERIFY(view()->pageImages()->cachedPageCount() <= inSight + 2);
  QVERIFY(!view()->pageImages()->pageIsRendered(20));
  view()->goToPage(20);
  QTRY_VERIFY(view()->pageImages()->pageIsRendered(20));
  // At the highest zoom a page is rendered no finer than its share of memory allows.
  view()->scale()->setVisibleScaleFactor(16);
  QTRY_VERIFY(view()->pageImages()->pageIsRendered(view()->actualCurrentPage()));
  const qint64 bytes = view()->pageImages()->renderedBytes(view()->actualCurrentPage());
  // The budget may be passed by one percent, which leaves room for rounding the image up to whole
  // pixels. Zero bytes would mean that no image was kept.
  QVERIFY2(bytes > 0 && bytes <= PdfPageImages::kPageImageBytes * 1.01, qPrintable(QString::number(bytes)));
  // Setting a zoom by hand turns fitting to the width off and stores that.
  // displaySettingsAreKeptPerSettingsName() expects a fresh state, so the key is removed here.
  UserDefaults::standardUserDefaults().removeObjectForKey("PDFAutoScales");
  // All thirty pages are searched although only a few were rendered: finding hits does not depend
  // on page images.
  QTRY_COMPARE(mPreview->hits()->occurrences().size(), 30);
  QCOMPARE(mPreview->getContainerView()->pdfScroller()->marks().size(), 30);
}

// Follows the settings from the view into the user defaults and back into a new view. The first
// checks hold only while no display keys are stored.
void PreviewPDFTest::displaySettingsAreKeptPerSettingsName() {
  UserDefaults& defaults = UserDefaults::standardUserDefaults();
  MorePDFView* v = view();
  // A fresh installation: fitted to the width, one page under another, at the real size.
  QVERIFY(v->settings().autoScales);
  QCOMPARE(v->settings().mode, PdfPageLayout::kSinglePageContinuous);
  QVERIFY(v->settings().usePhysicalScreenResolution);
  QVERIFY(!v->settings().pageBreaks);
  QCOMPARE(v->settings().displayBox, PdfDisplaySettings::kCropBox);
  QCOMPARE(v->defaults().name("AutoScales"), QString("PDFAutoScales"));
  open(Path("two-pages.pdf"), "");
  QTRY_COMPARE(mPreview->getContainerView()->page(), PreviewPane::kPDF);
  v->commands()->zoomActualSize();
  QVERIFY(!defaults.boolForKey("PDFAutoScales"));
  QCOMPARE(defaults.doubleForKey("PDFScaleFactor"), 1.0);
  QCOMPARE(v->scale()->visibleScaleFactor(), 1.0);
  // With the physical resolution in use, a visible zoom of 1.0 means real size: at 96 dots per
  // inch the scale is 96 / 72, about 1.33 pixels per point.
  QVERIFY(std::abs(v->scale()->scaleFactor() - v->scale()->screenDPI() / 72.0) < 1e-9);
  // A zoom of zero is refused and the old zoom stays.
  QVERIFY(!v->commands()->zoomToField("0"));
  QCOMPARE(v->scale()->visibleScaleFactor(), 1.0);
  // The field takes percent and the stored factor is a fraction, so 150 is kept as 1.5.
  QVERIFY(v->commands()->zoomToField("150"));
  QCOMPARE(defaults.doubleForKey("PDFScaleFactor"), 1.5);
  v->commands()->displayFacingPages();
  // Stored as a number; the new view below reads this 3 back as kTwoUpContinuous.
  QCOMPARE(defaults.integerForKey("PDFDisplayMode"), 3);
  // Another settings name keeps its own set; the pane's is read again by a new view.
  MorePDFView detached;
  // The name goes between "PDF" and the setting, and the view then takes up the values under the
  // new keys. None are stored there, so it shows the defaults and not the 150 percent saved above.
  detached.setDefaultsName("Detached");
  QCOMPARE(detached.defaults().name("AutoScales"), QString("PDFDetachedAutoScales"));
  QVERIFY(detached.settings().autoScales);
  QCOMPARE(detached.settings().mode, PdfPageLayout::kSinglePageContinuous);
  // Keeps the standard settings name, so its constructor reads what the pane's view has just
  // stored.
  MorePDFView again;
  QVERIFY(!again.settings().autoScales);
  QCOMPARE(again.scale()->visibleScaleFactor(), 1.5);
  QCOMPARE(again.settings().mode, PdfPageLayout::kTwoUpContinuous);
  for (const char* key : {"PDFAutoScales", "PDFScaleFactor", "PDFDisplayMode"}) defaults.removeObjectForKey(key);
}

void PreviewPDFTest::modesAndRotationLayThePagesOut() {
  open(Path("thirty-pages.pdf"), "");
  QTRY_COMPARE(mPreview->getContainerView()->page(), PreviewPane::kPDF);
  MorePDFView* v = view();
  UserDefaults& defaults = UserDefaults::standardUserDefaults();
  // A command with the mode expected after it. Each row starts from the mode the row before left,
  // so the order of the table matters.
  struct Case {
    void (PdfViewCommands::*command)();
    PdfPageLayout::DisplayMode mode;
  };
  // Facing pages while continuous stay continuous; toggling continuity keeps two pages.
  const Case cases[] = {{&PdfViewCommands::displayFacingPages, PdfPageLayout::kTwoUpContinuous},
                        {&PdfViewCommands::displayContinuous, PdfPageLayout::kTwoUp},
                        {&PdfViewCommands::displaySinglePages, PdfPageLayout::kSinglePage},
                        {&PdfViewCommands::displayContinuous, PdfPageLayout::kSinglePageContinuous}};
  for (const Case& c : cases) {
    (v->commands()->*c.command)();
    QCOMPARE(v->settings().mode, c.mode);
  }
  v->commands()->displayFacingPages();
  // A reference to the view's own layout, so the checks below see the pages move after each
  // command without fetching it again.
  const PdfPageLayout& layout = v->pageLayout();
  QCOMPARE(layout.pageRect(0).top(), layout.pageRect(1).top());  // side by side
  QVERIFY(layout.pageRect(1).left() > layout.pageRect(0).right() - 1);
  // In book mode page 0 stands alone and the pairs shift by one: 1 and 2 now share a row, where 0
  // and 1 did before.
  v->commands()->toggleBookMode();
  QVERIFY(layout.pageRect(1).top() > layout.pageRect(0).top());  // the first page alone
  QCOMPARE(layout.pageRect(1).top(), layout.pageRect(2).top());
  v->commands()->toggleBookMode();
  v->commands()->displaySinglePages();
  // displayContinuous() is a toggle. The mode was single page continuous, so this call ends the
  // continuous scrolling.
  v->commands()->displayContinuous();
  QCOMPARE(v->settings().mode, PdfPageLayout::kSinglePage);
  QVERIFY(!layout.pageRect(0).isEmpty());
  // A page that is not laid out has an empty rectangle, which is how the layout tells that it is
  // not on show.
  QVERIFY(layout.pageRect(1).isEmpty());  // one page at a time
  v->goToPage(4);
  // Going to another page lays out that one in place of the first.
  QVERIFY(layout.pageRect(0).isEmpty() && !layout.pageRect(4).isEmpty());
  v->commands()->displayContinuous();
  // A turn lays the pages on their side and is not saved.
  const QSizeF upright = layout.pageRect(0).size();
  // The zoom is fixed before the size is taken; a page still fitted to the width would be scaled
  // anew by the turn, and its sides would not simply change places.
  v->scale()->setVisibleScaleFactor(1.0);
  const QSizeF before = layout.pageRect(0).size();
  v->commands()->rotateRight();
  QCOMPARE(v->rotation(), 90);
  QVERIFY(std::abs(layout.pageRect(0).width() - before.height()) < 1 &&
          std::abs(layout.pageRect(0).height() - before.width()) < 1);
  QCOMPARE(v->scale()->visibleScaleFactor(), 1.0);
  v->commands()->rotateLeft();
  v->commands()->rotateLeft();
  // Two left turns from 90 pass through 0 and come out as 270, not as -90.
  QCOMPARE(v->rotation(), 270);
  QVERIFY(!defaults.objectForKey("PDFRotation"));
  Q_UNUSED(upright);
  for (const char* key : {"PDFAutoScales", "PDFScaleFactor", "PDFDisplayMode", "PDFDisplaysAsBook"})
    defaults.removeObjectForKey(key);
}

void PreviewPDFTest::screenReadersReadThePageInSight() {
  open(Path("two-pages.pdf"), "keeper");
  // Waits for the text of the pages, which is read apart from their images and is what the
  // accessible text is made of.
  QTRY_VERIFY(mPreview->hits()->pdfHighlighter()->textReady());
  QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(view());
  QVERIFY(accessible);
  QCOMPARE(accessible->text(QAccessible::Name), QString("PDF Preview"));
  QAccessibleTextInterface* text = accessible->textInterface();
  QVERIFY(text);
  QTRY_VERIFY(text->text(0, text->characterCount()).contains("lighthouse keeper climbs"));
  view()->scale()->setVisibleScaleFactor(1.0);
  view()->goToPage(1);
  // The text follows the current page, and its two separate lines are joined by one space. The
  // first page's words must be gone.
  QCOMPARE(text->text(0, text->characterCount()), QString("A ship passes far out the keeper waves"));
}

void PreviewPDFTest::aClickOnAMarkGoesToItsHit() {
  open(Path("thirty-pages.pdf"), "keeper");
  QTRY_VERIFY(mPreview->hits()->pdfHighlighter()->finished());
  JVMarkedScroller* scroller = mPreview->getContainerView()->pdfScroller();
  QCOMPARE(scroller->marks().size(), 30);
  // A copy, not a reference, as the marks may be set anew when the click changes the view.
  const JVMark mark = scroller->marks()[20];
  // trackPosition() turns the mark's place in the document into a pixel on the scroll bar, so the
  // click lands on the mark itself.
  QTest::mouseClick(scroller, Qt::LeftButton, {},
                    QPoint(scroller->width() / 2, int(scroller->trackPosition(mark.location))));
  // The identifier is the mark's index in the occurrence list, which links the click to the hit
  // and its page.
  QCOMPARE(mPreview->hits()->currentOccurrence(), int(mark.identifier));
  QCOMPARE(view()->actualCurrentPage(), int(mPreview->hits()->occurrences()[int(mark.identifier)].page));
  // The marks follow the pages when they are laid out anew.
  const int64_t before = scroller->marks()[20].location;
  view()->commands()->zoomIn();
  QCOMPARE(scroller->marks().size(), 30);
  // The marks are placed by the laid-out height: larger pages push the same hit further down,
  // while the number of marks stays the same.
  QVERIFY(scroller->marks()[20].location > before);
  UserDefaults::standardUserDefaults().removeObjectForKey("PDFAutoScales");
  UserDefaults::standardUserDefaults().removeObjectForKey("PDFScaleFactor");
}

void PreviewPDFTest::thePromptsGoToThePageAndZoomTyped() {
  open(Path("thirty-pages.pdf"), "");
  QTRY_COMPARE(mPreview->getContainerView()->page(), PreviewPane::kPDF);
  // Returns while the prompt is still open, so the test can find it as a child of the view, fill
  // it in and accept it.
  view()->commands()->goToOtherPage();
  auto* prompt = view()->findChild<QInputDialog*>();
  QVERIFY(prompt && prompt->isVisible());
  // The prompt starts with the current page as people count it, so page 0 is offered as "1".
  QCOMPARE(prompt->textValue(), QString("1"));
  QVERIFY(prompt->findChild<QLineEdit*>() && prompt->findChild<QLineEdit*>()->accessibleName() == "Page number");
  prompt->setTextValue("12");
  prompt->accept();
  QCOMPARE(view()->actualCurrentPage(), 11);
  // The closed prompt goes away only later on the event loop. Without this wait, the next
  // findChild() could return the old prompt instead of the zoom prompt.
  QTRY_VERIFY(!view()->findChild<QInputDialog*>());
  view()->commands()->zoomToPrompt();
  prompt = view()->findChild<QInputDialog*>();
  QVERIFY(prompt);
  prompt->setTextValue("200");
  prompt->accept();
  QCOMPARE(view()->scale()->visibleScaleFactor(), 2.0);
  // A typed zoom ends the fitting to the width; otherwise the next resize would replace it.
  QVERIFY(!view()->settings().autoScales);
  UserDefaults::standardUserDefaults().removeObjectForKey("PDFAutoScales");
  UserDefaults::standardUserDefaults().removeObjectForKey("PDFScaleFactor");
}

void PreviewPDFTest::theMenuOffersWhatTheViewCanDo() {
  open(Path("two-pages.pdf"), "");
  QTRY_COMPARE(mPreview->getContainerView()->page(), PreviewPane::kPDF);
  // Finds an item by its exact text, including the single ellipsis character, and gives null if
  // the menu has no such item.
  auto item = [](const QMenu& menu, const QString& text) -> QAction* {
    for (QAction* a : menu.actions())
      if (a->text() == text) return a;
    return nullptr;
  };
  {
    // The items take their state from the view when the menu is built, so a new menu is made after
    // each change.
    PdfViewMenu menu(view());  // fitted, single page continuous
    QVERIFY(item(menu, "Automatically Resize")->isChecked());
    // While pages are fitted to the width, an item that would only fit them again is disabled, and
    // so is the choice of resolution.
    QVERIFY(!item(menu, "Zoom to Fit")->isEnabled());
    QVERIFY(!item(menu, "Use Physical Screen Resolution")->isEnabled());
    QVERIFY(item(menu, "Single Page")->isChecked() && item(menu, "Continuous")->isChecked());
    QVERIFY(!item(menu, "Two Pages")->isChecked());
    // Book Mode needs two pages side by side; it becomes available in the last block, after Two
    // Pages is chosen.
    QVERIFY(!item(menu, "Book Mode")->isEnabled());
    QVERIFY(!item(menu, "Show Page Breaks")->isChecked());
    QVERIFY(item(menu, "Go to Page…")->isEnabled());
    // Ends the fitting, which turns the three checks around in the next menu: Actual Size is
    // disabled and the other two are enabled.
    item(menu, "Actual Size")->trigger();
  }
  {
    PdfViewMenu menu(view());
    QVERIFY(!item(menu, "Actual Size")->isEnabled());
    QVERIFY(item(menu, "Zoom to Fit")->isEnabled());
    QVERIFY(item(menu, "Use Physical Screen Resolution")->isEnabled());
    item(menu, "Two Pages")->trigger();
  }
  {
    PdfViewMenu menu(view());
    QVERIFY(item(menu, "Book Mode")->isEnabled() && item(menu, "Two Pages")->isChecked());
  }
  // With no document left there is no page to go to or to turn, so these items must be disabled.
  view()->clear();
  PdfViewMenu empty(view());
  QVERIFY(!item(empty, "Go to Page…")->isEnabled() && !item(empty, "Rotate Left")->isEnabled());
  for (const char* key : {"PDFAutoScales", "PDFScaleFactor", "PDFDisplayMode"})
    UserDefaults::standardUserDefaults().removeObjectForKey(key);
}

void PreviewPDFTest::scrollingPastMarksMakesTheNearestHitCurrent() {
  open(Path("thirty-pages.pdf"), "keeper");
  QTRY_VERIFY(mPreview->hits()->pdfHighlighter()->finished());
  QCOMPARE(mPreview->hits()->currentOccurrence(), 0);
  // A jump's own scrolling passes marks without changing the current hit.
  mPreview->goToOccurrence(25);
  QCOMPARE(mPreview->hits()->currentOccurrence(), 25);
  // For a short time after a jump, scrolling does not change the current hit. A scroll made within
  // that time would leave hit 25 current.
  QTest::qWait(150);  // the moment after a jump is over
  const int before = view()->verticalScrollBar()->value();
  view()->goToPage(10);  // as a scroll by the user
  // Makes sure that the view really moved; otherwise the check of the current hit would say
  // nothing about scrolling.
  QVERIFY(view()->verticalScrollBar()->value() != before);
  QCOMPARE(mPreview->hits()->currentOccurrence(), 10);
  // Making a hit current because of a scroll must not scroll to it in turn, or the view would be
  // pulled away from the reader.
  QCOMPARE(view()->actualCurrentPage(), 10);  // the view stays where it was scrolled
}

void PreviewPDFTest::findCommandsGoToTheWindow() {
  // A view on its own, outside any pane, so nothing is connected to its find signals yet.
  MorePDFView view;
  PdfFindRouting& pdf = *view.findRouting();
  // Nobody listens: the window's find items stay disabled; without a selection so does tag 7.
  QVERIFY(!pdf.validateFindPanelAction(1));
  QVERIFY(!pdf.validateFindPanelAction(PdfFindRouting::kUseSelectionForFindTag));
  // A spy connects to the signal and so counts as a listener, which is what enables the find item
  // below. The spies must therefore come after the first two checks.
  QSignalSpy routed(&pdf, &PdfFindRouting::findPanelActionRequested);
  QSignalSpy chosen(&pdf, &PdfFindRouting::findStringChosen);
  QVERIFY(pdf.validateFindPanelAction(1));
  QVERIFY(!pdf.validateFindPanelAction(PdfFindRouting::kUseSelectionForFindTag));
  pdf.customPerformFindPanelAction(2);
  // Without a selection this command is dropped: it is neither passed on as an action nor sent as
  // a search string, so only tag 2 is recorded.
  pdf.customPerformFindPanelAction(PdfFindRouting::kUseSelectionForFindTag);
  QCOMPARE(routed.size(), 1);
  QCOMPARE(routed.first().first().toInt(), 2);
  QCOMPARE(chosen.size(), 0);
}

void PreviewPDFTest::aPaneClosedWhileItsPdfIsReadIsLeftAlone() {
  // Its tab goes while the text is read and the pages are rendered: the work still under way
  // finds nothing to show in, and the controller stays usable.
  for (int delayMs : {0, 5, 30}) {
    open(Path("thirty-pages.pdf"), "keeper");
    QTRY_COMPARE(mPreview->getContainerView()->page(), PreviewPane::kPDF);
    // The three delays let the pane go at different moments of the work: at once, shortly after,
    // and when more of it is done.
    QTest::qWait(delayMs);
    // Deletes the pane from outside, as its tab would. The controller has to notice, and
    // getContainerView() then returns null.
    delete mPreview->getContainerView();
    QTest::qWait(300);  // nothing to wait for: the work under way ends within it, harmlessly
    // Both calls would normally act on the pane and must cope with having none.
    mPreview->updatePreviewWithNothing();
    mPreview->startSearching();
    QCOMPARE(mPreview->getContainerView(), nullptr);
    // Each round needs a living pane again. The last round leaves a controller behind for
    // cleanup() to drop.
    mPreview = std::make_unique<PreviewController>(nullptr);
    mPreview->getContainerView()->show();
  }
}

void PreviewPDFTest::theReadingWidthFollowsItsSetting_data() {
  // Never below one, so that halving it on a single processor gives 0, which is raised to 1. With
  // eight processors the rows expect 4, 8, 1, 4 and 4.
  const int processors = std::max(1, QThread::idealThreadCount());
  QTest::addColumn<std::optional<CPropertyList>>("stored");
  QTest::addColumn<int>("width");
  QTest::newRow("4") << std::optional(CPropertyList::Integer(4)) << 4;
  QTest::newRow("YES") << std::optional(CPropertyList::Bool(true)) << processors;
  QTest::newRow("NO") << std::optional(CPropertyList::Bool(false)) << 1;
  // A number stored as text is not read as a number: it counts as if nothing were set and gives
  // half the processors.
  QTest::newRow("a text") << std::optional(CPropertyList::String("4")) << std::max(1, processors / 2);
  QTest::newRow("absent") << std::optional<CPropertyList>() << std::max(1, processors / 2);
}

void PreviewPDFTest::theReadingWidthFollowsItsSetting() {
  QFETCH(std::optional<CPropertyList>, stored);
  QFETCH(int, width);
  UserDefaults& defaults = UserDefaults::standardUserDefaults();
  if (stored)
    defaults.setObject("MulticorePDFPreview", *stored);
  else
    defaults.removeObjectForKey("MulticorePDFPreview");
  QCOMPARE(PdfHitHighlighter::extractionWidth(), width);
  defaults.removeObjectForKey("MulticorePDFPreview");
}

void PreviewPDFTest::aPageFittedToTheWidthSettlesItsScrollBar_data() {
  // The view's height against the page's height fitted to the full width (taller) and to
  // the width beside the vertical scroll bar (shorter).
  QTest::addColumn<double>("between");  // 0: the narrower page's height, 1: the wider one's
  // Pixels added after the height has been placed between the two page heights, to step clearly
  // past one of them.
  QTest::addColumn<int>("offset");
  QTest::addColumn<bool>("barShown");
  // Two pixels taller than the page at full width, so no bar is needed.
  QTest::newRow("the page fits the full width") << 1.0 << 2 << false;
  // The circular case: at full width the page is too tall and calls for a bar, but beside the bar
  // it shrinks and fits, so the bar could go again. The view has to settle without one.
  QTest::newRow("the page fits beside the bar only") << 0.5 << 0 << false;
  // Three pixels shorter than even the narrower page, so the bar has to stay.
  QTest::newRow("the page is taller than the view") << 0.0 << -3 << true;
}

void PreviewPDFTest::aPageFittedToTheWidthSettlesItsScrollBar() {
  QFETCH(double, between);
  QFETCH(int, offset);
  QFETCH(bool, barShown);
  MorePDFView view;
  // Without a frame the viewport starts as wide as the view, so the widths computed here are the
  // ones the view uses.
  view.setFrameShape(QFrame::NoFrame);
  // Read directly on this thread and handed to the view, so there is no loading to wait for.
  view.setDocument(PdfFile::read(Path("wide-page.pdf")));
  QVERIFY(view.settings().autoScales);
  const int width = 640;
  const int barWidth = view.verticalScrollBar()->sizeHint().width();
  PdfPageLayout::Options options;
  // The page breaks and the mode change the layout's height, so they are taken from the view to
  // get the same heights as it does.
  options.pageBreaks = view.settings().pageBreaks;
  options.mode = view.settings().mode;
  const QVector<QSizeF> sizes = view.document().pageSizes;
  // Lays the pages out at the scale that fits the given width and returns the height. Leaving
  // margins aside, a page of 612 by 216 points in 640 pixels is about 226 high, and beside a bar
  // 16 wide about 221.
  const auto fittedHeight = [&](double viewWidth) {
    options.viewportWidth = viewWidth;
    options.pixelsPerPoint = PdfPageLayout::fitScale(sizes, options, viewWidth);
    return PdfPageLayout(sizes, options).documentSize().height();
  };
  const double wide = std::ceil(fittedHeight(width)), narrow = std::ceil(fittedHeight(width - barWidth));
  // The middle row needs a height strictly between the two, and a gap of four pixels leaves about
  // two on either side. A smaller gap would make that row meaningless.
  QVERIFY2(wide - narrow >= 4, qPrintable(QString("fitted heights %1 and %2").arg(wide).arg(narrow)));
  // With heights of 226 and 221 the rows give views 228, 223 and 218 pixels high; the half pixel
  // of the middle row is cut off.
  view.resize(width, int(narrow + between * (wide - narrow)) + offset);
  view.show();
  QVERIFY(QTest::qWaitForWindowExposed(&view));
  // Each change of a bar is a queued call of the scroll area: rounds of the event loop let a
  // bar that comes and goes show it.
  QScrollBar* bar = view.verticalScrollBar();
  // The first rounds let the opening layout settle and are not counted. Only what changes after
  // them is a bar that does not come to rest.
  for (int round = 0; round < 5; ++round) QCoreApplication::processEvents();
  bool shown = bar->isVisible();
  int changes = 0;
  for (int round = 0; round < 20; ++round) {
    QCoreApplication::processEvents();
    // Counts each switch between shown and hidden, so a bar that flickers and ends in the right
    // state is still caught.
    if (bar->isVisible() != shown) {
      ++changes;
      shown = !shown;
    }
  }
  QCOMPARE(changes, 0);
  QCOMPARE(bar->isVisible(), barShown);
  QVERIFY(!view.horizontalScrollBar()->isVisible());
  // The page is in the view's width, and wholly in sight without a bar.
  const QRectF page = view.pageLayout().pageRect(0);
  // The small slack allows for rounding in the fitted scale.
  QVERIFY2(page.right() <= view.viewport()->width() + 0.01,
           qPrintable(QString("page %1 wide in %2").arg(page.width()).arg(view.viewport()->width())));
  // Without a bar nothing can be scrolled, so the bottom of the page has to be in sight as well.
  if (!barShown) QVERIFY(page.bottom() <= view.viewport()->height() + 0.01);
}

QUORVAL_QTEST_MAIN(PreviewPDFTest)
#include "PreviewPDF_test.moc"
