/*
 * Shows the folder a search is limited to as a tool button, with a menu of recent folders to pick,
 * remove or clear. Each menu action carries an integer tag into changeSearchFolder, which updates
 * mSearchFolder and the recent list, then emits searchFolderChanged. An empty mSearchFolder means
 * "Anywhere". The recent list belongs to the shared SearchCenterController, so the menu is built
 * again from it before it shows and after changes; without a controller the list is empty.
 */
#include "search/SearchFolderPopup.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QStyle>

#include "shell/SearchCenterController.h"
#include "shell/RecentFolders.h"
#include "toolkit/AlertAccessoryViews.h"
#include "toolkit/ToolkitStrings.h"

namespace {
QString Tr(const char* english) { return QCoreApplication::translate("SearchPanelController", english); }

// Gives the last part of the path, "/srv/docs" becoming "docs". A path that ends in a slash, such
// as the root "/", has no file name and is shown whole.
QString DisplayName(const QString& path) {
  const QString name = QFileInfo(path).fileName();
  return name.isEmpty() ? QDir::toNativeSeparators(path) : name;
}
}  // namespace

SearchFolderPopup::SearchFolderPopup(QWidget* parent) : QToolButton(parent) {
  setObjectName("searchFolderPopup");
  setPopupMode(QToolButton::InstantPopup);
  setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  setIcon(QIcon::fromTheme("folder", style()->standardIcon(QStyle::SP_DirIcon)));
  setMenu(new QMenu(this));
  // The recent list may have changed in another tab since the menu was last built.
  connect(menu(), &QMenu::aboutToShow, this, &SearchFolderPopup::buildRecentSearchFoldersMenu);
  buildRecentSearchFoldersMenu();
}

QStringList SearchFolderPopup::recentFolders() const {
  SearchCenterController* shell = SearchCenterController::sharedInstance();
  return shell ? shell->recentFolders().searchFolders() : QStringList();
}

void SearchFolderPopup::setRecentFolders(const QStringList& folders) {
  if (SearchCenterController* shell = SearchCenterController::sharedInstance()) shell->recentFolders().setSearchFolders(folders);
}

// Sets the folder from code without emitting searchFolderChanged; that signal is kept for changes
// made through the menu or the folder dialog.
void SearchFolderPopup::setSearchFolder(const QString& path) {
  mSearchFolder = path;
  buildRecentSearchFoldersMenu();
}

void SearchFolderPopup::changeSearchFolder(int tag) {
  QStringList folders = recentFolders();
  if (tag == kClearRecent) {
    const int answer = AlertAccessoryViews::runIgnorableAlertPanel(
        Tr("Do you really want to clear the list of recent folders?"), QString(), Tr("Clear"),
        LocalizableTr::tr("Cancel"), QString(), QString(), 1000);
    if (answer != 1000) return;
    const bool hadFolder = !mSearchFolder.isEmpty();
    // Cleared before the rebuild, because buildRecentSearchFoldersMenu hands mSearchFolder to the
    // recent list and would put the folder back into the list just emptied.
    mSearchFolder.clear();
    setRecentFolders({});
    buildRecentSearchFoldersMenu();
    if (hadFolder) emit searchFolderChanged();
    return;
  }
  if (tag == kChooseFolder) {
    // The dialog is created once and reused, so its finished handler is connected once too. A
    // second connection would report each choice twice.
    if (!mOpenPanel) {
      mOpenPanel = new QFileDialog(window());
      mOpenPanel->setFileMode(QFileDialog::Directory);
      mOpenPanel->setOption(QFileDialog::ShowDirsOnly, true);
      mOpenPanel->setLabelText(QFileDialog::Accept, Tr("Select"));
      mOpenPanel->setWindowModality(Qt::WindowModal);
      connect(mOpenPanel, &QFileDialog::finished, this, [this](int result) {
        const QStringList chosen = mOpenPanel->selectedFiles();
        openPanelDidEnd(chosen.isEmpty() ? QString() : chosen.front(), result == QDialog::Accepted);
      });
    }
    mOpenPanel->setDirectory(mSearchFolder.isEmpty() ? QDir::homePath() : mSearchFolder);
    // open() returns at once; the choice arrives later in openPanelDidEnd.
    mOpenPanel->open();
    return;
  }
  if (tag <= -100) {
    // Removal tags count down from -100, so -100 is the first folder and -102 gives index 2. An
    // index past the end of the list, which another tab may have shortened, is ignored.
    const int i = -100 - tag;
    if (i >= folders.size()) return;
    const bool current = folders[i] == mSearchFolder;
    folders.removeAt(i);
    setRecentFolders(folders);
    if (current) mSearchFolder.clear();
    buildRecentSearchFoldersMenu();
    if (current) emit searchFolderChanged();
    return;
  }
  if (tag == kAnywhere)
    mSearchFolder.clear();
  else if (tag >= 0 && tag < folders.size())
    mSearchFolder = folders[tag];
  else if (tag >= 0)
    return;
  // The title is enough here: the check marks are set again when the menu next opens.
  showTitle();
  emit searchFolderChanged();
}

