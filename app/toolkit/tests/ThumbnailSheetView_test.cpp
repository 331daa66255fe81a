// The thumbnail sheet as a person uses it, over the real widget: how many columns a width
// holds and what the zoom slider gives (the width kept under the sheet's own key), the arrow
// keys, clicks with and without Ctrl and Shift, the right click's menu for one cell, and the
// pictures: visible cells built after their short delay, the band around them after a longer
// one, cells scrolled away never built, and the in-memory budget released by half.
#include <QMenu>
#include <QNativeGestureEvent>
#include <QPointingDevice>
#include <QMutex>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSlider>
#include <QStandardItemModel>
#include <QTimer>
#include <QtTest>

#include "qtestsupport/QtTestEnvironment.h"
#include "toolkit/ThumbnailBuilder.h"
#include "toolkit/ThumbnailItem.h"
#include "toolkit/ThumbnailRequests.h"
#include "toolkit/ThumbnailSheetInput.h"
#include "toolkit/ThumbnailSheetLayout.h"
#include "toolkit/ThumbnailSheetView.h"
#include "toolkit/ThumbnailZoom.h"
#include "toolkit/UserDefaults.h"

namespace {
// Row N holds the text "cell N", which the tests compare with the builder's record. The model
// belongs to `parent`, which deletes it.
QStandardItemModel* Cells(int count, QObject* parent) {
  auto* model = new QStandardItemModel(parent);
  for (int i = 0; i < count; ++i) model->appendRow(new QStandardItem(QString("cell %1").arg(i)));
  return model;
}

// A sheet `width` wide (no scroll bar takes from it) over `count` cells.
struct Sheet {
  // At the default width of 90, the 250 given here makes two columns, which the keyboard and click
  // tables count on. Multiple selection is switched on before a test selects, as the Ctrl and
  // Shift cases need several rows at once.
  explicit Sheet(int count, int width = 250, int height = 600) {
    view.setFrameShape(QFrame::NoFrame);
    view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.input()->setAllowsMultipleSelection(true);
    view.setModel(Cells(count, &view));
    view.resize(width, height);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
  }
  // Item rectangles are in the coordinates of the whole scrolled content, while mouse events want
  // those of the viewport, so the scroll value is taken off: a centre at y 500 with the bar at 350
  // is clicked at y 150. The position must name an existing cell.
  QPoint centreOf(int position) const {
    const ThumbnailItem* item = view.itemAtPosition(position);
    return item->imageBounds().center() - QPoint(0, view.verticalScrollBar()->value());
  }
  void click(int position, Qt::KeyboardModifiers modifiers = {}) {
    QTest::mouseClick(view.viewport(), Qt::LeftButton, modifiers, centreOf(position));
  }
  ThumbnailSheetView view;
};

// Cells named "cell N" whose pictures a builder makes; each build is recorded.
class Builder : public ThumbnailBuilder {
public:
  // The lock is held until the image is finished, so builds of one builder run one at a time and
  // built() never lists a key whose picture is still being filled. The mutex and the list are
  // mutable because build() is const.
  QImage build(const QString& key, int side) const override {
    QMutexLocker lock(&mMutex);
    mBuilt.append(key);
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    return image;
  }
  QStringList built() const {
    QMutexLocker lock(&mMutex);
    return mBuilt;
  }

private:
  mutable QMutex mMutex;
  mutable QStringList mBuilt;
};

class KeyedItem : public ThumbnailItem {
public:
  using ThumbnailItem::ThumbnailItem;
  QString thumbnailKey() const override { return label(); }
  // Puts a grey placeholder in an empty cache and leaves a filled one alone, otherwise a redraw
  // would overwrite a picture already built. HasRealImage has to reject the placeholder, or the
  // waits below would end at the first drawing.
  void prepareDraw() override {
    if (!imageCache().isNull()) return;
    QImage blank(8, 8, QImage::Format_RGB32);
    blank.fill(Qt::lightGray);
    setImageCache(blank, true);
  }
};

class KeyedSheet : public ThumbnailSheetView {
public:
  // The member `builder` is initialised before this body runs, so the requests receive a real
  // object. It is shared, which lets a test read the record while the sheet goes on building.
  KeyedSheet() { requests()->setThumbnailBuilder(builder); }
  std::shared_ptr<Builder> builder = std::make_shared<Builder>();

protected:
  ThumbnailItem* createItem(int) override { return new KeyedItem(this); }
};

void SetDelays(double visible, double prefetch) {
  UserDefaults& defaults = UserDefaults::standardUserDefaults();
  defaults.setDouble("buildThumbnailsInVisibleAreaAfterSeconds", visible);
  defaults.setDouble("buildThumbnailsInPrefetchAreaAfterSeconds", prefetch);
}

bool HasRealImage(const ThumbnailItem* item) { return !item->imageCache().isNull() && !item->genericThumbnail(); }
}  // namespace

class ThumbnailSheetViewTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  // Qt Test runs this after each test function and each data row. Without it the 512 stored by the
  // last slider row under "thumbnailsWidthQuickLook" would still be there when
  // theDefaultWidthSitsLeftOfTheMiddle expects 90 under the same prefix.
  void cleanup() {
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    for (const char* key : {"buildThumbnailsInVisibleAreaAfterSeconds", "buildThumbnailsInPrefetchAreaAfterSeconds",
                            "thumbnailsWidth", "thumbnailsWidthQuickLook", "thumbnailsMaxThumbnailsInRAM"})
      defaults.removeObjectForKey(key);
  }

  void columnsFollowTheWidth_data() {
    QTest::addColumn<int>("sheetWidth");
    QTest::addColumn<double>("width");
    QTest::addColumn<int>("columns");
    // Twelve images of 32 would fit side by side in 400, yet nine columns are expected, so the
    // space around the images is part of the sum.
    QTest::newRow("400 wide, 32 each") << 400 << 32.0 << 9;
    QTest::newRow("100 wide, 90 each: one column, never none") << 100 << 90.0 << 1;
    QTest::newRow("250 wide, 90 each") << 250 << 90.0 << 2;
  }
  void columnsFollowTheWidth() {
    QFETCH(int, sheetWidth);
    QFETCH(double, width);
    QFETCH(int, columns);
    QCOMPARE(ThumbnailSheetLayout::columnsFor(sheetWidth, width), columns);
    UserDefaults::standardUserDefaults().setDouble("thumbnailsWidth", width);
    Sheet sheet(20, sheetWidth);
    QCOMPARE(sheet.view.columns(), columns);
    // The cells of one row line up, the next row starts below the tallest label.
    const ThumbnailItem* first = sheet.view.itemAtPosition(0);
    // Positions count from zero along the rows, so `columns` is the first cell of the second row:
    // with nine columns, position 9. Twenty cells are enough for each data row to have one.
    const ThumbnailItem* nextRow = sheet.view.itemAtPosition(columns);
    QCOMPARE(first->imageBounds().width(), int(width));
    QCOMPARE(sheet.view.itemAtPosition(columns - 1)->imageBounds().top(), first->imageBounds().top());
    QVERIFY(nextRow->imageBounds().top() >= first->labelRect().bottom());
    QVERIFY(first->imageBounds().left() > 0);
  }

  // The expected numbers fit 32 + 480 * (10^v - 1) / 9, cut to a whole number. At 0.5 that is 480
  // * 2.1623 / 9 = 115.3, plus 32, so 147. Narrow widths therefore get more of the slider's travel
  // than wide ones.
  void theSliderGivesTheWidth_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("width");
    QTest::newRow("left end") << 0.0 << 32;
    QTest::newRow("a quarter") << 0.25 << 73;
    QTest::newRow("middle") << 0.5 << 147;
    QTest::newRow("three quarters") << 0.75 << 278;
    QTest::newRow("right end") << 1.0 << 512;
  }
  void theSliderGivesTheWidth() {
    QFETCH(double, value);
    QFETCH(int, width);
    QCOMPARE(ThumbnailSheetLayout::widthForSlider(value), width);
    // The sheet stores the width under its own key, and the slider comes back to the value.
    Sheet sheet(10, 600);
    sheet.view.zoom()->setUserDefaultsPrefix("QuickLook");
    QSlider slider(Qt::Horizontal);
    sheet.view.zoom()->attachSlider(&slider);
    slider.setValue(int(value * slider.maximum()));
    QCOMPARE(sheet.view.zoom()->getThumbnailsWidth(), double(width));
    QCOMPARE(UserDefaults::standardUserDefaults().doubleForKey("thumbnailsWidthQuickLook"), double(width));
    QCOMPARE(UserDefaults::standardUserDefaults().doubleForKey("thumbnailsWidth"), 90.0);  // another sheet's key
    QCOMPARE(sheet.view.itemAtPosition(0)->imageBounds().width(), width);
    // The width is a whole number, so the way back is not exact: 0.25 gives 73, and 73 gives about
    // 0.2477. The tolerance covers this loss.
    QVERIFY(std::abs(ThumbnailSheetLayout::sliderForWidth(width) - value) < 0.01);
  }

  void theDefaultWidthSitsLeftOfTheMiddle() {
    // On the same curve 90 lies 58 above the smallest width: 58 * 9 / 480 + 1 = 2.0875, whose
    // base-ten logarithm is 0.3196.
    QVERIFY(std::abs(ThumbnailSheetLayout::sliderForWidth(90) - 0.3196) < 0.0005);
    Sheet sheet(3);
    sheet.view.zoom()->setUserDefaultsPrefix("QuickLook");
    QCOMPARE(sheet.view.zoom()->getThumbnailsWidth(), 90.0);  // the registered default
  }

  // Up and Down move by the number of columns and are held within the cells. From 3, Down aims at
  // 5 and lands on 4, the last; from 1, Up aims at -1 and lands on 0.
  void arrowKeysMoveTheSelection_data() {
    QTest::addColumn<int>("from");  // -1: nothing selected
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("to");
    // Five cells in two columns: 0 1 / 2 3 / 4.
    QTest::newRow("down from 3 goes to 4") << 3 << int(Qt::Key_Down) << 4;
    QTest::newRow("down from 4 stays") << 4 << int(Qt::Key_Down) << 4;
    QTest::newRow("up from 3 goes to 1") << 3 << int(Qt::Key_Up) << 1;
    QTest::newRow("up from 1 stops at 0") << 1 << int(Qt::Key_Up) << 0;
    QTest::newRow("right on the last stays") << 4 << int(Qt::Key_Right) << 4;
    QTest::newRow("left from 2 goes to 1") << 2 << int(Qt::Key_Left) << 1;
    QTest::newRow("down with nothing selected: the first") << -1 << int(Qt::Key_Down) << 0;
    QTest::newRow("up with nothing selected: the last") << -1 << int(Qt::Key_Up) << 4;
  }
  void arrowKeysMoveTheSelection() {
    QFETCH(int, from);
    QFETCH(int, key);
    QFETCH(int, to);
    Sheet sheet(5);
    QCOMPARE(sheet.view.columns(), 2);
    if (from >= 0) sheet.view.selectRowIndexes({from}, false);
    QTest::keyClick(&sheet.view, Qt::Key(key));
    QCOMPARE(sheet.view.selection().selectedRowIndexes(), QList<int>{to});
  }

  void homeAndEndScrollWithoutSelecting() {
    Sheet sheet(60, 250, 200);
    sheet.view.select(true, 3, true, false);
    QTest::keyClick(&sheet.view, Qt::Key_End);
    QCOMPARE(sheet.view.verticalScrollBar()->value(), sheet.view.verticalScrollBar()->maximum());
    // Shows that there was something to scroll; with a maximum of 0 the End and Home comparisons
    // would hold without any movement.
    QVERIFY(sheet.view.verticalScrollBar()->maximum() > 0);
    QTest::keyClick(&sheet.view, Qt::Key_Home);
    QCOMPARE(sheet.view.verticalScrollBar()->value(), 0);
    QCOMPARE(sheet.view.selection().selectedRowIndexes(), QList<int>{3});
  }

  void clicksSelect_data() {
    QTest::addColumn<QList<int>>("before");
    QTest::addColumn<int>("clicked");  // -1: the empty area under the cells
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("emptyAllowed");
    QTest::addColumn<QList<int>>("after");
    QTest::newRow("plain click selects it alone") << QList<int>{0, 1} << 3 << 0 << false << QList<int>{3};
    QTest::newRow("plain click on a selected one keeps the rest")
        << QList<int>{0, 1} << 1 << 0 << false << QList<int>{0, 1};
    QTest::newRow("Ctrl adds") << QList<int>{0} << 2 << int(Qt::ControlModifier) << false << QList<int>{0, 2};
    QTest::newRow("Ctrl on a selected one removes it")
        << QList<int>{0, 2} << 2 << int(Qt::ControlModifier) << false << QList<int>{0};
    QTest::newRow("Shift selects the range from the last selected")
        << QList<int>{1} << 4 << int(Qt::ShiftModifier) << false << QList<int>{1, 2, 3, 4};
    QTest::newRow("Shift with no anchor is a plain click")
        << QList<int>{} << 3 << int(Qt::ShiftModifier) << false << QList<int>{3};
    QTest::newRow("empty area clears when allowed") << QList<int>{1, 2} << -1 << 0 << true << QList<int>{};
    QTest::newRow("empty area keeps when not allowed") << QList<int>{1, 2} << -1 << 0 << false << QList<int>{1, 2};
  }
  void clicksSelect() {
    QFETCH(QList<int>, before);
    QFETCH(int, clicked);
    QFETCH(int, modifiers);
    QFETCH(bool, emptyAllowed);
    QFETCH(QList<int>, after);
    Sheet sheet(5);
    sheet.view.input()->setAllowsEmptySelection(emptyAllowed);
    sheet.view.selectRowIndexes(before, false);
    // For -1 the click goes near the bottom left corner. Five cells make three rows at the default
    // width, which end above the bottom of the 600 pixel viewport, so that point hits no cell.
    if (clicked >= 0)
      sheet.click(clicked, Qt::KeyboardModifiers(modifiers));
    else
      QTest::mouseClick(sheet.view.viewport(), Qt::LeftButton, {}, QPoint(5, sheet.view.viewport()->height() - 5));
    QCOMPARE(sheet.view.selection().selectedRowIndexes(), after);
  }

  void aClickSelectsWithoutScrolling() {
    Sheet sheet(60, 250, 200);
    // A cell whose image shows while its label is cut off at the bottom.
    const ThumbnailItem* item = sheet.view.itemAtPosition(4);
    // Puts the image's bottom edge at y 190 of the 200 high viewport, so the click 5 above it
    // lands at 185, inside the image, while the label runs on below the edge.
    sheet.view.verticalScrollBar()->setValue(item->imageBounds().bottom() - 190);
    const int scrolled = sheet.view.verticalScrollBar()->value();
    // Unless the label reaches past the viewport, the sheet would have no reason to scroll and the
    // last check would prove nothing.
    QVERIFY(item->labelRect().bottom() - scrolled > 200);
    QTest::mouseClick(sheet.view.viewport(), Qt::LeftButton, {},
                      QPoint(item->imageBounds().center().x(), item->imageBounds().bottom() - 5 - scrolled));
    QCOMPARE(sheet.view.selection().selectedRowIndexes(), QList<int>{4});
    QCOMPARE(sheet.view.verticalScrollBar()->value(), scrolled);
  }

  void aRightClickShowsTheMenuForThatCellAlone() {
    Sheet sheet(5);
    QMenu menu;
    menu.addAction("Open");
    sheet.view.input()->setContextualMenu(&menu);
    sheet.view.selectRowIndexes({0, 1}, false);
    QList<int> selectedWhileOpen;
    QSignalSpy filling(&sheet.view, &ThumbnailSheetView::populateContextualMenu);
    // Read the selection while the menu is open, then close it.
    QTimer::singleShot(0, &menu, [&] {
      QTRY_VERIFY(menu.isVisible());
      selectedWhileOpen = sheet.view.selection().selectedRowIndexes();
      menu.close();
    });
    QContextMenuEvent right(QContextMenuEvent::Mouse, sheet.centreOf(3),
                            sheet.view.viewport()->mapToGlobal(sheet.centreOf(3)));
    // The timer is armed before this call because sending returns only once the menu is closed:
    // the checks that follow read `selectedWhileOpen` straight away. The timer therefore fires
    // while the menu is still running.
    QCoreApplication::sendEvent(sheet.view.viewport(), &right);
    QCOMPARE(filling.size(), 1);
    QCOMPARE(selectedWhileOpen, QList<int>{3});
    // The clicked cell was selected just for the time of the menu; afterwards the earlier
    // selection is back.
    QCOMPARE(sheet.view.selection().selectedRowIndexes(), (QList<int>{0, 1}));
    // On a selected cell the selection stays as it is, menu and all.
    QTimer::singleShot(0, &menu, [&] {
      QTRY_VERIFY(menu.isVisible());
      selectedWhileOpen = sheet.view.selection().selectedRowIndexes();
      menu.close();
    });
    QContextMenuEvent onSelected(QContextMenuEvent::Mouse, sheet.centreOf(1),
                                 sheet.view.viewport()->mapToGlobal(sheet.centreOf(1)));
    QCoreApplication::sendEvent(sheet.view.viewport(), &onSelected);
    QCOMPARE(selectedWhileOpen, (QList<int>{0, 1}));
  }

  void visibleCellsAreBuiltBeforeTheBandAroundThem() {
    // The band's delay far longer than the visible one's: the visible cells come in first,
    // the band's are still waiting.
    SetDelays(0.1, 30);
    KeyedSheet sheet;
    sheet.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    sheet.setFrameShape(QFrame::NoFrame);
    sheet.setModel(Cells(200, &sheet));
    sheet.resize(250, 300);
    sheet.show();
    QVERIFY(QTest::qWaitForWindowExposed(&sheet));
    QList<int> visible, band;
    for (int p = 0; p < sheet.numberOfRows(); ++p) {
      const QRect rect = sheet.itemAtPosition(p)->rowRect();
      if (rect.intersects(sheet.requests()->visibleArea()))
        visible << p;
      else if (rect.intersects(sheet.requests()->prefetchArea()))
        band << p;
    }
    QVERIFY(!visible.isEmpty() && !band.isEmpty());
    // The 20 s limit stays under the band's 30 s delay, so waiting for the visible cells does not
    // last until the band falls due.
    QTRY_VERIFY_WITH_TIMEOUT(
        std::all_of(visible.cbegin(), visible.cend(), [&](int p) { return HasRealImage(sheet.itemAtPosition(p)); }),
        20000);
    const QStringList built = sheet.builder->built();
    for (int p : band) QVERIFY2(!built.contains(QString("cell %1").arg(p)), qPrintable(QString::number(p)));
    // With each visible cell known to be built, equal sizes leave no room for a second build of
    // one or for a cell from elsewhere.
    QCOMPARE(built.size(), visible.size());
  }

  void theBandIsBuiltAfterItsDelay() {
    SetDelays(30, 0.5);
    KeyedSheet sheet;
    sheet.setFrameShape(QFrame::NoFrame);
    sheet.setModel(Cells(200, &sheet));
    sheet.resize(250, 300);
    sheet.show();
    QVERIFY(QTest::qWaitForWindowExposed(&sheet));
    // Nothing has scrolled, so the first cell from the top that misses the visible area lies
    // directly below it, where the band begins.
    int firstInBand = -1;
    for (int p = 0; p < sheet.numberOfRows() && firstInBand < 0; ++p)
      if (!sheet.itemAtPosition(p)->rowRect().intersects(sheet.requests()->visibleArea())) firstInBand = p;
    QTRY_VERIFY_WITH_TIMEOUT(HasRealImage(sheet.itemAtPosition(firstInBand)), 20000);
    QVERIFY(!HasRealImage(sheet.itemAtPosition(0)));  // the visible ones still wait their 30 s
  }

  void cellsScrolledAwayAreNeverBuilt() {
    // A delay of 1.5 s leaves time to scroll away before the first cells fall due.
    SetDelays(1.5, 1.5);
    KeyedSheet sheet;
    sheet.setFrameShape(QFrame::NoFrame);
    sheet.setModel(Cells(400, &sheet));
    sheet.resize(250, 300);
    sheet.show();
    QVERIFY(QTest::qWaitForWindowExposed(&sheet));
    // Drawn at the top, then at once at the bottom, far from the top and its band.
    sheet.verticalScrollBar()->setValue(sheet.verticalScrollBar()->maximum());
    const int last = sheet.numberOfRows() - 1;
    // The cells at the top were drawn first under the same delay, so they would have been due no
    // later than this one. Once it has its picture, their absence from the record means they were
    // dropped, not merely late.
    QTRY_VERIFY_WITH_TIMEOUT(HasRealImage(sheet.itemAtPosition(last)), 20000);
    QTest::qWait(0);
    const QStringList built = sheet.builder->built();
    QVERIFY(!built.contains("cell 0"));
    QVERIFY(!built.contains("cell 1"));
    QVERIFY(built.contains(QString("cell %1").arg(last)));
  }

  void nothingIsBuiltWhileTheSliderIsHeld() {
    SetDelays(0, 0);
    KeyedSheet sheet;
    sheet.setFrameShape(QFrame::NoFrame);
    QSlider slider(Qt::Horizontal);
    sheet.zoom()->attachSlider(&slider);
    // Pressed before the value changes, so the change counts as part of a drag and the sheet
    // enters its zooming state, which the check below confirms.
    slider.setSliderDown(true);
    slider.setValue(slider.maximum() / 4);
    QVERIFY(sheet.zoom()->isViewIsInZoomingEventLoop());
    sheet.setModel(Cells(30, &sheet));
    sheet.resize(400, 300);
    sheet.show();
    QVERIFY(QTest::qWaitForWindowExposed(&sheet));
    // The counter is static and shared by the whole process, so earlier tests may have raised it;
    // only the difference matters.
    const int started = ThumbnailQueue::buildsStarted();
    // repaint() draws at once instead of queueing, so a request made by drawing would exist before
    // the events are processed.
    sheet.viewport()->repaint();
    // With no delay, a build asked for starts at the next turn of the event loop.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    QCOMPARE(ThumbnailQueue::buildsStarted(), started);
    // Released: the visible cells are built.
    slider.setSliderDown(false);
    QTRY_VERIFY_WITH_TIMEOUT(!sheet.zoom()->isViewIsInZoomingEventLoop(), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(HasRealImage(sheet.itemAtPosition(0)), 20000);
  }

  void aPinchZoomsDownToTheSmallestWidth() {
    Sheet sheet(20, 600);
    auto pinch = [&](Qt::NativeGestureType type, double value) {
      QNativeGestureEvent event(type, QPointingDevice::primaryPointingDevice(), 2, QPointF(50, 50), QPointF(50, 50),
                                QPointF(50, 50), value, QPointF());
      QCoreApplication::sendEvent(sheet.view.viewport(), &event);
    };
    pinch(Qt::BeginNativeGesture, 0);
    QVERIFY(sheet.view.zoom()->isViewIsInZoomingEventLoop());
    pinch(Qt::ZoomNativeGesture, 1.0);  // twice as wide
    QCOMPARE(sheet.view.zoom()->getThumbnailsWidth(), 180.0);
    // A tenth of 90 is 9 and a tenth of 180 is 18; both lie under 32, so the smallest width
    // decides.
    pinch(Qt::ZoomNativeGesture, -5.0);  // the factor stops at 0.1, the width at 32
    QCOMPARE(sheet.view.zoom()->getThumbnailsWidth(), 32.0);
    pinch(Qt::EndNativeGesture, 0);
    QVERIFY(!sheet.view.zoom()->isViewIsInZoomingEventLoop());
    QCOMPARE(UserDefaults::standardUserDefaults().doubleForKey("thumbnailsWidth"), 32.0);
  }

  void overTheBudgetHalfItIsReleasedLeastRecentlyDrawnFirst() {
    UserDefaults::standardUserDefaults().setDouble("thumbnailsMaxThumbnailsInRAM", 1000);
    Sheet sheet(1001, 250, 300);
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(Qt::blue);
    // The first cells drawn last: they are the ones kept.
    for (int row = 1000; row >= 0; --row) sheet.view.itemForRow(row)->setImageCache(image);
    // Filling the caches releases nothing by itself: the one image over the budget stays until the
    // sheet is drawn.
    QCOMPARE(sheet.view.requests()->imageCacheCount(), 1001);
    sheet.view.viewport()->repaint();
    // 500 of the 1001 are released and 501 stay. The oldest go first, so rows 1000 down to 501
    // lose theirs and rows 0 to 500 keep them.
    QCOMPARE(sheet.view.requests()->imageCacheCount(), 501);
    QVERIFY(HasRealImage(sheet.view.itemForRow(0)));
    QVERIFY(!HasRealImage(sheet.view.itemForRow(1000)));
  }
};

QUORVAL_QTEST_MAIN(ThumbnailSheetViewTest)
#include "ThumbnailSheetView_test.moc"
