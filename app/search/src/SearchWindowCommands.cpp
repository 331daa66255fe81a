// SearchWindow: its commands: the window's actions and their validation, the merge items' titles.
#include <QAction>
#include <QCoreApplication>
#include <QCursor>
#include <QFileDialog>
#include <QMetaMethod>
#include <QPointer>
#include <QApplication>
#include <memory>

#include "search/SearchTab.h"
#include "search/SearchWindow.h"
#include "shell/ShellWindows.h"
#include "search/SearchWindowList.h"
#include "search/SearchWindowMenus.h"
#include "search/SearchWindowToolbar.h"
#include "shell/SearchCenterController.h"
#include "shell/OpeningRequests.h"
#include "toolkit/UserDefaults.h"

namespace {
// The three helpers differ in translation context. A text is found only under the context it was
// translated in, so moving a string from one helper to another can lose its translation.
QString Tr(const char* english) { return QCoreApplication::translate("SearchPanelController", english); }
QString TrMenu(const char* english) { return QCoreApplication::translate("SearchWindow", english); }

QString TrApp(const char* english) { return QCoreApplication::translate("SearchCenterController", english); }

// The commands of the window: object name, title, shortcut.
struct ActionSpec {
  // The object name is the key that action() searches for; the title is the English source text,
  // translated when the action is made.
  const char* name;
  const char* title;
  QKeySequence shortcut;
};
}  // namespace

// ---- the window's commands

void SearchWindow::buildActions() {
  // Built once and shared by the windows; the QAction objects made from it belong to one window
  // each. An empty QKeySequence means no shortcut.
  static const ActionSpec kActions[] = {
      {"newTab", "New Tab", QKeySequence::AddTab},
      {"closeTab", "Close Tab", QKeySequence::Close},
      {"selectNextTab", "Select Next Tab", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_BracketRight)},
      {"selectPreviousTab", "Select Previous Tab", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_BracketLeft)},
      {"moveTabToNewWindow", "Move Tab to New Window", QKeySequence()},
      {"mergeWindows", "Merge All Windows", QKeySequence()},
      {"mergeTabsAnd", "“%1” AND “%2”", QKeySequence()},
      {"mergeTabsOr", "“%1” OR “%2”", QKeySequence()},
      {"mergeTabsAndNot", "“%1” AND NOT “%2”", QKeySequence()},
      {"showTabBar", "Show Tab Bar", QKeySequence()},
      {"toggleTitlebar", "Hide Window Title", QKeySequence()},
      {"toggleCompactToolbar", "Compact Toolbar", QKeySequence()},
      {"openFolder", "Search in Folder…", QKeySequence::Open},
  };
  for (const ActionSpec& spec : kActions) {
    auto* a = new QAction(TrMenu(spec.title), this);
    a->setObjectName(spec.name);
    if (!spec.shortcut.isEmpty()) a->setShortcut(spec.shortcut);
    // Adding the action to the window itself makes its shortcut work even when no menu shows it.
    addAction(a);
    mActions << a;
  }
  action("toggleCompactToolbar")->setCheckable(true);
  connect(action("newTab"), &QAction::triggered, this, [this] { createNewTabAndSelect(true); });
  connect(action("closeTab"), &QAction::triggered, this, &SearchWindow::closeSelectedTab);
  connect(action("selectNextTab"), &QAction::triggered, this, &SearchWindow::selectNextTab);
  connect(action("selectPreviousTab"), &QAction::triggered, this, &SearchWindow::selectPreviousTab);
  // The lambda drops the signal's checked argument and passes no point, so the new window is not
  // placed under the pointer as it is after a drag.
  connect(action("moveTabToNewWindow"), &QAction::triggered, this, [this] { moveTabToNewWindow(); });
  connect(action("mergeWindows"), &QAction::triggered, this, [] { SearchWindowList::mergeAll(); });
  // The operator numbers go with the titles: 0 is AND, 1 is OR, 2 is AND NOT.
  connect(action("mergeTabsAnd"), &QAction::triggered, this, [this] { mergeTabsWithOperator(0); });
  connect(action("mergeTabsOr"), &QAction::triggered, this, [this] { mergeTabsWithOperator(1); });
  connect(action("mergeTabsAndNot"), &QAction::triggered, this, [this] { mergeTabsWithOperator(2); });
  connect(action("showTabBar"), &QAction::triggered, this, &SearchWindow::showTabBar);
  connect(action("toggleTitlebar"), &QAction::triggered, this, &SearchWindow::toggleTitlebar);
  connect(action("toggleCompactToolbar"), &QAction::triggered, this, &SearchWindow::toggleCompactToolbar);
  connect(action("openFolder"), &QAction::triggered, this, [this] {
    const QString folder = QFileDialog::getExistingDirectory(this, TrMenu("Search in Folder"));
    // A cancelled dialog returns an empty path, and then nothing is searched.
    if (SearchCenterController* shell = SearchCenterController::sharedInstance(); shell && !folder.isEmpty()) {
      shell->opening().searchInFolder(folder);
    }
  });
  // Kept out of the table because its title comes from another translation context and it needs a
  // menu role, by which macOS moves it to the application menu.
  auto* preferences = new QAction(TrApp("Preferences…"), this);
  preferences->setObjectName("preferences");
  preferences->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
  preferences->setMenuRole(QAction::PreferencesRole);
  addAction(preferences);
  mActions << preferences;
  connect(preferences, &QAction::triggered, this, [] {
    SearchCenterController* shell = SearchCenterController::sharedInstance();
    if (shell && SearchWindowMenus::preferencesAvailable()) shell->getPreferences();
  });
  // The titles with their %1 and %2 are saved before fillMergeMenu first overwrites them. Read
  // later, they would already hold tab names and could not be filled again.
  mMergeTabsAndMenuTemplate = action("mergeTabsAnd")->text();
  mMergeTabsOrMenuTemplate = action("mergeTabsOr")->text();
  mMergeTabsAndNotMenuTemplate = action("mergeTabsAndNot")->text();
  fillMergeMenu();
}

