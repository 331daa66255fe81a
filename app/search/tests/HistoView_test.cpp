// The date histogram with a real widget: bucket values by scale, points to buckets, drags
// and double clicks as reported, hover text, slider alignment and the accessible range.
#include <QSignalSpy>
#include <cmath>

#include "qtestsupport/QtTestEnvironment.h"
#include "search/HistoView.h"

namespace {
// Keeps each index the view asks for, so a test can see which bucket the pointer was resolved to.
class Labels : public HistoLabelSource {
public:
  QList<int> asked;
  QString labelForDateCategoryIndex(int index, bool) override {
    asked.append(index);
    return HistoView::hoverText(QString("Bucket %1").arg(index), 3, 0.256);
  }
};

// Gives four buckets the counts 0, 1, 3 and 8 and, in the second list, a factor each. The defaults
// of -1 leave no range selected.
void Fill(HistoView& view, int from = -1, int to = -1) {
  view.setMatches({0, 1, 3, 8}, {2.0f, 1.0f, 0.5f, 0.25f}, {0, 0.5f, 1, 0.25f}, from, to);
}
}  // namespace

class HistoViewTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void values_data() {
    QTest::addColumn<int>("scale");
    QTest::addColumn<QList<float>>("values");
    QTest::newRow("linear") << 0 << QList<float>{0, 1, 3, 8};
    // Count times factor: 1 × 1 = 1, 3 × 0.5 = 1.5 and 8 × 0.25 = 2.
    QTest::newRow("scaled") << 1 << QList<float>{0, 1, 1.5f, 2};
    // The base 2 logarithm of count + 1, so an empty bucket gives 0 and a count of 3 gives 2.
    QTest::newRow("log") << 2 << QList<float>{0, 1, 2, float(std::log2(9.0))};
  }
  void values() {
    QFETCH(int, scale);
    QFETCH(QList<float>, values);
    HistoView view;
    Fill(view);
    view.setScale(HistoView::Scale(scale));
    for (int i = 0; i < values.size(); ++i) QCOMPARE(view.bucketValue(i), values[i]);
  }

  void pointsToBuckets() {
    HistoView view;
    view.resize(100, 40);
    QCOMPARE(view.bucketAt(10), -1);  // no buckets yet
    Fill(view);
    // Bucket 0 is at the right end. Each of the four columns is 25 wide, so x = 24 is still in
    // bucket 3 and x = 25 starts bucket 2. Points outside the view go to the nearest end bucket.
    const QList<QPair<double, int>> cases = {{-5, 3}, {0, 3}, {24, 3}, {25, 2}, {74, 1},
                                             {75, 0}, {99, 0}, {100, 0}, {150, 0}};
    for (const auto& [x, bucket] : cases) QCOMPARE(view.bucketAt(x), bucket);
  }

  void dragsAndDoubleClicks() {
    HistoView view;
    view.resize(100, 40);
    Fill(view);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QSignalSpy actions(&view, &HistoView::histoAction);
    QSignalSpy deselects(&view, &HistoView::histoDeselect);
    // From the right end to the left end.
    QTest::mousePress(&view, Qt::LeftButton, {}, QPoint(99, 20));
    // A Qt move event names no changed button; the held left button, passed after it, is what
    // marks this as a drag.
    QMouseEvent drag(QEvent::MouseMove, QPointF(1, 20), view.mapToGlobal(QPointF(1, 20)),
                     Qt::NoButton, Qt::LeftButton, {});
    QCoreApplication::sendEvent(&view, &drag);
    QCOMPARE(view.hoveredIndex(), -1);  // no hover highlight while dragging
    QTest::mouseRelease(&view, Qt::LeftButton, {}, QPoint(1, 20));
    QCOMPARE(actions.count(), 2);
    // The press alone reports bucket 0 as a range of one; the drag then extends it to bucket 3.
    QCOMPARE(actions.at(0), (QList<QVariant>{qint64(0), qint64(0)}));
    QCOMPARE(actions.at(1), (QList<QVariant>{qint64(0), qint64(3)}));
    QTest::mouseDClick(&view, Qt::LeftButton, {}, QPoint(50, 20));
    QCOMPARE(deselects.count(), 1);
  }

  void hoverTextAndAccessibleRange() {
    QCOMPARE(HistoView::hoverText("Today", 3, 0.256),
             QString("Today\n3 items (relative cumulated relevance = 26 %)"));
    HistoView view;
    Labels labels;
    view.setLabelSource(&labels);
    view.resize(100, 40);
    Fill(view);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QTest::mouseMove(&view, QPoint(60, 20));
    QTRY_VERIFY(!labels.asked.isEmpty());
    // x = 60 lies in the third column from the left, which is bucket 1 when counted from the
    // right.
    QCOMPARE(labels.asked.last(), 1);
    // Bucket 1 holds one match, so the "3 items" shows that the tip is the label source's text,
    // unchanged.
    QCOMPARE(view.toolTip(), QString("Bucket 1\n3 items (relative cumulated relevance = 26 %)"));
    QCOMPARE(view.accessibleName(), QString("Dates histogram"));
    QCOMPARE(view.accessibleDescription(), QString("No date range selected"));
    // Indexes 1 and 2 are read out counted from 1, as buckets 2 and 3.
    Fill(view, 1, 2);
    QCOMPARE(view.accessibleDescription(), QString("Buckets 2 to 3 of 4 selected"));
  }

  // The span starts half a column in, less half the knob, and is the width less one column plus
  // one knob. With an offset of 10 that is 10 + 25 - 10 = 25 and 200 - 50 + 20 = 170; for one
  // bucket, 3 - 10 = -7 and 200 - 6 + 20 = 214.
  void sliderAlignment() {
    // 4 buckets over 200: centres at 25 and 175, knob 20 wide.
    QCOMPARE(HistoView::sliderSpan(10, 200, 4, 20), (QPair<int, int>{25, 170}));
    // One bucket is laid out as 32: half a column is 3.
    QCOMPARE(HistoView::sliderSpan(0, 200, 1, 20), (QPair<int, int>{-7, 214}));
  }
};

QUORVAL_QTEST_MAIN(HistoViewTest)
#include "HistoView_test.moc"
