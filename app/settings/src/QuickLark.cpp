/*
 * Starts and stops a helper program and signals it over the session D-Bus. Whether it runs is read
 * from the registration of its service name, not from a process id, so a helper started elsewhere
 * counts too. updateQuickLarkStatus uses this to bring the helper in line with a setting.
 */
#include "settings/QuickLark.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QFileInfo>
#include <QProcess>

#include "bedrock/CPreferences.h"
#include "searchcenter/QVSearchCenter.h"
#include "shell/SearchCenterController.h"
#include "shell/ShellPaths.h"

bool QuickLark::isRunning() {
  QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
  return bus && bus->isServiceRegistered(kService);
}

// True means only that the process was launched; its service may not be registered yet, so
// isRunning can still answer false right afterwards.
bool QuickLark::start(QString* message) {
  const QString program = ShellPaths::helperProgramPath(kProgram);
  if (!QFileInfo(program).isExecutable()) {
    if (message) *message = QStringLiteral("no helper at %1").arg(program);
    return false;
  }
  const bool started = QProcess::startDetached(program, {});
  if (message) *message = started ? QString() : QStringLiteral("%1 did not start").arg(program);
  return started;
}

// NoBlock waits for no reply, so the helper may still be running on return.
void QuickLark::stop() {
  if (!isRunning()) return;
  QDBusConnection::sessionBus().call(QDBusMessage::createMethodCall(kService, kPath, kInterface, "Quit"),
                                     QDBus::NoBlock);
}

void QuickLark::updateQuickLarkStatus(bool enabled) {
  if (!enabled) {
    stop();
    return;
  }
  if (isRunning()) return;
  QString message;
  bool started = start(&message);
  if (!started) {  // once more, from a stopped state
    stop();
    started = start(&message);
  }
  if (!message.isEmpty() && sSearchCenterRef)
    QVTimedLog(sSearchCenterRef, "Launching system menu %s: %s\n", started ? "succeeded" : "failed",
               message.toUtf8().constData());
}

void QuickLark::postPrefsUpdated() {
  QDBusConnection::sessionBus().send(QDBusMessage::createSignal(kPath, kInterface, kPrefsUpdated));
}
