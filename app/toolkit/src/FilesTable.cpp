/*
 * Shows a list of paths that the user extends through a dialog, a drop or typing and shortens with
 * a button or key. The rows live in the model; after changing them the methods call reloadData(),
 * which also brings the buttons up to date, and adding, dropping and removing then inform the
 * client. Tables of the local filesystem choose files in a dialog, others append a row and edit it
 * in place. mFileListChanged records such changes. Rows are known by number, so a removal shifts
 * the numbers behind it.
 */
#include "toolkit/FilesTable.h"

#include <QAbstractButton>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QSortFilterProxyModel>
#include <QMenu>
#include <QMimeData>
#include <QUrl>

#include "toolkit/FileContextual.h"
#include "toolkit/FilesTableColumns.h"
#include "toolkit/FilesTableContextMenu.h"
#include "toolkit/FilesTableModel.h"
#include "toolkit/ToolkitStrings.h"

namespace {
// The open dialog's filter when the table takes links or disk images but no plain files.
class PanelFilter : public QSortFilterProxyModel {
public:
  PanelFilter(const FilesTableOptions& options, QObject* parent) : QSortFilterProxyModel(parent), mOptions(options) {}

protected:
  bool filterAcceptsRow(int row, const QModelIndex& parent) const override {
    auto* files = qobject_cast<QFileSystemModel*>(sourceModel());
    if (!files) return true;
    return mOptions.panelShouldEnable(files->filePath(files->index(row, 0, parent))) || files->isDir(files->index(row, 0, parent));
  }

private:
  // A copy, so the open dialog keeps its rules if the table's options change meanwhile.
  const FilesTableOptions mOptions;
};

}  // namespace

FilesTable::FilesTable(QWidget* parent)
    : MoreTableView(parent), mModel(new FilesTableModel(this)), mColumns(std::make_unique<FilesTableColumns>(this, mModel)) {
  // The model asks the table for existence and icons at the time of need, so imageForPath()
  // follows the current options.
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
  // setModel() creates the selection model, so this connection has to come after it.
  connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { updateButtons(); });
  connect(this, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) { doubleClick(index.row()); });

  mContextMenu = new FilesTableContextMenu(this);
  // Applies the default options to the model and sets the edit triggers that go with them.
  setOptions(mOptions);
  setColumnAutoresizingStyle(NoColumnAutoresizing);  // the "file" column takes what is left
  connect(mModel, &QAbstractItemModel::columnsInserted, this, [this] { mColumns->updateModes(); });
  connect(mModel, &QAbstractItemModel::columnsRemoved, this, [this] { mColumns->updateModes(); });
  mColumns->updateModes();
  updateButtons();
}

// Defined here because the unique_ptr needs the complete FilesTableColumns type to delete it.
FilesTable::~FilesTable() = default;

void FilesTable::setOptions(const FilesTableOptions& options) {
  mOptions = options;
  mModel->setAcceptFiles(options.acceptFiles);
  mModel->setLocalFilesystem(options.localFilesystem);
  // Local tables never edit on a double click, which shows the file in the file manager instead;
  // see doubleClick().
  setEditTriggers(options.localFilesystem ? QAbstractItemView::NoEditTriggers
                                          : QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
}

// Either button may be null. The final update gives the remove button its state for the present
// selection.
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

// The client may supply its own item for a path; a null answer falls back to a standard one.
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
  // removeDuplicates() may set mFileListChanged, so the flag can be cleared only after it.
  if (!mOptions.allowsDuplicates) removeDuplicates();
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
  // Callers count on ascending order: removeSelection() walks it backwards and the space key takes
  // the first row as its model.
  std::sort(rows.begin(), rows.end());
  return rows;
}

QStringList FilesTable::selectedPaths() const {
  QStringList paths;
  for (int row : selectedRowIndexes()) paths << mModel->rows()[row]->mPath;
  return paths;
}

// Selects every column of each row, because selectedRows() reports only rows that are selected
// across their full width. Numbers outside the table are skipped, and the previous selection is
// replaced.
void FilesTable::selectRows(const QVector<int>& rows) {
  QItemSelection selection;
  for (int row : rows)
    if (row >= 0 && row < mModel->rowCount()) selection.select(mModel->index(row, 0), mModel->index(row, mModel->columnCount() - 1));
  selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
}

