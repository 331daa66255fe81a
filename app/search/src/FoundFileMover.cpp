/*
 * Moves the files of selected result rows to a folder or to the trash and tells the search engine
 * which paths changed. moveToFolder interprets a menu tag, and moveToPath starts from the current
 * selection; the files themselves are handled in moveRows, one after the other. It gathers the
 * changed paths and the failures as it goes, then sends a single index update and shows at most
 * one summary alert.
 */
#include "search/FoundFileMover.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <string>
#include <vector>

#include "bedrock/CFileSpec.h"
#include "search/MatchFiles.h"
#include "search/RecentFoldersMenu.h"
#include "search/SearchEngineCalls.h"
#include "search/SearchTab.h"
#include "shell/SearchCenterController.h"
#include "shell/ShellAlerts.h"
#include "shell/RecentFolders.h"
#include "toolkit/Alert.h"
#include "toolkit/AlertAccessoryViews.h"
#include "toolkit/ModernRunAlertPanel.h"
#include "toolkit/IntegerFormatter.h"
#include "toolkit/ToolkitStrings.h"

namespace {
QString Tr(const char* english) { return QCoreApplication::translate("SearchPanelController", english); }
QString TrConfirm(const char* english) { return QCoreApplication::translate("ConfirmAction", english); }

QString ItemsText(int count) {
  return count == 1 ? TrConfirm("1 item")
                    : TrConfirm("%1 items").arg(IntegerFormatter::stringForIntegerValue(count));
}

QString DisplayName(const QString& path) {
  // The name is empty for the root or a path ending in a slash, so “/” is shown as the path
  // itself.
  const QString name = QFileInfo(path).fileName();
  return name.isEmpty() ? QDir::toNativeSeparators(path) : name;
}

bool DeleteNow(const QString& path) {
  try {
    CFileSpec(path.toStdString()).Delete();
    // Success is judged by what is left on disk. exists() follows links and reports a dangling one
    // as absent, so the link itself is tested too.
    return !QFileInfo::exists(path) && !QFileInfo(path).isSymLink();
  } catch (...) {
    return false;
  }
}

// Moves the item to the desktop's trash. Where the trash folder cannot be made, Qt answers
// success with the item moved under the current folder ("files/…"): such a move is taken
// back and counts as refused.
bool MoveToTrash(const QString& path) {
  QString trashed;
  if (!QFile::moveToTrash(path, &trashed)) return false;
  const QString folder = QFileInfo(trashed).absolutePath();
  const QString trashRoot = QFileInfo(folder).absolutePath();
  const QString rootName = QFileInfo(trashRoot).fileName();
  // For “…/Trash/files/a.txt” the folder is “files” and rootName is “Trash”. On other volumes the
  // root may be “.Trash-1000”, or “.Trash/1000”, where the user's number is the name and only the
  // parent tells that it is a trash.
  const bool inTrash = QFileInfo(trashed).isAbsolute() && QFileInfo(folder).fileName() == "files" &&
                       (rootName == "Trash" || rootName.startsWith(".Trash") ||
                        QFileInfo(QFileInfo(trashRoot).absolutePath()).fileName() == ".Trash");
  if (inTrash) return true;
  QDir().rename(trashed, path);
  // The info file is named after the trashed item, whose name can differ from the original when
  // that name was already taken in the trash.
  QFile::remove(trashRoot + "/info/" + QFileInfo(trashed).fileName() + ".trashinfo");
  // The folders it made for that, when nothing else is in them.
  QDir().rmdir(trashRoot + "/info");
  QDir().rmdir(folder);
  return false;
}

// Moves one item into `folder` under its own name; never over an item already there.
bool MoveInto(const QString& path, const QString& folder, QString* moved) {
  *moved = QDir(folder).filePath(QFileInfo(path).fileName());
  // The link test catches a dangling link, which exists() reports as absent although the name is
  // taken. A file moved to the folder it is already in finds its own name there and is refused as
  // well.
  if (QFileInfo::exists(*moved) || QFileInfo(*moved).isSymLink()) return false;
  return QDir().rename(path, *moved);
}
}  // namespace

FoundFileMover::FoundFileMover(SearchTab* tab) : QObject(tab), mTab(tab) {}

