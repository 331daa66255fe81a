/*
 * Offers the pages of a PDF as a flat list whose display text is the page label. A page without a
 * label shows its number counted from 1, so index 4 reads 5.
 */
#include "PdfPagesModel.h"

void PdfPagesModel::setPages(const QVector<QSizeF>& sizes, const QStringList& labels) {
  beginResetModel();
  mSizes = sizes;
  mLabels = labels;
  endResetModel();
}

QString PdfPagesModel::pageLabel(int page) const {
  if (page < 0 || page >= mSizes.size()) return {};
  return page < mLabels.size() && !mLabels[page].isEmpty() ? mLabels[page] : QString::number(page + 1);
}

// Pages have no children, so a valid parent has no rows.
int PdfPagesModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(mSizes.size()); }

QVariant PdfPagesModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= mSizes.size()) return {};
  if (role == Qt::DisplayRole) return pageLabel(index.row());
  return {};
}
