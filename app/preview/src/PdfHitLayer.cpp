/*
 * Draws search hits over PDF pages: coloured highlights, and a framed rectangle for the current
 * hit. Rectangles are kept in page coordinates and mapped through the layout at paint time, so a
 * change of zoom or rotation leaves the stored hits as they are.
 */
#include "preview/PdfHitLayer.h"

#include <QPainter>
#include <QWidget>

#include "preview/PdfPageLayout.h"

void PdfHitLayer::addHighlights(const QList<QPair<int, QRectF>>& rects, const QList<QColor>& colors) {
  // A rectangle without a colour of its own turns yellow: three rectangles with one colour give
  // that colour, then yellow twice.
  for (qsizetype i = 0; i < rects.size(); ++i)
    mHighlights.append({rects[i].first, rects[i].second, i < colors.size() ? colors[i] : QColor(Qt::yellow)});
  mViewport->update();
}

void PdfHitLayer::clearHighlights() {
  mHighlights.clear();
  // Page -1 matches no real page, so paintCurrent draws nothing until a new current hit is set.
  mCurrent = {-1, {}, {}};
  mViewport->update();
}

void PdfHitLayer::setCurrentHighlight(int page, const QRectF& rect) {
  mCurrent = {page, rect, mView->palette().color(QPalette::Highlight)};
  mViewport->update();
}

void PdfHitLayer::paintHits(QPainter& painter, const PdfPageLayout& layout, int page, const QPointF& offset,
                            const QRectF& target) const {
  painter.save();
  painter.setClipRect(target);
  // Multiplying darkens the page instead of covering it, so black text stays black under a
  // highlight.
  painter.setCompositionMode(QPainter::CompositionMode_Multiply);
  for (const Highlight& h : mHighlights)
    if (h.page == page) painter.fillRect(layout.mapFromPage(page, h.rect).translated(offset), h.color);
  painter.restore();
}

void PdfHitLayer::paintCurrent(QPainter& painter, const PdfPageLayout& layout, int page, const QPointF& offset) const {
  if (mCurrent.page != page || mCurrent.rect.isEmpty()) return;
  const QRectF r = layout.mapFromPage(page, mCurrent.rect).translated(offset).adjusted(-2, -2, 2, 2);
  QColor fill = mCurrent.color;
  fill.setAlphaF(0.35f);
  painter.fillRect(r, fill);
  painter.setPen(QPen(mCurrent.color, 2));
  painter.drawRect(r);
}
