/*
 * Presents the SettingItem tree to the view as name, status and activity columns and handles drags
 * in and out of it. Displayed values are not cached here: data asks the engine at each call, so
 * refresh just announces a change. The controller alters the tree through appendItem, removeItem
 * and moveItem, which wrap the node changes in the begin and end calls Qt requires. mDraggedItem
 * links mimeData to the later drop, and accepted drops go to the handler, which stores a new order
 * and then calls moveItem.
 */
#include "settings/SettingsOutlineModel.h"

#include <QCoreApplication>
#include <algorithm>
#include <functional>
#include <QMimeData>
#include <QStyle>
#include <QApplication>
#include <QUrl>

#include "searchcenter/QVCollections.h"
#include "searchcenter/QVSearchCenter.h"
#include "settings/SourceStatusTexts.h"
#include "shell/SearchCenterController.h"
#include "toolbelt/HierarchicalException.h"

namespace {
QString Admin(const char* key) { return QCoreApplication::translate("Admin", key); }

// Turns an engine exception into false, because data calls this while the view paints and
// exceptions must not pass through Qt's code.
bool ReadInfos(QVSourceRef source, QVSourceInfos* infos) {
  if (!source || !sSearchCenterRef) return false;  // the engine's handles end with it
  try {
    QVGetSourceInfos(source, infos);
    return true;
  } catch (const HierarchicalException&) {
    return false;  // the source went away; its removal event is on its way
  }
}

// The activity column's cell of an index: its indexing state and whether it is shared.
SourceStatusTexts::Cell ActivityOf(SettingItem* item, const QVSourceInfos& infos) {
  // Sharing is kept in the server's settings, not with the index, so the parent node has to be
  // readable as well. If any piece is missing the cell stays empty.
  QVSourceInfos serverInfos;
  if (!infos.collection || !item->parent() || !ReadInfos(item->parent()->source(), &serverInfos) ||
      !serverInfos.serverSettings)
    return {};
  try {
    QVIndexingProgress progress;
    QVGetIndexingProgress(infos.collection, &progress);
    bool shared = false;
    QVServerSettingsGetCollectionSharing(serverInfos.serverSettings, infos.indexNumber, &shared, nullptr, nullptr,
                                         nullptr, nullptr, nullptr);
    return SourceStatusTexts::activity(progress.state, shared);
  } catch (const HierarchicalException&) {
    return {};  // a remote server's settings are not readable
  }
}
}  // namespace

SettingsOutlineModel::SettingsOutlineModel(SettingItem* root, SettingsOutlineDropHandler* handler, QObject* parent)
    : QAbstractItemModel(parent), mRoot(root), mHandler(handler) {}

// The invalid index stands for the root, which has no row of its own; other indexes carry their
// node as internal pointer. indexForItem is the reverse and also gives an invalid index for a
// detached item.
SettingItem* SettingsOutlineModel::itemForIndex(const QModelIndex& index) const {
  if (!index.isValid()) return mRoot;
  return static_cast<SettingItem*>(index.internalPointer());
}

QModelIndex SettingsOutlineModel::indexForItem(const SettingItem* item, int column) const {
  if (!item || item == mRoot || item->row() < 0) return QModelIndex();
  return createIndex(item->row(), column, const_cast<SettingItem*>(item));
}

SettingItem* SettingsOutlineModel::appendItem(SettingItem* parent, QVSourceRef source, int32_t tag) {
  // The row is taken before the node exists, because Qt must be told of the insertion first. A
  // parent with two children gets the new one at row 2.
  const int row = parent->childCount();
  beginInsertRows(indexForItem(parent), row, row);
  SettingItem* node = SettingItem::newWithQVSourceRef(source, tag, parent);
  endInsertRows();
  return node;
}

void SettingsOutlineModel::removeItem(SettingItem* item) {
  // The root has no parent and so cannot be removed.
  if (!item || !item->parent()) return;
  // A drag may be under way while an engine event removes the dragged index or its server.
  // Forgetting the item keeps a later drop from using a node that is gone.
  if (mDraggedItem && (mDraggedItem == item || item->findItemWithSearchSourceRef(mDraggedItem->source())))
    mDraggedItem = nullptr;
  const int row = item->row();
  beginRemoveRows(indexForItem(item->parent()), row, row);
  item->removeFromParent();
  endRemoveRows();
}

