// SearchCenterController: the one shell object (the application delegate). It creates the
// search-center engine handle at start-up, launches the local indexer through the engine,
// pumps the engine's idle passes (EngineIdlePump), answers the engine's source events with
// their alerts and dialogs, owns the windows (WindowRegistry) and ends the application in a
// fixed order that saves the engine's settings and releases the handle.
//
// Main thread only; the engine's callbacks only post to the main thread.
#pragma once

#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "searchcenter/QVTypes.h"
#include "shell/EngineIdlePump.h"
#include "shell/ShellWindows.h"
#include "shell/WindowRegistry.h"

class AboutBox;
class ConnectWindow;
class DockStatus;
class HelpWindow;
class IndexUpdateCommands;
class EncryptionPasswordWindow;
class FirstTime;
class HierarchicalException;
class LoginWindow;
class UpdateAtLaunch;
class UpdateCheck;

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

  // ---- Paths and values
  // "$XDG_DATA_HOME/Quorval/Main Index.qvindex" ("Index.qvindex" for version 1).
  static QString getMainIndexPathForQVVersion(int version);
  // The engine's settings file: "com.hvnsoft.Quorval.prefs" in the preferences folder.
  static QString searchCenterSettingsPath();
  // The engine log: "$XDG_DATA_HOME/Quorval/Quorval Personal.log".
  static QString logPath();
  // "MaxConcurrentIndexUpdates" when a number, else the physical core count.
  static int32_t maxConcurrentIndexUpdates();
  // Whether a modifier is held now: 55 Command (Ctrl), 56 Shift, 57 Caps Lock, 58 Option
  // (Alt), 59 Control (Meta); NO for every other code.
  static bool keyIsDown(int32_t keyCode);
  // A source name looked up in the strings table "SearchSources".
  static QString localizedSourceName(const char* name);
  // Where the helper programs lie (default: beside this executable).
  static void setHelperProgramFolder(const QString& folder);
  static QString helperProgramPath(const char* program);

  // ---- Local indexer
  bool shouldHaveLocalIndexer() const { return mShouldHaveLocalIndexer; }
  void launchIndexer(bool rebuild);
  // The launch's outcome on the main thread: alerts for a failure, a relaunch or the quit;
  // once running, an update of the local index when it has an enabled location (files may
  // have changed while the application was closed).
  void launchNotification(int error, int reason);
  void quitAgents();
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

  // ---- Source events and their dialogs
  void sourceNotificationCallback();
  void connectServer();
  // Adds the server typed into the connect window.
  void connectOK(const QString& address);
  void showTrustForTrusted(bool trusted, const QString& host, QVTrustRef trust);
  void indexerDiskFull(bool full);
  ConnectWindow* connectWindow();
  LoginWindow* loginWindow();
  EncryptionPasswordWindow* encryptionPasswordWindow();

  // ---- Windows
  WindowRegistry& windows() { return *mWindows; }
  void newSearch() { mWindows->newSearch(); }
  bool showThumbnailPopover() const { return mShowThumbnailPopover; }
  void setShowThumbnailPopover(bool show);
  QStringList recentSearchFolders() const { return mRecentSearchFolders; }
  // Puts a folder first in the recent search folders (moved there when listed; nothing for
  // an empty path), and replaces the whole list; both are stored in "RecentSearchFolders"
  // (an empty list removes the key).
  void addRecentSearchFolder(const QString& path);
  void setRecentSearchFolders(const QStringList& folders);
  QStringList recentMoveToFolders() const { return mRecentMoveToFolders; }
  // The folders found files were moved to, most recent first (written to "RecentMoveToFolders").
  void setRecentMoveToFolders(const QStringList& folders);
  void clearRecentFolderMenu();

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

  // ---- Menu commands (the menus are built by ShellMenus)
  void aboutBox();
  // The help pages, in the application; searchPatternHelp at an anchor when given.
  void help();
  void searchPatternHelp(const QString& anchor = QString());
  HelpWindow* helpWindow() const;
  // Web pages, in the user's browser; the feedback mail in the mail program.
  void gettingStarted();
  void goToWebSite();
  void quorvalDiscussionGroup();
  void releaseNotes();
  void sendMessageToSupport();
  // Check for Updates…: asks the feed now and tells what it found.
  void checkForUpdates();
  // The companion mobile application's presentation, on its first page.
  void discoverSatchel();
  UpdateCheck& updateCheck() { return *mUpdateCheck; }
  IndexUpdateCommands& indexUpdates() { return *mIndexUpdates; }

  // ---- Opening files, folders and URLs
  // Paths and URLs of the command line or of a second copy; before start-up is over they
  // wait, and open once it is.
  void openArguments(const QStringList& arguments);
  // A folder: search in it or update it (asked); anything else opens in the default
  // application.
  void openFiles(const QStringList& paths);
  void openURL(const QUrl& url);
  // A search tab limited to `folder`, in a new tab when "SearchInNewTabs" is set.
  void searchInFolder(const QString& folder);
  // Brings the frontmost search window (a new one when none) to the front.
  void bringToFront();
  bool readyForOpening() const { return mReadyForOpening; }

  // ---- Relaunch and report hand-offs
  // Starts the application again once this copy has ended, then ends this copy.
  void relaunch();
  // The report helper's request (domain "com.hvnsoft.quorvalreport"), then the helper; when
  // it is not installed, says where the logs are. Answers whether the helper started.
  bool launchSendReportHelperAndQuitApp(bool quitApp, bool quitAgents, const QString& title,
                                        const QString& details);

  // Shows an engine error the way the application shows uncaught exceptions.
  void reportEngineError(const HierarchicalException& e, const QString& place);

  bool initialized() const { return mInitialized; }

