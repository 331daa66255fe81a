// ResultActions: what a tab does with its selected results when a gesture or a toolbar item
// asks. Each gesture runs the action its user default names ("ResultListDoubleClick",
// "ResultListMiddleClick", "ResultListEnter", "ResultListCommandEnter" with Ctrl,
// "ResultListSpace"): 0 open, 1 show in folder, 2 view in a separate window, 3 quick preview;
// other numbers do nothing. Opening and showing act on the files this machine can reach
// (the desktop's default application, the file manager), and ask first for ten files or
// more; the quick preview panel opens and closes in turn. Owned by its tab; main thread only.
#pragma once

#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QString>

#include "search/QuickPreviewPanel.h"

class SearchTab;

class ResultActions : public QObject {
  Q_OBJECT
public:
  enum Action { kOpen = 0, kReveal = 1, kDetach = 2, kQuickLook = 3 };
  // From this many files on, opening or showing them asks first.
  static constexpr int kConfirmCount = 10;

  explicit ResultActions(SearchTab* tab);

  // The gestures of the current result view.
  void doubleClick();
  void otherClick();
  void hitEnter(bool withControl);
  void hitSpace();
  // Runs an action number.
  void actionForTag(int action);
  // Runs the toolbar item's action on the selected results ("OpenMatchItemID",
  // "RevealMatchItemID", "CopyPathMatchItemID", "QuickLookMatchItemID"), opens each selected row
  // in a tab of a preview window ("DetachMatchItemID"), pops up the Share menu ("ShareItemID")
  // or the rows' contextual menu ("ActionItemID") under the item, or opens the window that
  // connects to a server ("SourcesItemID"); others do nothing.
  void toolbarActionWithIdentifier(const QString& identifier);
  // The menu the last Share or Action item popped up (null once it went).
  QMenu* lastPoppedUpMenu() const { return mLastMenu; }

  // The quick preview panel (null until first opened).
  QuickPreviewPanel* quickPreviewPanel() const { return mQuickPreview; }
  // The selection changed: an open quick preview shows the new files.
  void selectionChanged();

private:
  void actOnSelectedFiles(const QString& identifier);
  void viewInPreviewWindow();
  void toggleQuickPreview();
  void popUpAtToolbarItem(QMenu* menu, const QString& identifier);

  SearchTab* mTab;
  QPointer<QuickPreviewPanel> mQuickPreview;  // its window's; the tab may move to another
  QPointer<QMenu> mLastMenu;
};