// Returns null for an unknown name. Most callers use the result unchecked, so a name changed in
// the table must be changed at its uses too.
QAction* SearchWindow::action(const char* name) const {
  for (QAction* a : mActions)
    if (a->objectName() == QLatin1String(name)) return a;
  return nullptr;
}

void SearchWindow::validateActions() {
  // Tab changes can call this before buildActions has run; without actions, the lookups below
  // would return null.
  if (mActions.isEmpty()) return;
  // With a single tab these four are disabled, "Close Tab" and its shortcut included.
  const bool several = tabCount() >= 2;
  for (const char* name : {"closeTab", "moveTabToNewWindow", "selectNextTab", "selectPreviousTab"})
    action(name)->setEnabled(several);
  action("mergeWindows")->setEnabled(SearchWindowList::count() >= 2);
  // A merge combines the tab left of the selected one with it: the first tab has none.
  for (const char* name : {"mergeTabsAnd", "mergeTabsOr", "mergeTabsAndNot"}) action(name)->setEnabled(mTabs->currentIndex() > 0);
  UserDefaults& defaults = UserDefaults::standardUserDefaults();
  // The title says what the command will do next, not the present state: a hidden title offers
  // "Show Window Title".
  action("toggleTitlebar")->setText(defaults.boolForKey("hideSearchWindowTitlebar") ? TrMenu("Show Window Title")
                                                                                    : TrMenu("Hide Window Title"));
  action("toggleCompactToolbar")->setChecked(defaults.boolForKey("compactToolbar"));
  // isVisibleTo tells whether the toolbar would show once the window does, so the answer is right
  // even before the window is first shown.
  action("toggleCompactToolbar")->setEnabled(!mToolbar || mToolbar->isVisibleTo(this));
  action("showTabBar")->setText(mHideTabBarForSingleTab ? TrMenu("Show Tab Bar") : TrMenu("Hide Tab Bar"));
  // With several tabs the bar is shown anyway, so the choice has no visible effect and is
  // disabled.
  action("showTabBar")->setEnabled(!several);
}

// ---- toolbar, templates and merge menus

void SearchWindow::fillMergeMenu() {
  // The titles are kept filled at every change of the tabs, not only as the menu opens: the
  // items are read (by a screen reader, through the toolbar's menu) while the menu is closed,
  // and their titles as made hold only the placeholders.
  if (!action("mergeTabsAnd") || mMergeTabsAndMenuTemplate.isEmpty()) return;
  const int selected = mTabs->currentIndex();
  // Stand in when the first tab, or none, is selected and there is no pair to name: the items then
  // read “Tab 1” AND “Tab 2”.
  QString left = Tr("Tab %1").arg(1), right = Tr("Tab %1").arg(2);
  if (selected > 0) {
    left = tabAt(selected - 1)->getTabName();
    right = tabAt(selected)->getTabName();
  }
  // Both names go in with one arg call, so a tab name that itself contains "%2" is kept as it is.
  // Tabs named cats and dogs, with dogs selected, give “cats” AND “dogs”.
  action("mergeTabsAnd")->setText(mMergeTabsAndMenuTemplate.arg(left, right));
  action("mergeTabsOr")->setText(mMergeTabsOrMenuTemplate.arg(left, right));
  action("mergeTabsAndNot")->setText(mMergeTabsAndNotMenuTemplate.arg(left, right));
}
