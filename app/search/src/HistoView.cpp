/*
 * Draws a histogram of matches per date bucket and lets the user pick a range by clicking or
 * dragging. The view does not change the range itself: it emits histoAction with two bucket
 * indices, or histoDeselect, and shows a new range when setMatches delivers it. Buckets run from
 * right to left, with index 0 at the right edge, and painting, hit testing and the accessible
 * description must all mirror the index in the same way.
 */
#include "search/HistoView.h"

#include <QCoreApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <cmath>

#include "toolkit/IntegerFormatter.h"
#include "toolkit/UserDefaults.h"

namespace {
QString Tr(const char* text) { return QCoreApplication::translate("HistoView", text); }

QColor Blend(const QColor& from, const QColor& to, double fraction) {
  return QColor::fromRgbF(from.redF() + (to.redF() - from.redF()) * fraction,
                          from.greenF() + (to.greenF() - from.greenF()) * fraction,
                          from.blueF() + (to.blueF() - from.blueF()) * fraction);
}
}  // namespace

HistoView::HistoView(QWidget* parent) : QWidget(parent) {
  // Without tracking, move events come only while a button is down, and hovering would show no
  // label.
  setMouseTracking(true);
  setCursor(Qt::PointingHandCursor);
  setAccessibleName(Tr("Dates histogram"));
  const int64_t stored = UserDefaults::standardUserDefaults().integerForKey("histoViewScaleType");
  // A stored number outside the known scales is ignored and the default stays.
  if (stored >= Linear && stored <= Logarithmic) mScale = Scale(stored);
  updateAccessibleDescription();
}

void HistoView::setMatches(const QList<int>& matches, const QList<float>& scales,
                           const QList<float>& normalizedCumulatedRank, int from, int to) {
  mMatches = matches;
  mScales = scales;
  mNormalizedCumulatedRank = normalizedCumulatedRank;
  mFrom = from;
  mTo = to;
  updateAccessibleDescription();
  update();
}

void HistoView::setScale(Scale scale) {
  mScale = scale;
  UserDefaults::standardUserDefaults().setInteger("histoViewScaleType", int(scale));
  update();
}

QMenu* HistoView::contextMenu() {
  auto* menu = new QMenu(this);
  QAction* clear = menu->addAction(Tr("Show All Dates"), this, &HistoView::histoDeselect);
  // Both ends negative means that no range is selected, so there is nothing to clear.
  clear->setEnabled(!(mFrom < 0 && mTo < 0));
  menu->addSeparator();
  const std::pair<Scale, const char*> scales[] = {{Linear, QT_TRANSLATE_NOOP("HistoView", "Linear Scale")},
                                                  {Scaled, QT_TRANSLATE_NOOP("HistoView", "Scaled by Period Length")},
                                                  {Logarithmic, QT_TRANSLATE_NOOP("HistoView", "Logarithmic Scale")}};
  for (const auto& [scale, title] : scales) {
    QAction* item = menu->addAction(Tr(title), this, [this, scale] { setScale(scale); });
    item->setCheckable(true);
    item->setChecked(scale == mScale);
  }
  return menu;
}

void HistoView::contextMenuEvent(QContextMenuEvent* event) {
  QMenu* menu = contextMenu();
  // popup() returns while the menu is still open, so the menu has to delete itself on closing.
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->popup(event->globalPos());
}

float HistoView::bucketValue(int index) const {
  if (index < 0 || index >= mMatches.size()) return 0;
  const float v = float(mMatches[index]);
  switch (mScale) {
  // A bucket without a factor keeps its plain count.
  case Scaled: return index < mScales.size() ? v * mScales[index] : v;
  // Adding 1 keeps an empty bucket at 0, since log2(1) is 0; 7 matches give 3 and 1023 give 10.
  case Logarithmic: return std::log2(v + 1.0f);
  case Linear: break;
  }
  return v;
}

int HistoView::bucketAt(double x) const {
  const int n = int(mMatches.size());
  if (n == 0 || width() <= 0) return -1;
  // The upper limit keeps the right edge from giving -1. With 10 buckets on a width of 200, x = 50
  // gives 0.25, then 2, so index 7; x = 200 gives 0.999, then 9, so index 0. Points outside the
  // view count as its nearest edge.
  const double f = std::clamp(x / width(), 0.0, 0.999);
  return n - 1 - int(n * f);
}

// Returns the x and width of a slider whose knob, at either end, is centred on the outermost
// bucket. For viewX 0, width 320, 32 buckets and a knob of 20, half is 5 and k is 10, so x is -5
// and the width 330: the knob's centre runs from 5 to 315.
QPair<int, int> HistoView::sliderSpan(int viewX, int viewWidth, int bucketCount,
                                      int knobThickness) {
  const int n = bucketCount >= 2 ? bucketCount : 32;
  const int half = int(double(viewWidth) / n / 2);
  const int k = knobThickness / 2;
  const int x = viewX + half - k;
  return {x, viewX + viewWidth - half + k - x};
}

