/*
 * Carries out what is done to the selected search results: open, reveal, copy path, preview,
 * share. Clicks and keys look up an action number in the user defaults, actionForTag turns it into
 * a toolbar identifier, and toolbarActionWithIdentifier does the work, so a key, a button and a
 * menu item with one identifier behave alike. The selection is read from the tab when an action
 * runs. The quick preview panel is made on first use and then follows the selection through
 * selectionChanged.
 */
#include "search/ResultActions.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QAbstractItemView>
#include <QKeyEvent>
#include <QMenu>

#include "search/MatchFiles.h"
#include "search/QuickPreviewPanel.h"
#include "search/ResultContextMenu.h"
#include "search/ResultSelection.h"
#include "search/MatchesTable.h"
#include "search/SearchTab.h"
#include "search/SearchTabLayout.h"
#include "search/SearchWindow.h"
#include "search/SearchWindowToolbar.h"
#include "search/ShareMenu.h"
#include "search/TabSearch.h"
#include "shell/SearchCenterController.h"
#include "shell/ServerDialogs.h"
#include "toolkit/MoreToolbarItem.h"
#include "toolkit/FileContextual.h"
#include "toolkit/ModernRunAlertPanel.h"
#include "toolkit/IntegerFormatter.h"
#include "toolkit/ToolkitStrings.h"
#include "toolkit/UserDefaults.h"

namespace {
int64_t Default(const char* key) { return UserDefaults::standardUserDefaults().integerForKey(key); }
}  // namespace

ResultActions::ResultActions(SearchTab* tab) : QObject(tab), mTab(tab) {}

// The setting is read at each click, so a change applies to the next one without any notification.
void ResultActions::doubleClick() { actionForTag(int(Default("ResultListDoubleClick"))); }
void ResultActions::otherClick() { actionForTag(int(Default("ResultListMiddleClick"))); }
void ResultActions::hitEnter(bool withControl) {
  actionForTag(int(Default(withControl ? "ResultListCommandEnter" : "ResultListEnter")));
}
void ResultActions::hitSpace() { actionForTag(int(Default("ResultListSpace"))); }

void ResultActions::actionForTag(int action) {
  switch (action) {
    case kOpen:
      toolbarActionWithIdentifier("OpenMatchItemID");
      break;
    case kReveal:
      toolbarActionWithIdentifier("RevealMatchItemID");
      break;
    case kDetach:
      toolbarActionWithIdentifier("DetachMatchItemID");
      break;
    case kQuickLook:
      toolbarActionWithIdentifier("QuickLookMatchItemID");
      break;
    // A stored number that matches no action makes the gesture do nothing.
    default:
      break;
  }
}

void ResultActions::toolbarActionWithIdentifier(const QString& identifier) {
  if (identifier == "QuickLookMatchItemID") {
    toggleQuickPreview();
  } else if (identifier == "OpenMatchItemID" || identifier == "RevealMatchItemID" ||
             identifier == "CopyPathMatchItemID") {
    actOnSelectedFiles(identifier);
  } else if (identifier == "DetachMatchItemID") {
    viewInPreviewWindow();
  } else if (identifier == "ShareItemID") {
    // Files that cannot be reached are left out, so the list can be shorter than the selection.
    const QStringList paths = MatchFiles::reachablePaths(mTab->search(), mTab->resultViews()->selectedResultRows());
    popUpAtToolbarItem(new ShareMenu(paths, mTab), identifier);
  } else if (identifier == "ActionItemID") {
    // The rows' contextual menu, for the selected rows.
    QMenu* menu = mTab->matchesTable()->contextualMenu();
    // The table's menu object is reused, so it is refilled here to match the current selection
    // before it opens.
    mTab->resultViews()->contextMenu()->populateContextualMenu(menu);
    popUpAtToolbarItem(menu, identifier);
  } else if (identifier == "SourcesItemID") {
    if (SearchCenterController* shell = SearchCenterController::sharedInstance()) shell->serverDialogs().connectServer();
  }
}

