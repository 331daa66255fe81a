// FilesTable: the self-contained table of file and folder paths wherever the user picks
// locations (indexed locations, ignored folders, troublesome files, the first-run
// assistant). It owns its rows (FilesTableModel), adds them from an open dialog, from
// dropped files or typed paths, removes them with its add/remove buttons or the Delete key,
// shows optional check-box, status, rank and size columns, and offers a context menu to
// open, reveal, copy the paths of and move to the Bin the selected items. Its client is told
// of the user's changes.
//
// Folder sizes of the "size" column are computed off the main thread (FolderSizeCache) and
// shown when done. Main thread only.
#pragma once

#include <QPointer>
#include <QStringList>
#include <functional>
#include <memory>

#include "toolkit/FilesTableItem.h"
#include "toolkit/FilesTableOptions.h"
#include "toolkit/MoreTableView.h"

class FilesTable;
class FilesTableColumns;
class FilesTableContextMenu;
class FilesTableModel;
class QAbstractButton;
class QAction;
class QMenu;

// What a table's owner may answer and is told (each optional).
class FilesTableClient {
public:
  virtual ~FilesTableClient() = default;
  // The row for a path; nullptr lets the table make a plain FilesTableItem.
  virtual FilesTableItemPtr filesTableItemWithPath(FilesTable*, const QString& path) { return nullptr; }
  // After the user added (dialog, drop) or removed rows.
  virtual void filesTableChanged(FilesTable*) {}
};

class FilesTable : public MoreTableView {
  Q_OBJECT
public:
  explicit FilesTable(QWidget* parent = nullptr);
  ~FilesTable() override;

  void setClient(FilesTableClient* client) { mClient = client; }
  FilesTableModel* filesModel() const { return mModel; }

  // What the user may do and which paths the table takes; set as a whole.
  void setOptions(const FilesTableOptions& options);
  const FilesTableOptions& options() const { return mOptions; }
  // The optional columns (check boxes, status icons, ranks, sizes).
  FilesTableColumns& columns() const { return *mColumns; }

  // The add (first) and remove (second) buttons under the table; the table drives them.
  void setAddRemoveButtons(QAbstractButton* add, QAbstractButton* remove);

  // Contents.
  QStringList getFiles() const;
  const QVector<FilesTableItemPtr>& getItems() const;
  void setFiles(const QStringList& paths);
  void setItems(const QVector<FilesTableItemPtr>& items);
  void setFileListChanged(bool changed) { mFileListChanged = changed; }
  bool hasFileListChanged() const { return mFileListChanged; }
  FilesTableItemPtr itemWithPath(const QString& path);

  // The open dialog: add files, or replace all rows by one choice.
  void addFiles();
  void setFile();
  // Starts the open dialog; `done` gets the chosen paths (empty when cancelled). False when
  // no dialog can be shown (paths not local). Subclasses show their own chooser.
  virtual bool chooseFiles(bool multiple, std::function<void(const QStringList&)> done);
  void addOrSetFilesDidEnd(const QStringList& paths);

  void removeSelection();
  // Deselects the row when it is the only selected one, drops it from `indexes`, removes it.
  void unselectAndRemoveRow(int row, QVector<int>* indexes = nullptr);
  void removeDuplicates(QVector<int>* indexes = nullptr);
  void addAndEditFile(const QString& path);
  // Adds the dropped paths that qualify (the drop of a file list); false for a server table.
  bool acceptDroppedPaths(const QStringList& paths);
  // Refreshes the buttons from the selection; subclasses with more buttons call this first.
  virtual void updateButtons();
  bool someSelectedFileExists() const { return mSomeSelectedFileExists; }

  // Override points.
  virtual bool fileExists(const QString& path) const;
  virtual QIcon imageForPath(const QString& path) const;
  virtual void doubleClick(int row);

  // The context menu and its actions.
  FilesTableContextMenu* contextActions() const { return mContextMenu; }
  QMenu* contextMenu() const;

  // The paths of the selected rows, in row order.
  QStringList selectedPaths() const;
  QVector<int> selectedRowIndexes() const;
  // Redraws the rows from their items and refreshes the buttons.
  void reloadData();

Q_SIGNALS:
  // The user ticked or unticked a row's check box.
  void checkboxToggled(int row);
protected:
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

private:
  void onFileEdited(int row, const QString& text);
  void selectRows(const QVector<int>& rows);

  FilesTableModel* mModel;
  FilesTableOptions mOptions;
  std::unique_ptr<FilesTableColumns> mColumns;
  FilesTableContextMenu* mContextMenu;
  QPointer<QAbstractButton> mAddButton, mRemoveButton;
  FilesTableClient* mClient = nullptr;
  bool mSomeSelectedFileExists = false;
  bool mFileListChanged = false;
  bool mRemoveAllBeforeAdding = false;
};