// A cancelled dialog keeps the folder and emits nothing, but the menu is still rebuilt.
void SearchFolderPopup::openPanelDidEnd(const QString& path, bool accepted) {
  const bool changed = accepted && !path.isEmpty();
  if (changed) mSearchFolder = QDir::cleanPath(path);
  buildRecentSearchFoldersMenu();
  if (changed) emit searchFolderChanged();
}

void SearchFolderPopup::buildRecentSearchFoldersMenu() {
  // The current folder is offered to the list before the list is read back, so that it can appear
  // among the items and carry the check mark.
  if (SearchCenterController* shell = SearchCenterController::sharedInstance())
    shell->recentFolders().addSearchFolder(mSearchFolder);
  const QStringList folders = recentFolders();
  QMenu* popup = menu();
  popup->clear();
  auto item = [this, popup](const QString& title, int tag) {
    QAction* action = popup->addAction(title);
    action->setData(tag);
    connect(action, &QAction::triggered, this, [this, tag] { changeSearchFolder(tag); });
    return action;
  };
  QAction* anywhere = item(Tr("Anywhere"), kAnywhere);
  anywhere->setCheckable(true);
  anywhere->setChecked(mSearchFolder.isEmpty());
  popup->addSeparator();
  for (int i = 0; i < folders.size(); ++i) {
    QAction* folder = item(DisplayName(folders[i]), i);
    folder->setToolTip(folders[i]);
    folder->setCheckable(true);
    folder->setChecked(folders[i] == mSearchFolder);
  }
  if (!folders.isEmpty()) {
    // The Linux menus have no alternate items: the removals sit in a submenu of their own.
    QMenu* remove = popup->addMenu(Tr("Remove from Recent Folders"));
    for (int i = 0; i < folders.size(); ++i) {
      QAction* action = remove->addAction(Tr("Remove “%1” from Recent Folders").arg(DisplayName(folders[i])));
      action->setData(-100 - i);
      // The index is captured by value, and the menu is rebuilt after a removal because the later
      // folders then move up by one.
      connect(action, &QAction::triggered, this, [this, i] { changeSearchFolder(-100 - i); });
    }
  }
  popup->addSeparator();
  item(Tr("Choose Folder…"), kChooseFolder);
  QAction* clear = item(Tr("Clear Recent Folders"), kClearRecent);
  clear->setVisible(!folders.isEmpty());
  popup->setToolTipsVisible(true);
  showTitle();
}

void SearchFolderPopup::showTitle() {
  setText(mSearchFolder.isEmpty() ? Tr("Anywhere") : DisplayName(mSearchFolder));
  setToolTip(mSearchFolder.isEmpty() ? Tr("Search in every indexed folder") : mSearchFolder);
  setAccessibleName(Tr("Search folder"));
  setAccessibleDescription(text());
}
