#include "RemoteBrowserColumnModel.h"

#include <QAbstractFileIconProvider>
#include <QIcon>

namespace {
QIcon IconFor(const BrowserItem& item) {
  static QAbstractFileIconProvider sProvider;
  if (item.isFolder) return sProvider.icon(QAbstractFileIconProvider::Folder);
  if (item.isDiskImage) return sProvider.icon(QAbstractFileIconProvider::Drive);
  return sProvider.icon(QAbstractFileIconProvider::File);
}
}  // namespace

RemoteBrowserColumnModel::RemoteBrowserColumnModel(const RemoteBrowserChoice& choice, QObject* parent)
    : QAbstractListModel(parent), mChoice(choice) {}

void RemoteBrowserColumnModel::setColumn(const BrowserColumn& column) {
  if (column.serial == mColumn.serial) return;
  beginResetModel();
  mColumn = column;
  endResetModel();
}

void RemoteBrowserColumnModel::clear() {
  if (mColumn.serial == 0) return;
  beginResetModel();
  mColumn = BrowserColumn();
  endResetModel();
}

int RemoteBrowserColumnModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : int(mColumn.items.size());
}

QVariant RemoteBrowserColumnModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || size_t(index.row()) >= mColumn.items.size()) return QVariant();
  const BrowserItem& item = mColumn.items[size_t(index.row())];
  switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
      return item.name;
    case Qt::ToolTipRole:
      return QString::fromUtf8(item.path);
    case Qt::DecorationRole:
      return IconFor(item);
    case kOpenableRole:
      return item.isFolder;
    default:
      return QVariant();
  }
}

Qt::ItemFlags RemoteBrowserColumnModel::flags(const QModelIndex& index) const {
  if (!index.isValid() || size_t(index.row()) >= mColumn.items.size()) return Qt::NoItemFlags;
  const BrowserItem& item = mColumn.items[size_t(index.row())];
  Qt::ItemFlags flags = Qt::ItemNeverHasChildren;
  if (mChoice.rowEnabled(item)) flags |= Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  return flags;
}
