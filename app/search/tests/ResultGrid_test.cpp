// The results as a grid of thumbnails, over the real local indexer and real images and PDF
// documents: the view choice "Thumbnails" shows the grid with the table's selection carried
// over, each cell named by its file and given its real thumbnail, the slider sets the width
// (kept under the grid's own key), Return and a double click open the file through the
// desktop as in the table, Space shows the quick preview, a right click fills the results' menu, and the way back to
// the table keeps the selection.
#include <QAbstractButton>
#include <QAccessible>
#include <QMenu>
#include <QPainter>
#include <QPdfWriter>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include "ResultRowsFixture.h"
#include "search/MatchesTable.h"
#include "search/QuickPreviewPanel.h"
#include "search/ResultActions.h"
#include "search/ResultViewStack.h"
#include "search/ResultViews.h"
#include "search/SearchSourceList.h"
#include "search/SearchTabLayout.h"
#include "search/SearchWindow.h"
#include "shell/QuorvalApp.h"
#include "shell/SearchCenterController.h"
#include "toolkit/QuickLookThumbnailItem.h"
#include "toolkit/QuickLookThumbnailSheetView.h"
#include "toolkit/ThumbnailZoom.h"
#include "toolkit/UserDefaults.h"

namespace {
bool WriteImage(const QString& path, QColor color) {
  QImage image(240, 160, QImage::Format_RGB32);
  image.fill(color);
  return image.save(path, "PNG");
}

// Draws the text centred in the top quarter of one A4 page, in the writer's own device units. The
// painter is ended explicitly before returning: that completes the page, and its result is what
// the caller checks.
bool WritePdf(const QString& path, const QString& text) {
  QPdfWriter writer(path);
  writer.setPageSize(QPageSize(QPageSize::A4));
  QPainter painter(&writer);
  QFont font("DejaVu Sans");
  font.setPointSize(24);
  painter.setFont(font);
  painter.drawText(QRect(0, 0, writer.width(), writer.height() / 4), Qt::AlignCenter, text);
  return painter.end();
}

// Hidden buttons are passed over, so a control of the same name that is not on screen can't be
// clicked by mistake. Returns null when nothing matches; callers verify the pointer before
// clicking.
QAbstractButton* ButtonNamed(QWidget* root, const QString& name) {
  for (QAbstractButton* button : root->findChildren<QAbstractButton*>())
    if (button->accessibleName() == name && button->isVisible()) return button;
  return nullptr;
}
}  // namespace

// Qt Test runs the private slots in the order they are declared, and all of them share one window.
// The first test switches to the grid, the middle ones need it showing, and the last switches back
// to the table, so reordering them breaks the chain. Each test sets its own selection before
// relying on it.
class ResultGridTest : public QObject {
  Q_OBJECT
private slots:
  void initTestCase();
  void cleanupTestCase();
  void theViewChoiceShowsTheGridWithTheSelection();
  void theSliderSetsTheWidth();
  void returnAndDoubleClickOpenTheFile();
  void spaceShowsTheQuickPreview();
  void aRightClickFillsTheResultsMenu();
  void theWayBackKeepsTheSelection();

private:
  // Reaches through mTab, so it can be used only once initTestCase has opened the window.
  QuickLookThumbnailSheetView* grid() const { return mTab->layoutManager()->resultStack()->thumbnailsResultTable(); }

  std::unique_ptr<SearchCenterController> mShell;
  std::unique_ptr<searchtest::RecordingXdgOpen> mXdgOpen;
  std::unique_ptr<SearchWindow> mWindow;
  // Not owned here; OpenTableWindow sets it together with mWindow.
  SearchTab* mTab = nullptr;
  QString mDocs;
};

