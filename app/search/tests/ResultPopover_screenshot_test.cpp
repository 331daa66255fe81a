// Pictures under a real X server of what a person sees over the result rows: the hover
// thumbnail popover of an image found by a search, and the quick preview panel of a PDF
// document (its first page), and the compact list's sort pop-up. Kept in build/screenshots/
// to be looked at.
#include <QFileInfo>
#include <QLinearGradient>
#include <QMenu>
#include <QPainter>
#include <QPdfWriter>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include "ResultRowsFixture.h"
#include "search/MatchesTable.h"
#include "search/ResultViews.h"
#include "search/PopoverThumbnailController.h"
#include "search/PopoverThumbnailView.h"
#include "search/QuickPreviewPanel.h"
#include "search/ResultActions.h"
#include "search/ResultSorter.h"
#include "search/SearchSourceList.h"
#include "search/SearchTabLayout.h"
#include "search/SearchWindow.h"
#include "search/ThumbnailPopoverTracker.h"
#include "shell/SearchCenterController.h"

namespace {
// Paints a 900 by 600 picture, a 3:2 shape that the popover's size check below relies on. It has
// no text, so only its file name can match the search word.
void WritePicture(const QString& path) {
  QImage image(900, 600, QImage::Format_RGB32);
  QPainter painter(&image);
  QLinearGradient sky(0, 0, 0, 600);
  sky.setColorAt(0, QColor(250, 170, 80));
  sky.setColorAt(1, QColor(120, 40, 90));
  // A new QImage holds undefined pixels; this fill covers all of them before the sun and the sea
  // go on top.
  painter.fillRect(image.rect(), sky);
  painter.setBrush(QColor(255, 230, 120));
  painter.setPen(Qt::NoPen);
  painter.drawEllipse(QPoint(450, 420), 110, 110);
  painter.fillRect(QRect(0, 430, 900, 170), QColor(30, 50, 90));
  painter.end();
  image.save(path);
}

// Writes a one-page A4 document. QPdfWriter draws at 1200 dots an inch by default, so the page is
// about 9900 by 14000 units and an offset of 600 is half an inch. The painter is declared after
// the writer and so destroyed first, which completes the file before the writer goes.
void WritePdf(const QString& path) {
  QPdfWriter writer(path);
  writer.setPageSize(QPageSize(QPageSize::A4));
  writer.setTitle("Harbour report");
  QPainter painter(&writer);
  QFont title("DejaVu Sans", 28, QFont::Bold);
  painter.setFont(title);
  painter.drawText(QRectF(600, 600, 8000, 1200), "Harbour report");
  painter.setFont(QFont("DejaVu Sans", 11));
  QString body;
  for (int i = 0; i < 12; ++i) body += "The harbour master counted the boats that came in with the tide. ";
  painter.drawText(QRectF(600, 2200, 8200, 6000), Qt::TextWordWrap, body);
  // A coloured block below the text, whose rectangle ends at 2200 + 6000 = 8200.
  painter.fillRect(QRectF(600, 8600, 8200, 3000), QColor(60, 110, 170));
}
}  // namespace

class ResultPopoverScreenshotTest : public QObject {
  Q_OBJECT
private slots:
  void popoverAndQuickPreview();
};