void FilesTable::updateButtons() {
  const QVector<int> rows = selectedRowIndexes();
  if (mRemoveButton) {
    // A single row that may not be removed is enough to disable the button.
    bool removable = !rows.isEmpty();
    for (int row : rows) removable = removable && mModel->rows()[row]->mRemovable;
    mRemoveButton->setEnabled(removable);
  }
  // One existing file settles the answer, so the search stops there and spares further disk
  // access.
  mSomeSelectedFileExists = false;
  for (int row : rows)
    if (QFileInfo::exists(mModel->rows()[row]->mPath)) {
      mSomeSelectedFileExists = true;
      break;
    }
}

// Returns false, without calling `done`, when the table is not for local files. Otherwise it
// returns true while the dialog is still open, and `done` comes later with the chosen paths, or
// with an empty list after a cancel.
bool FilesTable::chooseFiles(bool multiple, std::function<void(const QStringList&)> done) {
  if (!mOptions.localFilesystem) return false;
  auto* dialog = new QFileDialog(window());
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setLabelText(QFileDialog::Accept, LocalizableTr::tr("Select"));
  if (mOptions.choosesFiles()) dialog->setFileMode(multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
  else dialog->setFileMode(QFileDialog::Directory);
  dialog->setOption(QFileDialog::DontResolveSymlinks, mOptions.acceptAliases);
  if (!mOptions.acceptFiles && (mOptions.acceptAliases || mOptions.acceptDiskImages)) {
    // Folders stay visible to be opened; only links (or disk images) may be chosen among files.
    dialog->setOption(QFileDialog::DontUseNativeDialog, true);
    dialog->setProxyModel(new PanelFilter(mOptions, dialog));
  }
  dialog->setWindowModality(Qt::WindowModal);
  // With the table as context, the handler is not called once the table is gone, so the `this`
  // inside `done` stays valid.
  connect(dialog, &QFileDialog::finished, this, [dialog, done](int result) {
    done(result == QDialog::Accepted ? dialog->selectedFiles() : QStringList());
  });
  dialog->open();
  return true;
}

// The flag tells addOrSetFilesDidEnd(), which runs only when the dialog ends, whether to add to
// the list or replace it.
void FilesTable::addFiles() {
  mRemoveAllBeforeAdding = false;
  if (!chooseFiles(true, [this](const QStringList& paths) { addOrSetFilesDidEnd(paths); }))
    addAndEditFile(QString(""));
}

void FilesTable::setFile() {
  mRemoveAllBeforeAdding = true;
  if (!chooseFiles(false, [this](const QStringList& paths) { addOrSetFilesDidEnd(paths); })) {
    // Only the path without a dialog clears the rows at once. With a dialog they go after the
    // choice is confirmed, so a cancel keeps the old list.
    mModel->setRows({});
    addAndEditFile(QString(""));
  }
}

void FilesTable::addOrSetFilesDidEnd(const QStringList& paths) {
  // An empty list stands for a cancelled dialog: nothing changes and the client hears nothing.
  if (paths.isEmpty()) return;
  mFileListChanged = true;
  if (mRemoveAllBeforeAdding) mModel->setRows({});
  QVector<int> added;
  for (const QString& path : paths) {
    mModel->appendRow(itemWithPath(path));
    // Rows are appended at the end, so the new one has the highest number; the numbers are
    // collected to select all the new rows together.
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
  // The model knows which row is being edited until onFileEdited() sets it back to -1.
  mModel->setEditedRow(row);
  const QModelIndex index = mModel->index(row, mModel->columnWithIdentifier(QStringLiteral("file")));
  setCurrentIndex(index);
  edit(index);
}

// Receives the text of an edited row from the model. Unchanged text leaves everything as it was,
// empty text removes the row, and any other becomes the item's new path.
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

// Removes a row and keeps the caller's row numbers in `indexes` correct: taking out row 2 turns 1,
// 2, 4 into 1, 3. The removed number must leave the list before the later ones move up, or row 3
// would be taken for it.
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
  // Runs from the end, so the first of several equal rows stays and a removal never shifts the
  // rows still to be compared. `rows` refers to the model's own list and shrinks with it.
  for (int i = int(rows.size()) - 1; i >= 1; --i) {
    const QString signature = rows[i]->signature();
    for (int j = i - 1; j >= 0; --j)
      if (rows[j]->signature() == signature) {
        mFileListChanged = true;
        unselectAndRemoveRow(i, indexes);
        // Row i is gone now, so comparing it any further would look at another row.
        break;
      }
  }
}

void FilesTable::removeSelection() {
  if (!mOptions.editable) return;
  // An open cell editor gives up the focus before rows are removed.
  if (QWidget* editor = indexWidget(currentIndex())) editor->clearFocus();
  const QVector<int> rows = selectedRowIndexes();
  // From the highest number down, so that the remaining numbers stay valid: removing row 5 does
  // not move row 2.
  for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
    // The delete keys come here without passing the button, so protected rows in a mixed selection
    // are skipped here too.
    if (!mModel->rows()[*it]->mRemovable) continue;
    mFileListChanged = true;
    unselectAndRemoveRow(*it);
  }
  reloadData();
  if (mClient) mClient->filesTableChanged(this);
}

