// The small drawing classes of tables: the relevance bar of a rank column and the two text
// cells that place their text vertically centred or at the bottom of the cell (item
// delegates here). Main thread only.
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

// A text cell whose text sits at `factor` of the free height: 0.5 centred, 1.0 at the bottom.
class AlignedTextFieldCell : public QStyledItemDelegate {
  Q_OBJECT
public:
  AlignedTextFieldCell(double factor, QObject* parent);
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const override;
  // The text's rectangle in `bounds` for a text `textHeight` high.
  QRect titleRectForBounds(const QRect& bounds, int textHeight) const;

private:
  double mFactor;
};

class VerticallyCenteredTextFieldCell : public AlignedTextFieldCell {
  Q_OBJECT
public:
  explicit VerticallyCenteredTextFieldCell(QObject* parent = nullptr) : AlignedTextFieldCell(0.5, parent) {}
};

class BottomAlignedTextFieldCell : public AlignedTextFieldCell {
  Q_OBJECT
public:
  explicit BottomAlignedTextFieldCell(QObject* parent = nullptr) : AlignedTextFieldCell(1.0, parent) {}
};
