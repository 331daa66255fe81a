/*
 * Builds the File, View, Find and Window menus of a preview window. A document command looks up
 * the selected tab when it is triggered, so the same actions serve whichever tab is in front.
 * Their enabled state is worked out as a menu opens, and most are enabled again as it hides, which
 * keeps their shortcuts alive. The Window menu only lists actions that the window itself made and
 * validates.
 */
#include "preview/PreviewWindowMenus.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QMenuBar>

#include "preview/PreviewController.h"
#include "preview/PreviewPane.h"
#include "preview/PreviewTabController.h"
#include "preview/PreviewViewerCommands.h"
#include "preview/PreviewWindow.h"

namespace {
QString MainTr(const char* text) { return QCoreApplication::translate("Localizable", text); }
QString MenuTr(const char* text) { return QCoreApplication::translate("MainMenu", text); }
}  // namespace

PreviewWindowMenus::PreviewWindowMenus(PreviewWindow* window) : QObject(window), mWindow(window) {
  addDocumentMenus();
  addWindowMenu();
}

// act runs only with a tab, so the lambdas passed in needn't check for null; without a selected
// tab the command does nothing.
template <typename Act>
QAction* PreviewWindowMenus::addTabCommand(const char* title, const QKeySequence& keys, Act act) {
  auto* action = new QAction(MainTr(title), mWindow);
  action->setShortcut(keys);
  connect(action, &QAction::triggered, this, [this, act] {
    if (PreviewTabController* tab = mWindow->selectedPreviewTabController()) act(tab);
  });
  // On the window as well as in a menu, so the shortcut works while the menus are closed.
  mWindow->addAction(action);
  return action;
}

void PreviewWindowMenus::addDocumentMenus() {
  mSaveAs = addTabCommand("Save As…", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S),
                          [](PreviewTabController* tab) { tab->saveDocumentAs(); });
  mExport = addTabCommand("Export with Highlights…", QKeySequence(),
                          [](PreviewTabController* tab) { tab->previewController()->exportDocumentWithHighlights(); });
  mPrint = addTabCommand("Print…", QKeySequence::Print, [](PreviewTabController* tab) {
    tab->previewController()->getContainerView()->viewerCommands()->printDocument();
  });
  mTextOnly = addTabCommand("Show Text Only", QKeySequence(), [](PreviewTabController* tab) { tab->toggleTextOnly(); });
  // Qt flips the check mark by itself on a click; validateDocumentCommands() sets it from the
  // preview's real state the next time a menu opens.
  mTextOnly->setCheckable(true);
  mFind = addTabCommand("Find…", QKeySequence::Find, [](PreviewTabController* tab) {
    tab->customPerformFindPanelAction(PreviewTabController::kShowFindField);
  });
  mFindNext = addTabCommand("Find Next", QKeySequence(Qt::CTRL | Qt::Key_G), [](PreviewTabController* tab) {
    tab->customPerformFindPanelAction(PreviewTabController::kFindNext);
  });
  mFindPrevious = addTabCommand(
      "Find Previous", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_G),
      [](PreviewTabController* tab) { tab->customPerformFindPanelAction(PreviewTabController::kFindPrevious); });
  // Ctrl+G as everywhere on the Mac and in GNOME, and the desktop's own keys (F3) too.
  mFindNext->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_G), QKeySequence(Qt::Key_F3)});
  // setShortcuts() replaces the key given to addTabCommand(), so that key has to be listed again.
  mFindPrevious->setShortcuts({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_G), QKeySequence(Qt::SHIFT | Qt::Key_F3)});
  QMenuBar* bar = mWindow->menuBar();
  QMenu* fileMenu = bar->addMenu(MenuTr("File"));
  fileMenu->addActions({mSaveAs, mExport, mPrint});
  QMenu* viewMenu = bar->addMenu(MenuTr("View"));
  viewMenu->addAction(mTextOnly);
  QMenu* findMenu = bar->addMenu(MenuTr("Find"));
  findMenu->addActions({mFind, mFindNext, mFindPrevious});
  // Validated when seen; the tab checks again when a shortcut acts.
  for (QMenu* documentMenu : {fileMenu, viewMenu, findMenu}) {
    connect(documentMenu, &QMenu::aboutToShow, this, &PreviewWindowMenus::validateDocumentCommands);
    // A disabled action ignores its shortcut. If Find were greyed while the menu was open and
    // stayed so, Ctrl+F would remain dead after the user moved to a tab that can search. mTextOnly
    // has no shortcut and keeps its last state.
    connect(documentMenu, &QMenu::aboutToHide, this, [this] {
      for (QAction* action : {mSaveAs, mExport, mPrint, mFind, mFindNext, mFindPrevious}) action->setEnabled(true);
    });
  }
}

void PreviewWindowMenus::addWindowMenu() {
  QMenu* menu = mWindow->menuBar()->addMenu(MenuTr("Window"));
  menu->addActions({mWindow->showTabBarAction(), mWindow->closeWindowAction(), mWindow->closeTabAction(),
                    mWindow->nextTabAction(), mWindow->previousTabAction(), mWindow->moveTabAction()});
  // Nothing is enabled again on hiding here: the window revalidates these actions whenever its
  // number of tabs changes, and two of them share Ctrl+W, so they must not both be on.
  connect(menu, &QMenu::aboutToShow, mWindow, &PreviewWindow::validateMenuItems);
}

// Without a selected tab preview is null too, and every command here ends up disabled.
void PreviewWindowMenus::validateDocumentCommands() {
  PreviewTabController* tab = mWindow->selectedPreviewTabController();
  PreviewController* preview = tab ? tab->previewController() : nullptr;
  mSaveAs->setEnabled(tab && tab->canSaveDocumentAs());
  mExport->setEnabled(preview &&
                      preview->validateMenuItem(PreviewController::Command::ExportDocumentWithHighlights, 0));
  mPrint->setEnabled(preview && preview->getContainerView()->viewerCommands()->canPrintDocument());
  bool textOnly = false;
  // validateMenuItem() also reports through textOnly whether the mode is on; without a preview it
  // stays false and the mark is cleared.
  mTextOnly->setEnabled(preview && preview->validateMenuItem(PreviewController::Command::ToggleTextOnly, 1, &textOnly));
  // setChecked() doesn't emit triggered, so bringing the mark up to date doesn't toggle the tab's
  // mode.
  mTextOnly->setChecked(textOnly);
  mFind->setEnabled(tab && tab->validateFindPanelAction(PreviewTabController::kShowFindField));
  mFindNext->setEnabled(tab && tab->validateFindPanelAction(PreviewTabController::kFindNext));
  mFindPrevious->setEnabled(tab && tab->validateFindPanelAction(PreviewTabController::kFindPrevious));
}
