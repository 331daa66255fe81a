/*
 * A vertical scroll bar that draws coloured marks at document locations, reports clicks on them
 * and tells which one is nearest to the middle of the view. Locations use the units of the scroll
 * bar's range; trackPosition scales them to the groove, and painting and hit testing both go
 * through it, so a mark is hit where it is drawn. The nearest mark is worked out again when the
 * value changes or setMarkLocations moves a mark, and is signalled only if its location differs.
 */
#include "preview/JVMarkedScroller.h"

#include <QAbstractScrollArea>
#include <QSet>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionSlider>
#include <algorithm>
#include <cmath>

namespace {
// The track leaves 7 points free at each end (and one more), as the knob's end caps do.
constexpr double kTrackEnds = 15.0;
}  // namespace

JVMarkedScroller::JVMarkedScroller(QWidget* parent) : QScrollBar(Qt::Vertical, parent) {
  setAccessibleName(tr("Document scroll bar"));
  connect(this, &QScrollBar::valueChanged, this, &JVMarkedScroller::updateNearestMark);
  // The scale of the track depends on the range, so the marks move although their locations do
  // not.
  connect(this, &QScrollBar::rangeChanged, this, [this] { update(); });
}

// Calling this again for the same area returns the bar already installed, with its marks.
JVMarkedScroller* JVMarkedScroller::replaceVerticalScrollerWithMarkedScroller(QAbstractScrollArea* area) {
  if (auto* existing = qobject_cast<JVMarkedScroller*>(area->verticalScrollBar())) return existing;
  auto* scroller = new JVMarkedScroller(area);
  area->setVerticalScrollBar(scroller);  // the area deletes the old bar
  return scroller;
}

void JVMarkedScroller::addMarkAt(int64_t location, int64_t identifier, const QColor& color) {
  mMarks.append({location, identifier, color});
  update();
}

// Pairs locations with marks by index, in the order the marks were added. Identifiers and colours
// stay, and a surplus on either side is ignored.
void JVMarkedScroller::setMarkLocations(const QVector<int64_t>& locations) {
  bool moved = false;
  for (qsizetype i = 0; i < std::min(locations.size(), mMarks.size()); ++i)
    if (mMarks[i].location != locations[i]) {
      mMarks[i].location = locations[i];
      moved = true;
    }
  if (!moved) return;
  updateNearestMark();
  update();
}

void JVMarkedScroller::removeAllMarks() {
  mMarks.clear();
  // Reset without a signal; the next mark found then counts as a change.
  mNearestMark = kNone;
  mNearestIdentifier = -1;
  update();
}

void JVMarkedScroller::removeMarksGreaterThan(int64_t location) {
  mMarks.removeIf([location](const JVMark& m) { return m.location > location; });
  update();
}

void JVMarkedScroller::removeMarksLessThan(int64_t location) {
  mMarks.removeIf([location](const JVMark& m) { return m.location < location; });
  update();
}

// A shift of -100 first drops a mark at 40, which would become negative, and moves one at 150 to
// 50. The remembered nearest location moves along, so the same mark is not signalled again merely
// for its new place.
void JVMarkedScroller::shiftMarksBy(int64_t displacement) {
  if (displacement < 0) removeMarksLessThan(-displacement);
  for (JVMark& m : mMarks) m.location += displacement;
  if (mNearestMark != kNone) {
    if (displacement < 0 && mNearestMark < -displacement) mNearestMark = kNone;
    else mNearestMark += displacement;
  }
  update();
}

// Up to 3 marks are 3 thick, 4 to 10 marks 2, and more than 10 marks 1, so that crowded marks stay
// apart.
int JVMarkedScroller::markThickness(qsizetype markCount) {
  if (markCount > 10) return 1;
  if (markCount < 4) return 3;
  return 2;
}

