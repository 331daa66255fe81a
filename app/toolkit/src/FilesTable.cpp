#include "toolkit/FilesTable.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QDragEnterEvent>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QSortFilterProxyModel>
#include <QHeaderView>
#include <QMenu>
#include <QMimeData>
#include <QUrl>

#include "toolkit/FileContextual.h"
#include "toolkit/FilesTableModel.h"
#include "toolkit/ModernRunAlertPanel.h"
#include "toolkit/NumberFormatters.h"
#include "toolkit/TableCells.h"
#include "toolkit/TextFormat.h"
#include "toolkit/ToolkitStrings.h"

namespace {
// What the path is, for the drop and open-dialog rules. There are no packages or disk
// images here; an alias is a symbolic link.
struct PathKind {
  bool exists = false, directory = false, package = false, alias = false, diskImage = false;
};

PathKind KindOf(const QString& path) {
  PathKind kind;
  const QFileInfo info(path);
  kind.exists = info.exists();  // follows links
  kind.directory = info.isDir();
  kind.alias = info.isSymLink();
  return kind;
}

// The open dialog's filter when the table takes links or disk images but no plain files.
class PanelFilter : public QSortFilterProxyModel {
public:
  PanelFilter(const FilesTable* table, QObject* parent) : QSortFilterProxyModel(parent), mTable(table) {}

protected:
  bool filterAcceptsRow(int row, const QModelIndex& parent) const override {
    auto* files = qobject_cast<QFileSystemModel*>(sourceModel());
    if (!files) return true;
    return mTable->panelShouldEnable(files->filePath(files->index(row, 0, parent))) || files->isDir(files->index(row, 0, parent));
  }

private:
  const FilesTable* mTable;
};

constexpr int kCheckboxWidth = 22;
constexpr int kSmallColumnWidth = 20;
}  // namespace

FilesTable::FilesTable(QWidget* parent) : MoreTableView(parent), mModel(new FilesTableModel(this)) {
  mModel->setFileExists([this](const QString& path) { return fileExists(path); });
  mModel->setIconForPath([this](const QString& path) { return imageForPath(path); });
  connect(mModel, &FilesTableModel::fileEdited, this, &FilesTable::onFileEdited);
  connect(mModel, &FilesTableModel::checkboxToggled, this, &FilesTable::checkboxToggled);
  setModel(mModel);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setAcceptDrops(true);
  viewport()->setAcceptDrops(true);
  setDropIndicatorShown(true);
  setDragDropMode(QAbstractItemView::DropOnly);
  setColumnResizingMask(0, ColumnAutoresizing);
  horizontalHeader()->hide();
  setIconSize(QSize(16, 16));
  connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { updateButtons(); });
  connect(this, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) { doubleClick(index.row()); });

  mMenu = new QMenu(this);
  mOpenAction = mMenu->addAction(FilesTableTr::tr("Open"), this, &FilesTable::contextualOpen);
  mRevealAction = mMenu->addAction(FilesTableTr::tr("Show in Folder"), this, &FilesTable::contextualReveal);
  mCopyPathAction = mMenu->addAction(FilesTableTr::tr("Copy Path"), this, &FilesTable::contextualCopyPath);
  mMoveToTrashAction = mMenu->addAction(FilesTableTr::tr("Move to Bin…"), this, &FilesTable::contextualMoveToTrash);
  connect(mMenu, &QMenu::aboutToShow, this, &FilesTable::validateMenuItems);
  setLocalFilesystem(true);
  setColumnAutoresizingStyle(NoColumnAutoresizing);  // the "file" column takes what is left
  connect(mModel, &QAbstractItemModel::columnsInserted, this, &FilesTable::updateColumnModes);
  connect(mModel, &QAbstractItemModel::columnsRemoved, this, &FilesTable::updateColumnModes);
  updateColumnModes();
  updateButtons();
}

void FilesTable::updateColumnModes() {
  QHeaderView* header = horizontalHeader();
  const int file = mModel->columnWithIdentifier(QStringLiteral("file"));
  for (int i = 0; i < mModel->columnCount(); ++i)
    header->setSectionResizeMode(i, i == file ? QHeaderView::Stretch
                                              : (columnResizingMask(i) & ColumnUserResizing ? QHeaderView::Interactive
                                                                                           : QHeaderView::Fixed));
}

