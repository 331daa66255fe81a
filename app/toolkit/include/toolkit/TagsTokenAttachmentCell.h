// TagsTokenAttachmentCell: the background of a token of a TagsTokenField: a blue, fully
// rounded shape of three nested outlines filled with vertical gradients, with the tag's
// colour badge at its left; a partial token is lighter, a selected token a saturated blue.
// Main thread only.
#pragma once

#include <QRectF>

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
