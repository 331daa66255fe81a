// Screenshots of the views that narrow a search: the date histogram with a selected range
// and a criteria stack with one stretchy row. Kept in build/screenshots/.
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

#include "qtestsupport/QtTestEnvironment.h"
#include "search/HistoView.h"
#include "toolkit/OAStackView.h"

namespace {
class Rows : public OAStackViewDataSource {
public:
  QList<QWidget*> views;
  QList<QWidget*> subviewsForStackView(OAStackView*) override { return views; }
};

// The vertical size policy is what tells a stretchy row from a fixed one; the height is set on the
// widget itself.
QLabel* Row(const QString& text, int height, QColor colour, bool stretchy) {
  auto* row = new QLabel(text);
  // A plain label leaves its background unpainted, so without this the palette colour would not
  // show in the picture.
  row->setAutoFillBackground(true);
  QPalette palette = row->palette();
  palette.setColor(QPalette::Window, colour);
  row->setPalette(palette);
  row->resize(10, height);
  row->setSizePolicy(QSizePolicy::Preferred, stretchy ? QSizePolicy::Expanding : QSizePolicy::Fixed);
  return row;
}
}  // namespace

class NarrowingViewsScreenshotTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void histogramWithRange() {
    HistoView view;
    view.resize(240, 60);
    QList<int> matches = {4, 9, 2, 0, 12, 7, 1, 3, 5, 0, 2, 6};
    QList<float> scales(matches.size(), 1.0f);
    QList<float> ranks;
    // Spreads the ranks evenly from 0 to 1: with 12 bars, i = 3 gives 3/11, about 0.27, and i = 11
    // gives 1. The divisor needs at least two bars.
    for (int i = 0; i < matches.size(); ++i) ranks.append(float(i) / (matches.size() - 1));
    view.setMatches(matches, scales, ranks, 3, 6);
    view.show();
    // Runs the event loop so that the view can show and paint before the grab.
    QTest::qWait(150);
    QVERIFY(!qtestsupport::SaveScreenshot(&view, "search_histogram_range").isEmpty());
  }

  void stackWithStretchyRow() {
    OAStackView stack;
    stack.resize(300, 200);
    Rows rows;
    // The heights add up to 90 in a stack 200 high, which leaves up to 110 pixels for the
    // Expanding row to take.
    rows.views = {Row("Row 20 high", 20, QColor(230, 230, 250), false),
                  Row("Stretchy row", 30, QColor(250, 240, 200), true),
                  Row("Row 40 high", 40, QColor(220, 245, 220), false)};
    stack.setDataSource(&rows);
    stack.show();
    QTest::qWait(150);
    QVERIFY(!qtestsupport::SaveScreenshot(&stack, "search_stack_view").isEmpty());
  }
};

QUORVAL_QTEST_MAIN(NarrowingViewsScreenshotTest)
#include "NarrowingViews_screenshot_test.moc"