FilesTable::~FilesTable() = default;

void FilesTable::setAcceptFiles(bool v) {
  mAcceptFiles = v;
  mModel->setAcceptFiles(v);
}

void FilesTable::setLocalFilesystem(bool local) {
  mLocalFilesystem = local;
  mModel->setLocalFilesystem(local);
  setEditTriggers(local ? QAbstractItemView::NoEditTriggers
                        : QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
}

void FilesTable::setShowCheckboxes(bool show) {
  if (show != mShowCheckboxes) {
    mShowCheckboxes = show;
    if (show) {
      mModel->insertColumnWithIdentifier(0, QStringLiteral("checkbox"));
      setColumnWidth(0, kCheckboxWidth);
      setColumnResizingMask(0, ColumnNoResizing);
      setColumnResizingMask(1, ColumnAutoresizing);
    } else {
      mModel->removeColumnWithIdentifier(QStringLiteral("checkbox"));
      setColumnResizingMask(0, ColumnAutoresizing);
    }
  }
  adjustAutoresizeColumn();
  updateColumnModes();
}

void FilesTable::setShowStatusIcons(bool show) {
  if (show == mShowStatusIcons) return;
  mShowStatusIcons = show;
  const int file = mModel->columnWithIdentifier(QStringLiteral("file"));
  if (show) {
    mModel->insertColumnWithIdentifier(int(mModel->columnIdentifiers().size()), QStringLiteral("status"));
    const int column = mModel->columnWithIdentifier(QStringLiteral("status"));
    setColumnWidth(column, kSmallColumnWidth);
    setColumnResizingMask(column, ColumnNoResizing);
    setColumnWidth(file, std::max(40, columnWidth(file) - 22));
  } else {
    mModel->removeColumnWithIdentifier(QStringLiteral("status"));
  }
  updateColumnModes();
}

void FilesTable::setShowRanks(bool show) {
  if (show == mShowRanks) return;
  mShowRanks = show;
  if (show) {
    mModel->insertColumnWithIdentifier(int(mModel->columnIdentifiers().size()), QStringLiteral("rank"));
    const int column = mModel->columnWithIdentifier(QStringLiteral("rank"));
    setItemDelegateForColumn(column, new RelevanceCell(this));
    setColumnWidth(column, kSmallColumnWidth * 3);
    setColumnResizingMask(column, ColumnNoResizing);
  } else {
    const int column = mModel->columnWithIdentifier(QStringLiteral("rank"));
    if (column >= 0) setItemDelegateForColumn(column, nullptr);
    mModel->removeColumnWithIdentifier(QStringLiteral("rank"));
  }
  updateColumnModes();
}

void FilesTable::setShowSizes(bool show, const QString& title) {
  const bool shown = mModel->columnWithIdentifier(QStringLiteral("size")) >= 0;
  if (show == shown) return;
  if (show) {
    mModel->insertColumnWithIdentifier(int(mModel->columnIdentifiers().size()), QStringLiteral("size"), title);
    const int column = mModel->columnWithIdentifier(QStringLiteral("size"));
    setColumnWidth(column, 80);
    setColumnResizingMask(column, ColumnUserResizing);
  } else {
    mModel->removeColumnWithIdentifier(QStringLiteral("size"));
  }
  updateColumnModes();
}

void FilesTable::setAddRemoveButtons(QAbstractButton* add, QAbstractButton* remove) {
  mAddButton = add;
  mRemoveButton = remove;
  if (add) connect(add, &QAbstractButton::clicked, this, [this] { addFiles(); });
  if (remove) connect(remove, &QAbstractButton::clicked, this, [this] { removeSelection(); });
  updateButtons();
}

QStringList FilesTable::getFiles() const {
  QStringList paths;
  for (const auto& item : mModel->rows()) paths << item->mPath;
  return paths;
}

const QVector<FilesTableItemPtr>& FilesTable::getItems() const { return mModel->rows(); }

FilesTableItemPtr FilesTable::itemWithPath(const QString& path) {
  if (mClient)
    if (FilesTableItemPtr item = mClient->filesTableItemWithPath(this, path)) return item;
  return FilesTableItem::itemWithPath(path);
}

void FilesTable::setFiles(const QStringList& paths) {
  QVector<FilesTableItemPtr> items;
  for (const QString& path : paths) items.append(itemWithPath(path));
  setItems(items);
}

void FilesTable::setItems(const QVector<FilesTableItemPtr>& items) {
  mModel->setRows(items);
  if (!mAllowsDuplicates) removeDuplicates();
  reloadData();
  mFileListChanged = false;  // filling by program never counts as the user's change
}

void FilesTable::reloadData() {
  mModel->reload();
  updateButtons();
}

QVector<int> FilesTable::selectedRowIndexes() const {
  QVector<int> rows;
  if (!selectionModel()) return rows;
  for (const QModelIndex& index : selectionModel()->selectedRows()) rows.append(index.row());
  std::sort(rows.begin(), rows.end());
  return rows;
}

QStringList FilesTable::selectedPaths() const {
  QStringList paths;
  for (int row : selectedRowIndexes()) paths << mModel->rows()[row]->mPath;
  return paths;
}

void FilesTable::selectRows(const QVector<int>& rows) {
  QItemSelection selection;
  for (int row : rows)
    if (row >= 0 && row < mModel->rowCount()) selection.select(mModel->index(row, 0), mModel->index(row, mModel->columnCount() - 1));
  selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
}

void FilesTable::updateButtons() {
  const QVector<int> rows = selectedRowIndexes();
  if (mRemoveButton) {
    bool removable = !rows.isEmpty();
    for (int row : rows) removable = removable && mModel->rows()[row]->mRemovable;
    mRemoveButton->setEnabled(removable);
  }
  mSomeSelectedFileExists = false;
  for (int row : rows)
    if (QFileInfo::exists(mModel->rows()[row]->mPath)) {
      mSomeSelectedFileExists = true;
      break;
    }
}

bool FilesTable::panelShouldEnable(const QString& path) const {
  if (path.isEmpty()) return true;
  if (mAcceptAliases || mAcceptDiskImages) {
    const PathKind kind = KindOf(path);
    if (kind.exists && !kind.directory)
      return (mAcceptAliases && kind.alias) || (mAcceptDiskImages && kind.diskImage);
  }
  const QFileInfo info(path);
  if (!info.exists() || !info.isDir()) return false;
  return mAcceptPackages || !KindOf(path).package;
}

bool FilesTable::chooseFiles(bool multiple, std::function<void(const QStringList&)> done) {
  if (!mLocalFilesystem) return false;
  auto* dialog = new QFileDialog(window());
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setLabelText(QFileDialog::Accept, LocalizableTr::tr("Select"));
  // A file dialog chooses either files or folders. Links and disk images make it a file
  // chooser only where folders cannot be chosen: a table of folders that also takes links
  // chooses folders (a link to a folder is chosen as one, unresolved).
  const bool files = mAcceptFiles || (!mAcceptFolders && (mAcceptAliases || mAcceptDiskImages));
  if (files) dialog->setFileMode(multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
  else dialog->setFileMode(QFileDialog::Directory);
  dialog->setOption(QFileDialog::DontResolveSymlinks, mAcceptAliases);
  if (!mAcceptFiles && (mAcceptAliases || mAcceptDiskImages)) {
    // Folders stay visible to be opened; only links (or disk images) may be chosen among files.
    dialog->setOption(QFileDialog::DontUseNativeDialog, true);
    dialog->setProxyModel(new PanelFilter(this, dialog));
  }
  dialog->setWindowModality(Qt::WindowModal);
  connect(dialog, &QFileDialog::finished, this, [dialog, done](int result) {
    done(result == QDialog::Accepted ? dialog->selectedFiles() : QStringList());
  });
  dialog->open();
  return true;
}

void FilesTable::addFiles() {
  mRemoveAllBeforeAdding = false;
  if (!chooseFiles(true, [this](const QStringList& paths) { addOrSetFilesDidEnd(paths); }))
    addAndEditFile(QString(""));
}

void FilesTable::setFile() {
  mRemoveAllBeforeAdding = true;
  if (!chooseFiles(false, [this](const QStringList& paths) { addOrSetFilesDidEnd(paths); })) {
    mModel->setRows({});
    addAndEditFile(QString(""));
  }
}

void FilesTable::addOrSetFilesDidEnd(const QStringList& paths) {
  if (paths.isEmpty()) return;
  mFileListChanged = true;
  if (mRemoveAllBeforeAdding) mModel->setRows({});
  QVector<int> added;
  for (const QString& path : paths) {
    mModel->appendRow(itemWithPath(path));
    added.append(mModel->rowCount() - 1);
  }
  reloadData();
  selectRows(added);
  if (mClient) mClient->filesTableChanged(this);
  setFocus(Qt::OtherFocusReason);
}

void FilesTable::addAndEditFile(const QString& path) {
  mModel->appendRow(itemWithPath(path));
  reloadData();
  mFileListChanged = true;
  const int row = mModel->rowCount() - 1;
  mModel->setEditedRow(row);
  const QModelIndex index = mModel->index(row, mModel->columnWithIdentifier(QStringLiteral("file")));
  setCurrentIndex(index);
  edit(index);
}

void FilesTable::onFileEdited(int row, const QString& text) {
  mModel->setEditedRow(-1);
  if (row < 0 || row >= mModel->rowCount()) return;
  FilesTableItem& item = *mModel->rows()[row];
  if (text == item.mPath) return;
  if (text.isEmpty()) {
    QMetaObject::invokeMethod(this, [this, row] {  // not while the model is being written
      unselectAndRemoveRow(row);
      reloadData();
    }, Qt::QueuedConnection);
  } else {
    item.setPath(text);
  }
  mFileListChanged = true;
  reloadData();
}

void FilesTable::unselectAndRemoveRow(int row, QVector<int>* indexes) {
  const QVector<int> selected = selectedRowIndexes();
  if (selected.size() == 1 && selected.first() == row) clearSelection();
  if (indexes) indexes->removeAll(row);
  mModel->removeRowAt(row);
  if (indexes)  // later rows move up by one
    for (int& index : *indexes)
      if (index > row) --index;
}

void FilesTable::removeDuplicates(QVector<int>* indexes) {
  const auto& rows = mModel->rows();
  for (int i = int(rows.size()) - 1; i >= 1; --i) {
    const QString signature = rows[i]->signature();
    for (int j = i - 1; j >= 0; --j)
      if (rows[j]->signature() == signature) {
        mFileListChanged = true;
        unselectAndRemoveRow(i, indexes);
        break;
      }
  }
}

void FilesTable::removeSelection() {
  if (!mEditable) return;
  if (QWidget* editor = indexWidget(currentIndex())) editor->clearFocus();
  const QVector<int> rows = selectedRowIndexes();
  for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
    if (!mModel->rows()[*it]->mRemovable) continue;
    mFileListChanged = true;
    unselectAndRemoveRow(*it);
  }
  reloadData();
  if (mClient) mClient->filesTableChanged(this);
}

bool FilesTable::acceptDroppedPaths(const QStringList& paths) {
  if (!mLocalFilesystem) return false;
  QVector<int> added;
  for (const QString& path : paths) {
    const PathKind kind = KindOf(path);
    if (!kind.exists) continue;
    const bool folder = kind.directory && !kind.package;
    const bool accepted = (!kind.alias && !kind.diskImage && !kind.directory && mAcceptFiles) ||
                          (folder && mAcceptFolders) || (kind.package && mAcceptPackages) ||
                          (kind.alias && mAcceptAliases) || (kind.diskImage && mAcceptDiskImages);
    if (!accepted) continue;
    mFileListChanged = true;
    mModel->appendRow(itemWithPath(path));
    added.append(mModel->rowCount() - 1);
  }
  if (!mAllowsDuplicates) removeDuplicates(&added);
  reloadData();
  selectRows(added);
  setFocus(Qt::OtherFocusReason);
  if (mClient) mClient->filesTableChanged(this);
  return true;
}

void FilesTable::dragEnterEvent(QDragEnterEvent* event) {
  if (acceptsDrops() && event->mimeData()->hasUrls()) event->acceptProposedAction();
  else event->ignore();
}

void FilesTable::dragMoveEvent(QDragMoveEvent* event) {
  if (acceptsDrops() && event->mimeData()->hasUrls()) event->acceptProposedAction();
  else event->ignore();
}

void FilesTable::dropEvent(QDropEvent* event) {
  if (!acceptsDrops()) {
    event->ignore();
    return;
  }
  QStringList paths;
  for (const QUrl& url : event->mimeData()->urls())
    if (url.isLocalFile()) paths << url.toLocalFile();
  event->acceptProposedAction();
  if (!paths.isEmpty()) acceptDroppedPaths(paths);
}

void FilesTable::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  if (key == Qt::Key_Delete || key == Qt::Key_Backspace || key == Qt::Key_Clear) {
    if (!selectedRowIndexes().isEmpty()) removeSelection();
    return;  // never further
  }
  if (key == Qt::Key_Space && mShowCheckboxes) {
    const QVector<int> rows = selectedRowIndexes();
    if (!rows.isEmpty()) {
      const bool state = !mModel->rows()[rows.first()]->mSelected;
      for (int row : rows) mModel->rows()[row]->mSelected = state;
      reloadData();
    }
    return;
  }
  MoreTableView::keyPressEvent(event);
}

