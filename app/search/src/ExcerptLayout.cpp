/*
 * Lays out an excerpt with its hits in a bold font and draws it, ending in an ellipsis when text
 * is left over. The constructor does the layout once: a maxHeight of 0 or less gives one unwrapped
 * line, a larger one wraps into as many lines as fit. It records the number of lines to show in
 * mVisible and whether text remains in mMore, and draw relies on both. wrappedHeight is separate
 * and measures the wrapped text with no height limit.
 */
#include "search/ExcerptLayout.h"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>

namespace {
constexpr QChar kEllipsis(0x2026);
}

namespace {
// The hits of `excerpt` in `boldFont`, laid out by `layout` with its other text.
void SetHitFonts(QTextLayout& layout, const FormattedExcerpt& excerpt, const QFont& boldFont) {
  // Must run before beginLayout: bold glyphs can have other widths, and the line breaks have to
  // take them into account.
  QList<QTextLayout::FormatRange> formats;
  for (const FormattedExcerpt::Hit& hit : excerpt.hits) {
    QTextLayout::FormatRange range;
    range.start = hit.position;
    range.length = hit.length;
    range.format.setFont(boldFont);
    formats.append(range);
  }
  layout.setFormats(formats);
}
}  // namespace

double ExcerptLayout::wrappedHeight(const FormattedExcerpt& excerpt, const QFont& font, const QFont& boldFont,
                                    double width, double* widestLine) {
  QTextLayout layout(excerpt.text, font);
  SetHitFonts(layout, excerpt, boldFont);
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  double y = 0, widest = 0;
  layout.beginLayout();
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    line.setLineWidth(width);
    line.setPosition(QPointF(0, y));
    y += line.height();
    widest = std::max(widest, line.naturalTextWidth());
  }
  layout.endLayout();
  if (widestLine) *widestLine = widest;
  return y;
}

ExcerptLayout::ExcerptLayout(const FormattedExcerpt& excerpt, const QFont& font, const QFont& boldFont, double width,
                             double maxHeight)
    : mExcerpt(excerpt), mFont(font), mBoldFont(boldFont), mWidth(width), mMaxHeight(maxHeight),
      mLayout(excerpt.text, font) {
  SetHitFonts(mLayout, excerpt, boldFont);
  QTextOption option;
  option.setWrapMode(maxHeight > 0 ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
  mLayout.setTextOption(option);
  mLayout.setCacheEnabled(true);
  mLayout.beginLayout();
  if (maxHeight <= 0) {
    mVisible = mLayout.createLine().isValid() ? 1 : 0;
  } else {
    double y = 0;
    for (QTextLine line = mLayout.createLine(); line.isValid(); line = mLayout.createLine()) {
      line.setLineWidth(width);
      line.setPosition(QPointF(0, y));
      if (y + line.height() > maxHeight + 0.5 && mVisible > 0) {
        mMore = true;  // this line is below the area and never drawn
        break;
      }
      y += line.height();
      ++mVisible;
    }
  }
  mLayout.endLayout();
  // One line is measured once it is laid out.
  if (maxHeight <= 0 && mVisible > 0) mMore = mLayout.lineAt(0).naturalTextWidth() > width;
}

// Lets an owner keep the layout while its inputs are equal. The hit colour is left out, since draw
// takes it anew.
bool ExcerptLayout::isFor(const FormattedExcerpt& excerpt, const QFont& font, const QFont& boldFont, double width,
                          double maxHeight) const {
  return width == mWidth && maxHeight == mMaxHeight && excerpt.text == mExcerpt.text &&
         excerpt.hits == mExcerpt.hits && font == mFont && boldFont == mBoldFont;
}

double ExcerptLayout::lineHeight() const { return mVisible > 0 ? mLayout.lineAt(0).height() : 0; }

void ExcerptLayout::draw(QPainter* painter, const QPointF& origin, const QRectF& area, const QColor& hitColor) const {
  if (mVisible == 0) return;
  QList<QTextLayout::FormatRange> colours;
  if (hitColor.isValid()) {
    for (const FormattedExcerpt::Hit& hit : mExcerpt.hits) {
      QTextLayout::FormatRange range;
      range.start = hit.position;
      range.length = hit.length;
      range.format.setForeground(hitColor);
      colours.append(range);
    }
  }
  const double ellipsis = QFontMetricsF(mFont).horizontalAdvance(kEllipsis);
  const QTextLine last = mLayout.lineAt(mVisible - 1);
  const QRectF lastLine(area.left(), origin.y() + last.y(), area.width(), last.height());
  painter->save();
  // The lines above the last whole, the last one short of the ellipsis when text remains.
  if (mVisible > 1) {
    painter->save();
    // One clip rectangle cannot shorten the last line alone, so the layout is drawn twice: first
    // cut off above the last line, then with the last line only. The clips also hide the extra
    // line that was laid out but does not fit.
    painter->setClipRect(QRectF(area.left(), area.top(), area.width(), lastLine.top() - area.top()), Qt::IntersectClip);
    mLayout.draw(painter, origin, colours);
    painter->restore();
  }
  painter->setClipRect(mMore ? lastLine.adjusted(0, 0, -ellipsis, 0).intersected(area) : lastLine.intersected(area),
                       Qt::IntersectClip);
  mLayout.draw(painter, origin, colours);
  painter->restore();
  // With an area 200 wide and an ellipsis of 10, a wrapped line of 150 gets it at 150 and one of
  // 196 at 190, where the clip above ended.
  if (!mMore) return;
  // One line is cut at the area's edge; a wrapped one ends where its words do.
  const double end = mMaxHeight > 0 ? std::min(last.naturalTextWidth(), area.width() - ellipsis) : area.width() - ellipsis;
  painter->save();
  painter->setClipRect(area, Qt::IntersectClip);
  painter->setFont(mFont);
  painter->drawText(QPointF(area.left() + end, origin.y() + last.y() + last.ascent()), QString(kEllipsis));
  painter->restore();
}