// The three files are written before indexing starts, and the search waits until at least three
// are indexed. All three names contain "harbour", which gives the result rows 0, 1 and 2 that the
// later tests address by number.
void ResultGridTest::initTestCase() {
  QVERIFY(qobject_cast<QuorvalApp*>(qApp));
  mXdgOpen = std::make_unique<searchtest::RecordingXdgOpen>();
  mDocs = qtestsupport::TestRoot() + "/docs";
  QVERIFY(QDir().mkpath(mDocs));
  QVERIFY(WriteImage(mDocs + "/harbour-dawn.png", Qt::darkCyan));
  QVERIFY(WriteImage(mDocs + "/harbour-dusk.png", QColor(200, 90, 40)));
  QVERIFY(WritePdf(mDocs + "/harbour-chart.pdf", "harbour soundings"));
  mShell = std::make_unique<SearchCenterController>();
  QVCollectionRef collection = searchtest::LaunchIndexingFolder(*mShell, mDocs);
  QVERIFY(collection);
  QTRY_VERIFY_WITH_TIMEOUT(searchtest::IndexedAtLeast(collection, 3), 120000);
  // OpenTableWindow returns a description of what went wrong; an empty string means success.
  const QString problem = searchtest::OpenTableWindow(mWindow, mTab, QSize(1000, 700));
  QVERIFY2(problem.isEmpty(), qPrintable(problem));
  QVERIFY(searchtest::SearchFor(mTab, "harbour", "3 items found"));
}

// The window goes first, while the shell still exists; the shell is then told of the termination
// before it is destroyed.
void ResultGridTest::cleanupTestCase() {
  mWindow.reset();
  mShell->applicationWillTerminate();
  mShell.reset();
}

void ResultGridTest::theViewChoiceShowsTheGridWithTheSelection() {
  MatchesTable* table = mTab->matchesTable();
  table->selectRow(1);
  QAbstractButton* thumbnails = ButtonNamed(mWindow.get(), "Thumbnails");
  QVERIFY(thumbnails);
  thumbnails->click();
  // QCOMPARE needs both sides to have the same type, hence the cast to the base view.
  QCOMPARE(mTab->layoutManager()->resultStack()->currentResultTable(), static_cast<QAbstractItemView*>(grid()));
  QVERIFY(grid()->isVisible());
  QCOMPARE(grid()->selection().selectedRowIndexes(), QList<int>{1});
  QCOMPARE(mTab->resultViews()->selectedResultRows(), QList<int>{1});
  // Each cell is named by its file, and gets its real thumbnail.
  QTRY_VERIFY_WITH_TIMEOUT(grid()->numberOfRows() == 3 && !grid()->itemForRow(2)->label().isEmpty(), 20000);
  QAccessibleInterface* cells = QAccessible::queryAccessibleInterface(grid());
  QCOMPARE(cells->text(QAccessible::Name), QString("Search results"));
  QStringList names;
  for (int i = 0; i < cells->childCount(); ++i) names << cells->child(i)->text(QAccessible::Name);
  // Sorted because the order of the results is not part of this check.
  names.sort();
  QCOMPARE(names, (QStringList{"harbour-chart.pdf", "harbour-dawn.png", "harbour-dusk.png"}));
  // The lambda is evaluated again on each poll. It holds back success while any of the three cells
  // still has a generic thumbnail or an empty image cache, so the screenshot below shows finished
  // thumbnails.
  QTRY_VERIFY_WITH_TIMEOUT(
      [&] {
        for (int row = 0; row < 3; ++row)
          if (grid()->itemForRow(row)->genericThumbnail() || grid()->itemForRow(row)->imageCache().isNull())
            return false;
        return true;
      }(),
      30000);
  qtestsupport::SaveScreenshot(mWindow.get(), "result-grid-offscreen");
}

void ResultGridTest::theSliderSetsTheWidth() {
  QSlider* slider = mTab->layoutManager()->resultStack()->thumbnailSlider();
  QVERIFY(slider->isVisible());
  QCOMPARE(slider->accessibleName(), QString("Thumbnail size"));
  // The middle of the slider must give 147 in three places: the zoom, the stored default and the
  // bounds of a cell's image.
  slider->setValue(slider->maximum() / 2);
  QCOMPARE(grid()->zoom()->getThumbnailsWidth(), 147.0);
  QCOMPARE(UserDefaults::standardUserDefaults().doubleForKey("thumbnailsWidthQuickLook"), 147.0);
  QCOMPARE(grid()->itemForRow(0)->imageMaximumBounds().width(), 147);
  slider->setValue(int(std::lround(slider->maximum() * 0.3196)));  // back to about 90
}

