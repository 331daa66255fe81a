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
// compaction, location, the health warning and the schedule. The archive and sharing tabs
// are controllers of their own (ArchiveTabController, SharingTabController), as are what the
// index stores (IndexStorageOptions), the logs (IndexLogsOpener) and the Library-folder
// advice; what they share of the pane is its IndexPaneContext. Owned by the window
// controller (SettingsController); main thread only.
#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>
#include <memory>

#include "searchcenter/QVTypes.h"
#include "settings/SettingPane.h"
#include "settings/SettingsCollectionView.h"
#include "shell/CommandResultListener.h"

class ArchiveTabController;
class IndexLogsOpener;
class IndexPaneContext;
class IndexStorageOptions;
class IndexedLocationController;
class LibraryFolderAdvice;
class QTimer;
class SharingTabController;
struct IndexHandles;

class SettingPaneCollection : public SettingPane, public CommandResultListener {
  Q_OBJECT
public:
  static constexpr int kStatusInterval = 1000;  // ms
  // Seconds a file must stay in extraction before it is shown.
  static constexpr double kNextExtractedDelay = 10.0;
  // The user default holding the last chosen tab.
  static constexpr const char* kSelectedTabKey = "SettingsCollectionTab";

  SettingPaneCollection(SettingItem* item, SettingsController* controller);
  ~SettingPaneCollection() override;

  const SettingsCollectionView& widgets() const { return mUi; }
  IndexedLocationController* locationsEditor() const { return mIndexedLocationController; }
  // The archive and upload tab; the sharing tab.
  ArchiveTabController* archiveTab() const { return mArchive.get(); }
  SharingTabController* sharingTab() const { return mSharing.get(); }
  bool settingsReceived() const;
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
  void fixSanityWarning();
  void scheduleClickEvery();

  // Disk-space figures of the last refresh, in bytes.
  int64_t missingDiskSpaceForCompact() const { return mMissingDiskSpaceForCompact; }

private:
  void wire();
  void requestSettings(const IndexHandles& h);
  void showTabs(bool present);
  // The Sharing tab is the current one.
  bool sharingTabShown() const;
  void noteUnexpectedStops(QVCollectionRef collection, const QString& name);
  void applyCollectionSettings(const IndexHandles& h);
  void applyNameAndLocation(const IndexHandles& h);
  void applyServerSettings(const IndexHandles& h);
  void showStatusWarning(const QString& warning, const QString& color);

  SettingsCollectionView mUi;
  std::unique_ptr<IndexPaneContext> mContext;
  IndexedLocationController* mIndexedLocationController = nullptr;
  std::unique_ptr<IndexLogsOpener> mLogs;
  std::unique_ptr<LibraryFolderAdvice> mAdvice;
  std::unique_ptr<ArchiveTabController> mArchive;
  std::unique_ptr<SharingTabController> mSharing;
  std::unique_ptr<IndexStorageOptions> mStorage;
  QTimer* mTimer = nullptr;
  QList<QPair<QPointer<QWidget>, QString>> mRemovableTabs;  // page, title
  bool mWaitingCollectionSettings = false;
  bool mNameAndPathKnown = false;
  bool mNameAndPathEditable = false;
  bool mApplyingChanges = false;
  bool mWordsTableSaturated = false;
  bool mTerminated = false;
  int32_t mRunningState = -1;
  uint32_t mSettingsTag = 0;
  QString mUpdateBtnTitle;
  int64_t mIndexCompactSize = 0;
  int64_t mMissingDiskSpaceForCompact = 0;
  QString mLastNextExtractedFile;
  double mLastNextExtractedFileFirstSeenTime = 0;
};
