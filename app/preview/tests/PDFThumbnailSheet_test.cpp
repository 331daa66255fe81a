// The page thumbnails of a previewed PDF, as real widgets over the real preview: the pages
// shown and their order after the highlighter's hits, the badge rows of a page at two image
// heights, the pages' own sizes and labels, their pictures rendered off the main thread, and
// the two ways between a thumbnail and the PDF viewer's page.
#include <QAccessible>
#include <QAction>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QSplitter>
#include <QTest>

#include "PdfFixture.h"
#include "preview/MorePDFView.h"
#include "preview/PDFThumbnailItem.h"
#include "preview/PDFThumbnailSheetView.h"
#include "preview/PdfHitHighlighter.h"
#include "preview/PdfPageThumbnailsPane.h"
#include "preview/PreviewController.h"
#include "preview/PreviewHits.h"
#include "preview/PreviewPane.h"
#include "qtestsupport/QtTestEnvironment.h"
#include "toolkit/ThumbnailRequests.h"
#include "toolkit/ThumbnailZoom.h"
#include "toolkit/UserDefaults.h"

namespace {
QList<pdftest::Line> LinesOf(const QString& word, int count, double top = 40) {
  QList<pdftest::Line> lines;
  for (int i = 0; i < count; ++i) lines.append({{10, top + i * 14}, QString("a %1 here").arg(word)});
  return lines;
}

// A preview and its page thumbnails side by side, as a preview tab holds them.
struct PreviewWithThumbnails {
  QSplitter window;
  PreviewController preview{nullptr};
  PdfPageThumbnailsPane* pane;

  PreviewWithThumbnails() {
    pane = new PdfPageThumbnailsPane(&window);
    window.addWidget(pane);
    window.addWidget(preview.getContainerView());
    window.setSizes({220, 500});
    window.resize(720, 560);
    pane->attach(&preview);
    window.show();
  }
  PDFThumbnailSheetView* sheet() const { return pane->sheet(); }
  MorePDFView* pdfView() { return preview.getContainerView()->pdfView(); }
  bool show(const QString& path, const QString& search) {
    preview.setSearchString(search, true);
    preview.updatePreviewWithPDFFile(path);
    return QTest::qWaitFor([&] { return pdfView()->pageCount() > 0 && preview.hits()->pdfHighlighter()->finished(); }, 20000);
  }
  QAction* action(const QString& text) const {
    for (QAction* a : pane->orderButton()->menu()->actions())
      if (a->text() == text) return a;
    return nullptr;
  }
  // The centre of the thumbnail of `page`, in the sheet's viewport.
  QPoint centreOf(int page) const {
    const ThumbnailItem* item = sheet()->itemForRow(page);
    return item->imageBounds().center() - QPoint(0, sheet()->verticalScrollBar()->value());
  }
};
}  // namespace

class PDFThumbnailSheetTest : public QObject {
  Q_OBJECT
private slots:
  void initTestCase();
  void init();
  void pagesShown_data();
  void pagesShown();
  void badgeRows_data();
  void badgeRows();
  void pageSizesAndLabels();
  void picturesRendered();
  void clickGoesToThePage();
  void viewerPageSelectsItsThumbnail();
  void newDocumentStartsAfresh();
  void cellsNamedForScreenReaders();
  void sizeSliderSetsTheWidth();

private:
  QString mEightPages, mSixWords, mOther;
};

void PDFThumbnailSheetTest::initTestCase() {
  // Small pages (100 × 150 points): "lantern" once on page 3 and three times on page 7.
  const QPageSize small(QSizeF(100, 150), QPageSize::Point);
  QList<QList<pdftest::Line>> pages(8);
  for (int p = 0; p < 8; ++p) pages[p] = {{{10, 20}, QString("Page %1").arg(p + 1)}};
  pages[2] << LinesOf("lantern", 1);
  pages[6] << LinesOf("lantern", 3);
  mEightPages = qtestsupport::TestRoot() + "/eight-pages.pdf";
  QVERIFY(pdftest::WritePdf(mEightPages, pages, small));
  // One page (400 × 600 points) whose line i holds word i of six, i + 1 times.
  QList<pdftest::Line> lines;
  const QStringList words = {"amber", "basalt", "cobalt", "granite", "jasper", "marble"};
  for (int i = 0; i < words.size(); ++i) lines.append({{10, 40.0 + i * 20}, QStringList(i + 1, words[i]).join(' ')});
  mSixWords = qtestsupport::TestRoot() + "/six-words.pdf";
  QVERIFY(pdftest::WritePdf(mSixWords, {lines}, QPageSize(QSizeF(400, 600), QPageSize::Point)));
  mOther = qtestsupport::TestRoot() + "/other.pdf";
  QVERIFY(pdftest::WritePdf(mOther, {LinesOf("lantern", 2), {}}, small));
}

