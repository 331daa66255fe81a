// PreviewWindowMenus: the menu bar of a preview window. File (Save As…, Export with
// Highlights…, Print…), View (Show Text Only) and Find (Find…, Find Next, Find Previous) are
// its own commands, carried out by the window's selected tab and enabled as that tab stands
// when their menu opens (a shortcut is checked again by the tab); Window is made of the
// window's own tab commands. Owned by its window; main thread only.
#pragma once

#include <QObject>

class PreviewTabController;
class PreviewWindow;
class QAction;
class QKeySequence;
class QMenu;

class PreviewWindowMenus : public QObject {
  Q_OBJECT
public:
  // Fills `window`'s menu bar; the window's tab commands are made already.
  explicit PreviewWindowMenus(PreviewWindow* window);

  QAction* saveAsAction() const { return mSaveAs; }
  QAction* exportAction() const { return mExport; }
  QAction* printAction() const { return mPrint; }
  QAction* textOnlyAction() const { return mTextOnly; }
  QAction* findAction() const { return mFind; }
  QAction* findNextAction() const { return mFindNext; }
  QAction* findPreviousAction() const { return mFindPrevious; }
  // Enables the File, View and Find menus' commands as the selected tab stands.
  void validateDocumentCommands();

private:
  template <typename Act>
  QAction* addTabCommand(const char* title, const QKeySequence& keys, Act act);
  void addDocumentMenus();
  void addWindowMenu();

  PreviewWindow* mWindow;
  QAction *mSaveAs, *mExport, *mPrint, *mTextOnly, *mFind, *mFindNext, *mFindPrevious;
};