// One pass that needs no sorted marks. A tie goes to the earlier mark: with marks at 10 and 20,
// position 15 gives 10 and 16 gives 20. The pointer is into mMarks and holds only until the marks
// change.
const JVMark* JVMarkedScroller::nearestMarkTo(int64_t position) const {
  const JVMark *previous = nullptr, *next = nullptr;
  for (const JVMark& m : mMarks) {
    if (m.location == position) return &m;
    if (m.location < position && (!previous || m.location > previous->location)) previous = &m;
    if (m.location > position && (!next || m.location < next->location)) next = &m;
  }
  if (previous && next) return (position - previous->location) > (next->location - position) ? next : previous;
  return previous ? previous : next;
}

void JVMarkedScroller::updateNearestMark() {
  // Widened before adding, so a large value cannot overflow int.
  const int64_t middle = int64_t(value()) + int64_t(pageStep()) / 2;
  const JVMark* nearest = nearestMarkTo(middle);
  const int64_t location = nearest ? nearest->location : kNone;
  if (location == mNearestMark) return;
  mNearestMark = location;
  mNearestIdentifier = nearest ? nearest->identifier : -1;
  emit nearestMarkChanged(mNearestIdentifier);
}

// The maximum is the last scroll position, not the end of the text: a range of 0 to 900 with a
// page step of 100 is 1000 long.
int64_t JVMarkedScroller::contentLength() const { return int64_t(maximum()) - minimum() + pageStep(); }

QRect JVMarkedScroller::slotRect() const {
  QStyleOptionSlider option;
  initStyleOption(&option);
  QRect groove = style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarGroove, this);
  return groove.isValid() ? groove : rect();
}

double JVMarkedScroller::trackPosition(int64_t location) const { return trackPosition(location, slotRect()); }

double JVMarkedScroller::trackPosition(int64_t location, const QRect& slot) const {
  // At least 1, so an empty range does not divide by zero.
  const int64_t length = std::max<int64_t>(contentLength(), 1);
  const double scale = (slot.height() - kTrackEnds) / double(length);
  // Whole pixels: an odd thickness is centred on the pixel's middle.
  double y = std::round(slot.top() + 7.0 + location * scale);
  if (markThickness() % 2) y += 0.5;
  return y;
}

void JVMarkedScroller::paintEvent(QPaintEvent* event) {
  QScrollBar::paintEvent(event);
  if (mMarks.isEmpty()) return;
  QPainter painter(this);
  const int thickness = markThickness();
  const QColor plain = palette().color(QPalette::Highlight);
  // Every mark is drawn, also those under the knob: the hits stay visible while dragging.
  // A mark on a row of pixels already drawn in its colour is the same line (a long text has
  // thousands of marks): drawn once.
  QSet<QPair<QRgb, int>> drawn;
  // Asked once for all marks, as each query goes through the style.
  const QRect slot = slotRect();
  for (const JVMark& m : mMarks) {
    const QColor color = m.color.isValid() ? m.color : plain;
    const double y = trackPosition(m.location, slot);
    if (drawn.contains({color.rgba(), int(std::floor(y))})) continue;
    drawn.insert({color.rgba(), int(std::floor(y))});
    painter.setPen(QPen(color, thickness, Qt::SolidLine, Qt::FlatCap));
    painter.drawLine(QPointF(0, y), QPointF(width(), y));
  }
}

void JVMarkedScroller::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    QStyleOptionSlider option;
    initStyleOption(&option);
    const QRect knob = style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this);
    const double y = event->position().y();
    // A mark under the knob leaves the knob to be dragged; the hit band is two points wider.
    if (!knob.contains(event->position().toPoint())) {
      // A thickness of 3 accepts 2.5 to either side. Where bands overlap, the mark added first
      // wins.
      const double half = (markThickness() + 2) / 2.0;
      for (const JVMark& m : mMarks)
        if (std::abs(trackPosition(m.location) - y) <= half) {
          emit markClicked(m.identifier);
          // The base class is not called, so a click on a mark does not scroll the bar as well.
          return;
        }
    }
  }
  QScrollBar::mousePressEvent(event);
}