void PDFThumbnailSheetTest::init() {
  UserDefaults& defaults = UserDefaults::standardUserDefaults();
  defaults.removeObjectForKey("thumbnailsHideWithNoHit");
  defaults.removeObjectForKey("thumbnailsSortByHit");
  defaults.removeObjectForKey("thumbnailsWidth");
}

void PDFThumbnailSheetTest::pagesShown_data() {
  QTest::addColumn<QString>("search");
  QTest::addColumn<QStringList>("chosen");  // order pop-up items chosen, in turn
  QTest::addColumn<QList<int>>("shown");
  QTest::addColumn<bool>("hideStored");
  QTest::addColumn<bool>("sortStored");
  QTest::newRow("hiding by default: pages 3 and 7") << "lantern" << QStringList() << QList<int>{2, 6} << true << false;
  QTest::newRow("most hits first: page 7, then 3")
      << "lantern" << QStringList{"Most Hits First"} << QList<int>{6, 2} << true << true;
  QTest::newRow("every page, most hits first") << "lantern" << QStringList{"Most Hits First", "Hide Pages Without Hits"}
                                               << QList<int>{6, 2, 0, 1, 3, 4, 5, 7} << false << true;
  QTest::newRow("back to page order") << "lantern" << QStringList{"Most Hits First", "Page Order"} << QList<int>{2, 6}
                                      << true << false;
  QTest::newRow("no hit anywhere: every page, in order")
      << "driftwood" << QStringList{"Most Hits First"} << QList<int>{0, 1, 2, 3, 4, 5, 6, 7} << true << true;
}

void PDFThumbnailSheetTest::pagesShown() {
  QFETCH(QString, search);
  QFETCH(QStringList, chosen);
  QFETCH(QList<int>, shown);
  QFETCH(bool, hideStored);
  QFETCH(bool, sortStored);
  PreviewWithThumbnails tab;
  QVERIFY(tab.show(mEightPages, search));
  for (const QString& item : chosen) {
    QAction* action = tab.action(item);
    QVERIFY2(action, qPrintable(item));
    action->trigger();
  }
  QCOMPARE(tab.sheet()->shownPages(), shown);
  QCOMPARE(tab.sheet()->numberOfRows(), shown.size());
  const UserDefaults& defaults = UserDefaults::standardUserDefaults();
  QCOMPARE(defaults.boolForKey("thumbnailsHideWithNoHit"), hideStored);
  QCOMPARE(defaults.boolForKey("thumbnailsSortByHit"), sortStored);
  QCOMPARE(tab.pane->orderButton()->text(), sortStored ? QString("Most Hits First") : QString("Page Order"));
  // A second search of the same document counts again from nothing.
  tab.preview.setSearchString("page", false);
  tab.preview.startSearching();
  QTRY_VERIFY(tab.preview.hits()->pdfHighlighter()->finished());
  QCOMPARE(tab.sheet()->pageHits().page(6).countTotalOccurrences(), uint64_t(1));
}

void PDFThumbnailSheetTest::badgeRows_data() {
  QTest::addColumn<double>("width");  // of a thumbnail, in points; the page is 400 × 600
  QTest::addColumn<int>("imageHeight");
  QTest::addColumn<QStringList>("badges");
  QTest::newRow("60 points high: 3 rows, the last sums four words") << 40.0 << 60 << QStringList{"1", "2", "18"};
  QTest::newRow("120 points high: a row for each word") << 80.0 << 120 << QStringList{"1", "2", "3", "4", "5", "6"};
}

void PDFThumbnailSheetTest::badgeRows() {
  QFETCH(double, width);
  QFETCH(int, imageHeight);
  QFETCH(QStringList, badges);
  UserDefaults::standardUserDefaults().setDouble("thumbnailsWidth", width);
  PreviewWithThumbnails tab;
  QVERIFY(tab.show(mSixWords, "amber basalt cobalt granite jasper marble"));
  auto* item = static_cast<PDFThumbnailItem*>(tab.sheet()->itemForRow(0));
  QCOMPARE(item->imageBounds().height(), imageHeight);
  QStringList shown;
  for (const PdfHitBadge& badge : item->badges()) {
    shown << badge.text;
    QVERIFY(item->imageBounds().contains(badge.rect.toRect().topRight()));
  }
  QCOMPARE(shown, badges);
}