// Tags from 0 up index the recent folders, kChooseFolderTag opens a folder panel, and tags from
// kRemoveBase downwards remove an entry: kRemoveBase - 2 removes the one at index 2. An index past
// the end of the list does nothing.
void FoundFileMover::moveToFolder(int tag) {
  SearchCenterController* shell = SearchCenterController::sharedInstance();
  QStringList recent = shell ? shell->recentFolders().moveToFolders() : QStringList();
  if (tag >= 0) {
    if (tag < recent.size()) moveToPath(recent[tag], false, true);
  } else if (tag == kChooseFolderTag) {
    if (mFolderPanel) return;
    auto* panel = new QFileDialog(mTab->window());
    panel->setObjectName("moveToFolderPanel");
    panel->setAttribute(Qt::WA_DeleteOnClose);
    panel->setOption(QFileDialog::DontUseNativeDialog);
    panel->setFileMode(QFileDialog::Directory);
    panel->setOption(QFileDialog::ShowDirsOnly);
    panel->setWindowTitle(Tr("Move to"));
    panel->setLabelText(QFileDialog::Accept, Tr("Move to"));
    panel->setWindowModality(Qt::WindowModal);
    // The row numbers are fixed when the panel opens, so a later change of selection does not
    // alter what is moved. moveRows looks up their files once a folder is chosen.
    const QList<int> rows = mTab->resultViews()->selectedResultRows();
    connect(panel, &QFileDialog::fileSelected, this, [this, rows](const QString& folder) {
      moveRows(rows, folder, false, false);
      if (SearchCenterController* shell = SearchCenterController::sharedInstance()) {
        // The list is read again here, since it may have changed while the panel was open and the
        // copy made above would undo that.
        QStringList list = shell->recentFolders().moveToFolders();
        RecentFoldersMenu::addFolder(folder, list, "RecentMoveToFolders");
        shell->recentFolders().setMoveToFolders(list);
      }
    });
    mFolderPanel = panel;
    panel->open();
  } else if (tag <= RecentFoldersMenu::kRemoveBase) {
    const int index = RecentFoldersMenu::kRemoveBase - tag;
    if (shell && index < recent.size()) {
      recent.removeAt(index);
      shell->recentFolders().setMoveToFolders(recent);
    }
  }
}

void FoundFileMover::moveToPath(const QString& folder, bool toTrash, bool confirm) {
  moveRows(mTab->resultViews()->selectedResultRows(), folder, toTrash, confirm);
}

void FoundFileMover::moveRows(const QList<int>& rows, const QString& folder, bool toTrash, bool confirm) {
  if (rows.isEmpty() || (!toTrash && folder.isEmpty())) return;
  if (confirm) {
    const QString count = ItemsText(int(rows.size()));
    const QString action = toTrash ? TrConfirm("move %1 to the Bin").arg(count)
                                   : TrConfirm("move %1 to folder “%2”").arg(count, DisplayName(folder));
    // Single and multiple moves, to a folder or to the Bin, have separate signatures, such as
    // “MoveToPath-Multi-Trash”, so that each is an alert of its own to ignore.
    const QString signature =
        QString("MoveToPath") + (rows.size() == 1 ? "-Single" : "-Multi") + (toTrash ? "-Trash" : "");
    const int answer = AlertAccessoryViews::runIgnorableAlertPanel(
        TrConfirm("Do you really want to %1?").arg(action), QString(),
        toTrash ? TrConfirm("Move to Bin") : TrConfirm("Move to Folder"), LocalizableTr::tr("Cancel"), QString(),
        QString(), Alert::FirstButton, signature);
    if (answer != Alert::FirstButton) return;
  }
  // The question is asked at most once per run, and its answer holds for later refusals. If three
  // files are refused and the user chooses Continue, the first just stays and the other two count
  // as errors.
  enum class Refused { Ask, Delete, Keep } refused = Refused::Ask;
  // A move to a folder adds two entries, the old path and then the new one; a trashed or deleted
  // file adds only its old path.
  std::vector<std::string> updates;
  QVServerSettingsRef commonServer = nullptr;
  // Rows whose file is unknown or cannot be reached are skipped without being counted here.
  int errors = 0;
  for (int row : rows) {
    const std::optional<MatchFile> file = MatchFiles::fileOfRow(mTab->search(), row);
    if (!file || !file->reachable) continue;
    // The server is kept only while the files share it: servers A, A, B end in null, and a later A
    // does not bring it back. As long as no path has been recorded, each file sets it afresh, so
    // files that failed at the start have no influence.
    if (updates.empty()) commonServer = file->server;
    else if (commonServer != file->server) commonServer = nullptr;
    if (!toTrash) {
      QString moved;
      if (MoveInto(file->path, folder, &moved)) {
        updates.push_back(file->path.toStdString());
        updates.push_back(moved.toStdString());
      } else {
        ++errors;
      }
      continue;
    }
    if (MoveToTrash(file->path)) {
      updates.push_back(file->path.toStdString());
      continue;
    }
    if (refused == Refused::Ask) {
      const int answer = RunCriticalAlertPanel(
          TrConfirm("The item “%1” can’t be moved to the Bin. Do you want to try to delete it immediately?")
              .arg(DisplayName(file->path)),
          QString(), TrConfirm("Delete"), TrConfirm("Continue"), QString(), 1);
      if (answer != 1) {
        refused = Refused::Keep;
        continue;  // this file stays, and is no error
      }
      // Control goes on to the deletion below, so the file the question was about is deleted too,
      // not just the later ones.
      refused = Refused::Delete;
    }
    if (refused == Refused::Keep) {
      ++errors;
    } else if (DeleteNow(file->path)) {
      updates.push_back(file->path.toStdString());
    } else {
      ++errors;
    }
  }
  // One update for every index concerned: the one a file left and any that covers where it
  // arrived.
  if (!updates.empty())
    SearchEngineCalls::shared().updatePathsForRelevantCollections(sSearchCenterRef, commonServer, updates);
  if (errors > 0) {
    const QString title = toTrash ? TrConfirm("An error occurred when moving %1 to the Bin.").arg(ItemsText(errors))
                                  : TrConfirm("An error occurred when moving %1.").arg(ItemsText(errors));
    ModernRunAlertPanel(title, QString(), LocalizableTr::tr("OK"));
  }
}
