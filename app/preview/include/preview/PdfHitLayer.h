// PdfHitLayer: the hits a PDF viewer draws over its pages, in page points: each coloured as a
// highlighter pen colours paper (the text stays readable), the current one stronger and
// framed. Owned by its view; a change redraws the view. Main thread only.
#pragma once

#include <QColor>
#include <QList>
#include <QPair>
#include <QRectF>

class PdfPageLayout;
class QPainter;
class QWidget;

class PdfHitLayer {
public:
  // `viewport` is drawn again at each change; `view` gives the current hit's colour.
  PdfHitLayer(QWidget* view, QWidget* viewport) : mView(view), mViewport(viewport) {}

  void addHighlights(const QList<QPair<int, QRectF>>& rects, const QList<QColor>& colors);
  void clearHighlights();
  qsizetype highlightCount() const { return mHighlights.size(); }
  // The current hit, drawn stronger (page -1: none).
  void setCurrentHighlight(int page, const QRectF& rect);
  // Draws the hits of `page` (laid out by `layout`, the view's contents moved by `offset`)
  // inside `target`, the page's place, and the current hit over the page's frame.
  void paintHits(QPainter& painter, const PdfPageLayout& layout, int page, const QPointF& offset,
                 const QRectF& target) const;
  void paintCurrent(QPainter& painter, const PdfPageLayout& layout, int page, const QPointF& offset) const;

private:
  struct Highlight {
    int page;
    QRectF rect;
    QColor color;
  };

  QWidget* mView;
  QWidget* mViewport;
  QList<Highlight> mHighlights;
  Highlight mCurrent{-1, {}, {}};
};
