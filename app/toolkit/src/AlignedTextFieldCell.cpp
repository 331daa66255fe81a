/*
 * Draws and edits item text at a chosen fraction of the cell's spare height. Painting takes two
 * passes over the style: first the empty item across the whole cell for its background, then the
 * text alone in a lowered rectangle. Editors are placed by the same rule, using their own
 * preferred height.
 */
#include "toolkit/AlignedTextFieldCell.h"

#include <QApplication>
#include <QPainter>

AlignedTextFieldCell::AlignedTextFieldCell(double factor, QObject* parent)
    : QStyledItemDelegate(parent), mFactor(factor) {}

// In a cell 40 high with text 16 high and factor 0.5, the gap is 24 and the top moves down by 12.
// Text taller than the cell leaves no gap and keeps the top.
QRect AlignedTextFieldCell::titleRectForBounds(const QRect& bounds, int textHeight) const {
  const int gap = std::max(0, bounds.height() - textHeight);
  const int offset = int(gap * mFactor);
  QRect r = bounds;
  r.setTop(bounds.y() + offset);  // the bottom edge stays where it was
  return r;
}

void AlignedTextFieldCell::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const {
  QStyleOptionViewItem shifted(option);
  shifted.rect = titleRectForBounds(option.rect, option.fontMetrics.height() + 2);
  shifted.displayAlignment = (option.displayAlignment & Qt::AlignHorizontal_Mask) | Qt::AlignTop;
  // The selection background still covers the whole cell.
  QStyleOptionViewItem background(option);
  // This fills in text and icon from the model, so they can only be cleared afterwards.
  initStyleOption(&background, index);
  background.text.clear();
  background.icon = QIcon();
  const QWidget* widget = option.widget;
  QStyle* style = widget ? widget->style() : QApplication::style();
  style->drawControl(QStyle::CE_ItemViewItem, &background, painter, widget);
  QStyleOptionViewItem text(shifted);
  initStyleOption(&text, index);
  text.rect = shifted.rect;
  // Set again because initStyleOption may have taken an alignment from the model.
  text.displayAlignment = shifted.displayAlignment;
  text.backgroundBrush = Qt::NoBrush;
  // Without the selected state this pass does not paint a second, smaller selection, but the style
  // then no longer picks the highlighted text colour, which is set by hand below.
  text.state &= ~QStyle::State_Selected;
  if (option.state & QStyle::State_Selected)
    text.palette.setColor(QPalette::Text, option.palette.color(QPalette::HighlightedText));
  style->drawControl(QStyle::CE_ItemViewItem, &text, painter, widget);
}

void AlignedTextFieldCell::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                                const QModelIndex& index) const {
  QStyleOptionViewItem shifted(option);
  shifted.rect = titleRectForBounds(option.rect, editor->sizeHint().height());
  QStyledItemDelegate::updateEditorGeometry(editor, shifted, index);
}
