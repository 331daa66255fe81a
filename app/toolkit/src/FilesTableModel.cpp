/*
 * Serves the rows of a files table, whose columns are known by identifier and can come and go at
 * run time. data() finds the identifier for the index and branches on it, so the code for a column
 * does not depend on its position. Folder sizes arrive late: sizeText() asks the shared cache and
 * shows a placeholder, and the cache's folderSizeReady signal later makes the view ask again.
 * Edits come in through setData(), which stores ticks and ranks but passes path edits on as a
 * signal.
 */
#include "toolkit/FilesTableModel.h"

#include <QFileInfo>
#include <QFont>
#include <QGuiApplication>
#include <QPalette>
#include <sys/stat.h>

#include "toolkit/FileSizeFormatter.h"
#include "toolkit/FolderSizeCache.h"
#include "toolkit/ToolkitStrings.h"

FilesTableModel::FilesTableModel(QObject* parent) : QAbstractTableModel(parent), mSizes(&FolderSizeCache::shared()) {
  // With this model as the context object, the connection ends when the model is destroyed,
  // although the shared cache lives on.
  connect(mSizes, &FolderSizeCache::folderSizeReady, this,
          [this](const QString& folder, quint64) { onFolderSizeReady(folder); });
}

// A valid parent has no children, as Qt expects of a flat table.
int FilesTableModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(mItems.size()); }
int FilesTableModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(mColumns.size()); }

QVariant FilesTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= mTitles.size())
    return QVariant();
  return mTitles[section];
}

// Identifiers and titles are parallel lists, so both must change at the same position between the
// begin and end calls. The position is clamped: 9 in a table of two columns becomes 2, which
// appends.
void FilesTableModel::insertColumnWithIdentifier(int position, const QString& identifier, const QString& title) {
  position = std::clamp(position, 0, int(mColumns.size()));
  beginInsertColumns(QModelIndex(), position, position);
  mColumns.insert(position, identifier);
  mTitles.insert(position, title);
  endInsertColumns();
}

void FilesTableModel::removeColumnWithIdentifier(const QString& identifier) {
  const int column = columnWithIdentifier(identifier);
  if (column < 0) return;
  beginRemoveColumns(QModelIndex(), column, column);
  mColumns.removeAt(column);
  mTitles.removeAt(column);
  endRemoveColumns();
}

void FilesTableModel::setRows(QVector<FilesTableItemPtr> rows) {
  // A reset makes attached views drop their selection and current index, unlike appendRow() and
  // removeRowAt(), which leave the other rows alone.
  beginResetModel();
  mItems = std::move(rows);
  endResetModel();
}

void FilesTableModel::appendRow(FilesTableItemPtr item) {
  beginInsertRows(QModelIndex(), int(mItems.size()), int(mItems.size()));
  mItems.append(std::move(item));
  endInsertRows();
}

void FilesTableModel::removeRowAt(int row) {
  if (row < 0 || row >= mItems.size()) return;
  beginRemoveRows(QModelIndex(), row, row);
  mItems.removeAt(row);
  endRemoveRows();
}

// Has views read all cells again while rows and selection stay. An empty table is skipped because
// it has no valid corner indices to report.
void FilesTableModel::reload() {
  if (mItems.isEmpty() || mColumns.isEmpty()) return;
  Q_EMIT dataChanged(index(0, 0), index(int(mItems.size()) - 1, int(mColumns.size()) - 1));
}

// Chooses the separator by the first character, since a server path may come from another system.
// "/srv/data" gives "data" and "C:\data\x" gives "x". A path that ends in its separator, or has
// none, is returned whole, so "/" stays "/" and the name is not empty unless the path is.
QString FilesTableModel::serverDisplayName(const QString& path) {
  if (path.isEmpty() || path.startsWith(u'/')) {
    const int slash = int(path.lastIndexOf(u'/'));
    return slash < 0 || slash == path.size() - 1 ? path : path.mid(slash + 1);
  }
  const int backslash = int(path.lastIndexOf(u'\\'));
  if (backslash < 0 || backslash == path.size() - 1) return path;
  return path.mid(backslash + 1);
}

QString FilesTableModel::sizeText(const QString& path) const {
  const QString na = LocalizableTr::tr("N/A");
  if (!mLocal) return na;
  struct stat info;
  // stat() follows links, so a link shows the size of its target, and a broken link gives N/A like
  // a missing file.
  if (stat(QFile::encodeName(path).constData(), &info) != 0) return na;
  if (S_ISREG(info.st_mode)) return FileSizeFormatter::stringForFileSize(uint64_t(info.st_size));
  if (S_ISDIR(info.st_mode)) {
    // Does not block: an unknown folder is queued for measuring and shows the pending text until
    // onFolderSizeReady() refreshes its cell.
    auto bytes = mSizes->sizeOf(path);
    return bytes ? FileSizeFormatter::stringForFileSize(*bytes) : pendingSizeText();
  }
  return na;
}

void FilesTableModel::onFolderSizeReady(const QString& folder) {
  const int column = columnWithIdentifier(QStringLiteral("size"));
  if (column < 0) return;
  // Goes through all rows without stopping at the first match, because the same folder may be
  // listed more than once.
  for (int row = 0; row < mItems.size(); ++row)
    if (mItems[row]->mPath == folder) Q_EMIT dataChanged(index(row, column), index(row, column), {Qt::DisplayRole});
}

