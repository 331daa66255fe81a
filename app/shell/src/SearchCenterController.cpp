// SearchCenterController: start-up, termination and the relaunch.
#include "shell/SearchCenterController.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>

#include "SourceEvents.h"
#include "searchcenter/QVSearchCenter.h"
#include "shell/DockStatus.h"
#include "shell/EngineLog.h"
#include "shell/FirstAid.h"
#include "shell/HelpCommands.h"
#include "shell/IndexUpdateCommands.h"
#include "shell/LocalIndexerLauncher.h"
#include "shell/OpeningRequests.h"
#include "shell/QuorvalApp.h"
#include "shell/RecentFolders.h"
#include "shell/ServerDialogs.h"
#include "shell/ShellDefaults.h"
#include "shell/ShellException.h"
#include "shell/ShellPaths.h"
#include "shell/SoftwareUpdater.h"
#include "shell/StartupChecks.h"
#include "shell/Tips.h"
#include "shell/UpdateCheck.h"
#include "toolbelt/HierarchicalException.h"
#include "toolkit/ApplicationSetup.h"
#include "toolkit/UserDefaults.h"

// The engine's handle, shared by the whole application. It is null until QVInitSearchCenter has
// returned and again after applicationWillTerminate() has released it, so code that can run
// outside that span has to test it first.
QVSearchCenterRef sSearchCenterRef = nullptr;

namespace {
// Set by the constructor and cleared by the destructor, so sharedInstance() gives null outside the
// controller's life.
SearchCenterController* sInstance = nullptr;

// One shared-domain upgrade: importers that must stay disabled, names that no longer apply.
void UpgradeDisabledImporters() {
  // The stored version makes this run once: at version 2 a list of MailTags and Foo becomes Foo
  // and Ziplight and the version becomes 3, after which the early return leaves the user's later
  // changes alone. The list is written before the version, so the upgrade is not marked as done
  // ahead of its result.
  UserDefaults& shared = UserDefaults::sharedUserDefaults();
  if (shared.integerForKey("DisabledMDImportersDefaultVersion") >= 3) return;
  QStringList disabled = shared.stringArrayForKey("DisabledMDImporters");
  if (!disabled.contains("Ziplight")) disabled << "Ziplight";
  for (const char* gone : {"mailTags", "MailTags", "Google Earth"}) disabled.removeAll(gone);
  shared.setStringArray("DisabledMDImporters", disabled);
  shared.setInteger("DisabledMDImportersDefaultVersion", 3);
}
}  // namespace

