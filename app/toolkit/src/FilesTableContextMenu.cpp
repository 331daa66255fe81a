/*
 * Builds the context menu of a files table and carries out its commands on the selected paths.
 * menuForEvent() first settles the selection and hands out the menu; the menu's aboutToShow signal
 * then runs validateMenuItems(), so the actions match the selection each time it opens. The
 * commands read the selection again when they are triggered.
 */
#include "toolkit/FilesTableContextMenu.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QFile>
#include <QMenu>
#include <QMimeData>
#include <QUrl>

#include "toolkit/FileContextual.h"
#include "toolkit/FilesTable.h"
#include "toolkit/IntegerFormatter.h"
#include "toolkit/ModernRunAlertPanel.h"
#include "toolkit/TextFormat.h"
#include "toolkit/ToolkitStrings.h"

// The table is the parent of both this object and the menu, so they are destroyed with it.
FilesTableContextMenu::FilesTableContextMenu(FilesTable* table)
    : QObject(table), mTable(table), mMenu(new QMenu(table)) {
  mOpenAction = mMenu->addAction(FilesTableTr::tr("Open"), this, &FilesTableContextMenu::contextualOpen);
  mRevealAction = mMenu->addAction(FilesTableTr::tr("Show in Folder"), this, &FilesTableContextMenu::contextualReveal);
  mCopyPathAction = mMenu->addAction(FilesTableTr::tr("Copy Path"), this, &FilesTableContextMenu::contextualCopyPath);
  mMoveToTrashAction =
      mMenu->addAction(FilesTableTr::tr("Move to Bin…"), this, &FilesTableContextMenu::contextualMoveToTrash);
  connect(mMenu, &QMenu::aboutToShow, this, &FilesTableContextMenu::validateMenuItems);
}

// Returns null, meaning no menu, for a table that is not on the local file system or a point
// outside the rows. A click on an unselected row selects just that row, while a click inside a
// selection keeps it, so a command can act on several files.
QMenu* FilesTableContextMenu::menuForEvent(const QPoint& pos) {
  if (!mTable->options().localFilesystem) return nullptr;
  const QModelIndex index = mTable->indexAt(pos);
  if (!index.isValid()) return nullptr;
  if (!mTable->selectionModel()->isRowSelected(index.row(), QModelIndex()))
    mTable->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  return mMenu;
}

void FilesTableContextMenu::validateMenuItems() {
  mTable->updateButtons();
  const bool someExists = mTable->someSelectedFileExists();
  // A path can be copied even when its file is gone; the other actions need at least one selected
  // file that exists.
  mCopyPathAction->setEnabled(true);
  mMoveToTrashAction->setEnabled(mTable->options().localFilesystem && someExists);
  mOpenAction->setEnabled(someExists);
  mRevealAction->setEnabled(someExists);
}

void FilesTableContextMenu::contextualOpen() {
  for (const QString& path : mTable->selectedPaths()) QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

void FilesTableContextMenu::contextualReveal() {
  for (const QString& path : mTable->selectedPaths()) RevealInFinder(path);
}

void FilesTableContextMenu::contextualCopyPath() {
  const QStringList paths = mTable->selectedPaths();
  // The clipboard gets the paths both as text, one to a line, and as file URLs, so they can be
  // pasted into an editor or a file manager. setMimeData() takes ownership of the object.
  auto* data = new QMimeData;
  data->setText(paths.join(u'\n'));
  QList<QUrl> urls;
  for (const QString& path : paths) urls << QUrl::fromLocalFile(path);
  data->setUrls(urls);
  QApplication::clipboard()->setMimeData(data);
}

void FilesTableContextMenu::contextualMoveToTrash() {
  // The list is taken once, before the question, so the files moved are the ones that were counted
  // in it.
  const QStringList paths = mTable->selectedPaths();
  if (paths.isEmpty()) return;
  const QString question =
      TextFormat::fill(FilesTableTr::tr("Do you really want to move %@ file(s) to the Bin?"),
                       {IntegerFormatter::stringForIntegerValue(paths.size())});
  if (ModernRunAlertPanel(question, QString(""), FilesTableTr::tr("Move to Bin"), LocalizableTr::tr("Cancel")) != 1)
    return;
  for (const QString& path : paths) QFile::moveToTrash(path);
  mTable->reloadData();  // the rows stay; moved files now show as missing
}
