/*
 * Paints the background of one tag token: a pill built from nested gradient fills, with the tag's
 * colour badge on top. The caller's selected flag and the token's partial state choose the set of
 * gradients, and the scale determines how thick the rims are. The badge colour is looked up by tag
 * name at drawing time, so a repaint picks up changed colours.
 */
#include "toolkit/TagsTokenAttachmentCell.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "toolkit/TagsManager.h"

namespace {
// Here start is the colour at the bottom edge and end the one at the top.
struct Gradient {
  QColor start, end;
};

// Integer division rounds down: 217, 228, 254 becomes 236, 241, 254.
QColor Blend(const QColor& c) {  // half and half with white
  return QColor((c.red() + 255) / 2, (c.green() + 255) / 2, (c.blue() + 255) / 2);
}

const Gradient kBlue{{217, 228, 254}, {195, 212, 250}};
const Gradient kBlueStroke{{164, 184, 230}, {122, 128, 199}};
const Gradient kBlueInset{{226, 234, 254}, {206, 221, 250}};
const Gradient kHighlightedBlue{{80, 127, 251}, {65, 107, 236}};
const Gradient kHighlightedBlueStroke{{51, 95, 248}, {42, 47, 233}};
const Gradient kHighlightedBlueInset{{92, 137, 251}, {76, 116, 236}};
// Derived from the constants above, which must stay in front of these lines because globals of one
// file are initialized in order.
const Gradient kLightBlue{Blend(kBlue.start), Blend(kBlue.end)};
const Gradient kLightBlueInset{Blend(kBlueInset.start), Blend(kBlueInset.end)};

QRectF AlignToPixels(const QRectF& r, qreal scale) {
  auto snap = [scale](qreal v) { return std::round(v * scale) / scale; };
  return QRectF(QPointF(snap(r.left()), snap(r.top())), QPointF(snap(r.right()), snap(r.bottom())));
}

// A vertical gradient whose start colour lies at the bottom edge, as an upward (90 degree)
// gradient is drawn in a coordinate system whose y grows upward.
void Fill(QPainter* painter, const QRectF& rect, const Gradient& g) {
  QPainterPath path;
  path.addRoundedRect(rect, rect.height() / 2, rect.height() / 2);
  QLinearGradient gradient(rect.bottomLeft(), rect.topLeft());
  gradient.setColorAt(0, g.start);
  gradient.setColorAt(1, g.end);
  painter->fillPath(path, gradient);
}
}  // namespace

QRectF TagsTokenAttachmentCell::badgeRect(const QRectF& outer) {
  // Taller tokens get a larger inset, while the badge itself keeps its size of 9.
  const qreal d = outer.height() > 13 ? 3 : 2;
  return QRectF(outer.left() + d, outer.top() + d, 9, 9);
}

void TagsTokenAttachmentCell::drawTokenBackground(QPainter* painter, const QRectF& outerRect, const TagToken& token,
                                                  bool selected, qreal scale) {
  // Guards the division below against a zero or negative scale.
  if (scale <= 0) scale = 1;
  // One device pixel in logical units, for example 0.5 at scale 2, so the rims stay one pixel
  // thick at any scale.
  const qreal p = 1.0 / scale;
  QRectF outer = outerRect, middle = outer.adjusted(p, p, -p, -p), inner = middle.adjusted(p, p, -p, -p);
  if (scale < 0.99 || scale > 1.01) {
    outer = AlignToPixels(outer, scale);
    middle = AlignToPixels(middle, scale);
    inner = AlignToPixels(inner, scale);
  }
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing, true);
  if (selected) {
    // The fills overlap from large to small, so each one leaves a one-pixel rim of the previous
    // fill visible. Changing the order would cover the inner ones. Selection takes precedence over
    // the partial look.
    Fill(painter, outer, kHighlightedBlueStroke);
    Fill(painter, middle, kHighlightedBlueInset);
    Fill(painter, inner, kHighlightedBlue);
  } else if (!token.partial()) {
    Fill(painter, outer, kBlueStroke);
    Fill(painter, middle, kBlueInset);
    Fill(painter, inner, kBlue);
  } else {
    // A partial token has no stroke, so its lighter rim is two pixels wide.
    Fill(painter, outer, kLightBlueInset);
    Fill(painter, inner, kLightBlue);
  }
  painter->restore();
  const int color = TagsManager::tagsManager()->colorIndexForTag(token.name());
  TagsManager::drawColorBadge(painter, color, false, badgeRect(outer));
}
