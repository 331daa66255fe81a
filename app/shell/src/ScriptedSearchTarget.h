// ScriptedSearchTarget: the search tab that the latest scripted (or Services) search opened,
// kept while the user has not touched its window, so that the next scripted search runs there
// instead of opening one more window: a burst of scripted calls costs one window, not one
// each. A key, a click or a wheel turn in that window (or its closing) hands it to the user;
// the next scripted search then gets a tab of its own again.
//
// One per application (shared()), on the main thread; it watches the application's input
// events only while it holds a tab.
#pragma once

#include <QObject>
#include <QPointer>

class SearchTabController;
class SearchWindowController;
class WindowRegistry;

class ScriptedSearchTarget : public QObject {
public:
  static ScriptedSearchTarget& shared();

  // The held tab when the user has not touched its window and it is still that window's
  // selected tab; else null.
  SearchTabController* reusableTab(const WindowRegistry& windows) const;
  // The tab a scripted search just opened (in one of the registry's windows).
  void remember(const WindowRegistry& windows, SearchTabController* tab);

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void forget();
  SearchWindowController* windowOf(const WindowRegistry& windows, SearchTabController* tab) const;

  SearchWindowController* mWindow = nullptr;
  SearchTabController* mTab = nullptr;
  QPointer<QWidget> mWidget;  // the window's widget, to tell its input events
};