// Adds the dropped paths that the options accept and selects them. It returns false only for a
// table that is not for local files, and true even if no path was accepted.
bool FilesTable::acceptDroppedPaths(const QStringList& paths) {
  if (!mOptions.localFilesystem) return false;
  QVector<int> added;
  for (const QString& path : paths) {
    if (!mOptions.acceptsDroppedPath(path)) continue;
    mFileListChanged = true;
    mModel->appendRow(itemWithPath(path));
    added.append(mModel->rowCount() - 1);
  }
  // Passing `added` keeps it in step with the removals. If rows 3 and 4 are new and 3 repeats an
  // earlier row, `added` ends as 3, the former row 4.
  if (!mOptions.allowsDuplicates) removeDuplicates(&added);
  reloadData();
  selectRows(added);
  setFocus(Qt::OtherFocusReason);
  if (mClient) mClient->filesTableChanged(this);
  return true;
}

void FilesTable::dragEnterEvent(QDragEnterEvent* event) {
  if (mOptions.acceptsDrops() && event->mimeData()->hasUrls()) event->acceptProposedAction();
  else event->ignore();
}

// Answers by the same rule as dragEnterEvent(); the base class would ask the model instead.
void FilesTable::dragMoveEvent(QDragMoveEvent* event) {
  if (mOptions.acceptsDrops() && event->mimeData()->hasUrls()) event->acceptProposedAction();
  else event->ignore();
}

void FilesTable::dropEvent(QDropEvent* event) {
  if (!mOptions.acceptsDrops()) {
    event->ignore();
    return;
  }
  QStringList paths;
  // URLs that are not local files are left out, and a drop with nothing else adds no row.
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
  if (key == Qt::Key_Space && mColumns->showCheckboxes()) {
    const QVector<int> rows = selectedRowIndexes();
    if (!rows.isEmpty()) {
      // The first selected row decides, and all selected rows get the opposite of its state, so a
      // mixed selection becomes uniform.
      const bool state = !mModel->rows()[rows.first()]->mSelected;
      for (int row : rows) mModel->rows()[row]->mSelected = state;
      reloadData();
    }
    return;
  }
  MoreTableView::keyPressEvent(event);
}

// A null path counts as existing without asking the disk. doubleClick() may therefore pass one to
// RevealInFinder(), which ignores it.
bool FilesTable::fileExists(const QString& path) const { return path.isNull() || QFileInfo::exists(path); }

QIcon FilesTable::imageForPath(const QString& path) const {
  if (path.isNull()) return QIcon();
  if (mOptions.usePreviewForIcons) {
    QIcon preview(path);
    // A file that cannot be read as an image offers no sizes, and the icon for its file type is
    // used instead.
    if (!preview.availableSizes().isEmpty()) return preview;
  }
  static QFileIconProvider sProvider;
  return sProvider.icon(QFileInfo(path));
}

// Edits the path in a table that is not for local files; otherwise shows the file in the file
// manager, provided it still exists.
void FilesTable::doubleClick(int row) {
  if (row < 0 || row >= mModel->rowCount()) return;
  const QString path = mModel->rows()[row]->mPath;
  if (!mOptions.localFilesystem) {
    edit(mModel->index(row, mModel->columnWithIdentifier(QStringLiteral("file"))));
    return;
  }
  if (fileExists(path)) RevealInFinder(path);
}

QMenu* FilesTable::contextMenu() const { return mContextMenu->menu(); }

void FilesTable::contextMenuEvent(QContextMenuEvent* event) {
  // A null menu means there is nothing to show at this spot.
  if (QMenu* menu = mContextMenu->menuForEvent(viewport()->mapFrom(this, event->pos()))) menu->popup(event->globalPos());
}
