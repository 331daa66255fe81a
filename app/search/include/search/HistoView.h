// HistoView: the date histogram of the categories sidebar. One column per date bucket,
// bucket 0 at the right; bars grow upwards in a linear, scaled or logarithmic scale. Dragging
// reports the start bucket and the bucket under the mouse; a double click asks to clear the
// range; hovering shows the bucket's label. The owner keeps the range: the view only reports.
// Main thread only.
#pragma once

#include <QList>
#include <QWidget>

class QMenu;

// Supplies the hover text of a bucket (its name and hit count).
class HistoLabelSource {
public:
  virtual ~HistoLabelSource() = default;
  virtual QString labelForDateCategoryIndex(int index, bool withHitCount) = 0;
};

class HistoView : public QWidget {
  Q_OBJECT
public:
  enum Scale { Linear = 0, Scaled = 1, Logarithmic = 2 };

  explicit HistoView(QWidget* parent = nullptr);
  void setLabelSource(HistoLabelSource* source) { mLabelSource = source; }
  // from and to are an inclusive bucket range, both -1 for none.
  void setMatches(const QList<int>& matches, const QList<float>& scales,
                  const QList<float>& normalizedCumulatedRank, int from, int to);
  // Also stored as "histoViewScaleType" for the next histogram.
  void setScale(Scale scale);
  // The context menu: "Show All Dates" (disabled without a range), then the three scales with
  // the current one checked. The caller owns it.
  QMenu* contextMenu();
  Scale scale() const { return mScale; }
  int selectedFrom() const { return mFrom; }
  int selectedTo() const { return mTo; }
  int hoveredIndex() const { return mHover && !mDisableHover ? mHoverIdx : -1; }

  // The drawn value of a bucket in the current scale.
  float bucketValue(int index) const;
  // The bucket under x (view coordinates), -1 when there are none.
  int bucketAt(double x) const;
  // The x and width that centre a range slider's knob over the outer buckets.
  static QPair<int, int> sliderSpan(int viewX, int viewWidth, int bucketCount, int knobThickness);
  // The hover text a label source gives for a bucket.
  static QString hoverText(const QString& name, int hits, double relativeRelevance);

Q_SIGNALS:
  void histoAction(qint64 startIndex, qint64 currentIndex);
  void histoDeselect();

protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

private:
  void hoverAt(const QPoint& pos);
  void updateAccessibleDescription();

  HistoLabelSource* mLabelSource = nullptr;
  QList<int> mMatches;
  QList<float> mScales;
  QList<float> mNormalizedCumulatedRank;
  int mFrom = -1, mTo = -1;
  Scale mScale = Linear;
  bool mDisableHover = false;
  bool mHover = false;
  int mHoverIdx = -1;
  qint64 mDragStart = -1;
};