QVariant FilesTableModel::fileColumnData(const FilesTableItem& item, int row, int role) const {
  switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
      // The row being edited shows its full path, and an editor is always given the path, so a
      // label is never taken for one.
      if (row == mEditedRow || role == Qt::EditRole) return item.mPath;
      if (!item.mLabel.isEmpty()) return item.mLabel;
      if (mLocal) {
        const QString name = QFileInfo(item.mPath).fileName();
        // The name is empty for a path such as "/", which is then shown whole.
        return name.isEmpty() ? item.mPath : name;
      }
      return serverDisplayName(item.mPath);
    case Qt::DecorationRole: {
      if (item.mPath.isEmpty() && item.mIconPath.isEmpty()) return QVariant();
      if (!mIconForPath) return QVariant();
      if (!item.mIconPath.isEmpty()) return mIconForPath(item.mIconPath);
      if (mLocal) return mIconForPath(item.mPath);
      // A path on a server cannot be looked up here, so its row gets a generic icon: a file if the
      // table accepts files, otherwise a folder.
      static QAbstractFileIconProvider sProvider;
      return sProvider.icon(mAcceptFiles ? QAbstractFileIconProvider::File : QAbstractFileIconProvider::Folder);
    }
    case Qt::FontRole: {
      if (!item.mIsSeparator) return QVariant();
      // A separator row is a heading: the bold system font of size 12.
      QFont font = QGuiApplication::font();
      font.setPointSizeF(12.0);
      font.setBold(true);
      return font;
    }
    case Qt::ForegroundRole: {
      if (item.mPath.isEmpty() && item.mIconPath.isEmpty()) return QVariant();
      // Without an existence callback each path counts as existing; a missing one is drawn in the
      // disabled text colour.
      const bool exists = !mFileExists || mFileExists(item.mPath);
      return exists ? QVariant() : QVariant(QGuiApplication::palette().brush(QPalette::Disabled, QPalette::Text));
    }
    default:
      return QVariant();
  }
}

QVariant FilesTableModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= mItems.size() || index.column() >= mColumns.size()) return QVariant();
  const FilesTableItem& item = *mItems[index.row()];
  const QString& column = mColumns[index.column()];
  // A path is shown as it is, never read as markup (a file may be named "<b>x</b>").
  if (role == Qt::ToolTipRole) return QStringLiteral("<span>%1</span>").arg(item.mPath.toHtmlEscaped());
  if (column == u"file") return fileColumnData(item, index.row(), role);
  if (column == u"checkbox") {
    if (role == Qt::CheckStateRole && !item.mIsSeparator) return item.mSelected ? Qt::Checked : Qt::Unchecked;
    // A screen reader names the check box after the row it ticks.
    if (role == Qt::AccessibleTextRole && !item.mIsSeparator) return item.mPath;
    return QVariant();
  }
  if (column == u"status") return role == Qt::DecorationRole ? QVariant(item.mStatusIcon) : QVariant();
  if (column == u"rank") return role == Qt::DisplayRole ? QVariant(double(item.mRank)) : QVariant();
  if (column == u"size") {
    if (role == Qt::DisplayRole) return sizeText(item.mPath);
    if (role == Qt::TextAlignmentRole) return int(Qt::AlignRight | Qt::AlignVCenter);
    return QVariant();
  }
  return role == Qt::DisplayRole ? QVariant(QString()) : QVariant();
}

bool FilesTableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (!index.isValid() || index.row() >= mItems.size()) return false;
  FilesTableItem& item = *mItems[index.row()];
  const QString& column = mColumns[index.column()];
  if (column == u"file" && role == Qt::EditRole) {
    // The item keeps its old path here; whoever receives fileEdited decides what becomes of the
    // new text.
    Q_EMIT fileEdited(index.row(), value.toString());
    return true;
  }
  if (column == u"checkbox" && role == Qt::CheckStateRole) {
    // The tick is stored before the signals go out, so a slot on checkboxToggled already reads the
    // new state.
    item.mSelected = value.toInt() == Qt::Checked;
    Q_EMIT dataChanged(index, index);
    Q_EMIT checkboxToggled(index.row());
    return true;
  }
  if (column == u"rank" && role == Qt::EditRole) {
    item.mRank = value.toFloat();
    Q_EMIT dataChanged(index, index);
    return true;
  }
  return false;
}

Qt::ItemFlags FilesTableModel::flags(const QModelIndex& index) const {
  if (!index.isValid() || index.row() >= mItems.size()) return Qt::NoItemFlags;
  const FilesTableItem& item = *mItems[index.row()];
  // A separator can be neither selected, ticked nor edited.
  if (item.mIsSeparator) return Qt::ItemIsEnabled;
  Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  const QString& column = mColumns[index.column()];
  if (column == u"checkbox") flags |= Qt::ItemIsUserCheckable;
  // Server paths can be typed in any row, local ones just in the row marked as edited.
  if (column == u"file" && (!mLocal || index.row() == mEditedRow)) flags |= Qt::ItemIsEditable;
  return flags;
}