void ResultActions::viewInPreviewWindow() {
  SearchCenterController* shell = SearchCenterController::sharedInstance();
  const QList<int> rows = mTab->resultViews()->selectedResultRows();
  if (!shell || rows.isEmpty()) return;
  // One window is asked for once and receives every selected row; the argument says whether there
  // is more than one.
  PreviewWindowController* window = shell->windows().getNewOrExistingPreviewWindowControllerForMultipleDocs(rows.size() > 1);
  if (!window) return;  // no preview library in this program
  for (int row : rows) window->openResultRow(mTab, row, mTab->tabSearch()->searchString());
}

void ResultActions::popUpAtToolbarItem(QMenu* menu, const QString& identifier) {
  // Under the item's button when the window shows it, else at the pointer.
  QWidget* button = nullptr;
  if (auto* window = qobject_cast<SearchWindow*>(mTab->window()))
    if (MoreToolbarItem* item = window->toolbar()->itemForIdentifier(identifier)) button = item->itemWidget();
  mLastMenu = menu;
  // popup() returns at once, so the menu has to outlive this call.
  menu->popup(button && button->isVisible() ? button->mapToGlobal(QPoint(0, button->height())) : QCursor::pos());
}

// Copying needs no confirmation, but opening and revealing ask from kConfirmCount rows on. The
// count is of selected rows, before rows without a file or with an unreachable one are skipped.
void ResultActions::actOnSelectedFiles(const QString& identifier) {
  const QList<int> rows = mTab->resultViews()->selectedResultRows();
  const bool copyPath = identifier == "CopyPathMatchItemID";
  if (!copyPath && rows.size() >= kConfirmCount) {
    const QString title = QCoreApplication::translate("ConfirmAction", "Do you really want to open %1 items?")
                              .arg(IntegerFormatter::stringForIntegerValue(rows.size()));
    // An answer other than 1 stops before the first file is touched.
    if (ModernRunAlertPanel(title, QString(), LocalizableTr::tr("OK"), LocalizableTr::tr("Cancel")) != 1) return;
  }
  QStringList paths;
  for (int row : rows) {
    const std::optional<MatchFile> file = MatchFiles::fileOfRow(mTab->search(), row);
    if (!file) continue;
    if (copyPath) {
      paths << file->path;  // a remote index's paths are copied too
    } else if (file->reachable && identifier == "OpenMatchItemID") {
      OpenInDefaultApplication(file->path);
    } else if (file->reachable) {
      RevealInFinder(file->path);
    }
  }
  if (copyPath) QGuiApplication::clipboard()->setText(paths.join('\n'));
}

void ResultActions::toggleQuickPreview() {
  if (mQuickPreview && mQuickPreview->isVisible()) {
    mQuickPreview->close();
    return;
  }
  if (!mQuickPreview) {
    mQuickPreview = new QuickPreviewPanel(mTab->window());
    // The arrows of the panel step through the results as Up and Down in the results do.
    connect(mQuickPreview, &QuickPreviewPanel::stepRequested, this, [this](int step) {
      // Looked up at each step, because the view shown can change while the panel is open.
      QAbstractItemView* view = mTab->layoutManager()->resultStack()->currentResultTable();
      QKeyEvent key(QEvent::KeyPress, step < 0 ? Qt::Key_Up : Qt::Key_Down, Qt::NoModifier);
      // sendEvent delivers before it returns, so the key event may live on the stack.
      if (view) QCoreApplication::sendEvent(view, &key);
    });
  }
  mQuickPreview->showItems(mTab->resultViews()->resultSelection()->quickLookItems());
}

void ResultActions::selectionChanged() {
  // A hidden panel needs no refresh, as toggleQuickPreview loads the items when it opens.
  // ResultSelection::selectionChanged has to run first, since quickLookItems comes from there.
  if (mQuickPreview && mQuickPreview->isVisible())
    mQuickPreview->reloadItems(mTab->resultViews()->resultSelection()->quickLookItems());
}
