#include "search/MatchesTableDelegate.h"

#include <QApplication>
#include <QPainter>
#include <QTextLayout>

namespace {
// One line of `text` in `font`, laid out without a width bound; its natural width tells
// whether it fits.
void LayOut(QTextLayout& layout, const QString& text, const QFont& font) {
  layout.setText(text);
  layout.setFont(font);
  QTextOption textOption;
  textOption.setWrapMode(QTextOption::NoWrap);
  layout.setTextOption(textOption);
  layout.setCacheEnabled(true);
  layout.beginLayout();
  QTextLine line = layout.createLine();
  if (line.isValid()) line.setNumColumns(int(text.size()));
  layout.endLayout();
}
}  // namespace

void MatchesTableDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  QStyleOptionViewItem cell = option;
  initStyleOption(&cell, index);
  const QString text = cell.text;
  cell.text.clear();
  const QWidget* widget = option.widget;
  QStyle* style = widget ? widget->style() : QApplication::style();
  style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, widget);  // background, selection, focus
  if (text.isEmpty()) return;

  // The cells have no icon or check box: the text takes the cell less the style's text margins.
  const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
  const QRect area = cell.rect.adjusted(margin, 0, -margin, 0);
  if (area.width() <= 0) return;

  QTextLayout layout;
  LayOut(layout, text, cell.font);
  if (layout.lineCount() == 0) return;
  if (layout.lineAt(0).naturalTextWidth() > area.width()) {
    LayOut(layout, QFontMetrics(cell.font).elidedText(text, cell.textElideMode, area.width()), cell.font);
    if (layout.lineCount() == 0) return;
  }
  const QTextLine line = layout.lineAt(0);
  const QRectF bounds(0, 0, line.naturalTextWidth(), line.height());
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
