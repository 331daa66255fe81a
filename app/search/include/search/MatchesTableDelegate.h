// MatchesTableDelegate: how the multi-column result table draws a cell: the name with its
// type icon and tag badges (32 points in rows higher than 20, else 16), the excerpt with its
// hits in bold, the other columns as plain text. A row whose infos have not arrived is drawn
// empty and asked for again. The style draws the background, selection and focus; the text is laid out once
// and drawn from that layout, and only a text too wide for its column is elided and laid out
// again. (The stock delegate lays
// out every text three times per paint: for its size, for its eliding and for drawing it.)
// Each row's excerpt stays laid out between repaints. Main thread only.
#pragma once

#include <QStyledItemDelegate>

#include "search/ExcerptLayoutCache.h"

class MatchesTableDelegate : public QStyledItemDelegate {
  Q_OBJECT
public:
  using QStyledItemDelegate::QStyledItemDelegate;

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
  void paintExcerpt(QPainter* painter, const QStyleOptionViewItem& cell, const QRect& area, int row,
                    const FormattedExcerpt& excerpt) const;

  mutable ExcerptLayoutCache mExcerptLayouts;
};