// Several helpers receive references to others, such as SourceEvents to the server dialogs and
// OpeningRequests to the windows and the index updates. Members are initialised in the order the
// class declares them, so moving a declaration can hand out a reference to something not yet
// built.
SearchCenterController::SearchCenterController(QObject* parent)
    : QObject(parent),
      mWindows(std::make_unique<WindowRegistry>()),
      mServerDialogs(std::make_unique<ServerDialogs>()),
      mSourceEvents(std::make_unique<SourceEvents>(*mServerDialogs)),
      mLocalIndexer(std::make_unique<LocalIndexerLauncher>(mIdlePump)),
      mIndexUpdates(std::make_unique<IndexUpdateCommands>(*this)),
      mHelpCommands(std::make_unique<HelpCommands>(*mWindows)),
      mOpening(std::make_unique<OpeningRequests>(*mWindows, *mIndexUpdates)),
      mRecentFolders(std::make_unique<RecentFolders>()) {
  connect(mIndexUpdates.get(), &IndexUpdateCommands::relaunchRequested, this, &SearchCenterController::relaunch);
  // Read at construction and kept, so the tips shown after start-up get the value as it was before
  // this run could change it.
  mHasAlreadyRunAnyVersion = UserDefaults::standardUserDefaults().boolForKey("FirstTimeAssistantRun");
  sInstance = this;
  // A failed idle pass arrives without a place name, so one is added here before it joins the
  // common error route.
  connect(&mIdlePump, &EngineIdlePump::passFailed, this, [this](const HierarchicalException& e) {
    reportEngineError(e, "[SearchCenterController delayedIdle:]");
  });
  // Errors from the dialogs, the source events and the indexer launcher all end in
  // reportEngineError(), which logs and reports them.
  connect(mServerDialogs.get(), &ServerDialogs::engineErrorOccurred, this, &SearchCenterController::reportEngineError);
  connect(mSourceEvents.get(), &SourceEvents::engineErrorOccurred, this, &SearchCenterController::reportEngineError);
  connect(mLocalIndexer.get(), &LocalIndexerLauncher::engineErrorOccurred, this,
          &SearchCenterController::reportEngineError);
  // The argument is the rebuild flag, so a relaunch requested by the engine's events keeps the
  // existing index.
  connect(mSourceEvents.get(), &SourceEvents::relaunchIndexerRequested, mLocalIndexer.get(),
          [this] { mLocalIndexer->launchIndexer(false); });
  connect(mSourceEvents.get(), &SourceEvents::quitRequested, this, &SearchCenterController::terminate);
  connect(mSourceEvents.get(), &SourceEvents::firstSourceAvailable, this,
          &SearchCenterController::setFirstTimeSourcesReady);
  connect(mLocalIndexer.get(), &LocalIndexerLauncher::launched, this, &SearchCenterController::localIndexerLaunched);
  connect(mLocalIndexer.get(), &LocalIndexerLauncher::quitRequested, this, &SearchCenterController::terminate);
}

SearchCenterController::~SearchCenterController() {
  // Covers an exit that skipped the normal termination; the engine is then still released before
  // the members it calls back into are destroyed.
  if (!mTerminated) applicationWillTerminate();
  if (sInstance == this) sInstance = nullptr;
}

SearchCenterController* SearchCenterController::sharedInstance() { return sInstance; }

bool SearchCenterController::checkAtLaunch() {
  return StartupChecks(UserDefaults::standardUserDefaults()).handleOldIndex(QCoreApplication::applicationVersion());
}

