// SearchCenterController: start-up, termination, paths and values.
#include "shell/SearchCenterController.h"
#include "shell/ShellWindows.h"

#include "UpdateAtLaunch.h"

#include <QFileInfo>
#include <QTimer>

#include <QApplication>
#include <QDir>
#include <QGuiApplication>

#include "bedrock/CFileSpec.h"
#include "searchcenter/QVSearchCenter.h"
#include "shell/ConnectWindow.h"
#include "shell/DockStatus.h"
#include "shell/FirstAid.h"
#include "shell/HelpWindow.h"
#include "shell/IndexUpdateCommands.h"
#include "shell/StartupChecks.h"
#include "shell/Tips.h"
#include "shell/EncryptionPasswordWindow.h"
#include "shell/LoginWindow.h"
#include "shell/QuorvalApp.h"
#include "shell/ShellDefaults.h"
#include "shell/SoftwareUpdater.h"
#include "shell/UpdateCheck.h"
#include "shell/ShellException.h"
#include "toolbelt/HierarchicalException.h"
#include "toolkit/ApplicationSetup.h"
#include "toolkit/SystemHelpers.h"
#include "toolkit/UserDefaults.h"

QVSearchCenterRef sSearchCenterRef = nullptr;

namespace {
SearchCenterController* sInstance = nullptr;
QString sHelperFolder;

QString StdFolder(CBasicFileSpec::StdContainerEnum container) {
  return QString::fromStdString(CFileSpec(container, "").GetFullPath());
}

// One shared-domain upgrade: importers that must stay disabled, names that no longer apply.
void UpgradeDisabledImporters() {
  UserDefaults& shared = UserDefaults::sharedUserDefaults();
  if (shared.integerForKey("DisabledMDImportersDefaultVersion") >= 3) return;
  QStringList disabled = shared.stringArrayForKey("DisabledMDImporters");
  if (!disabled.contains("Ziplight")) disabled << "Ziplight";
  for (const char* gone : {"mailTags", "MailTags", "Google Earth"}) disabled.removeAll(gone);
  shared.setStringArray("DisabledMDImporters", disabled);
  shared.setInteger("DisabledMDImportersDefaultVersion", 3);
}
}  // namespace

SearchCenterController::SearchCenterController(QObject* parent)
    : QObject(parent), mWindows(std::make_unique<WindowRegistry>()) {
  mIndexUpdates = std::make_unique<IndexUpdateCommands>(*this);
  mUpdateCheck = std::make_unique<UpdateCheck>(UserDefaults::standardUserDefaults());
  connect(mIndexUpdates.get(), &IndexUpdateCommands::relaunchRequested, this, &SearchCenterController::relaunch);
  mHasAlreadyRunAnyVersion = UserDefaults::standardUserDefaults().boolForKey("FirstTimeAssistantRun");
  sInstance = this;
  connect(&mIdlePump, &EngineIdlePump::passFailed, this, [this](const HierarchicalException& e) {
    reportEngineError(e, "[SearchCenterController delayedIdle:]");
  });
}

SearchCenterController::~SearchCenterController() {
  if (!mTerminated) applicationWillTerminate();
  if (sInstance == this) sInstance = nullptr;
}

SearchCenterController* SearchCenterController::sharedInstance() { return sInstance; }

bool SearchCenterController::checkAtLaunch() {
  return StartupChecks(UserDefaults::standardUserDefaults()).handleOldIndex(QCoreApplication::applicationVersion());
}