bool FilesTable::fileExists(const QString& path) const { return path.isNull() || QFileInfo::exists(path); }

QIcon FilesTable::imageForPath(const QString& path) const {
  if (path.isNull()) return QIcon();
  if (mUsePreviewForIcons) {
    QIcon preview(path);
    if (!preview.availableSizes().isEmpty()) return preview;
  }
  static QFileIconProvider sProvider;
  return sProvider.icon(QFileInfo(path));
}

void FilesTable::doubleClick(int row) {
  if (row < 0 || row >= mModel->rowCount()) return;
  const QString path = mModel->rows()[row]->mPath;
  if (!mLocalFilesystem) {
    edit(mModel->index(row, mModel->columnWithIdentifier(QStringLiteral("file"))));
    return;
  }
  if (fileExists(path)) RevealInFinder(path);
}

QMenu* FilesTable::menuForEvent(const QPoint& pos) {
  if (!mLocalFilesystem) return nullptr;
  const QModelIndex index = indexAt(pos);
  if (!index.isValid()) return nullptr;
  if (!selectionModel()->isRowSelected(index.row(), QModelIndex())) selectRows({index.row()});
  return mMenu;
}

void FilesTable::contextMenuEvent(QContextMenuEvent* event) {
  if (QMenu* menu = menuForEvent(viewport()->mapFrom(this, event->pos()))) menu->popup(event->globalPos());
}