// Start-up runs in a fixed order: clean-up and registered defaults, the engine and its settings,
// the indexer, the first search window, and at last mInitialized. Later steps rely on earlier
// ones, for example the indexer on a live engine handle. An engine failure is reported but does
// not stop the rest, so the window still opens.
void SearchCenterController::applicationWillFinishLaunching() {
  UserDefaults& defaults = UserDefaults::standardUserDefaults();
  StartupChecks checks(defaults);
  checks.cleanupOldLogFiles(QFileInfo(ShellPaths::logPath()).path());
  ShellDefaults::registerAll(defaults);
  SoftwareUpdater(defaults).setupVersionChecking();
  mRecentFolders->load();

  UpgradeDisabledImporters();
  for (const char* domain : {ApplicationSetup::kApplicationDomain, "com.hvnsoft.QuorvalPro"}) {
    UserDefaults(domain).synchronize();
  }
  UserDefaults::sharedUserDefaults().synchronize();
  // The application's own folders: its settings and its index stay the user's alone.
  StartupChecks::setReadWriteFilePermissionsForFile(ShellPaths::preferencesFolder(), false,
                                                    true, true);
  StartupChecks::setReadWriteFilePermissionsForFile(ShellPaths::dataFolder(), false,
                                                    true, true);
  // Paths and URLs that arrive from now on wait for the end of start-up (the next turn of
  // the event loop).
  QTimer::singleShot(0, this, [this] { mOpening->setReadyForOpening(); });

  // Either both keys held down or the stored flag opens First Aid. The flag is removed before
  // First Aid runs, so it works for one start only, even if that run does not end normally. This
  // comes before the engine is created.
  if ((keyIsDown(55) && keyIsDown(58)) || defaults.boolForKey("ShowFirstAidOnStartup")) {
    defaults.removeObjectForKey("ShowFirstAidOnStartup");
    FirstAid::run();
  }

  try {
    sSearchCenterRef = QVInitSearchCenter(&EngineIdlePump::idleCallback, &mIdlePump, nullptr, nullptr,
                                          ShellDefaults::maxConcurrentIndexUpdates(defaults));
    // The pump gets its engine calls and the event handlers are registered before the settings are
    // read, since that reading can already start sessions and raise events.
    mIdlePump.setEngineCalls(EngineIdlePump::callsFor(sSearchCenterRef));
    mSourceEvents->registerWith(sSearchCenterRef);
    // The log first: reading the settings starts the remembered servers' sessions, whose
    // lines (why one was dropped) must not be lost.
    const QString logPath = ShellPaths::logPath();
    // The log's folder is created first, as it may not exist on a first run.
    QDir().mkpath(QFileInfo(logPath).path());
    QVSetLogPath(sSearchCenterRef, logPath.toUtf8().constData());
    // Stays 0 unless the engine reports a leftover indexer while it reads the settings.
    uint8_t stale = 0;
    QVReadSearchCenterSettings(sSearchCenterRef, ShellPaths::searchCenterSettingsPath().toUtf8().constData(), &stale);
    QVSearchCenterSetHistorySettings(sSearchCenterRef, -1, false, false, false, false, false);
    if (stale) {
      // The engine found an indexer of an earlier run still holding the index; it is left to
      // end by itself (never killed by name: it may belong to another session).
      EngineLog::line("a local indexer of a previous run is still running");
    }
  } catch (const HierarchicalException& e) {
    // If the initialisation itself failed, the handle is still null and the indexer is not started
    // below. If a later call failed, the handle stays set and start-up goes on with it.
    reportEngineError(e, "[SearchCenterController applicationWillFinishLaunching:]");
  }

  // A request for one rebuild: the key is removed before the launch, so the next start does not
  // rebuild again. It is used up even when no local indexer is launched.
  const bool rebuild = defaults.boolForKey("rebuildIndexAtStartup");
  if (rebuild) defaults.removeObjectForKey("rebuildIndexAtStartup");
  mShouldHaveLocalIndexer = defaults.boolForKey("LaunchLocalIndexer");
  if (mShouldHaveLocalIndexer && sSearchCenterRef) mLocalIndexer->launchIndexer(rebuild);

  newSearch();

  ShellDefaults::upgradeOpenDocumentsInTabs(defaults);
  mShowThumbnailPopover = defaults.boolForKey("ShowThumbnailPopover");
  mDockStatus = std::make_unique<DockStatus>();
  // Only when the user turned automatic checks on, and once a day.
  mHelpCommands->updateCheck().checkInBackgroundIfDue();
  // Set last, because applicationShouldHandleReopen() opens no window of its own until start-up
  // has created the first one.
  mInitialized = true;
}

void SearchCenterController::applicationDidFinishLaunching() {
  // The tip waits 100 milliseconds in the event loop, so this method returns at once. With the
  // controller as context, the call is dropped if the controller is destroyed first.
  QTimer::singleShot(100, this, [this] {
    mApplicationDidFinishLaunchingAndInitializing = true;
    Tips::tips().showTipAutomatically(mHasAlreadyRunAnyVersion);
  });
}

