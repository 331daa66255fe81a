// SearchCenterController: the one shell object (the application delegate). It creates the
// search-center engine handle at start-up, launches the local indexer through the engine
// (LocalIndexerLauncher), pumps the engine's idle passes (EngineIdlePump), answers the
// engine's source events with their alerts and dialogs (ServerDialogs), owns the windows
// (WindowRegistry), the menu commands (HelpCommands, IndexUpdateCommands), the opening
// requests (OpeningRequests) and the recent folders, and ends the application in a fixed
// order that saves the engine's settings and releases the handle.
//
// Main thread only; the engine's callbacks only post to the main thread.
#pragma once

#include <QObject>
#include <QString>
#include <memory>

#include "searchcenter/QVTypes.h"
#include "shell/EngineIdlePump.h"
#include "shell/ShellWindows.h"
#include "shell/WindowRegistry.h"

class DockStatus;
class HelpCommands;
class HierarchicalException;
class IndexUpdateCommands;
class FirstTime;
class LocalIndexerLauncher;
class OpeningRequests;
class RecentFolders;
class ServerDialogs;
class SourceEvents;

// The search-center handle: null before start-up and after termination.
extern QVSearchCenterRef sSearchCenterRef;

class SearchCenterController : public QObject {
  Q_OBJECT
public:
  explicit SearchCenterController(QObject* parent = nullptr);
  ~SearchCenterController() override;
  // Null until the controller is made.
  static SearchCenterController* sharedInstance();

  // ---- Start-up and termination
  // Before anything else: what an older index needs after an upgrade, and the version
  // flags. False when the user chose to quit.
  bool checkAtLaunch();
  void applicationWillFinishLaunching();
  void applicationDidFinishLaunching();
  // Writes the engine's settings, clears the history when none is kept, closes every window
  // and releases the handle.
  void applicationWillTerminate();
  void applicationWillResignActive();
  // Answers whether the reopen request is handled (a new search window opens otherwise).
  bool applicationShouldHandleReopen();
  // Asks the application to quit (the termination steps run as it does).
  void terminate();
  bool initialized() const { return mInitialized; }

  // ---- Values (the application's paths: ShellPaths)
  // Whether a modifier is held now: 55 Command (Ctrl), 56 Shift, 57 Caps Lock, 58 Option
  // (Alt), 59 Control (Meta); NO for every other code.
  static bool keyIsDown(int32_t keyCode);
  // A source name looked up in the strings table "SearchSources".
  static QString localizedSourceName(const char* name);

  // ---- Local indexer ("LaunchLocalIndexer" read at start-up)
  bool shouldHaveLocalIndexer() const { return mShouldHaveLocalIndexer; }
  LocalIndexerLauncher& localIndexer() { return *mLocalIndexer; }
  void quitAppAndAgents();

  // ---- Idle pump and listeners
  EngineIdlePump& idlePump() { return mIdlePump; }
  void delayedIdle() { mIdlePump.delayedIdle(); }
  void setCollectionListener(CommandResultListener* l, QVCollectionRef c, uint32_t tag) {
    mIdlePump.setCollectionListener(l, c, tag);
  }
  void removeCollectionListener(CommandResultListener* l) { mIdlePump.removeCollectionListener(l); }
  void setServerListener(CommandResultListener* l, QVServerSettingsRef s, uint32_t tag) {
    mIdlePump.setServerListener(l, s, tag);
  }
  void removeServerListener(CommandResultListener* l) { mIdlePump.removeServerListener(l); }

  // ---- Servers and the indexer's notices (source events are answered by the shell itself)
  ServerDialogs& serverDialogs() { return *mServerDialogs; }
  void indexerDiskFull(bool full);

  // ---- Windows
  WindowRegistry& windows() { return *mWindows; }
  void newSearch() { mWindows->newSearch(); }
  bool showThumbnailPopover() const { return mShowThumbnailPopover; }
  void setShowThumbnailPopover(bool show);
  RecentFolders& recentFolders() { return *mRecentFolders; }
  const RecentFolders& recentFolders() const { return *mRecentFolders; }

  // ---- Preferences (the settings library installs the opener; without one nothing opens)
  static void setPreferencesOpener(std::unique_ptr<PreferencesOpener> opener);
  void getPreferences();
  void closePreferences();
  // The indexer blacklisted files: says so, and shows the blacklist on request.
  void blacklistUpdated();

  // ---- First-run assistant
  // Greets the user and lets folders be chosen for the local index when it has none
  // enabled (force: even when the assistant ran before); returns when it is over. Runs by
  // itself 0.01 s after the first source became ready (unless "FirstTimeAssistantRun" is
  // set); a second call while one runs does nothing.
  void runFirstTime(bool force);
  bool firstTimeRunning() const { return mFirstTime != nullptr; }

  // ---- Menu commands (the menus are built by ShellMenus) and opening requests
  HelpCommands& helpCommands() { return *mHelpCommands; }
  IndexUpdateCommands& indexUpdates() { return *mIndexUpdates; }
  OpeningRequests& opening() { return *mOpening; }

  // Starts the application again once this copy has ended, then ends this copy.
  void relaunch();
  // Shows an engine error the way the application shows uncaught exceptions.
  void reportEngineError(const HierarchicalException& e, const QString& place);

signals:
  // The local indexer's launch ended (error 0: running and logged in).
  void localIndexerLaunched(int error, int reason);
  // The first source became available.
  void firstTimeSourcesReady();
  // terminate() was asked for.
  void terminateRequested();

private:
  void setFirstTimeSourcesReady();

  EngineIdlePump mIdlePump;
  std::unique_ptr<WindowRegistry> mWindows;
  std::unique_ptr<ServerDialogs> mServerDialogs;
  std::unique_ptr<SourceEvents> mSourceEvents;
  std::unique_ptr<LocalIndexerLauncher> mLocalIndexer;
  FirstTime* mFirstTime = nullptr;  // the running assistant
  std::unique_ptr<IndexUpdateCommands> mIndexUpdates;
  std::unique_ptr<HelpCommands> mHelpCommands;
  std::unique_ptr<OpeningRequests> mOpening;
  std::unique_ptr<RecentFolders> mRecentFolders;
  std::unique_ptr<DockStatus> mDockStatus;
  bool mBlacklistAlertShown = false;
  bool mHasAlreadyRunAnyVersion = false;
  bool mShouldHaveLocalIndexer = false;
  bool mShowThumbnailPopover = true;
  bool mInitialized = false;
  bool mApplicationDidFinishLaunchingAndInitializing = false;
  bool mFirstTimeSourcesReady = false;
  bool mIndexDiskFull = false;
  bool mTerminated = false;
};
