// JVMarkedScroller: the vertical scroll bar of a previewed document, with one short line (a
// mark) across its track for each hit. Locations are document points from the top of the
// document (for a QTextEdit, the y of the document layout). A click on a mark asks the owner,
// through markClicked, to go to it; while the view scrolls, nearestMarkChanged tells which
// mark the middle of the visible part is near. Owned by its scroll area; main thread only.
#pragma once

#include <QColor>
#include <QScrollBar>
#include <QVector>
#include <cstdint>
#include <limits>

class QAbstractScrollArea;

struct JVMark {
  int64_t location = 0;
  int64_t identifier = -1;  // the preview stores the occurrence number
  QColor color;             // invalid: the palette's highlight colour
};

class JVMarkedScroller : public QScrollBar {
  Q_OBJECT
public:
  static constexpr int64_t kNone = std::numeric_limits<int64_t>::max();

  explicit JVMarkedScroller(QWidget* parent = nullptr);

  // The scroller of `area`, put in place of its vertical scroll bar unless it already is one.
  static JVMarkedScroller* replaceVerticalScrollerWithMarkedScroller(QAbstractScrollArea* area);

  void addMarkAt(int64_t location, int64_t identifier, const QColor& color);
  // Moves the marks to new locations, `locations[i]` for the i-th mark added (a text laid out
  // further, or again at a new width); extra or missing entries are ignored.
  void setMarkLocations(const QVector<int64_t>& locations);
  void removeAllMarks();
  void removeMarksGreaterThan(int64_t location);
  void removeMarksLessThan(int64_t location);
  const QVector<JVMark>& marks() const { return mMarks; }
  // Moves every mark by `displacement`; a negative one drops the marks it would put above 0.
  void shiftMarksBy(int64_t displacement);

  // Drawn thickness of the marks: 3 points for up to 3 marks, 2 up to 10, 1 above.
  static int markThickness(qsizetype markCount);
  int markThickness() const { return markThickness(mMarks.size()); }

  // The mark nearest to `position` (a tie goes to the one above); nullptr without marks.
  const JVMark* nearestMarkTo(int64_t position) const;
  int64_t nearestMarkLocation() const { return mNearestMark; }
  // Recomputes the nearest mark to the middle of the visible part and tells it when it changed.
  void updateNearestMark();

  // The length of the document along the scroll axis, in document points.
  int64_t contentLength() const;
  // Where a location is drawn on the track (y in the scroller).
  double trackPosition(int64_t location) const;

signals:
  void markClicked(int64_t identifier);
  void nearestMarkChanged(int64_t identifier);

protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

private:
  QRect slotRect() const;
  double trackPosition(int64_t location, const QRect& slot) const;

  QVector<JVMark> mMarks;
  int64_t mNearestMark = kNone;
  int64_t mNearestIdentifier = -1;
};
