/*
 * Presents the CategoryItem tree to Qt views. Each valid index carries its item's pointer, and the
 * invalid index stands for the root. Row numbers come from countChildren, which loads children on
 * demand, so index, rowCount and indexOfItem agree on where a list is cut and where its extra row
 * sits. Since indexes hold raw pointers, items may only be destroyed inside a model reset, as
 * reload does.
 */
#include "search/CategoryTreeModel.h"

#include <QCoreApplication>
#include <QSize>

#include "search/CategoryItem.h"
#include "shell/CategoryNames.h"
#include "toolkit/IntegerFormatter.h"

namespace {
QString Tr(const char* english) { return QCoreApplication::translate("CategoriesController", english); }
}  // namespace

CategoryTreeModel::CategoryTreeModel(CategoryItem* root, Form form, QObject* parent)
    : QAbstractItemModel(parent), mRoot(root), mForm(form) {}

CategoryItem* CategoryTreeModel::itemAt(const QModelIndex& index) const {
  return index.isValid() ? static_cast<CategoryItem*>(index.internalPointer()) : mRoot;
}

void CategoryTreeModel::reload(bool unloadFirst) {
  beginResetModel();
  if (unloadFirst && mRoot) mRoot->unloadChildren();
  endResetModel();
}

void CategoryTreeModel::setRowHeight(int height) {
  // A reset makes views drop their selection, so it is avoided when nothing changes.
  if (height == mRowHeight) return;
  mRowHeight = height;
  reload();
}

QString CategoryTreeModel::countText(int32_t count) {
  return count == 0 ? QStringLiteral("-") : IntegerFormatter::stringForIntValue(count);
}

QModelIndex CategoryTreeModel::index(int row, int column, const QModelIndex& parent) const {
  if (row < 0 || column < 0 || column >= columnCount(parent)) return {};
  CategoryItem* item = itemAt(parent);
  if (!item) return {};
  uint32_t listed = 0, hidden = 0;
  item->countChildren(&listed, &hidden);
  // With 9 children of which 5 are listed, rows 0 to 4 are children, row 5 is the extra item and
  // higher rows are invalid.
  CategoryItem* child = hidden > 0 && uint32_t(row) >= listed ? (uint32_t(row) == listed ? item->moreItem() : nullptr)
                                                               : item->childAt(size_t(row));
  return child ? createIndex(row, column, child) : QModelIndex();
}

QModelIndex CategoryTreeModel::parent(const QModelIndex& child) const {
  if (!child.isValid()) return {};
  const CategoryItem* item = itemAt(child);
  CategoryItem* owner = item->isMoreItem() ? item->moreOwner() : item->parent();
  // Items directly below the root have an invalid parent, as Qt expects of top-level rows.
  if (!owner || owner == mRoot || !owner->parent()) return {};
  return createIndex(owner->parent()->indexOfChild(owner), 0, owner);
}

QModelIndex CategoryTreeModel::indexOfItem(CategoryItem* item) const {
  if (!item || item == mRoot) return {};
  CategoryItem* owner = item->isMoreItem() ? item->moreOwner() : item->parent();
  if (!owner) return {};
  uint32_t listed = 0, hidden = 0;
  owner->countChildren(&listed, &hidden);
  const int row = item->isMoreItem() ? int(listed) : owner->indexOfChild(item);
  // indexOfChild counts hidden children too, so a child at position 7 with 5 listed has no row and
  // gives an invalid index.
  if (row < 0 || (!item->isMoreItem() && uint32_t(row) >= listed)) return {};
  // An item can only be reached in a view if each of its ancestors has a row as well.
  if (owner != mRoot && !indexOfItem(owner).isValid()) return {};
  return createIndex(row, 0, item);
}

int CategoryTreeModel::rowCount(const QModelIndex& parent) const {
  if (parent.column() > 0) return 0;
  CategoryItem* item = itemAt(parent);
  if (!item) return 0;
  uint32_t listed = 0, hidden = 0;
  item->countChildren(&listed, &hidden);
  return int(listed + (hidden > 0 ? 1 : 0));
}

int CategoryTreeModel::columnCount(const QModelIndex&) const { return mForm == BrowserForm ? 1 : ColumnCount; }

bool CategoryTreeModel::hasChildren(const QModelIndex& parent) const {
  if (parent.column() > 0) return false;
  if (!parent.isValid()) return mRoot != nullptr;
  // Asks the item rather than counting, so finding out whether a row can be opened does not load
  // its children.
  return itemAt(parent)->hasChildren();
}

QVariant CategoryTreeModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  CategoryItem* item = itemAt(index);
  if (role == ItemRole) return QVariant::fromValue(static_cast<void*>(item));
  if (role == Qt::SizeHintRole) return mRowHeight > 0 ? QVariant(QSize(-1, mRowHeight)) : QVariant();
  if (role == Qt::TextAlignmentRole && index.column() == CountColumn)
    return QVariant(Qt::AlignRight | Qt::AlignVCenter);
  if (role != Qt::DisplayRole && role != Qt::ToolTipRole && role != Qt::AccessibleTextRole) return {};
  // Has to precede subcategoryInfos: the extra item has no category, so its infos would be empty
  // defaults.
  if (item->isMoreItem())
    return index.column() == NameColumn ? QVariant(CategoryNames::localiseCategoryName(item->name())) : QVariant();
  const CategoryItem::Infos infos = item->subcategoryInfos();
  // A location reads as its folder's name below its parent row; the tip gives its path.
  const bool location = mRoot && mRoot->name() == QLatin1String("!QVCategoryKind!Location!");
  if (location && role == Qt::ToolTipRole) return infos.key;
  // For a key "Photos/2020" the name is "2020"; a key ending in a slash gives an empty folder and
  // falls back to the localised name.
  const QString folder = location ? infos.key.section('/', -1) : QString();
  const QString name = !folder.isEmpty() ? folder : CategoryNames::localiseCategoryName(infos.key);
  switch (index.column()) {
    case NameColumn:
      // This form has one column only, so the count joins the name, as in "Name (12)".
      if (mForm == BrowserForm && role != Qt::AccessibleTextRole)
        return QString("%1 (%2)").arg(name, countText(infos.count));
      if (role == Qt::AccessibleTextRole) return Tr("%1, %2 items").arg(name, countText(infos.count));
      return name;
    case CountColumn:
      if (role == Qt::AccessibleTextRole) return Tr("%1 items").arg(countText(infos.count));
      return countText(infos.count);
    case RankColumn:
      // Display gets the raw number; tooltip and accessible text get a rounded percentage, 0.834
      // becoming 83.
      if (role == Qt::DisplayRole) return double(infos.relevance);
      return Tr("Relevance %1 %").arg(qRound(infos.relevance * 100));
    default: return {};
  }
}