// Shuts down in order: history, indexer, windows, settings, engine. The flag at the top lets both
// the application and the destructor call it, with only the first call doing the work. Engine
// errors are only logged here, so that a failure in one step does not keep the later ones from
// running.
void SearchCenterController::applicationWillTerminate() {
  if (mTerminated) return;
  mTerminated = true;
  if (sSearchCenterRef) {
    try {
      int32_t count = 0;
      bool flags[5] = {};
      QVSearchCenterGetHistorySettings(sSearchCenterRef, &count, &flags[0], &flags[1], &flags[2],
                                       &flags[3], &flags[4]);
      // A count of 0 or less clears the history, while 20 keeps it. This happens before the
      // settings are written below. The five flags are fetched only because the call returns them
      // along with the count.
      if (count <= 0) {
        QVClearHistory(sSearchCenterRef);
        EngineLog::line(QString("quit: history cleared (count %1)").arg(count));
      }
    } catch (const HierarchicalException& e) {
      EngineLog::line(ShellException::hierarchicalReason(e, "[SearchCenterController applicationWillTerminate:]"));
    }
  }
  // The indexer, the windows and the dialogs are closed while the engine still exists, so whatever
  // they do on closing can still reach it.
  mLocalIndexer->stop();
  mDockStatus.reset();
  mHelpCommands->closeHelpWindow();
  closePreferences();
  if (IndexManagementOpener* indexes = IndexManagementOpener::installed()) indexes->closeIndexManagement();
  mWindows->closeAll();
  mServerDialogs->closeAll();
  if (sSearchCenterRef) {
    try {
      // Written after everything is closed, so that changes made during closing are included, and
      // before the release, which ends the use of the handle.
      QVWriteSearchCenterSettings(sSearchCenterRef);
      EngineLog::line("quit: settings written");
    } catch (const HierarchicalException& e) {
      EngineLog::line(ShellException::hierarchicalReason(e, "[SearchCenterController applicationWillTerminate:]"));
    }
    EngineLog::line("quit: search center released");
    // The idle pump lets go of the engine before the release, so a late idle pass cannot call into
    // an engine that is gone. The handle is then set to null for the code that tests it.
    mIdlePump.clearEngineCalls();
    QVReleaseSearchCenter(sSearchCenterRef);
    sSearchCenterRef = nullptr;
  }
}

// Saves the settings each time the application loses the focus, so a later crash costs less. A
// failure is only logged, as an alert would interrupt the user in another program.
void SearchCenterController::applicationWillResignActive() {
  if (!sSearchCenterRef) return;
  try {
    QVWriteSearchCenterSettings(sSearchCenterRef);
  } catch (const HierarchicalException& e) {
    EngineLog::line(ShellException::hierarchicalReason(e, "[SearchCenterController applicationWillResignActive:]"));
  }
}

// True means nothing was done here, because start-up is still running or a search window exists.
// False means that no window was left and this method has opened one itself.
bool SearchCenterController::applicationShouldHandleReopen() {
  if (!mInitialized || !mWindows->searchWindows().empty()) return true;
  newSearch();
  return false;
}

// Listeners of the signal run before the event loop is told to quit, so they can still prepare for
// the end.
void SearchCenterController::terminate() {
  emit terminateRequested();
  QCoreApplication::quit();
}

// The exception is converted once, so the log and the report to the user carry the same reason.
// The place names the operation that failed.
void SearchCenterController::reportEngineError(const HierarchicalException& e, const QString& place) {
  const ShellException shell = ShellException::fromHierarchical(e, place);
  EngineLog::line(shell.reason());
  QuorvalApp::reportException(shell.name(), shell.reason(), QString());
}

// The agents are told to quit first, while the launcher and the event loop are still working.
void SearchCenterController::quitAppAndAgents() {
  mLocalIndexer->quitAgents();
  terminate();
}

// The new copy is started while this one still runs and is given its process id to wait for.
// terminate() therefore comes last: the waiting copy can go on only when this process has ended.
void SearchCenterController::relaunch() {
  UserDefaults report("com.hvnsoft.quorvalreport");
  report.setString("relaunchAppName", QCoreApplication::applicationName());
  report.flush();  // the new copy reads it as it starts
  // The new copy waits for this one to end before it claims the session (one copy runs).
  QProcess::startDetached(QCoreApplication::applicationFilePath(),
                          {QString("--relaunch-after=%1").arg(QCoreApplication::applicationPid())});
  EngineLog::line("relaunching");
  terminate();
}