void FilesTable::validateMenuItems() {
  updateButtons();
  mCopyPathAction->setEnabled(true);
  mMoveToTrashAction->setEnabled(mLocalFilesystem && mSomeSelectedFileExists);
  mOpenAction->setEnabled(mSomeSelectedFileExists);
  mRevealAction->setEnabled(mSomeSelectedFileExists);
}

void FilesTable::contextualOpen() {
  for (const QString& path : selectedPaths()) QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

void FilesTable::contextualReveal() {
  for (const QString& path : selectedPaths()) RevealInFinder(path);
}

void FilesTable::contextualCopyPath() {
  const QStringList paths = selectedPaths();
  auto* data = new QMimeData;
  data->setText(paths.join(u'\n'));
  QList<QUrl> urls;
  for (const QString& path : paths) urls << QUrl::fromLocalFile(path);
  data->setUrls(urls);
  QApplication::clipboard()->setMimeData(data);
}

void FilesTable::contextualMoveToTrash() {
  const QStringList paths = selectedPaths();
  if (paths.isEmpty()) return;
  const QString question =
      TextFormat::fill(FilesTableTr::tr("Do you really want to move %@ file(s) to the Bin?"),
                       {IntegerFormatter::stringForIntegerValue(paths.size())});
  if (ModernRunAlertPanel(question, QString(""), FilesTableTr::tr("Move to Bin"), LocalizableTr::tr("Cancel")) != 1)
    return;
  for (const QString& path : paths) QFile::moveToTrash(path);
  reloadData();  // the rows stay; moved files now show as missing
}
