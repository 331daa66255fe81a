// TagsTokenFieldCell: the measure and the drawing of a whole token of a TagsTokenField (its
// background, then its name: grey for a partial token, white on a selected one). Main
// thread only.
#pragma once

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QSizeF>

#include "toolkit/TagToken.h"

class QPainter;

class TagsTokenFieldCell {
public:
  // Horizontal room before the text (the badge) and after it.
  static constexpr qreal kTextInsetLeft = 15.0;
  static constexpr qreal kTextInsetRight = 7.0;

  static QColor textColor(const TagToken& token, bool selected);
  // The size of a token showing `name` in `font`.
  static QSizeF tokenSize(const QFont& font, const QString& name);
  // Draws a whole token (background and text) in `rect`.
  static void drawToken(QPainter* painter, const QRectF& rect, const TagToken& token, bool selected,
                        const QFont& font, qreal scale);
};
