/*
 * Measures and paints a single tag token. The background is left to TagsTokenAttachmentCell, and
 * the name goes over it in a colour that depends on selection first and on the partial state
 * second.
 */
#include "toolkit/TagsTokenFieldCell.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

#include "toolkit/TagsTokenAttachmentCell.h"

QColor TagsTokenFieldCell::textColor(const TagToken& token, bool selected) {
  if (selected) return Qt::white;
  return token.partial() ? QColor(128, 128, 128) : Qt::black;
}

QSizeF TagsTokenFieldCell::tokenSize(const QFont& font, const QString& name) {
  QFontMetricsF metrics(font);
  return QSizeF(kTextInsetLeft + metrics.horizontalAdvance(name) + kTextInsetRight, std::ceil(metrics.height()) + 3);
}

void TagsTokenFieldCell::drawToken(QPainter* painter, const QRectF& rect, const TagToken& token, bool selected,
                                   const QFont& font, qreal scale) {
  TagsTokenAttachmentCell::drawTokenBackground(painter, rect, token, selected, scale);
  painter->save();
  painter->setFont(font);
  painter->setPen(textColor(token, selected));
  // In a rect as wide as tokenSize gives, this leaves the measured text width plus 2, so rounding
  // does not cut the last letter.
  const QRectF text = rect.adjusted(kTextInsetLeft, 0, -kTextInsetRight + 2, 0);
  painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter, token.name());
  painter->restore();
}
