// RelevanceCell: the relevance bar of a rank column (an item delegate). Main thread only.
#pragma once

#include <QRect>
#include <QStyledItemDelegate>

// Draws the item's display value (0.0 to 1.0) as a bar in the accent colour: 7 pixels high,
// value × (width - 6) wide, 3 pixels from the cell's left edge, centred vertically. Nothing
// else is drawn.
class RelevanceCell : public QStyledItemDelegate {
  Q_OBJECT
public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  // The bar's rectangle for `value` in `cell`.
  static QRect barRect(const QRect& cell, double value);
};
