// SettingsCollectionView: the widgets of an index's settings pane, as the builder
// SettingsCollection() makes them: the frame (name, location, status, start and stop,
// automatic launch) above the tabs "status", "indexedData", "schedule", "sharing" and
// "iOSSync" (the archive and upload settings, its pop-up tagged by ArchiveActions). Every
// control has an accessible name in plain words. The caller owns `view`, which holds all the
// others. Main thread only.
#pragma once

class CheckTable;
class GenericPathControl;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QWidget;

struct SettingsCollectionView {
  QWidget* view = nullptr;
  // Frame
  QTabWidget* tabView = nullptr;
  QLineEdit* nameFld = nullptr;
  GenericPathControl* locationPath = nullptr;
  QPushButton* changeLocationBtn = nullptr;
  QLabel* statusFld = nullptr;
  QPushButton* fixSanityButton = nullptr;
  QPushButton* startStopBtn = nullptr;
  QPushButton* startStopRebuildBtn = nullptr;
  QCheckBox* startAutoChk = nullptr;
  QProgressBar* configRunningProgress = nullptr;
  QWidget* configRunningView = nullptr;  // the index's maintenance buttons
  // Tab "status"
  QPushButton* updateBtn = nullptr;
  QPushButton* rebuildBtn = nullptr;
  QPushButton* compactBtn = nullptr;
  QLabel* updateDate = nullptr;
  QLabel* indexingStatusFld = nullptr;
  QLabel* indexingProgressFld = nullptr;
  QLabel* indexingNextExtractedPathFld = nullptr;
  QProgressBar* indexingProgressBar = nullptr;
  QLabel* remainingTimeFld = nullptr;
  QLabel* nbFilesFld = nullptr;
  QLabel* indexSizeFld = nullptr;
  QCheckBox* storeContentsChk = nullptr;
  QCheckBox* storeRawFilesChk = nullptr;
  QCheckBox* encryptDataChk = nullptr;
  QPushButton* indexerLogBtn = nullptr;
  QPushButton* mainLogsBtn = nullptr;
  QPushButton* allLogsBtn = nullptr;
  // Tab "indexedData": the locations editor takes the placeholder's place
  QWidget* locationsPlaceholder = nullptr;
  // Tab "schedule"
  QCheckBox* scheduleEveryChk = nullptr;
  QComboBox* scheduleDayPopup = nullptr;
  QComboBox* scheduleHourPopup = nullptr;
  QComboBox* scheduleMinutePopup = nullptr;
  // Tab "sharing"
  QCheckBox* sharingSharedChk = nullptr;
  QLineEdit* sharingAnonymousPasswordFld = nullptr;
  CheckTable* sharingUsersTable = nullptr;
  QCheckBox* sharingSharedFolderChk = nullptr;
  GenericPathControl* sharingSharedFolderPathPath = nullptr;
  QPushButton* sharingSharedFolderPathBtn = nullptr;
  QLineEdit* sharingSharedFolderNameFld = nullptr;
  QLineEdit* sharingSharedFolderURLFld = nullptr;
  // Tab "iOSSync"
  QComboBox* archiveActionPopup = nullptr;
  QLabel* archiveDescription = nullptr;
  QPushButton* archiveDiscoverSatchelBtn = nullptr;
  GenericPathControl* archiveFolderPath = nullptr;
  QPushButton* archiveFolderBtn = nullptr;
  QWidget* archiveFTPView = nullptr;
  QLineEdit* archiveFTPServerFld = nullptr;
  QLineEdit* archiveFTPUsernameFld = nullptr;
  QLineEdit* archiveFTPPasswordFld = nullptr;
  QLineEdit* archiveFTPPortFld = nullptr;
  QLineEdit* archiveFTPPathFld = nullptr;
  QWidget* archiveFTPScriptView = nullptr;
  GenericPathControl* archiveFTPScriptPath = nullptr;
  QPushButton* archiveFTPScriptBtn = nullptr;
  QPushButton* archiveFTPNewScriptBtn = nullptr;
  QPushButton* archiveFTPEditScriptBtn = nullptr;
  QPushButton* archiveScriptLogBtn = nullptr;
  QWidget* archiveSyncView = nullptr;
  QLabel* archiveStatusFld = nullptr;
  QCheckBox* archiveAfterManualBtn = nullptr;
  QCheckBox* archiveAfterScheduledBtn = nullptr;
  QPushButton* archiveNowBtn = nullptr;
  QPushButton* archiveStopBtn = nullptr;
};

// Tab identifiers (the object names of the tab pages).
namespace SettingsCollectionTabs {
constexpr const char* kStatus = "status";
constexpr const char* kIndexedData = "indexedData";
constexpr const char* kSchedule = "schedule";
constexpr const char* kSharing = "sharing";
constexpr const char* kArchive = "iOSSync";
}  // namespace SettingsCollectionTabs

SettingsCollectionView SettingsCollection();
