// ReportHandOff: a problem report handed to the report helper program (which sends it and may
// quit the application and its agents); when the helper is not installed, the user is told
// where the logs are. Static only; main thread only (it may show an alert).
#pragma once

#include <QString>

class ReportHandOff {
public:
  // Writes the request (domain "com.hvnsoft.quorvalreport"), then starts the helper; answers
  // whether it started.
  static bool launchSendReportHelperAndQuitApp(bool quitApp, bool quitAgents, const QString& title,
                                               const QString& details);
  // A report the user asked for from an alert: logged, then handed over (nothing quits).
  static void sendReport(const QString& title, const QString& details);
};
