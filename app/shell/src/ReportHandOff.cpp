// ReportHandOff: the request written for the report helper, and the logs' folder shown when
// the helper is missing.
#include "shell/ReportHandOff.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include "shell/EngineLog.h"
#include "shell/ShellPaths.h"
#include "shell/SupportInfo.h"
#include "toolkit/Alert.h"
#include "toolkit/AlertFixWidth.h"
#include "toolkit/FileContextual.h"
#include "toolkit/TextFormat.h"
#include "toolkit/ToolkitStrings.h"
#include "toolkit/UserDefaults.h"

namespace {
QString Tr(const char* english) { return QCoreApplication::translate("SearchCenterController", english); }

// The program that sends reports, beside the application.
constexpr const char* kReportHelper = "QuorvalReport";
}  // namespace

bool ReportHandOff::launchSendReportHelperAndQuitApp(bool quitApp, bool quitAgents, const QString& title,
                                                     const QString& details) {
  UserDefaults report("com.hvnsoft.quorvalreport");
  report.setString("relaunchAppName", QCoreApplication::applicationName());
  report.setBool("quitApp", quitApp);
  report.setBool("quitAgents", quitAgents);
  report.setString("reportAlertTitle", title);
  report.setString("reportAlertDetails", details);
  report.flush();  // the helper reads them as it starts
  const QString helper = ShellPaths::helperProgramPath(kReportHelper);
  if (QFileInfo(helper).isExecutable() && QProcess::startDetached(helper, {})) return true;
  // Without the helper the user sends the logs by hand: say where they are.
  const QString logPath = ShellPaths::logPath();
  const QString folder = QFileInfo(logPath).path();
  const int answer = AlertFixWidth::runModalAlertWithMessage(
      Tr("The report could not be sent"),
      TextFormat::fill(Tr("The program that sends reports is not installed. Please send the logs of the folder "
                          "“%@” to %@ with a description of the problem."),
                       {QDir::toNativeSeparators(folder), SupportInfo::settingsString("Quorval feedback address")}),
      LocalizableTr::tr("OK"), Tr("Show Logs"), QString());
  if (answer == Alert::SecondButton) RevealInFinder(logPath);
  return false;
}

void ReportHandOff::sendReport(const QString& title, const QString& details) {
  EngineLog::line(QString("report: %1\n%2").arg(title, details));
  launchSendReportHelperAndQuitApp(false, false, title, details);
}