void SearchCenterController::applicationWillFinishLaunching() {
  UserDefaults& defaults = UserDefaults::standardUserDefaults();
  StartupChecks checks(defaults);
  checks.cleanupOldLogFiles(QFileInfo(logPath()).path());
  ShellDefaults::registerAll(defaults);
  SoftwareUpdater(defaults).setupVersionChecking();
  mRecentSearchFolders = defaults.stringArrayForKey("RecentSearchFolders");
  mRecentMoveToFolders = defaults.stringArrayForKey("RecentMoveToFolders");

  UpgradeDisabledImporters();
  for (const char* domain : {ApplicationSetup::kApplicationDomain, "com.hvnsoft.QuorvalPro"}) {
    UserDefaults(domain).synchronize();
  }
  UserDefaults::sharedUserDefaults().synchronize();
  // The application's own folders: its settings and its index stay the user's alone.
  StartupChecks::setReadWriteFilePermissionsForFile(StdFolder(CBasicFileSpec::kPreferencesFolder) + "/Quorval", false,
                                                    true, true);
  StartupChecks::setReadWriteFilePermissionsForFile(StdFolder(CBasicFileSpec::kUserAppSupport) + "/Quorval", false,
                                                    true, true);
  // Paths and URLs that arrive from now on wait for the end of start-up (the next turn of
  // the event loop).
  QTimer::singleShot(0, this, &SearchCenterController::setReadyForOpening);

  if ((keyIsDown(55) && keyIsDown(58)) || defaults.boolForKey("ShowFirstAidOnStartup")) {
    defaults.removeObjectForKey("ShowFirstAidOnStartup");
    FirstAid::run();
  }

  try {
    sSearchCenterRef = QVInitSearchCenter(&SearchCenterController::needIdleNotification, this,
                                          nullptr, nullptr, maxConcurrentIndexUpdates());
    mIdlePump.setEngineCalls(EngineIdlePump::callsFor(sSearchCenterRef));
    QVRegisterSourceNotification(sSearchCenterRef, &SearchCenterController::mainSourceNotificationCallback,
                                 this);
    // The log first: reading the settings starts the remembered servers' sessions, whose
    // lines (why one was dropped) must not be lost.
    QDir().mkpath(QFileInfo(logPath()).path());
    QVSetLogPath(sSearchCenterRef, logPath().toUtf8().constData());
    uint8_t stale = 0;
    QVReadSearchCenterSettings(sSearchCenterRef, searchCenterSettingsPath().toUtf8().constData(),
                               &stale);
    QVSearchCenterSetHistorySettings(sSearchCenterRef, -1, false, false, false, false, false);
    if (stale) {
      // The engine found an indexer of an earlier run still holding the index; it is left to
      // end by itself (never killed by name: it may belong to another session).
      log("a local indexer of a previous run is still running");
    }
  } catch (const HierarchicalException& e) {
    reportEngineError(e, "[SearchCenterController applicationWillFinishLaunching:]");
  }

  const bool rebuild = defaults.boolForKey("rebuildIndexAtStartup");
  if (rebuild) defaults.removeObjectForKey("rebuildIndexAtStartup");
  mShouldHaveLocalIndexer = defaults.boolForKey("LaunchLocalIndexer");
  if (mShouldHaveLocalIndexer && sSearchCenterRef) launchIndexer(rebuild);

  newSearch();

  ShellDefaults::upgradeOpenDocumentsInTabs(defaults);
  mShowThumbnailPopover = defaults.boolForKey("ShowThumbnailPopover");
  mDockStatus = std::make_unique<DockStatus>();
  // Only when the user turned automatic checks on, and once a day.
  mUpdateCheck->checkInBackgroundIfDue();
  mInitialized = true;
}

void SearchCenterController::applicationDidFinishLaunching() {
  QTimer::singleShot(100, this, [this] {
    mApplicationDidFinishLaunchingAndInitializing = true;
    Tips::tips().showTipAutomatically(mHasAlreadyRunAnyVersion);
  });
}