// One run through three views sharing one index and window; each step closes what it opened, since
// the pictures are taken of the screen.
void ResultPopoverScreenshotTest::popoverAndQuickPreview() {
  const QString docs = qtestsupport::TestRoot() + "/docs";
  QVERIFY(searchtest::WriteTextFiles(docs, {{"harbour-notes.txt", "notes on the harbour wall"}}));
  WritePicture(docs + "/harbour-sunset.png");
  WritePdf(docs + "/harbour-report.pdf");
  SearchCenterController shell;
  QVCollectionRef collection = searchtest::LaunchIndexingFolder(shell, docs);
  QVERIFY(collection);
  // One text file, one picture and one PDF: the search below counts all three, so they must be
  // indexed first.
  QTRY_VERIFY_WITH_TIMEOUT(searchtest::IndexedAtLeast(collection, 3), 120000);
  SearchWindow::installFactory();
  {
    // The inner block destroys the window before the shell is told to terminate.
    SearchWindow window;
    window.resize(1000, 700);
    window.move(20, 20);
    window.showWindow();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    SearchTab* tab = window.tabAt(0);
    QVERIFY(searchtest::WaitFor([&] { return !tab->sourceList()->checkedSources().empty(); }, 10000));
    tab->layoutManager()->toggleLayoutTall();
    tab->layoutManager()->multiColumnTable();
    QVERIFY(searchtest::SearchFor(tab, "harbour", "3 items found"));
    MatchesTable* table = tab->matchesTable();
    // The order of the results is not assumed: rows are found by file ending, and -1 left in
    // either variable fails the check after the loop.
    int picture = -1, pdf = -1;
    for (int row = 0; row < 3; ++row) {
      if (tab->matches()->pathAt(row).endsWith(".png")) picture = row;
      if (tab->matches()->pathAt(row).endsWith(".pdf")) pdf = row;
    }
    QVERIFY(picture >= 0 && pdf >= 0);

    // The popover of the picture's row, its thumbnail in.
    ThumbnailPopoverTracker* tracker = table->popoverTracker();
    searchtest::MoveMouse(table->viewport(), searchtest::RowCentre(table, picture));
    QTRY_VERIFY_WITH_TIMEOUT(tracker->popoverVisible() && tracker->popoverRow() == picture, 10000);
    // The popover may show before its thumbnail has loaded, so the two are waited for separately.
    QTRY_VERIFY_WITH_TIMEOUT(!tracker->controller()->view()->thumbnail().isNull(), 10000);
    // The longer side becomes 512: 900 x 600 gives a height of 600 * 512 / 900 = 341.3, so 341.
    QCOMPARE(tracker->controller()->view()->size(), QSize(512, 341));
    QTest::qWait(200);
    QUORVAL_VERIFY_PICTURE_IN(qtestsupport::SaveScreenShot("result-popover"),
                              qtestsupport::ScreenRegion(tracker->controller()->view()));

    // The quick preview of the PDF document.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, searchtest::RowCentre(table, pdf));
    // Checked without waiting: the click itself must hide the popover.
    QVERIFY(!tracker->popoverVisible());
    QTest::keyClick(table, Qt::Key_Space);
    // Fetched after the Space key, and checked for null, as the key is what brings the panel up.
    QuickPreviewPanel* panel = tab->resultViews()->resultActions()->quickPreviewPanel();
    QVERIFY(panel && panel->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(!panel->thumbnailView()->thumbnail().isNull(), 10000);
    // An A4 page is upright, so here the height is the side that reaches 512.
    QCOMPARE(panel->thumbnailView()->height(), 512);
    QTest::qWait(300);
    QUORVAL_VERIFY_PICTURE_IN(qtestsupport::SaveScreenShot("result-quick-preview"), qtestsupport::ScreenRegion(panel));
    panel->close();

    // The compact list with its "Sort by" pop-up open.
    tab->layoutManager()->compactTable();
    QToolButton* sortButton = tab->resultViews()->resultSorter()->compositeSortButton();
    QVERIFY(sortButton->isVisible());
    // popup() returns at once, where exec() would block the test until the menu closed. The point
    // is the button's lower left corner, so the menu opens beneath it.
    sortButton->menu()->popup(sortButton->mapToGlobal(QPoint(0, sortButton->height())));
    QVERIFY(QTest::qWaitForWindowExposed(sortButton->menu()));
    QTest::qWait(200);
    QUORVAL_VERIFY_PICTURE_IN(qtestsupport::SaveScreenShot("result-compact-sort-popup"),
                              qtestsupport::ScreenRegion(sortButton->menu()));
    sortButton->menu()->hide();
  }
  shell.applicationWillTerminate();
}

QUORVAL_QTEST_MAIN(ResultPopoverScreenshotTest)
#include "ResultPopover_screenshot_test.moc"
