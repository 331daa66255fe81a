// Preferences: the one preferences window: a toolbar of panes, one pane shown at a time, the
// window taking the pane's size with its top edge in place. Panes are made the first time
// their item is chosen and kept for the window's life (a pane chosen again is the same
// object, with its unsaved edits). Every created pane applies its edits whenever the window
// stops being active and when it closes, so there is no OK button.
//
// One instance at a time: made by uniquePreferencesWithClassName, it frees itself (with its
// window and panes) just after its window closes; openedPreferences is null from the close
// on. Main thread only.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

class QActionGroup;
class QMainWindow;
class QToolBar;
class QWidget;
class PreferencePane;
struct PreferencePaneClass;

class Preferences : public QObject {
  Q_OBJECT
public:
  // The existing instance, or a new one of the controller class of that name (only
  // "QVPreferences") with the named pane classes in toolbar order (unknown names are left
  // out), showing the first pane; null for an unknown controller class. Not shown yet.
  static Preferences* uniquePreferencesWithClassName(const QString& className,
                                                     const QStringList& paneClassNames);
  static Preferences* openedPreferences();
  // Installs the shell's preferences opener (called once by the application's main).
  static void installOpener();
  // The panes the shell opens the window with, in toolbar order.
  static QStringList defaultPaneClassNames();

  QMainWindow* window() const;
  QToolBar* toolbar() const { return mToolbar; }
  // Chooses the pane of that class (making it if needed) and answers the pane shown; null
  // when the class is not one of the window's.
  PreferencePane* switchToPreferencePane(const QString& paneClassName);
  PreferencePane* currentPane() const { return mCurrentPrefPane; }
  // Every created pane applies its edits, in creation order.
  virtual void applyChanges();

protected:
  explicit Preferences(const QStringList& paneClassNames);
  ~Preferences() override;
  // A subclass hook, run once while the window is set up.
  virtual void load() {}

private:
  void setUp();
  bool eventFilter(QObject* watched, QEvent* event) override;
  void toolbarActionWithIdentifier(const QString& identifier);
  void switchTo(PreferencePane* pane, const PreferencePaneClass& paneClass);
  void windowWillClose();

  std::unique_ptr<QMainWindow> mWindow;
  QToolBar* mToolbar = nullptr;
  QActionGroup* mToolbarItems = nullptr;
  QWidget* mContent = nullptr;  // holds the pane views
  QWidget* mCurrentView = nullptr;
  std::vector<const PreferencePaneClass*> mPaneClasses;
  std::vector<std::pair<const PreferencePaneClass*, std::unique_ptr<PreferencePane>>> mLoadedPanes;
  PreferencePane* mCurrentPrefPane = nullptr;
  bool mAppliedSinceActivation = false;
  bool mClosing = false;
};
