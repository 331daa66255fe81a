// The marked scroller of the preview: how thick its marks are drawn, which mark is nearest,
// shifting marks, and a click on a mark.
#include <QSignalSpy>
#include <QTextEdit>
#include <QtTest>

#include "preview/JVMarkedScroller.h"
#include "qtestsupport/QtTestEnvironment.h"

// Each case builds its own scroller, so none depends on what another left behind. The first three
// call the scroller directly with no view around it. The last two let it take the place of a text
// view's scroll bar, and only the click case shows a window, because it needs real geometry.
class MarkedScrollerTest : public QObject {
  Q_OBJECT
private slots:
  void markThicknessFollowsTheMarkCount_data();
  void markThicknessFollowsTheMarkCount();
  void nearestMarkOnATieIsTheUpperOne();
  void shiftingByMinusTenDropsTheMarksAboveTen();
  void replacingTheScrollBarOfAViewKeepsOneScroller();
  void aClickOnAMarkAsksToGoToIt();
};

// Qt Test pairs this with the test of the same name by the _data suffix and runs that test once
// per row.
void MarkedScrollerTest::markThicknessFollowsTheMarkCount_data() {
  QTest::addColumn<int>("marks");
  QTest::addColumn<int>("thickness");
  // The rows sit on both sides of each step: 3 to 4 marks, and 10 to 11.
  for (auto [marks, thickness] : {std::pair{1, 3}, {3, 3}, {4, 2}, {10, 2}, {11, 1}, {500, 1}})
    QTest::addRow("%d marks", marks) << marks << thickness;
}

void MarkedScrollerTest::markThicknessFollowsTheMarkCount() {
  QFETCH(int, marks);
  QFETCH(int, thickness);
  JVMarkedScroller scroller;
  for (int i = 0; i < marks; ++i) scroller.addMarkAt(i * 10, i, QColor());
  QCOMPARE(scroller.markThickness(), thickness);
}

void MarkedScrollerTest::nearestMarkOnATieIsTheUpperOne() {
  JVMarkedScroller scroller;
  QCOMPARE(scroller.nearestMarkTo(50), nullptr);
  // The lower mark goes in first, so the answers cannot lean on the order of adding.
  scroller.addMarkAt(80, 1, QColor());
  scroller.addMarkAt(20, 0, QColor());
  QCOMPARE(scroller.nearestMarkTo(50)->identifier, 0);  // 30 points both ways
  // 51 is 31 from the mark at 20 but 29 from the one at 80.
  QCOMPARE(scroller.nearestMarkTo(51)->identifier, 1);
  QCOMPARE(scroller.nearestMarkTo(80)->identifier, 1);
  QCOMPARE(scroller.nearestMarkTo(1000)->identifier, 1);
}

void MarkedScrollerTest::shiftingByMinusTenDropsTheMarksAboveTen() {
  JVMarkedScroller scroller;
  for (int64_t location : {0, 5, 9, 10, 40}) scroller.addMarkAt(location, location, QColor());
  // 0, 5 and 9 would turn negative and are dropped; 10 lands on 0 and stays.
  scroller.shiftMarksBy(-10);
  QList<int64_t> locations;
  for (const JVMark& mark : scroller.marks()) locations << mark.location;
  QCOMPARE(locations, (QList<int64_t>{0, 30}));
  scroller.shiftMarksBy(5);
  QCOMPARE(scroller.marks().first().location, 5);
}

void MarkedScrollerTest::replacingTheScrollBarOfAViewKeepsOneScroller() {
  QTextEdit view;
  JVMarkedScroller* scroller = JVMarkedScroller::replaceVerticalScrollerWithMarkedScroller(&view);
  QCOMPARE(view.verticalScrollBar(), scroller);
  // A second call hands back the scroller already in place.
  QCOMPARE(JVMarkedScroller::replaceVerticalScrollerWithMarkedScroller(&view), scroller);
}

void MarkedScrollerTest::aClickOnAMarkAsksToGoToIt() {
  QTextEdit view;
  view.resize(300, 200);
  view.setPlainText(QString("line\n").repeated(400));
  JVMarkedScroller* scroller = JVMarkedScroller::replaceVerticalScrollerWithMarkedScroller(&view);
  view.show();
  QVERIFY(QTest::qWaitForWindowExposed(&view));
  const int64_t bottom = scroller->contentLength() - 10;
  scroller->addMarkAt(bottom, 7, Qt::red);
  // The spy records only signals sent after it is made, so it comes before the click.
  QSignalSpy clicked(scroller, &JVMarkedScroller::markClicked);
  QTest::mouseClick(scroller, Qt::LeftButton, {}, QPoint(scroller->width() / 2, int(scroller->trackPosition(bottom))));
  QCOMPARE(clicked.size(), 1);
  // The signal carries the mark's identifier, not its location.
  QCOMPARE(clicked.first().first().value<int64_t>(), 7);
}

QUORVAL_QTEST_MAIN(MarkedScrollerTest)
#include "MarkedScroller_test.moc"
