// AlignedTextFieldCell and its two fixed forms: text cells (item delegates) that place their
// text vertically centred or at the bottom of the cell, the selection still covering the
// whole cell. Main thread only.
#pragma once

#include <QRect>
#include <QStyledItemDelegate>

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
