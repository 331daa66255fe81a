// PdfPagesModel: the pages of the PDF a page-thumbnail sheet shows, one row per page in page
// order: its printed label (display role) and its size in points. Nothing is dragged out of
// it. Main thread only.
#pragma once

#include <QAbstractListModel>
#include <QSizeF>
#include <QStringList>
#include <QVector>

class PdfPagesModel : public QAbstractListModel {
  Q_OBJECT
public:
  using QAbstractListModel::QAbstractListModel;

  // Replaces every row (a reset); a missing label reads as the page's number.
  void setPages(const QVector<QSizeF>& sizes, const QStringList& labels);
  QSizeF pageSize(int page) const { return page >= 0 && page < mSizes.size() ? mSizes[page] : QSizeF(); }
  QString pageLabel(int page) const;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QStringList mimeTypes() const override { return {}; }

private:
  QVector<QSizeF> mSizes;
  QStringList mLabels;
};