signals:
  // The local indexer's launch ended (error 0: running and logged in).
  void localIndexerLaunched(int error, int reason);
  // The first source became available.
  void firstTimeSourcesReady();
  // terminate() was asked for.
  void terminateRequested();

private:
  static void needIdleNotification(void* engine, void* context);
  static void mainSourceNotificationCallback(void* engine, void* context);
  static void launchNotificationCallback(void* engine, void* context, QVErrorCode error,
                                         QVDisconnectReason reason);
  void handleSourceEvent(QVSourceRef source, QVErrorCode error, QVDisconnectReason reason,
                         QVTrustRef trust);
  bool handleEncryptedIndex(QVSourceRef source, const QVSourceInfos& infos);
  void runLoginWindow(QVSourceRef source, const QVSourceInfos& infos, const QString& subject);
  void delayedSuggestRebootAlert();
  void setFirstTimeSourcesReady();
  // Once the local indexer runs: an update of the local index, when it has an enabled
  // location, so that files changed while the application was closed are found.
  void updateLocalIndexAtLaunch();
  void sendReport(const QString& title, const QString& details);
  void setReadyForOpening();
  void log(const QString& line);

  EngineIdlePump mIdlePump;
  std::unique_ptr<WindowRegistry> mWindows;
  std::unique_ptr<ConnectWindow> mConnectWindow;
  std::unique_ptr<LoginWindow> mLoginWindow;
  std::unique_ptr<EncryptionPasswordWindow> mEncryptionPasswordWindow;
  std::unique_ptr<UpdateAtLaunch> mUpdateAtLaunch;
  FirstTime* mFirstTime = nullptr;  // the running assistant
  std::unique_ptr<IndexUpdateCommands> mIndexUpdates;
  std::unique_ptr<DockStatus> mDockStatus;
  std::unique_ptr<UpdateCheck> mUpdateCheck;
  QPointer<HelpWindow> mHelpWindow;
  QStringList mPendingArguments;  // arrived before start-up was over
  bool mReadyForOpening = false;
  bool mBlacklistAlertShown = false;
  QStringList mRecentSearchFolders;
  QStringList mRecentMoveToFolders;
  bool mHasAlreadyRunAnyVersion = false;
  bool mShouldHaveLocalIndexer = false;
  bool mShowThumbnailPopover = true;
  bool mInitialized = false;
  bool mApplicationDidFinishLaunchingAndInitializing = false;
  bool mFirstSourceNotified = false;
  bool mFirstTimeSourcesReady = false;
  bool mIndexDiskFull = false;
  bool mSuggestRebootAlertPending = false;
  bool mReadingSourceEvents = false;
  bool mTerminated = false;
};
