/*
 * Paints a table cell in layers: the style draws the cell without its text, then the match icon
 * goes into the name column, and the text or formatted excerpt comes last. paint() narrows one
 * rectangle as it goes, so the text is measured against the room the icon leaves. Excerpts go
 * through paintExcerpt(), which takes its layouts from mExcerptLayouts, while plain text is laid
 * out on each paint.
 */
#include "search/MatchesTableDelegate.h"

#include <QApplication>
#include <QPainter>
#include <QTextLayout>

#include "search/ExcerptLayout.h"
#include "search/MatchIcon.h"
#include "search/MatchInfos.h"
#include "search/MatchesModel.h"

namespace {
// One line of `text` in `font`, laid out without a width bound; its natural width tells
// whether it fits.
void LayOut(QTextLayout& layout, const QString& text, const QFont& font) {
  layout.setText(text);
  layout.setFont(font);
  QTextOption textOption;
  textOption.setWrapMode(QTextOption::NoWrap);
  layout.setTextOption(textOption);
  // Without the cache the layout would drop its shaping data at endLayout() and work it out again
  // for draw().
  layout.setCacheEnabled(true);
  layout.beginLayout();
  QTextLine line = layout.createLine();
  // The line is bounded by character count, not pixels, so it takes in the whole text and reports
  // its full width.
  if (line.isValid()) line.setNumColumns(int(text.size()));
  layout.endLayout();
}

constexpr int kIconGap = 3;
}  // namespace

void MatchesTableDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  QStyleOptionViewItem cell = option;
  initStyleOption(&cell, index);
  // Kept aside before the clearing, or the style would draw the text as well as the layout below.
  const QString text = cell.text;
  cell.text.clear();
  const QWidget* widget = option.widget;
  QStyle* style = widget ? widget->style() : QApplication::style();
  style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, widget);  // background, selection, focus
  const auto* model = qobject_cast<const MatchesModel*>(index.model());
  QVariant record;
  if (model && index.column() == MatchesModel::NameColumn) {
    record = index.data(MatchesModel::InfosRole);
    if (!record.isValid()) {
      model->requestMissingInfos(index.row());  // drawn empty, asked for again
      return;
    }
  }

  // The cells have no check box: the text takes the cell less the style's text margins.
  const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
  QRect area = cell.rect.adjusted(margin, 0, -margin, 0);
  if (area.width() <= 0) return;
  if (record.isValid()) {
    // Rows over 20 pixels high get the large icon. In a 36-pixel row it sits (36 - 32) / 2 = 2
    // pixels below the top.
    const int side = cell.rect.height() > 20 ? 32 : 16;
    const QRect image(area.left(), area.top() + (area.height() - side) / 2, side, side);
    painter->drawPixmap(image, MatchIcon::forMatch(record.value<MatchInfos>(), side));
    // QRect::right() is the last column inside the rectangle, hence the + 1: a 32-pixel icon at 10
    // ends at 41, and the text starts at 45.
    area.setLeft(image.right() + 1 + kIconGap);
  }
  if (model && index.column() == MatchesModel::ExcerptColumn) {
    const QVariant excerpt = index.data(MatchesModel::ExcerptRole);
    if (excerpt.isValid()) paintExcerpt(painter, cell, area, index.row(), excerpt.value<FormattedExcerpt>());
    return;
  }
  // The width is tested again because the icon may have used up what was left.
  if (text.isEmpty() || area.width() <= 0) return;

  QTextLayout layout;
  LayOut(layout, text, cell.font);
  if (layout.lineCount() == 0) return;
  if (layout.lineAt(0).naturalTextWidth() > area.width()) {
    LayOut(layout, QFontMetrics(cell.font).elidedText(text, cell.textElideMode, area.width()), cell.font);
    if (layout.lineCount() == 0) return;
  }
  const QTextLine line = layout.lineAt(0);
  const QRectF bounds(0, 0, line.naturalTextWidth(), line.height());
  // visualAlignment() swaps left and right for a right-to-left cell and marks the result absolute,
  // so alignedRect() does not swap it back.
  const QRect placed = QStyle::alignedRect(cell.direction, QStyle::visualAlignment(cell.direction, cell.displayAlignment),
                                           bounds.size().toSize(), area);

  const bool selected = cell.state & QStyle::State_Selected;
  const QPalette::ColorGroup group = !(cell.state & QStyle::State_Enabled) ? QPalette::Disabled
                                     : cell.state & QStyle::State_Active   ? QPalette::Active
                                                                           : QPalette::Inactive;
  painter->save();
  painter->setClipRect(area);
  painter->setPen(cell.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
  layout.draw(painter, placed.topLeft());
  painter->restore();
}

void MatchesTableDelegate::paintExcerpt(QPainter* painter, const QStyleOptionViewItem& cell, const QRect& area,
                                        int row, const FormattedExcerpt& excerpt) const {
  if (excerpt.text.isEmpty()) return;
  QFont bold = cell.font;
  bold.setBold(true);
  // The layout gets both the plain and the bold font along with the width, so a resized column
  // asks for a layout of the new width.
  const ExcerptLayout& layout = mExcerptLayouts.layout(row, excerpt, cell.font, bold, area.width());
  const bool selected = cell.state & QStyle::State_Selected;
  const QPalette::ColorGroup group = cell.state & QStyle::State_Active ? QPalette::Active : QPalette::Inactive;
  painter->save();
  painter->setPen(cell.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
  // Cut at the tail: the line clipped short of an ellipsis when it is too wide.
  layout.draw(painter, QPointF(area.left(), area.top() + (area.height() - layout.lineHeight()) / 2), QRectF(area),
              QColor());
  painter->restore();
}