void ResultGridTest::returnAndDoubleClickOpenTheFile() {
  mXdgOpen->clear();
  const QString second = QUrl::fromLocalFile(mTab->matches()->pathAt(1)).toString();
  mXdgOpen->clear();
  grid()->setFocus();
  grid()->select(true, 1, true, true);
  QTest::keyClick(grid(), Qt::Key_Return);
  QTRY_COMPARE_WITH_TIMEOUT(mXdgOpen->opened(), QStringList{second}, 10000);
  mXdgOpen->clear();
  const QString third = QUrl::fromLocalFile(mTab->matches()->pathAt(2)).toString();
  const QPoint centre = grid()->visualRect(grid()->model()->index(2, 0)).center();
  // Item views take mouse input on their viewport, and visualRect gives viewport coordinates. The
  // single click must leave only row 2 selected before the double click opens it.
  QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {}, centre);
  QCOMPARE(grid()->selection().selectedRowIndexes(), QList<int>{2});
  QTest::mouseDClick(grid()->viewport(), Qt::LeftButton, {}, centre);
  QTRY_COMPARE_WITH_TIMEOUT(mXdgOpen->opened(), QStringList{third}, 10000);
}

// Space works as a toggle: the first press shows the file of row 0 without opening it through the
// desktop, the second hides the panel.
void ResultGridTest::spaceShowsTheQuickPreview() {
  mXdgOpen->clear();
  grid()->setFocus();
  grid()->select(true, 0, true, false);
  QTest::keyClick(grid(), Qt::Key_Space);
  QuickPreviewPanel* panel = mTab->resultViews()->resultActions()->quickPreviewPanel();
  QVERIFY(panel && panel->isVisible());
  QCOMPARE(panel->shownPath(), mTab->matches()->pathAt(0));
  QVERIFY(mXdgOpen->opened().isEmpty());
  QTest::keyClick(grid(), Qt::Key_Space);
  QVERIFY(!panel->isVisible());
}

void ResultGridTest::aRightClickFillsTheResultsMenu() {
  grid()->select(true, 0, true, false);
  QStringList items;
  QList<int> rowsWhileOpen;
  // Queued before the event is sent, because the open menu holds up sendEvent until it closes. The
  // callback runs meanwhile, collects the item texts and selected rows, then closes the menu so
  // that the checks below can go on.
  QTimer::singleShot(0, this, [&] {
    QTRY_VERIFY(QApplication::activePopupWidget());
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    QVERIFY(menu);
    // Removing the mnemonic mark lets "Show in &Folder" compare equal to "Show in Folder".
    for (QAction* action : menu->actions())
      if (!action->isSeparator()) items << action->text().remove('&');
    rowsWhileOpen = mTab->resultViews()->selectedResultRows();
    menu->close();
  });
  const QPoint centre = grid()->visualRect(grid()->model()->index(2, 0)).center();
  QContextMenuEvent right(QContextMenuEvent::Mouse, centre, grid()->viewport()->mapToGlobal(centre));
  QCoreApplication::sendEvent(grid()->viewport(), &right);
  QVERIFY2(items.contains("Show in Folder"), qPrintable(items.join(", ")));
  // Row 0 was selected and row 2 was clicked: the menu acts on row 2 while open, and the earlier
  // selection returns after it closes, which the last check allows time for.
  QCOMPARE(rowsWhileOpen, QList<int>{2});
  QTRY_COMPARE(grid()->selection().selectedRowIndexes(), QList<int>{0});
}

void ResultGridTest::theWayBackKeepsTheSelection() {
  // Row 2 differs from the row 1 picked in the table before the switch, so a table that merely
  // kept its old selection would fail here.
  grid()->select(true, 2, true, false);
  QAbstractButton* table = ButtonNamed(mWindow.get(), "Multi-column table");
  QVERIFY(table);
  table->click();
  QCOMPARE(mTab->layoutManager()->resultStack()->currentResultTable(),
           static_cast<QAbstractItemView*>(mTab->matchesTable()));
  QCOMPARE(mTab->resultViews()->selectedResultRows(), QList<int>{2});
}

// Runs the tests under a QuorvalApp, which the first check in initTestCase requires.
QUORVAL_QTEST_MAIN_WITH_APP(ResultGridTest, QuorvalApp)
#include "ResultGrid_test.moc"