QString HistoView::hoverText(const QString& name, int hits, double relativeRelevance) {
  return Tr("%1\n%2 items (relative cumulated relevance = %3 %)")
      .arg(name, IntegerFormatter::stringForIntValue(hits),
           IntegerFormatter::stringForIntValue(int(std::floor(relativeRelevance * 100 + 0.5))));
}

void HistoView::paintEvent(QPaintEvent*) {
  const int n = int(mMatches.size());
  if (n == 0) return;
  QPainter p(this);
  // The maximum is taken after scaling, so the tallest bar fills the height in every scale.
  float max = 0;
  for (int i = 0; i < n; ++i) max = std::max(max, bucketValue(i));
  const double w = double(width()) / n;
  const int hovered = hoveredIndex();
  for (int i = 0; i < n; ++i) {
    // Both edges are rounded from the same formula, so neighbours meet without gap or overlap: 3
    // buckets on a width of 100 give 0–33, 33–67 and 67–100.
    const int left = qRound((n - 1 - i) * w), right = qRound((n - i) * w);
    const QRect column(left, 0, right - left, height());
    const bool inRange = mFrom <= i && i <= mTo;
    if (i == hovered) p.fillRect(column, QColor(220, 220, 166));
    else if (inRange) p.fillRect(column, QColor(246, 225, 225));
    // When all values are 0 the backgrounds are still painted, but the division below must not be
    // reached.
    if (max <= 0) continue;
    const int barHeight = qRound(column.height() * bucketValue(i) / max);
    if (barHeight <= 0) continue;
    const QColor base = i == hovered ? QColor(Qt::black)
                        : inRange    ? QColor(205, 86, 63)
                                     : QColor::fromRgbF(0, 0.5, 1);
    const float rank = i < mNormalizedCumulatedRank.size() ? mNormalizedCumulatedRank[i] : 0;
    // A rank of 0, or none, gives the colour at half strength on white, and a rank of 1 gives it
    // in full.
    p.fillRect(QRect(left, height() - barHeight, column.width(), barHeight),
               Blend(Qt::white, base, 0.5 + 0.5 * rank));
  }
}

void HistoView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  QToolTip::hideText();
  // Marks a drag: until the release, moves extend the range from mDragStart instead of showing
  // labels.
  mDisableHover = true;
  mDragStart = bucketAt(event->position().x());
  Q_EMIT histoAction(mDragStart, mDragStart);
  update();
}

void HistoView::mouseMoveEvent(QMouseEvent* event) {
  if (mDisableHover && (event->buttons() & Qt::LeftButton)) {
    // The two indices are not in order: dragging to the right makes the second smaller than the
    // first.
    Q_EMIT histoAction(mDragStart, bucketAt(event->position().x()));
    return;
  }
  hoverAt(event->position().toPoint());
}

void HistoView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
  mDisableHover = false;
  mDragStart = -1;
  hoverAt(event->position().toPoint());
}

void HistoView::mouseDoubleClickEvent(QMouseEvent* event) {
  QToolTip::hideText();
  // Qt delivers the first click's press before this event, so one bucket has already been reported
  // as selected; this takes it back.
  Q_EMIT histoDeselect();
  mDisableHover = false;
  hoverAt(event->position().toPoint());
}

void HistoView::enterEvent(QEnterEvent* event) {
  mHover = true;
  hoverAt(event->position().toPoint());
}

void HistoView::leaveEvent(QEvent*) {
  QToolTip::hideText();
  mHover = false;
  update();
}

void HistoView::hoverAt(const QPoint& pos) {
  mHover = rect().contains(pos);
  mHoverIdx = bucketAt(pos.x());
  update();
  // bucketAt gives a bucket even for a point outside the view, as when a drag ends there, so
  // mHover is what keeps that label from showing.
  if (!mHover || mHoverIdx < 0 || !mLabelSource) return;
  const QString label = mLabelSource->labelForDateCategoryIndex(mHoverIdx, true);
  // Shown below the view, where it hides no bar.
  QToolTip::showText(mapToGlobal(QPoint(0, height() + 4)), label, this);
  setToolTip(label);
}

// Indices become positions counted from 1 at the left: with 10 buckets and a range from 2 to 4,
// the text says “Buckets 6 to 8 of 10”.
void HistoView::updateAccessibleDescription() {
  if (mFrom < 0 && mTo < 0) setAccessibleDescription(Tr("No date range selected"));
  else
    setAccessibleDescription(Tr("Buckets %1 to %2 of %3 selected")
                                 .arg(mMatches.size() - mTo)
                                 .arg(mMatches.size() - mFrom)
                                 .arg(mMatches.size()));
}
