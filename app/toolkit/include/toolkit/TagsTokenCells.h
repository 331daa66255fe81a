// TagsTokenFieldCell and TagsTokenAttachmentCell: the look of the tokens of a
// TagsTokenField. A token is a blue, fully rounded shape of three nested outlines filled
// with vertical gradients, with the tag's colour badge at its left; a partial token is
// lighter with grey text; a selected token is a saturated blue. Main thread only.
#pragma once

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QSizeF>

#include "toolkit/TagToken.h"

class QPainter;

class TagsTokenAttachmentCell {
public:
  // The token background (three rings and the badge) in `outer`; `scale` is the device
  // pixel ratio (rings are 1/scale wide, aligned to device pixels when scale is not 1).
  static void drawTokenBackground(QPainter* painter, const QRectF& outer, const TagToken& token, bool selected,
                                  qreal scale);
  // Where the 9 x 9 badge goes in `outer`.
  static QRectF badgeRect(const QRectF& outer);
};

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
