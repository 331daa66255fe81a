// SettingPaneCollection: the settings pane of one index in the index management window. It
// shows the index's live state (refreshed every second: run state, health, indexing state
// and progress, sizes, archive state), and edits its name and location, automatic launch,
// update schedule, archive and upload settings, indexed locations (a hosted
// IndexedLocationController), stored contents, encryption and sharing. The three tabs
// "indexedData", "schedule" and "iOSSync" are there only while the index runs and its
// settings have arrived. Edits go back to the engine in applyChanges: collection settings
// first (only while running with its settings), then name and location (only while
// stopped), then the server-side settings (automatic launch, sharing).
//
// Actions: start, stop, start and rebuild, update and its cancellation, rebuild,
// compaction, logs, stored contents and documents, encryption, the health warning and the
// archive actions. Owned by the window controller (SettingsController); main thread only.
#pragma once

#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <memory>

#include "searchcenter/QVTypes.h"
#include "settings/SettingPane.h"
#include "settings/SettingsCollectionView.h"
#include "shell/CommandResultListener.h"
#include "toolkit/CheckTable.h"

class IndexLogsWindow;
class IndexedLocationController;
class QTimer;

class SettingPaneCollection : public SettingPane, public CommandResultListener, public CheckTableClient {
  Q_OBJECT
public:
  static constexpr int kStatusInterval = 1000;  // ms
  // Seconds a file must stay in extraction before it is shown.
  static constexpr double kNextExtractedDelay = 10.0;
  // The user default holding the last chosen tab.
  static constexpr const char* kSelectedTabKey = "SettingsCollectionTab";
  // What the masked password field holds when a sharing password is stored (never the
  // password). Whether the user typed a new one is the field's modified flag, not its text.
  static constexpr const char* kStoredPasswordPlaceholder = "QV^%$@#?§&";

  SettingPaneCollection(SettingItem* item, SettingsController* controller);
  ~SettingPaneCollection() override;

  // Forgets the folders warned about (the window calls it each time it is made).
  static void reset();

  const SettingsCollectionView& widgets() const { return mUi; }
  IndexedLocationController* locationsEditor() const { return mIndexedLocationController; }
  bool settingsReceived() const { return mRunningAndCollectionSettingsReceived; }
  bool waitingForSettings() const { return mWaitingCollectionSettings; }
  int32_t runningState() const { return mRunningState; }
  // The identifiers of the tabs now present, in order.
  QStringList tabIdentifiers() const;

  // SettingPane
  void load() override;
  void applyChanges(bool) override;
  void updateStatus() override;
  void terminateAndRelease() override;

  // Shows one indexing-progress record (the refresh reads it from the engine).
  void showProgress(const QVIndexingProgress& progress);

  // CommandResultListener
  void listenCollection(QVCollectionRef collection, uint32_t tag, bool success) override;

  // ---- Actions
  void startStop() { startOrStopAndRebuild(false); }
  void startAndRebuild() { startOrStopAndRebuild(true); }
  void startOrStopAndRebuild(bool rebuild);
  void updateIndex();
  void cancelUpdate();
  void rebuildIndex();
  void compactIndex();
  void changeLocation();
  void changeStoreContents();
  void changeStoreRawFiles();
  void changeEncryptData();
  void fixSanityWarning();
  void scheduleClickEvery();
  // The log files of the index: indexer logs, crawler log, extractor logs, extractor file
  // lists; answers the paths opened. An index on another machine shows the logs its server
  // lists in the log viewer instead (nothing is opened here).
  QStringList viewLogs(bool indexer, bool crawler, bool extractors, bool extractorFiles);
  // The log viewer of the index (made on first use), for an index on another machine.
  IndexLogsWindow* logsWindow();
  // Archive tab
  void changeArchiveAction();
  void changeArchivePath();
  void createArchive();
  void clearArchivePath();
  // The upload script: chosen among this machine's shell scripts, opened with the default
  // application to be edited.
  void changeArchiveScriptPath();
  void editArchiveScript();
  // A new upload script from the application's template, saved where the user says (made
  // runnable, as the indexer runs it) and opened to be edited. False when none was made.
  bool newArchiveScript();
  // Writes the template to `path` (never over an existing file); false when it could not.
  static bool writeArchiveScriptTemplate(const QString& path);
  // The upload script's log in the index, opened with the default application (in the log
  // viewer for an index on another machine).
  void viewArchiveScriptLog();
  // Shows the archive folder (the index's own folder when none, or when `check` finds it
  // unusable), tinted when it cannot hold archives.
  void checkExistingAndSetArchiveFolder(bool check, const QString& folder);
  // Whether the path (null: the shown folder) is an existing folder on the index's machine.
  bool checkArchiveFolder(const QString& path) const;
  bool localOrRemoteFileExists(const QString& path) const;
  // Sharing tab: the sharing switch, the file-sharing integration and its set-up from the
  // machine's file sharing (Samba's user shares), which answers whether a suggestion came.
  void shareIndex();
  void updateButtonsStatus();
  void toggleFileSharingIntegration();
  bool autoSetupFileSharingIntegration();
  void setSharedFolderPath(const QString& path);
  void sharingSetSharedFolder();
  // The users table: one row per user of the server, ticked when the index's grants hold
  // the user. Applying takes the index from unticked users; a grant is given on the server
  // itself, so a user without one cannot be ticked here.
  std::optional<bool> checkTableAllowValue(CheckTable* table, bool proposed, const CheckItem& item) override;
  // Normalises the FTP server and path fields.
  void ftpServerChanged();
  void ftpPathChanged();
  // The Library-folder advice for a folder outside the application's data folders.
  void warnIfNonLibraryIndexLocation(const QString& folder);

