// The sidebar's section views without an engine: the stack's layout and its eased changes,
// a section's heights, header clicks and All/Any button, and the colour view.
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>
#include <QToolButton>

#include "qtestsupport/QtTestEnvironment.h"
#include "search/CascadeView.h"
#include "search/CategoryTable.h"
#include "search/ColorView.h"
#include "search/RootCatView.h"

namespace {
// The owner of the sections here: what they ask and tell, noted.
struct SectionOwner : RootCatController {
  // Lines are added in call order and the tests compare the whole list, so an unexpected call
  // fails them as much as a missing one.
  QStringList told;
  // The answer hasDatesSelected() gives; a test sets it to choose what the next header click has
  // to do.
  bool datesSelected = false;
  // The state is read during the call, so the "expanded 0" expected below also proves that the
  // section changes before it tells its owner. A bool prints as 0 or 1 here.
  void toggleExpanded(RootCatView* s) override { told << QString("expanded %1").arg(s->expanded()); }
  void toggleOperator(RootCatView* s) override { told << QString("operator %1").arg(s->operatorOr() ? "any" : "all"); }
  bool hasDatesSelected() override { return datesSelected; }
  void histoDeselect() override { told << "histoDeselect"; }
};

// The view has no parent when it is returned. Its width of 50 doesn't matter in the stack, which
// sets its own, while the height is kept.
QWidget* Block(int height) {
  auto* view = new QWidget;
  view->resize(50, height);
  return view;
}
}  // namespace

class SectionViewsTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  // Views are stacked from y = -1 and reach one pixel past each side, so a stack 200 wide gives
  // them x = -1 and a width of 202. The stack's height is the sum of its views' heights minus one,
  // and 0 when it is empty.
  void theStackLaysItsViewsOutAtOnceWithoutAnimation() {
    CascadeView cascade;
    cascade.resize(200, 0);
    QCOMPARE(cascade.height(), 0);
    QWidget* first = Block(24);
    cascade.addView(first, 0);
    QCOMPARE(cascade.height(), 23);
    QCOMPARE(first->geometry(), QRect(-1, -1, 202, 24));
    QWidget* second = Block(40);
    cascade.addView(second, 5);  // past the end: last
    QCOMPARE(second->geometry(), QRect(-1, 23, 202, 40));
    cascade.moveViewFromIndex(1, 0);
    QCOMPARE(cascade.viewAt(0), second);
    QCOMPARE(second->y(), -1);
    // The view now on top is 40 high and starts at -1, so the next begins at 39.
    QCOMPARE(first->y(), 39);
    cascade.resizeView(first, 100);
    QCOMPARE(cascade.height(), 139);
    // Removal hands the view back to the caller, and the unique_ptr deletes it here. The remaining
    // view moves up to -1 and the height drops from 139 to 99.
    std::unique_ptr<QWidget> taken(cascade.removeViewAtIndex(0));
    QCOMPARE(taken.get(), second);
    QCOMPARE(first->y(), -1);
    QCOMPARE(cascade.height(), 99);
    QVERIFY(!cascade.animating());
  }

  // Without a running event loop no animation step can happen, so the checks straight after the
  // resize see the starting geometry.
  void changesEaseOverTheDurationAndAZeroDurationWaitsForTheEnd() {
    CascadeView cascade;
    cascade.resize(200, 0);
    QWidget* first = Block(100);
    QWidget* second = Block(50);
    cascade.addView(first, 0);
    cascade.addView(second, 1);
    cascade.setAnimationDuration(1.0);
    // The total goes from 100 + 50 - 1 = 149 to 24 + 50 - 1 = 73.
    cascade.resizeViewAtIndex(0, 24);
    // The stack's height is its final one at once; the views get there in steps.
    QCOMPARE(cascade.height(), 73);
    QVERIFY(cascade.animating());
    QCOMPARE(first->height(), 100);
    cascade.setAnimationDuration(0.0);  // applies once this animation is over
    QCOMPARE(cascade.animationDuration(), 0.0);
    QVERIFY(cascade.animating());
    // QTRY runs the event loop, which the steps need; 5 seconds leaves ample room for a one-second
    // animation.
    QTRY_VERIFY_WITH_TIMEOUT(!cascade.animating(), 5000);
    QCOMPARE(first->height(), 24);
    QCOMPARE(second->y(), 23);
    // The zero duration is in force by now, so the new height is there when the call returns.
    cascade.resizeViewAtIndex(1, 80);
    QVERIFY(!cascade.animating());
    QCOMPARE(second->height(), 80);
  }

  void headerClicksClearTheSelectionThenCollapse() {
    SectionOwner owner;
    CascadeView cascade;
    cascade.resize(220, 0);
    auto* section = new RootCatView("!QVCategoryKind!Extension!", &owner);
    section->setTitle("3 items, by Extension");
    auto* table = new CategoryTable;
    QStandardItemModel model(3, 1);
    for (int row = 0; row < 3; ++row) model.setItem(row, new QStandardItem(QString("row %1").arg(row)));
    table->setModel(&model);
    table->resize(200, 60);
    section->resize(220, 100);
    section->setContentView(table);
    // The 100 set before is replaced by the height the content needs: 86 for a table 60 high.
    QCOMPARE(section->height(), 86);
    cascade.addView(section, 0);
    cascade.show();
    QVERIFY(QTest::qWaitForWindowExposed(&cascade));
    // Rows are selected through the selection model, so that no mouse click on the table is
    // involved before the header is tested.
    table->selectionModel()->select(model.index(1, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);

    // Pressed in the header, released outside it: nothing.
    QTest::mousePress(section, Qt::LeftButton, {}, QPoint(60, 8));
    // The header is 24 high, so y = 70 is outside it though still inside the section, which
    // receives both events.
    QTest::mouseRelease(section, Qt::LeftButton, {}, QPoint(60, 70));
    QVERIFY(table->selectionModel()->hasSelection());
    QVERIFY(section->expanded());
    // A click clears the selection and keeps the section open…
    QTest::mouseClick(section, Qt::LeftButton, {}, QPoint(60, 8));
    QVERIFY(!table->selectionModel()->hasSelection());
    QVERIFY(section->expanded());
    // Clearing a table's selection is the section's own affair: the owner hears nothing until the
    // section closes.
    QCOMPARE(owner.told, QStringList());
    // …a second one closes it to 24 points.
    QTest::mouseClick(section, Qt::LeftButton, {}, QPoint(60, 8));
    QVERIFY(!section->expanded());
    QCOMPARE(section->height(), 24);
    QCOMPARE(owner.told, QStringList{"expanded 0"});
    QCOMPARE(section->accessibleName(), QString("3 items, by Extension"));
  }

  void outlineClicksSelectDeselectAndExtend() {
    CategoryTable table;
    QStandardItemModel model;
    for (int row = 0; row < 3; ++row) {
      auto* item = new QStandardItem(QString("row %1").arg(row));
      item->appendRow(new QStandardItem("inside"));
      model.appendRow(item);
    }
    table.setModel(&model);
    table.resize(200, 120);
    table.show();
    QVERIFY(QTest::qWaitForWindowExposed(&table));
    // The shift of 30 to the right keeps the clicks on the row's text, away from the disclosure
    // area near the left edge, where a click would open the row instead. The position is worked
    // out at each call, so it follows the current layout.
    auto centre = [&](int row) { return table.visualRect(model.index(row, 0)).center() + QPoint(30, 0); };
    QItemSelectionModel* selection = table.selectionModel();
    QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, centre(0));
    QVERIFY(selection->isRowSelected(0, {}));
    // The middle button adds a row, and takes a selected one out.
    QTest::mouseClick(table.viewport(), Qt::MiddleButton, {}, centre(2));
    QCOMPARE(selection->selectedRows().size(), 2);
    QTest::mouseClick(table.viewport(), Qt::MiddleButton, {}, centre(0));
    QCOMPARE(selection->selectedRows(), QModelIndexList{model.index(2, 0)});
    // A plain click on a selected row deselects it alone.
    QTest::mouseClick(table.viewport(), Qt::MiddleButton, {}, centre(1));
    // Rows 1 and 2 are selected at this point, so removing row 2 has to leave row 1; an ordinary
    // list would have kept only the clicked row.
    QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, centre(2));
    QCOMPARE(selection->selectedRows(), QModelIndexList{model.index(1, 0)});
    // A click in the disclosure area opens the row and keeps the selection.
    const QRect row1 = table.visualRect(model.index(1, 0));
    QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, QPoint(8, row1.center().y()));
    QVERIFY(table.isExpanded(model.index(1, 0)));
    QCOMPARE(selection->selectedRows(), QModelIndexList{model.index(1, 0)});
    // Three top rows and the one child of row 1, now open.
    QCOMPARE(table.visibleRowCount(), 4);
  }

  // The dates section holds no table, so it asks its owner whether there is a selection and has
  // the owner clear it. The owner is declared before the section because the section keeps a
  // pointer to it.
  void theDatesHeaderClearsTheRangeBeforeClosing() {
    SectionOwner owner;
    RootCatView section("!QVCategoryKind!AgeFlat!", &owner);
    section.resize(220, 100);
    section.setContentView(Block(60));
    owner.datesSelected = true;
    QTest::mouseClick(&section, Qt::LeftButton, {}, QPoint(60, 8));
    QCOMPARE(owner.told, QStringList{"histoDeselect"});
    QVERIFY(section.expanded());
    // histoDeselect() here only notes the call, so the test has to drop the selection itself
    // before the second click can close the section.
    owner.datesSelected = false;
    QTest::mouseClick(&section, Qt::LeftButton, {}, QPoint(60, 8));
    QVERIFY(!section.expanded());
    QCOMPARE(RootCatView::calculateHeightForContentHeight(60, true), 86.0);
    // A closed section is 24 high whatever its content measures.
    QCOMPARE(RootCatView::calculateHeightForContentHeight(60, false), 24.0);
  }

  void theOperatorButtonReadsAnyOrAllAndFlips() {
    SectionOwner owner;
    RootCatView section("!QVCategoryKind!Location!", &owner);
    section.resize(220, 60);
    section.show();
    QVERIFY(!section.operatorButtonShown());
    // The first argument shows or hides the button, the second picks Any (true) or All (false).
    section.showOperatorButton(true, true);
    QVERIFY(section.operatorButtonShown());
    QCOMPARE(section.operatorButton()->text(), QString("Any"));
    // The button ends exactly at the section's right edge, 220.
    QCOMPARE(section.operatorButton()->x() + section.operatorButton()->width(), 220);
    section.operatorButton()->click();
    QCOMPARE(section.operatorButton()->text(), QString("All"));
    // The owner already reads the new value, so the operator flips before the call goes out.
    QCOMPARE(owner.told, QStringList{"operator all"});
    section.showOperatorButton(false, false);
    QVERIFY(!section.operatorButtonShown());
  }

  void theColourViewFillsWithItsColourOrTheDefault() {
    ColorView view;
    QCOMPARE(view.effectiveColor(), QColor(Qt::white));
    view.setColor(QColor(10, 20, 30));
    view.resize(10, 10);
    // grab() paints the view into a pixmap without showing it; the pixel is taken from the middle,
    // away from the edges.
    QCOMPARE(view.grab().toImage().pixelColor(5, 5), QColor(10, 20, 30));
  }
};

// The moc output is included below because the Q_OBJECT class is defined in this .cpp and not in a
// header.
QUORVAL_QTEST_MAIN(SectionViewsTest)
#include "SectionViews_test.moc"