bool SettingsOutlineModel::moveItem(SettingItem* item, int childIndex) {
  SettingItem* parent = item ? item->parent() : nullptr;
  if (!parent) return false;
  const int from = item->row();
  // A drop position counts the rows before the drop, the dragged one included.
  const int to = std::clamp(childIndex > from ? childIndex - 1 : childIndex, 0, parent->childCount() - 1);
  if (to == from) return false;
  const QModelIndex parentIndex = indexForItem(parent);
  // Qt counts the destination before the row is taken out, moveChild after. Moving row 1 to drop
  // position 3 gives to = 2, so Qt is told 3 and moveChild gets 2; telling Qt 2 would mean the
  // row's own place, which it refuses. Moving up needs no correction.
  beginMoveRows(parentIndex, from, from, parentIndex, to > from ? to + 1 : to);
  parent->moveChild(from, to);
  endMoveRows();
  return true;
}

void SettingsOutlineModel::refresh() {
  // One dataChanged signal covers siblings under a single parent, hence the walk through the
  // levels. Childless nodes are skipped because they have no last row to name. Rows stay in place,
  // so selection and expansion survive.
  std::function<void(SettingItem*)> touch = [&](SettingItem* parent) {
    if (parent->childCount() == 0) return;
    const QModelIndex parentIndex = indexForItem(parent);
    emit dataChanged(index(0, 0, parentIndex), index(parent->childCount() - 1, kColumnCount - 1, parentIndex));
    for (int i = 0; i < parent->childCount(); ++i) touch(parent->child(i));
  };
  touch(mRoot);
}

QModelIndex SettingsOutlineModel::index(int row, int column, const QModelIndex& parent) const {
  SettingItem* node = itemForIndex(parent);
  SettingItem* child = node ? node->child(row) : nullptr;
  if (!child || column < 0 || column >= kColumnCount) return QModelIndex();
  return createIndex(row, column, child);
}

QModelIndex SettingsOutlineModel::parent(const QModelIndex& child) const {
  if (!child.isValid()) return QModelIndex();
  return indexForItem(itemForIndex(child)->parent());
}

int SettingsOutlineModel::rowCount(const QModelIndex& parent) const {
  // By Qt's convention children hang on column 0, so the other columns report none.
  if (parent.isValid() && parent.column() != 0) return 0;
  SettingItem* node = itemForIndex(parent);
  return node ? node->childCount() : 0;
}

int SettingsOutlineModel::columnCount(const QModelIndex&) const { return kColumnCount; }

QVariant SettingsOutlineModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return QVariant();
  SettingItem* item = itemForIndex(index);
  if (index.column() == kName) return nameData(item, role);
  return statusData(item, index.column(), role);
}

QVariant SettingsOutlineModel::nameData(SettingItem* item, int role) const {
  QVSourceInfos infos;
  const bool known = ReadInfos(item->source(), &infos);
  switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
      return known ? SearchCenterController::localizedSourceName(infos.name) : QString();
    case Qt::DecorationRole: {
      // A source that cannot be read gets the drive icon and an empty name.
      const bool server = known && infos.kind == kQVSourceKindServer;
      return QApplication::style()->standardIcon(server ? QStyle::SP_ComputerIcon : QStyle::SP_DriveHDIcon);
    }
    default: return QVariant();
  }
}

QVariant SettingsOutlineModel::statusData(SettingItem* item, int column, int role) const {
  // Other roles are turned away before the engine is asked, as views request many roles for each
  // cell.
  if (role != Qt::DisplayRole && role != Qt::DecorationRole && role != Qt::AccessibleTextRole) return QVariant();
  QVSourceInfos infos;
  if (!ReadInfos(item->source(), &infos)) return role == Qt::DecorationRole ? QVariant() : QVariant(QString());
  // The activity cell needs further engine calls, so they are made for that column alone.
  const SourceStatusTexts::Cell cell = column == kStatus
                                           ? SourceStatusTexts::status(infos.runState, infos.availability, infos.kind)
                                           : ActivityOf(item, infos);
  if (role == Qt::DecorationRole) return cell.icon.isEmpty() ? QVariant() : QVariant(SourceStatusTexts::icon(cell.icon));
  return cell.title;
}

