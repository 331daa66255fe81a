// OpenableArrowDelegate: draws a column of the server file browser: a folder's row (one whose
// model says RemoteBrowserColumnModel::kOpenableRole, as it opens a column when selected) ends
// in a right arrow, its name short of it. Owned by its list view; main thread only.
#pragma once

#include <QStyledItemDelegate>

class OpenableArrowDelegate : public QStyledItemDelegate {
public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
  static constexpr int kArrowWidth = 14;
};
