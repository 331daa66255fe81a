// RemoteBrowserColumnModel: one listed server folder as a list model: the names, a generic
// icon by kind, folders marked as openable (kOpenableRole), and rows that cannot be chosen
// or opened disabled. Holds a copy of the column. Main thread only.
#pragma once

#include <QAbstractListModel>

#include "RemoteBrowserChoice.h"
#include "RemoteBrowserColumns.h"

class RemoteBrowserColumnModel : public QAbstractListModel {
  Q_OBJECT
public:
  static constexpr int kOpenableRole = Qt::UserRole + 1;

  RemoteBrowserColumnModel(const RemoteBrowserChoice& choice, QObject* parent = nullptr);

  // Shows the column (a reset), unless it is the one shown already (same serial).
  void setColumn(const BrowserColumn& column);
  void clear();
  uint64_t serial() const { return mColumn.serial; }

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
  const RemoteBrowserChoice& mChoice;
  BrowserColumn mColumn;
};
