// SearchCenterController: the application-wide menu commands (About, help pages, web pages,
// feedback) and the relaunch and report hand-offs.
#include <QCoreApplication>
#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>

#include "shell/AboutBox.h"
#include "shell/HelpWindow.h"
#include "shell/SatchelFeatures.h"
#include "shell/SearchCenterController.h"

#include "shell/UpdateCheck.h"
#include "shell/SupportInfo.h"
#include "shell/VersionChecker.h"
#include "toolkit/Alert.h"
#include "toolkit/AlertFixWidth.h"
#include "toolkit/FileContextual.h"
#include "toolkit/TextFormat.h"
#include "toolkit/ToolkitStrings.h"
#include "toolkit/UserDefaults.h"

namespace {
// The context must match the one the translations are filed under, or the English text is shown.
QString Tr(const char* english) { return QCoreApplication::translate("SearchCenterController", english); }

// The key names an entry of the support settings, not an address: the address is looked up at the
// time of the call.
void OpenSettingsAddress(const char* key) { QDesktopServices::openUrl(QUrl(SupportInfo::settingsString(key))); }

// The program that sends reports, beside the application.
constexpr const char* kReportHelper = "QuorvalReport";
}  // namespace

void SearchCenterController::checkForUpdates() { mUpdateCheck->checkForUpdates(); }

void SearchCenterController::discoverSatchel() { SatchelFeatures::run(0); }

// The last window in the registry's list becomes the parent, or none when no search window is
// open. The box is shown without blocking and nothing here keeps a pointer to it, so it has to
// delete itself on closing.
void SearchCenterController::aboutBox() {
  auto* box = new AboutBox(mWindows->searchWindows().empty() ? nullptr : mWindows->searchWindows().back()->window());
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->show();
  box->raise();
  box->activateWindow();
}

// Null while no help window is held; unlike help(), asking here does not create one.
HelpWindow* SearchCenterController::helpWindow() const { return mHelpWindow.data(); }

void SearchCenterController::help() {
  // The window is created on first use and then shared with searchPatternHelp(), so a second help
  // command turns the page of the same window.
  if (!mHelpWindow) mHelpWindow = new HelpWindow;
  mHelpWindow->showPage(HelpWindow::userGuidePage());
}

// The anchor is handed on with the page, so the caller can choose the passage to show.
void SearchCenterController::searchPatternHelp(const QString& anchor) {
  if (!mHelpWindow) mHelpWindow = new HelpWindow;
  mHelpWindow->showPage(HelpWindow::searchPatternHelpPage(), anchor);
}

void SearchCenterController::gettingStarted() { OpenSettingsAddress("Quorval getting started URL"); }

void SearchCenterController::goToWebSite() { OpenSettingsAddress("Quorval web site"); }

void SearchCenterController::quorvalDiscussionGroup() { OpenSettingsAddress("Quorval user forum"); }

void SearchCenterController::releaseNotes() {
  QDesktopServices::openUrl(SupportInfo::releaseNotes(VersionChecker::currentAppVersionIsBeta(true, true, true)));
}

void SearchCenterController::sendMessageToSupport() {
  // The seed is the current time in whole seconds. The function given to ticketSubject draws from
  // this one generator and returns 0 to n - 1, so 0 to 9 for n = 10.
  QRandomGenerator random(quint32(QDateTime::currentSecsSinceEpoch()));
  const QString subject = SupportInfo::ticketSubject([&random](int n) { return int(random.bounded(n)); });
  QDesktopServices::openUrl(SupportInfo::feedbackMail(subject));
}

// The order matters: the name is stored first, then the new copy is started with this process's id
// (id 4321 gives --relaunch-after=4321), and only then does this copy end.
void SearchCenterController::relaunch() {
  UserDefaults report("com.hvnsoft.quorvalreport");
  report.setString("relaunchAppName", QCoreApplication::applicationName());
  report.synchronize();
  // The new copy waits for this one to end before it claims the session (one copy runs).
  QProcess::startDetached(QCoreApplication::applicationFilePath(),
                          {QString("--relaunch-after=%1").arg(QCoreApplication::applicationPid())});
  log("relaunching");
  terminate();
}

// Stores the request in the report domain, then starts the helper, and returns true only if that
// start succeeded. Both quit flags are merely passed on in the settings; nothing here ends the
// application. When the start fails, the user sees an alert and the result is false.
bool SearchCenterController::launchSendReportHelperAndQuitApp(bool quitApp, bool quitAgents, const QString& title,
                                                              const QString& details) {
  UserDefaults report("com.hvnsoft.quorvalreport");
  report.setString("relaunchAppName", QCoreApplication::applicationName());
  report.setBool("quitApp", quitApp);
  report.setBool("quitAgents", quitAgents);
  report.setString("reportAlertTitle", title);
  report.setString("reportAlertDetails", details);
  // Written out before the helper starts, because the helper is a separate process and gets no
  // arguments: these settings are its only input from here.
  report.synchronize();
  const QString helper = helperProgramPath(kReportHelper);
  // A helper that is present but fails to start falls through to the alert, just as a missing one
  // does.
  if (QFileInfo(helper).isExecutable() && QProcess::startDetached(helper, {})) return true;
  // Without the helper the user sends the logs by hand: say where they are.
  const QString folder = QFileInfo(logPath()).path();
  const int answer = AlertFixWidth::runModalAlertWithMessage(
      Tr("The report could not be sent"),
      TextFormat::fill(Tr("The program that sends reports is not installed. Please send the logs of the folder "
                          "“%@” to %@ with a description of the problem."),
                       {QDir::toNativeSeparators(folder), SupportInfo::settingsString("Quorval feedback address")}),
      LocalizableTr::tr("OK"), Tr("Show Logs"), QString());
  // The second button is Show Logs, which points to the log file itself, while the alert's text
  // names its folder. Any other answer only closes the alert.
  if (answer == Alert::SecondButton) RevealInFinder(logPath());
  return false;
}
