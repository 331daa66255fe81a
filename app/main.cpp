// quorval-search: starts the application "Quorval Search". One copy runs per session: a
// second one hands its arguments to the first over D-Bus and ends. The shell controller then
// creates the engine, launches the local indexer and opens the first search window.
#include <QIcon>
#include <QStandardPaths>
#include <QTimer>

#include "preview/PdfTextCache.h"
#include "preview/PreviewInstaller.h"
#include "preview/PreviewWindow.h"
#include "search/SearchWindow.h"
#include "settings/Preferences.h"
#include "settings/QuickLark.h"
#include "settings/SettingsController.h"
#include "shell/QuorvalApp.h"
#include "shell/ScriptingInterface.h"
#include "shell/SearchCenterController.h"
#include "shell/SingleInstance.h"
#include "shell/TerminationSignals.h"
#include "toolkit/ApplicationSetup.h"

int main(int argc, char** argv) {
  QuorvalApp app(argc, argv);
  ApplicationSetup::configure(app);
  app.setApplicationVersion(QUORVAL_VERSION);
  app.setDesktopFileName("quorval-search");
  app.setWindowIcon(QIcon::fromTheme("quorval-search", QIcon(":/quorval-search.svg")));

  // A relaunch (to rebuild the index) starts before the copy that asked for it has ended.
  SingleInstance::waitForRelaunchingCopy(app.arguments());
  if (!SingleInstance::claim()) {
    SingleInstance::handOver(app.arguments().mid(1));
    SingleInstance::showAlreadyRunning();
    return 0;
  }

  TerminationSignals::install();
  SearchWindow::installFactory();
  PreviewInstaller::installInSearchTabs();
  PreviewWindow::installFactory();
  // Long PDF texts are kept in the preview caches so that a second look is instant.
  PdfTextCache::setShared(std::make_shared<PdfTextCache>());
  Preferences::installOpener();
  SettingsController::installOpener();
  SearchCenterController controller;
  if (!controller.checkAtLaunch()) return 0;
  ScriptingInterface scripting;
  scripting.registerObject();
  // The index management window applies its edits while the engine is still there.
  QObject::connect(&app, &QCoreApplication::aboutToQuit, &controller, [] {
    if (IndexManagementOpener* indexes = IndexManagementOpener::installed()) indexes->closeIndexManagement();
    QuickLark::stop();  // the tray helper ends with the application
  });
  QObject::connect(&app, &QCoreApplication::aboutToQuit, &controller,
                   &SearchCenterController::applicationWillTerminate);
  controller.applicationWillFinishLaunching();
  // Files, folders and URLs of the command line open once start-up is over.
  controller.openArguments(app.arguments().mid(1));
  QTimer::singleShot(0, &controller, &SearchCenterController::applicationDidFinishLaunching);
  return app.exec();
}
