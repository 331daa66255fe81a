/*
 * Presents one fetched server folder as rows for a list view, read from a copied BrowserColumn.
 * The serial decides when that copy is replaced: setColumn and clear reset the model only on a
 * change, which lets a view keep its selection otherwise. What can be selected comes from a
 * RemoteBrowserChoice held by reference, so the choice must outlive the model.
 */
#include "RemoteBrowserColumnModel.h"

#include <QApplication>
#include <QIcon>
#include <QStyle>

namespace {
// The style's generic icons: the files are not on this machine, so they have no icons of their
// own here.
QIcon IconFor(const BrowserItem& item) {
  // The order matters where flags overlap: a disk image that is also a file gets the CD icon, not
  // the plain file icon.
  QStyle* style = QApplication::style();
  if (item.isFolder) return style->standardIcon(QStyle::SP_DirIcon);
  if (item.isDiskImage) return style->standardIcon(QStyle::SP_DriveCDIcon);
  if (item.isAlias) return style->standardIcon(QStyle::SP_FileLinkIcon);
  return style->standardIcon(QStyle::SP_FileIcon);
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
  // Serial 0 marks the empty column; RemoteBrowserColumns numbers its fetches from 1.
  if (mColumn.serial == 0) return;
  beginResetModel();
  mColumn = BrowserColumn();
  endResetModel();
}

int RemoteBrowserColumnModel::rowCount(const QModelIndex& parent) const {
  // A valid parent is a row, and the rows of a flat list have no children.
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
