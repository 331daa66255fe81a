/*
 * Holds one tab together with its window and that window's widget, from remember() until forget()
 * clears all three. An application-wide event filter is installed for that time and calls forget()
 * on the user's first input in the window, while reusableTab() checks the held pair against the
 * registry at each request.
 */
#include "ScriptedSearchTarget.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

#include "shell/WindowRegistry.h"

ScriptedSearchTarget& ScriptedSearchTarget::shared() {
  static ScriptedSearchTarget sTarget;
  return sTarget;
}

SearchWindowController* ScriptedSearchTarget::windowOf(const WindowRegistry& windows,
                                                       SearchTabController* tab) const {
  for (const auto& controller : windows.searchWindows()) {
    if (controller->selectedTab() == tab) return controller.get();
  }
  return nullptr;
}

SearchTabController* ScriptedSearchTarget::reusableTab(const WindowRegistry& windows) const {
  // The held pointers are only compared with the registry's live windows, never dereferenced, so a
  // window that has since gone simply gives null.
  if (!mTab || windowOf(windows, mTab) != mWindow) return nullptr;
  return mTab;
}

void ScriptedSearchTarget::remember(const WindowRegistry& windows, SearchTabController* tab) {
  // The previous tab is dropped first, so a tab found in no window leaves nothing held and no
  // filter installed.
  forget();
  mWindow = windowOf(windows, tab);
  if (!mWindow) return;
  mTab = tab;
  mWidget = mWindow->window();
  if (qApp) qApp->installEventFilter(this);
}

void ScriptedSearchTarget::forget() {
  if (mTab && qApp) qApp->removeEventFilter(this);
  mWindow = nullptr;
  mTab = nullptr;
  mWidget = nullptr;
}

bool ScriptedSearchTarget::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::Close: {
      auto* widget = qobject_cast<QWidget*>(watched);
      // Input usually reaches a child widget, so its top-level window is what gets compared.
      if (widget && mWidget && widget->window() == mWidget) forget();
      break;
    }
    default:
      break;
  }
  // The filter only observes: returning false lets the event go on to its receiver.
  return false;
}
