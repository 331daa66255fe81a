// MatchesTableDelegate: how the multi-column result table draws a cell (text only: no icon, no
// check box). The style draws the background, selection and focus; the text is laid out once
// and drawn from that layout, and only a text too wide for its column is elided and laid out
// again. (The stock delegate lays
// out every text three times per paint: for its size, for its eliding and for drawing it.)
// Main thread only.
#pragma once

#include <QStyledItemDelegate>

class MatchesTableDelegate : public QStyledItemDelegate {
  Q_OBJECT
public:
  using QStyledItemDelegate::QStyledItemDelegate;

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
