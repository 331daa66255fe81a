// Split views sharing size changes by priority and keeping their pane lengths, and the
// logarithmic slider's mapping, limits and associated field.
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>

#include "qtestsupport/QtTestEnvironment.h"
#include "toolkit/BetterSplitView.h"
#include "toolkit/LogarithmicSlider.h"
#include "toolkit/PrioritySplitViewDelegate.h"
#include "toolkit/TooltipWindow.h"
#include "toolkit/UserDefaults.h"

namespace {
// The split has no parent, so the caller owns it; the tests hold it in a unique_ptr. The panes
// belong to the split.
BetterSplitView* MakeSplit(int panes) {
  auto* split = new BetterSplitView(Qt::Horizontal);
  for (int i = 0; i < panes; ++i) {
    auto* pane = new QLabel(QString("Pane %1").arg(i));
    // Without an explicit minimum the label's text would set one, and the splitter would not go
    // down to small sizes.
    pane->setMinimumWidth(1);
    split->addWidget(pane);
  }
  // With one-pixel handles the sizes are easy to work out: two panes of 200 need 401, three panes
  // need their sum plus 2.
  split->setHandleWidth(1);
  return split;
}
}  // namespace

class SplitViewsSlidersTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void lowestPriorityTakesTheGrowth() {
    std::unique_ptr<BetterSplitView> split(MakeSplit(2));
    // The arguments are priority, minimum length, whether the pane may collapse, and the pane's
    // index. Pane 1 gets the lower priority number, so it takes all of the 100 added below.
    split->priorityDelegate().setPriority(1, 50, false, 0);
    split->priorityDelegate().setPriority(0, 50, false, 1);
    split->resize(401, 200);
    split->show();
    QVERIFY(QTest::qWaitForWindowExposed(split.get()));
    // Sets a known start, since the first layout need not share the width evenly.
    split->setSizes({200, 200});
    split->resize(501, 200);
    QCOMPARE(split->sizes(), (QList<int>{200, 300}));
  }

  void distributionTable() {
    PrioritySplitViewDelegate d;
    for (int i = 0; i < 3; ++i) d.setPriority(0, 0, false, i);
    // With equal priorities and no minimum, the loss of 90 is split into 30 each. The last two
    // arguments may be null when the caller does not want the results.
    auto even = d.resizeSubviews({100, 100, 100}, -90, nullptr, nullptr);
    QCOMPARE(even, (std::vector<double>{70, 70, 70}));
    // The first can give only 10: the two others lose 40 each.
    d.setMinimumLength(90, 0);
    auto uneven = d.resizeSubviews({100, 100, 100}, -90, nullptr, nullptr);
    QCOMPARE(uneven, (std::vector<double>{90, 60, 60}));
    // A pane shorter than its minimum is set to it at the next shrink.
    auto grown = d.resizeSubviews({50, 100, 100}, -10, nullptr, nullptr);
    QCOMPARE(grown[0], 90.0);
    // Below all minimums: the first collapsible pane collapses, or the shortfall is told.
    PrioritySplitViewDelegate c;
    c.setPriority(0, 100, false, 0);
    c.setPriority(0, 100, true, 1);
    int collapsed = -1;
    double shortfall = 0;
    // Both panes already stand at their minimum of 100, so neither can give up the 50. Pane 1 may
    // collapse and is reported.
    c.resizeSubviews({100, 100}, -50, &collapsed, &shortfall);
    QCOMPARE(collapsed, 1);
    c.setCollapsible(false, 1);
    c.resizeSubviews({100, 100}, -50, &collapsed, &shortfall);
    // The variable still held 1 from the call before, so this also shows that "none" is written
    // out and not left alone. The whole 50 comes back as a negative shortfall.
    QCOMPARE(collapsed, -1);
    QCOMPARE(shortfall, -50.0);
    // Divider limits.
    QCOMPARE(c.constrainMinCoordinate({0, 101}, {100, 100}, 0), 100.0);
    // The first pane needs 100, so the divider cannot go below 100. The second ends at 201 and
    // needs 100 plus the one-pixel divider, so it cannot go above 100 either.
    QCOMPARE(c.constrainMaxCoordinate({0, 101}, {100, 100}, 0), 100.0);
  }

  void lengthsRestoredAtTheNextStart() {
    const QString name = "Restore";
    {
      std::unique_ptr<BetterSplitView> split(MakeSplit(3));
      for (int i = 0; i < 3; ++i) split->priorityDelegate().setPriority(0, 20, false, i);
      split->setBetterAutosaveName(name);
      // The panes set below, 100 + 150 + 350, and two handles make exactly 602, so the splitter
      // has nothing to adjust.
      split->resize(602, 100);
      split->show();
      QVERIFY(QTest::qWaitForWindowExposed(split.get()));
      split->setSizes({100, 150, 350});
      split->savePositions();
    }
    auto stored = UserDefaults::standardUserDefaults().arrayForKey(BetterSplitView::defaultsKey(name));
    QVERIFY(stored);
    // Three panes give four numbers: the first is the split's whole length.
    QCOMPARE(stored->size(), size_t(4));
    QCOMPARE(*(*stored)[0].AsReal(), 602.0);
    std::unique_ptr<BetterSplitView> again(MakeSplit(3));
    for (int i = 0; i < 3; ++i) again->priorityDelegate().setPriority(0, 20, false, i);
    // No sizes are set on the second split, so the ones found at the end can only come from the
    // stored array under this name.
    again->setBetterAutosaveName(name);
    again->resize(602, 100);
    again->show();
    QVERIFY(QTest::qWaitForWindowExposed(again.get()));
    QCOMPARE(again->sizes(), (QList<int>{100, 150, 350}));
  }

  void storedArrayOfTheWrongLengthIsIgnored() {
    // Two panes would need three numbers, and this array has two. Had it been used, a pane could
    // have ended up 10 wide.
    UserDefaults::standardUserDefaults().setObject(
        BetterSplitView::defaultsKey("Wrong"),
        CPropertyList::MakeArray({CPropertyList::Real(300), CPropertyList::Real(10)}));
    std::unique_ptr<BetterSplitView> split(MakeSplit(2));
    split->setBetterAutosaveName("Wrong");
    split->resize(301, 100);
    split->show();
    QVERIFY(QTest::qWaitForWindowExposed(split.get()));
    const QList<int> sizes = split->sizes();
    QVERIFY(sizes[0] > 10 && sizes[1] > 10);  // the splitter's own layout, not a 10-pixel pane
  }

  void logarithmicMapping() {
    LogarithmicSlider slider;
    slider.setMinValue(1);
    slider.setMaxValue(1000);
    QCOMPARE(slider.logarithmicFactor(), 1000.0);
    // Halfway along, the value is the minimum times the square root of the factor: 1 * 1000^0.5 =
    // 31.62.
    slider.setValue(TooltipSlider::kSteps / 2);
    QVERIFY(qAbs(slider.doubleValue() - 31.62) < 0.01);
    for (double v : {1.0, 1000.0, 31.6227766, 500.0}) {
      slider.setDoubleValue(v);
      // The slider has whole steps only, so a value comes back rounded to the nearest one; the
      // tolerance is relative because the steps grow with the value.
      QVERIFY2(qAbs(slider.doubleValue() - v) / v < 0.002, qPrintable(QString::number(v)));
    }
    slider.setDoubleValue(5000);
    QCOMPARE(slider.doubleValue(), 1000.0);
    // From here on, a value above the maximum raises the maximum instead of being cut to it, as
    // happened to 5000 just before.
    slider.setOverridableMaxValue(true);
    slider.setDoubleValue(5000);
    QCOMPARE(slider.maxValue(), 5000.0);
    QCOMPARE(slider.logarithmicFactor(), 1000.0);  // the original maximum stays
    // Below the minimum: clamped, never a value from a logarithm of a negative number.
    slider.setDoubleValue(-20);
    QCOMPARE(slider.doubleValue(), 1.0);
    QCOMPARE(slider.integerValue(), qint64(1));
  }

  void factorsOfZeroMinimumOneAndNonPositive() {
    LogarithmicSlider zero;
    zero.setMinValue(0);
    zero.setMaxValue(100);
    // Maximum divided by minimum is impossible with a minimum of 0, so a fixed factor of 1000
    // takes its place.
    QCOMPARE(zero.logarithmicFactor(), 1000.0);
    // Equal limits give a factor of 1, whose logarithm is 0; the value must still come out as 10
    // and not from a division by zero.
    LogarithmicSlider flat;
    flat.setMinValue(10);
    flat.setMaxValue(10);
    flat.setDoubleValue(10);
    QCOMPARE(flat.doubleValue(), 10.0);
    LogarithmicSlider negative;  // factor -10: mapped linearly
    negative.setMinValue(-10);
    negative.setMaxValue(100);
    negative.setValue(TooltipSlider::kSteps / 2);
    // The middle of a linear range of 110 starting at -10 is -10 + 55 = 45.
    QCOMPARE(negative.doubleValue(), 45.0);
    negative.setDoubleValue(20);
    QVERIFY(qAbs(negative.doubleValue() - 20) < 0.02);
  }

  void wordingAndAssociatedField() {
    LogarithmicSlider slider;
    slider.setMinValue(1);
    slider.setMaxValue(100000);
    QCOMPARE(slider.stringForValue(12345.6), QString("12,346"));
    slider.setTooltipFormat("%d items");
    // A whole-number format rounds the tie 2.5 up to 3, while the "0.#" format below takes the tie
    // 2.25 to the even digit, 2.2.
    QCOMPARE(slider.stringForValue(2.5), QString("3 items"));
    slider.setTooltipFormat("%@ MB");
    slider.setNumberFormat("0.#");
    QCOMPARE(slider.stringForValue(2.25), QString("2.2 MB"));
    QLineEdit field;
    // Null strings take both formats away again, so the field below shows the bare number.
    slider.setTooltipFormat(QString());
    slider.setNumberFormat(QString());
    slider.setAssociatedTextField(&field);
    slider.setDoubleValue(100);
    QCOMPARE(field.text(), QString("100"));
    // The spy starts after the value was set to 100, so it counts only what comes from the field.
    QSignalSpy moved(&slider, &TooltipSlider::doubleValueChanged);
    field.setText("1000");
    // setText does not emit editingFinished, so the test does, as Return or leaving the field
    // would.
    Q_EMIT field.editingFinished();
    QCOMPARE(moved.count(), 1);
    // With a factor of 100000 the steps near 1000 are coarse, so the value may miss the typed one
    // slightly. Entering the same text again must still count as no change.
    QVERIFY(qAbs(slider.doubleValue() - 1000) < 5);
    field.setText("1000");
    Q_EMIT field.editingFinished();
    QCOMPARE(moved.count(), 1);  // no change, no action
  }

  void tooltipFramesStayOnScreen() {
    QScreen* screen = QGuiApplication::primaryScreen();
    const QRect visible = screen->availableGeometry();
    // The screen's last corner is the hardest place: a tip put beside it would run off, so the
    // frame has to be moved back inside.
    const QRect frame = TooltipWindow::suggestedFrameForTooltip("Some tip", false, visible.bottomRight());
    QVERIFY(visible.contains(frame));
    // The height depends on the number of lines, not on the words.
    QCOMPARE(TooltipWindow::suggestedSizeForTooltip("One line").height(),
             TooltipWindow::suggestedSizeForTooltip("Another").height());
    QVERIFY(TooltipWindow::suggestedSizeForTooltip("Two\nlines").height() >
            TooltipWindow::suggestedSizeForTooltip("One line").height());
    // A size cannot be shown as a tip, so no window is made and null comes back; a number is
    // turned into its text.
    QVERIFY(!TooltipWindow::tipWith(QVariant::fromValue(QSize(1, 1)), QRect(), false));
    std::unique_ptr<TooltipWindow> number(TooltipWindow::tipWith(QVariant(42), QRect(0, 0, 40, 20), false));
    QCOMPARE(number->text(), QString("42"));
  }
};

QUORVAL_QTEST_MAIN(SplitViewsSlidersTest)
#include "SplitViewsSliders_test.moc"