void PDFThumbnailSheetTest::pageSizesAndLabels() {
  // Page 2 is turned a quarter: it is laid out upright, its width and height swapped.
  const QString path = qtestsupport::TestRoot() + "/turned.pdf";
  QVERIFY(pdftest::WriteBlankPagesPdf(
      path, {"/MediaBox [0 0 200 100]", "/MediaBox [0 0 200 100] /Rotate 90", "/MediaBox [0 0 200 100]"},
      "/PageLabels << /Nums [0 << /S /r >> 2 << /S /D >>] >>"));
  PDFThumbnailSheetView sheet;
  sheet.resize(300, 400);
  sheet.setPages(PdfFile::read(path), true);
  QCOMPARE(sheet.pageCount(), 3);
  QCOMPARE(sheet.itemForRow(0)->originalSize(), QSizeF(200, 100));
  QCOMPARE(sheet.itemForRow(1)->originalSize(), QSizeF(100, 200));
  QCOMPARE((QStringList{sheet.pageLabel(0), sheet.pageLabel(1), sheet.pageLabel(2)}), (QStringList{"i", "ii", "1"}));
  QCOMPARE(sheet.selection().selectedRow(), 0);
  // No page, no cell; nothing selected.
  sheet.setPages(PdfFile(), true);
  QCOMPARE(sheet.numberOfRows(), 0);
  QCOMPARE(sheet.selection().selectedRow(), -1);
}

void PDFThumbnailSheetTest::picturesRendered() {
  PreviewWithThumbnails tab;
  QVERIFY(tab.show(mEightPages, "lantern"));
  auto* item = static_cast<PDFThumbnailItem*>(tab.sheet()->itemForRow(2));
  QTRY_VERIFY_WITH_TIMEOUT(item->hasFreshImage(), 10000);
  const QImage image = item->imageCache();
  QCOMPARE(std::max(image.width(), image.height()), item->wantedSide());
  // Text was drawn on the page: not every pixel is white.
  bool ink = false;
  for (int y = 0; y < image.height() && !ink; ++y)
    for (int x = 0; x < image.width() && !ink; ++x) ink = qGray(image.pixel(x, y)) < 128;
  QVERIFY(ink);
}

void PDFThumbnailSheetTest::clickGoesToThePage() {
  PreviewWithThumbnails tab;
  QVERIFY(tab.show(mEightPages, "lantern"));
  tab.pane->setHidePagesWithNoHit(false);
  QVERIFY(QTest::qWaitForWindowExposed(&tab.window));
  for (int page : {6, 2, 7}) {
    tab.sheet()->scrollTo(tab.sheet()->model()->index(page, 0));
    const int sheetScroll = tab.sheet()->verticalScrollBar()->value();
    QTest::mouseClick(tab.sheet()->viewport(), Qt::LeftButton, {}, tab.centreOf(page));
    QCOMPARE(tab.sheet()->selection().selectedRow(), page);
    QCOMPARE(tab.sheet()->verticalScrollBar()->value(), sheetScroll);  // the sheet stays where it was
    const QRectF top = tab.pdfView()->pageLayout().pageRect(page);
    QVERIFY2(top.top() <= tab.pdfView()->verticalScrollBar()->value() + PdfPageLayout::kGap ||
                 tab.pdfView()->verticalScrollBar()->value() == tab.pdfView()->verticalScrollBar()->maximum(),
             qPrintable(QString::number(page)));
  }
  // The keys move on page by page, and the viewer with them.
  QTest::keyClick(tab.sheet(), Qt::Key_Left);
  QCOMPARE(tab.sheet()->selection().selectedRow(), 6);
  QCOMPARE(tab.pdfView()->actualCurrentPage(), 6);
}