void SearchCenterController::applicationWillTerminate() {
  if (mTerminated) return;
  mTerminated = true;
  if (sSearchCenterRef) {
    try {
      int32_t count = 0;
      bool flags[5] = {};
      QVSearchCenterGetHistorySettings(sSearchCenterRef, &count, &flags[0], &flags[1], &flags[2],
                                       &flags[3], &flags[4]);
      if (count <= 0) {
        QVClearHistory(sSearchCenterRef);
        log(QString("quit: history cleared (count %1)").arg(count));
      }
    } catch (const HierarchicalException& e) {
      log(ShellException::hierarchicalReason(e, "[SearchCenterController applicationWillTerminate:]"));
    }
  }
  mUpdateAtLaunch.reset();
  mDockStatus.reset();
  if (mHelpWindow) delete mHelpWindow;
  closePreferences();
  if (IndexManagementOpener* indexes = IndexManagementOpener::installed()) indexes->closeIndexManagement();
  mWindows->closeAll();
  mConnectWindow.reset();
  mLoginWindow.reset();
  mEncryptionPasswordWindow.reset();
  if (sSearchCenterRef) {
    try {
      QVWriteSearchCenterSettings(sSearchCenterRef);
      log("quit: settings written");
    } catch (const HierarchicalException& e) {
      log(ShellException::hierarchicalReason(e, "[SearchCenterController applicationWillTerminate:]"));
    }
    log("quit: search center released");
    mIdlePump.clearEngineCalls();
    QVReleaseSearchCenter(sSearchCenterRef);
    sSearchCenterRef = nullptr;
  }
}

void SearchCenterController::applicationWillResignActive() {
  if (!sSearchCenterRef) return;
  try {
    QVWriteSearchCenterSettings(sSearchCenterRef);
  } catch (const HierarchicalException& e) {
    log(ShellException::hierarchicalReason(e, "[SearchCenterController applicationWillResignActive:]"));
  }
}

bool SearchCenterController::applicationShouldHandleReopen() {
  if (!mInitialized || !mWindows->searchWindows().empty()) return true;
  newSearch();
  return false;
}

void SearchCenterController::terminate() {
  emit terminateRequested();
  QCoreApplication::quit();
}

QString SearchCenterController::getMainIndexPathForQVVersion(int version) {
  const QString folder = StdFolder(CBasicFileSpec::kUserAppSupport) + "/Quorval";
  QDir().mkpath(folder);  // a failure shows later, when the indexer opens the index
  return folder + "/" + (version == 1 ? "Index.qvindex" : "Main Index.qvindex");
}

QString SearchCenterController::searchCenterSettingsPath() {
  const QString folder = StdFolder(CBasicFileSpec::kPreferencesFolder) + "/Quorval";
  QDir().mkpath(folder);
  return folder + "/" + ApplicationSetup::kApplicationDomain + ".prefs";
}

QString SearchCenterController::logPath() {
  return StdFolder(CBasicFileSpec::kUserAppSupport) + "/Quorval/Quorval Personal.log";
}

int32_t SearchCenterController::maxConcurrentIndexUpdates() {
  const auto value = UserDefaults::standardUserDefaults().objectForKey("MaxConcurrentIndexUpdates");
  if (value && (value->GetKind() == CPropertyList::Kind::kInteger ||
                value->GetKind() == CPropertyList::Kind::kReal)) {
    return int32_t(UserDefaults::standardUserDefaults().integerForKey("MaxConcurrentIndexUpdates"));
  }
  int physicalAvailable = 1;
  SystemCountCPUCores(nullptr, nullptr, &physicalAvailable, nullptr);
  return physicalAvailable;
}

bool SearchCenterController::keyIsDown(int32_t keyCode) {
  const Qt::KeyboardModifiers held = QGuiApplication::queryKeyboardModifiers();
  switch (keyCode) {
    case 55:
      return held & Qt::ControlModifier;
    case 56:
      return held & Qt::ShiftModifier;
    case 57:
      return false;  // Caps Lock is a lock state, not a held modifier, for Qt
    case 58:
      return held & Qt::AltModifier;
    case 59:
      return held & Qt::MetaModifier;
    default:
      return false;
  }
}

