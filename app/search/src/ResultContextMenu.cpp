/*
 * Fills the context menu of the search results from the current selection. The menu is emptied and
 * rebuilt at each call, with items enabled by the flags of ResultSelection and their work handed
 * to ResultActions, the file commands, text recognition or the file mover. A menu filled earlier
 * keeps the enabled states it was given then, so it has to be filled again before it is shown.
 */
#include "search/ResultContextMenu.h"

#include <QCoreApplication>
#include <QMenu>
#include <QUrl>

#include "search/FoundFileCommands.h"
#include "search/FoundFileMover.h"
#include "search/MatchFiles.h"
#include "search/RecentFoldersMenu.h"
#include "search/ResultActions.h"
#include "search/ResultSelection.h"
#include "search/SearchTab.h"
#include "search/TextRecognitionCommand.h"
#include "shell/SearchCenterController.h"
#include "shell/RecentFolders.h"
#include "toolkit/FileContextual.h"

namespace {
QString Tr(const char* english) { return QCoreApplication::translate("SearchPanelController", english); }
}  // namespace

ResultContextMenu::ResultContextMenu(SearchTab* tab, FoundFileCommands* commands, FoundFileMover* mover)
    : QObject(tab), mTab(tab), mCommands(commands), mMover(mover) {}

void ResultContextMenu::populateContextualMenu(QMenu* menu) {
  menu->clear();
  // clear() removes the actions but leaves the submenus as children of the menu, so without this
  // each refill would leave the old ones behind. deleteLater keeps an old one alive until control
  // returns to the event loop.
  for (QMenu* old : menu->findChildren<QMenu*>(QString(), Qt::FindDirectChildrenOnly)) old->deleteLater();
  const ResultSelection* selection = mTab->resultViews()->resultSelection();
  const bool some = selection->someFileSelected();
  const bool allAccessible = selection->someFileSelectedAndAllAreAccessible();
  ResultActions* actions = mTab->resultViews()->resultActions();
  auto add = [&](const char* title, bool enabled, auto slot) {
    QAction* item = menu->addAction(Tr(title), this, slot);
    item->setEnabled(enabled);
    return item;
  };
  // Captures by value, because the slot runs after this function has returned; the identifiers are
  // string literals and live on.
  auto toolbar = [actions](const char* identifier) {
    return [actions, identifier] { actions->toolbarActionWithIdentifier(identifier); };
  };
  add("Quick Preview", true, toolbar("QuickLookMatchItemID"));
  add("Open", allAccessible, toolbar("OpenMatchItemID"));
  addOpenWithSubmenu(menu);
  add("Show in Folder", allAccessible, toolbar("RevealMatchItemID"));
  addRevealSubmenu(menu);
  // Works for unreachable files as well, so one selected row is enough.
  add("Copy Path", some, toolbar("CopyPathMatchItemID"));
  menu->addSeparator();
  add("Rename…", allAccessible && selection->singleFileSelected(), [this] { mCommands->rename(); });
  add("Choose PDF Parser…", allAccessible, [this] { mCommands->chooseExtractor(); });
  add("Re-index Now", allAccessible, [this] { mCommands->reindexNow(); });
  TextRecognitionCommand* recognition = mTab->resultViews()->textRecognition();
  add("Recognize Text in PDF Files…", allAccessible, [recognition] { recognition->performPDF_OCROnImages(false); });
  add("Convert Images to PDF…", allAccessible, [recognition] { recognition->performPDF_OCROnImages(true); });
  menu->addSeparator();
  add("Move to Bin", allAccessible, [this] { mMover->moveToTrash(); });
  QAction* choose =
      add("Move to Folder…", allAccessible, [this] { mMover->moveToFolder(FoundFileMover::kChooseFolderTag); });
  // The recent folders follow the item that asks for one, up to the next separator.
  menu->addSeparator();
  const SearchCenterController* shell = SearchCenterController::sharedInstance();
  const QStringList recent = shell ? shell->recentFolders().moveToFolders() : QStringList();
  RecentFoldersMenu::build(menu, choose, recent, Tr("Move to folder “%1”…"));
  for (QAction* item : menu->actions()) {
    // Only items that carry a tag are wired here. The choosing item already has its own slot, and
    // a second connection would run moveToFolder twice.
    if (item == choose || item->isSeparator() || !item->data().isValid()) continue;
    const int tag = item->data().toInt();
    // Tags up to kRemoveBase stay usable without accessible files; the others need them.
    item->setEnabled(allAccessible || tag <= RecentFoldersMenu::kRemoveBase);
    connect(item, &QAction::triggered, this, [this, tag] { mMover->moveToFolder(tag); });
  }
  add("Previous Found File", mCommands->canChangeFoundFile(-1), [this] { mCommands->previousFoundFile(); });
  add("Next Found File", mCommands->canChangeFoundFile(+1), [this] { mCommands->nextFoundFile(); });
}

// Lists programs for the reachable files of the selection; the callback passes on only the chosen
// application's id. The item is disabled when the submenu stays empty.
void ResultContextMenu::addOpenWithSubmenu(QMenu* menu) {
  QMenu* openWith = menu->addMenu(Tr("Open With"));
  openWith->setObjectName("openWithMenu");
  const QStringList paths =
      MatchFiles::reachablePaths(mTab->search(), mTab->resultViews()->selectedResultRows());
  FileContextual::buildOpenWithMenu(openWith, paths, [this](const QString& applicationId) {
    mCommands->contextOpenWith(applicationId);
  });
  openWith->menuAction()->setEnabled(!openWith->isEmpty());
}

void ResultContextMenu::addRevealSubmenu(QMenu* menu) {
  QMenu* reveal = menu->addMenu(Tr("Show Enclosing Folder"));
  reveal->setObjectName("revealMenu");
  const QList<int> rows = mTab->resultViews()->selectedResultRows();
  // The folders of one file only: a menu opened on several rows leaves it empty.
  if (rows.size() == 1)
    if (const std::optional<MatchFile> file = MatchFiles::fileOfRow(mTab->search(), rows.first())) {
      // Captured when the menu is filled. Without access to the file the submenu is still built,
      // but choosing a folder in it does nothing.
      const bool mounted = mTab->resultViews()->resultSelection()->someFileSelectedAndAllAreAccessible();
      FileContextual::buildRevealSubmenu(reveal, file->path, mounted, [this, mounted](const QString& path) {
        if (mounted) mCommands->contextReveal(path);
      });
    }
  reveal->menuAction()->setEnabled(!reveal->isEmpty());
}
