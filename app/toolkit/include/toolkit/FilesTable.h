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

#include "toolkit/FilesTableItem.h"
#include "toolkit/MoreTableView.h"

class FilesTable;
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

  // Configuration.
  void setEditable(bool v) { mEditable = v; }
  bool editable() const { return mEditable; }
  void setAcceptFiles(bool v);
  bool acceptFiles() const { return mAcceptFiles; }
  void setAcceptFolders(bool v) { mAcceptFolders = v; }
  bool acceptFolders() const { return mAcceptFolders; }
  void setAcceptPackages(bool v) { mAcceptPackages = v; }
  bool acceptPackages() const { return mAcceptPackages; }
  void setAcceptAliases(bool v) { mAcceptAliases = v; }
  bool acceptAliases() const { return mAcceptAliases; }
  void setAcceptDiskImages(bool v) { mAcceptDiskImages = v; }
  bool acceptDiskImages() const { return mAcceptDiskImages; }
  void setUsePreviewForIcons(bool v) { mUsePreviewForIcons = v; }
  bool usePreviewForIcons() const { return mUsePreviewForIcons; }
  void setAllowsDuplicates(bool v) { mAllowsDuplicates = v; }
  bool allowsDuplicates() const { return mAllowsDuplicates; }
  void setShowCheckboxes(bool show);
  bool showCheckboxes() const { return mShowCheckboxes; }
  void setShowStatusIcons(bool show);
  bool showStatusIcons() const { return mShowStatusIcons; }
  void setShowRanks(bool show);
  bool showRanks() const { return mShowRanks; }
  // A column of formatted sizes ("size"), appended.
  void setShowSizes(bool show, const QString& title = QString());
  // Local paths (true) or paths on a server, typed by the user (false).
  void setLocalFilesystem(bool local);
  bool getLocalFilesystem() const { return mLocalFilesystem; }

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
  // Whether the open dialog lets `path` be chosen (aliases or disk images accepted).
  bool panelShouldEnable(const QString& path) const;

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
  QMenu* contextMenu() const { return mMenu; }
  QMenu* menuForEvent(const QPoint& pos);
  void validateMenuItems();
  void contextualOpen();
  void contextualReveal();
  void contextualCopyPath();
  void contextualMoveToTrash();

  // The paths of the selected rows, in row order.
  QStringList selectedPaths() const;
  QVector<int> selectedRowIndexes() const;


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
  bool acceptsDrops() const { return mLocalFilesystem && mEditable; }
  void onFileEdited(int row, const QString& text);
  void selectRows(const QVector<int>& rows);
  void reloadData();
  void updateColumnModes();

  FilesTableModel* mModel;
  QPointer<QAbstractButton> mAddButton, mRemoveButton;
  FilesTableClient* mClient = nullptr;
  bool mEditable = true;
  bool mAcceptFiles = false, mAcceptFolders = true, mAcceptPackages = true, mAcceptAliases = false,
       mAcceptDiskImages = false;
  bool mSomeSelectedFileExists = false;
  bool mFileListChanged = false;
  bool mLocalFilesystem = true;
  bool mRemoveAllBeforeAdding = false;
  bool mShowCheckboxes = false, mShowStatusIcons = false, mShowRanks = false;
  bool mUsePreviewForIcons = false;
  bool mAllowsDuplicates = false;
  QMenu* mMenu;
  QAction *mOpenAction, *mRevealAction, *mCopyPathAction, *mMoveToTrashAction;
};