QString SearchCenterController::localizedSourceName(const char* name) {
  // The English entries of the table "SearchSources" (the keys are not meant to be shown).
  static const struct {
    const char* key;
    const char* english;
  } sEnglish[] = {
      {kQVLocalIndexName, QT_TRANSLATE_NOOP("SearchSources", "Indexed Files")},
      {kQVLocalServerName, QT_TRANSLATE_NOOP("SearchSources", "This Computer")},
  };
  const QString key = QString::fromUtf8(name ? name : "");
  const QString translated = QCoreApplication::translate("SearchSources", name ? name : "");
  if (translated != key) return translated;
  for (const auto& entry : sEnglish) {
    if (key == entry.key) return QCoreApplication::translate("SearchSources", entry.english);
  }
  return key;
}

void SearchCenterController::setHelperProgramFolder(const QString& folder) { sHelperFolder = folder; }

QString SearchCenterController::helperProgramPath(const char* program) {
  const QString folder = sHelperFolder.isEmpty() ? QCoreApplication::applicationDirPath() : sHelperFolder;
  return folder + "/" + program;
}

void SearchCenterController::setShowThumbnailPopover(bool show) {
  mShowThumbnailPopover = show;
  UserDefaults::standardUserDefaults().setBool("ShowThumbnailPopover", show);
}

void SearchCenterController::addRecentSearchFolder(const QString& path) {
  if (path.isEmpty()) return;
  QStringList folders = mRecentSearchFolders;
  folders.removeAll(path);
  folders.prepend(path);
  setRecentSearchFolders(folders);
}

void SearchCenterController::setRecentSearchFolders(const QStringList& folders) {
  mRecentSearchFolders = folders;
  UserDefaults& defaults = UserDefaults::standardUserDefaults();
  if (folders.isEmpty()) defaults.removeObjectForKey("RecentSearchFolders");
  else defaults.setStringArray("RecentSearchFolders", folders);
}

void SearchCenterController::setRecentMoveToFolders(const QStringList& folders) {
  mRecentMoveToFolders = folders;
  UserDefaults::standardUserDefaults().setStringArray("RecentMoveToFolders", folders);
}

void SearchCenterController::clearRecentFolderMenu() {
  mRecentSearchFolders.clear();
  mRecentMoveToFolders.clear();
  UserDefaults::standardUserDefaults().setStringArray("RecentSearchFolders", {});
  UserDefaults::standardUserDefaults().setStringArray("RecentMoveToFolders", {});
}

void SearchCenterController::reportEngineError(const HierarchicalException& e, const QString& place) {
  const ShellException shell = ShellException::fromHierarchical(e, place);
  log(shell.reason());
  QuorvalApp::reportException(shell.name(), shell.reason(), QString());
}

void SearchCenterController::log(const QString& line) {
  if (sSearchCenterRef) QVTimedLog(sSearchCenterRef, "%s\n", line.toUtf8().constData());
}

void SearchCenterController::needIdleNotification(void* engine, void* context) {
  static_cast<SearchCenterController*>(context)->mIdlePump.requestIdle();
}

void SearchCenterController::mainSourceNotificationCallback(void*, void* context) {
  auto* self = static_cast<SearchCenterController*>(context);
  QMetaObject::invokeMethod(self, &SearchCenterController::sourceNotificationCallback,
                            Qt::QueuedConnection);
}

ConnectWindow* SearchCenterController::connectWindow() {
  if (!mConnectWindow) mConnectWindow = std::make_unique<ConnectWindow>();
  return mConnectWindow.get();
}

LoginWindow* SearchCenterController::loginWindow() {
  if (!mLoginWindow) {
    mLoginWindow = std::make_unique<LoginWindow>();
    connect(mLoginWindow.get(), &LoginWindow::showTrustRequested, this, [this] {
      const QString host = mLoginWindow->property("hostName").toString();
      showTrustForTrusted(mLoginWindow->trusted(), host,
                          static_cast<QVTrustRef>(mLoginWindow->property("trust").value<void*>()));
    });
  }
  return mLoginWindow.get();
}

EncryptionPasswordWindow* SearchCenterController::encryptionPasswordWindow() {
  if (!mEncryptionPasswordWindow) mEncryptionPasswordWindow = std::make_unique<EncryptionPasswordWindow>();
  return mEncryptionPasswordWindow.get();
}