QVariant SettingsOutlineModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return QVariant();
  switch (section) {
    case kName: return Admin("Name");
    case kStatus: return Admin("Status");
    case kActivity: return Admin("Activity");
    default: return QVariant();
  }
}

Qt::ItemFlags SettingsOutlineModel::flags(const QModelIndex& index) const {
  // The invalid index is the outline as a whole, where packages from outside may be dropped.
  if (!index.isValid()) return Qt::ItemIsDropEnabled;
  Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  SettingItem* item = itemForIndex(index);
  // Index rows take no drops themselves, so a dragged index lands between rows, with the server as
  // parent. canDropMimeData makes the final decision.
  if (item->tag() == SettingItem::kIndex && item->source()) flags |= Qt::ItemIsDragEnabled;
  else flags |= Qt::ItemIsDropEnabled;  // a server takes its own indexes back at a new place
  return flags;
}

QStringList SettingsOutlineModel::mimeTypes() const { return {kIndexMimeType, "text/uri-list"}; }

QMimeData* SettingsOutlineModel::mimeData(const QModelIndexList& indexes) const {
  if (indexes.isEmpty()) return nullptr;
  SettingItem* item = itemForIndex(indexes.first());
  if (!item || item->tag() != SettingItem::kIndex || !item->source()) return nullptr;
  // The node is remembered here because the private format is just an empty marker. The file URL
  // added below lets other programs receive a local index as a file.
  mDraggedItem = item;
  auto* data = new QMimeData;
  data->setData(kIndexMimeType, QByteArray());
  const QString location = mHandler ? mHandler->localIndexLocation(item) : QString();
  if (!location.isEmpty()) data->setUrls({QUrl::fromLocalFile(location)});
  return data;
}

bool SettingsOutlineModel::allIndexPackages(const QStringList& paths) {
  // One path that is not a package refuses the whole drop, and so does an empty list.
  if (paths.isEmpty()) return false;
  for (const QString& path : paths)
    if (!path.endsWith(".qvindex", Qt::CaseInsensitive)) return false;
  return true;
}

namespace {
QStringList LocalPaths(const QMimeData* data) {
  QStringList paths;
  for (const QUrl& url : data->urls()) paths << (url.isLocalFile() ? url.toLocalFile() : url.path());
  return paths;
}
}  // namespace

bool SettingsOutlineModel::canDropMimeData(const QMimeData* data, Qt::DropAction, int row, int,
                                           const QModelIndex& parent) const {
  if (!data) return false;
  // Qt passes row -1 for a drop onto an item, so row >= 0 demands a place between rows. The parent
  // must match too: an index can be reordered within its server but not moved to another.
  if (data->hasFormat(kIndexMimeType) && mDraggedItem)
    return row >= 0 && itemForIndex(parent) == mDraggedItem->parent();
  // From outside the application: index packages only, onto the outline as a whole.
  if (parent.isValid() || !data->hasUrls()) return false;
  return allIndexPackages(LocalPaths(data));
}

bool SettingsOutlineModel::dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                                        const QModelIndex& parent) {
  // The conditions are checked again, since accepting the hover does not guarantee them at the
  // drop.
  if (!canDropMimeData(data, action, row, column, parent) || !mHandler) return false;
  if (data->hasFormat(kIndexMimeType) && mDraggedItem) {
    SettingItem* dragged = mDraggedItem;
    // Cleared before the handler runs, so the finished drag leaves no item behind whether or not
    // the move succeeds.
    mDraggedItem = nullptr;
    return mHandler->moveIndex(dragged, row);
  }
  return mHandler->addIndexPackages(LocalPaths(data));
}
