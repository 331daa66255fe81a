/*
 * Paints a model value as a horizontal bar, 7 pixels high and vertically centred in its cell.
 */
#include "toolkit/RelevanceCell.h"

#include <QPainter>

// Three pixels stay free on either side: 0.5 in a cell 106 wide gives a bar of 50.
QRect RelevanceCell::barRect(const QRect& cell, double value) {
  const int width = int(value * (cell.width() - 6.0));
  const int y = int((cell.height() - 7.0 - 1.0) * 0.5 + cell.y());
  return QRect(cell.x() + 3, y, width, 7);
}

void RelevanceCell::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const QRect bar = barRect(option.rect, index.data(Qt::DisplayRole).toDouble());
  if (bar.width() <= 0) return;
  painter->fillRect(bar, option.palette.color(QPalette::Highlight));
}