  // Encryption password entry (replaced by tests): answers false when cancelled.
  using PasswordPrompt = bool (*)(QWidget* parent, QString* password, QString* verify);
  static void setPasswordPromptForTesting(PasswordPrompt prompt);

  // Disk-space figures of the last refresh, in bytes.
  int64_t missingDiskSpaceForCompact() const { return mMissingDiskSpaceForCompact; }

private:
  struct Handles {
    QVSourceRef source = nullptr;
    QVServerSettingsRef server = nullptr;
    bool serverReceived = false;
    QVSourceInfos infos;
    bool known = false;
  };
  Handles handles() const;
  void loadUsers(const Handles& h);
  void applyUsers(const Handles& h);
  QString indexLocation(const Handles& h) const;
  QString indexFolder() const;
  void wire();
  void requestSettings(const Handles& h);
  void showTabs(bool present);
  void noteUnexpectedStops(QVCollectionRef collection, const QString& name);
  void delayedWarnIfNonLibraryIndexLocation(const QString& folder);
  QString pathOf(const GenericPathControl* control) const;
  void showPath(GenericPathControl* control, const QString& path);
  void applyCollectionSettings(const Handles& h);
  void applyNameAndLocation(const Handles& h);
  void applyServerSettings(const Handles& h);
  void showStatusWarning(const QString& warning, const QString& color);
  bool askStoredChange(bool ticked, bool contents);

  SettingsCollectionView mUi;
  IndexedLocationController* mIndexedLocationController = nullptr;
  QTimer* mTimer = nullptr;
  QList<QPair<QPointer<QWidget>, QString>> mRemovableTabs;  // page, title
  bool mWaitingCollectionSettings = false;
  bool mRunningAndCollectionSettingsReceived = false;
  bool mNameAndPathKnown = false;
  bool mNameAndPathEditable = false;
  bool mApplyingChanges = false;
  bool mRemoteSource = false;
  bool mWordsTableSaturated = false;
  bool mTerminated = false;
  int32_t mRunningState = -1;
  uint32_t mSettingsTag = 0;
  QString mCurrentIndexPath;
  QString mUpdateBtnTitle, mStoreContentsChkTitle, mStoreRawFilesChkTitle;
  int64_t mIndexCompactSize = 0;
  int64_t mMissingDiskSpaceForCompact = 0;
  QString mLastNextExtractedFile;
  double mLastNextExtractedFileFirstSeenTime = 0;
  int mLastArchiveAction = 0;
  bool mChangingArchiveAction = false;
  // The suggestion the user last declined, with the values then shown (seven texts).
  QStringList mFileSharingIntegrationLastReplaceDialog;
  std::unique_ptr<IndexLogsWindow> mLogsWnd;
  QVector<CheckItemPtr> mUserList;
  QSet<uint32_t> mGrantedUsers;  // the grants as the server's settings hold them
};