void PDFThumbnailSheetTest::viewerPageSelectsItsThumbnail() {
  UserDefaults::standardUserDefaults().setDouble("thumbnailsWidth", 150);  // one column, a few in sight
  PreviewWithThumbnails tab;
  QVERIFY(tab.show(mEightPages, "lantern"));
  tab.pane->setHidePagesWithNoHit(false);
  QVERIFY(QTest::qWaitForWindowExposed(&tab.window));
  QCOMPARE(tab.sheet()->columns(), 1);
  tab.sheet()->verticalScrollBar()->setValue(0);
  // Scrolled by hand to page 6: its thumbnail, out of sight, is selected and scrolled to; the
  // viewer stays where it was taken.
  tab.pdfView()->scrollToPageRect(5, QRectF(0, 60, 1, 1), 0);
  const int viewerScroll = tab.pdfView()->verticalScrollBar()->value();
  QCOMPARE(tab.sheet()->selection().selectedRow(), 5);
  QVERIFY(tab.sheet()->requests()->visibleArea().intersects(tab.sheet()->itemForRow(5)->rowRect()));
  QCOMPARE(tab.pdfView()->verticalScrollBar()->value(), viewerScroll);
  // A jump to a hit selects the page of the hit, the viewer left on the hit.
  tab.preview.goToOccurrence(0);
  QCOMPARE(tab.sheet()->selection().selectedRow(), tab.pdfView()->actualCurrentPage());
}

void PDFThumbnailSheetTest::newDocumentStartsAfresh() {
  PreviewWithThumbnails tab;
  QVERIFY(tab.show(mEightPages, "lantern"));
  QCOMPARE(tab.sheet()->pageCount(), 8);
  QVERIFY(tab.show(mOther, "lantern"));
  QCOMPARE(tab.sheet()->pageCount(), 2);
  QCOMPARE(tab.sheet()->shownPages(), QList<int>{0});
  QCOMPARE(tab.sheet()->pageHits().page(0).countTotalOccurrences(), uint64_t(2));
  // Attached late, to a preview already showing its document: the same.
  PdfPageThumbnailsPane late;
  late.attach(&tab.preview);
  QCOMPARE(late.sheet()->pageCount(), 2);
  QCOMPARE(late.sheet()->shownPages(), QList<int>{0});
}

void PDFThumbnailSheetTest::cellsNamedForScreenReaders() {
  PreviewWithThumbnails tab;
  QVERIFY(tab.show(mEightPages, "lantern"));
  QAccessibleInterface* sheet = QAccessible::queryAccessibleInterface(tab.sheet());
  QVERIFY(sheet);
  QCOMPARE(sheet->text(QAccessible::Name), QString("Page Thumbnails"));
  QStringList names;
  for (int i = 0; i < sheet->childCount(); ++i)
    if (QAccessibleInterface* cell = sheet->child(i); cell && cell->role() == QAccessible::ListItem)
      names << cell->text(QAccessible::Name);
  QCOMPARE(names, (QStringList{"Page 3, 1 hit", "Page 7, 3 hits"}));
  tab.pane->setHidePagesWithNoHit(false);
  QCOMPARE(static_cast<PDFThumbnailItem*>(tab.sheet()->itemForRow(0))->accessibleName(), QString("Page 1"));
  QCOMPARE(QAccessible::queryAccessibleInterface(tab.pane->orderButton())->text(QAccessible::Name),
           QString("Thumbnail Order"));
  QCOMPARE(QAccessible::queryAccessibleInterface(tab.pane->sizeSlider())->text(QAccessible::Name),
           QString("Thumbnail Size"));
}

void PDFThumbnailSheetTest::sizeSliderSetsTheWidth() {
  // PDF sheets keep their width under the plain key, for every document.
  PreviewWithThumbnails tab;
  QVERIFY(tab.show(mEightPages, "lantern"));
  QSlider* slider = tab.pane->sizeSlider();
  slider->setValue(slider->minimum() + (slider->maximum() - slider->minimum()) / 2);
  QCOMPARE(tab.sheet()->zoom()->getThumbnailsWidth(), 147.0);
  QCOMPARE(UserDefaults::standardUserDefaults().doubleForKey("thumbnailsWidth"), 147.0);
  QCOMPARE(static_cast<PDFThumbnailItem*>(tab.sheet()->itemForRow(2))->imageBounds().width(), 147);
  PdfPageThumbnailsPane next;
  QCOMPARE(next.sheet()->zoom()->getThumbnailsWidth(), 147.0);
}

QUORVAL_QTEST_MAIN(PDFThumbnailSheetTest)
#include "PDFThumbnailSheet_test.moc"
