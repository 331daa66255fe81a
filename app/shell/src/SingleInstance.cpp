/*
 * Keeps one running copy per desktop session by owning a D-Bus service name. A copy whose claim
 * fails can hand its arguments to the owner of the name or show that the program is already
 * running. After a relaunch, the wait for the old process belongs before the claim, because that
 * process holds the name until it leaves the bus.
 */
#include "toolkit/ToolkitStrings.h"
#include "shell/SingleInstance.h"

#include <QGuiApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDeadlineTimer>
#include <QThread>
#include <csignal>

#include "shell/ScriptingInterface.h"
#include "toolkit/Alert.h"
#include "toolkit/AlertFixWidth.h"
#include "toolkit/TextFormat.h"

bool SingleInstance::claim() {
  QDBusConnection bus = QDBusConnection::sessionBus();
  // Without a session bus no other copy can be detected, so this one may start.
  if (!bus.isConnected()) return true;
  // Without queueing, a taken name is refused at once; without replacement, a later copy can't
  // take the name from this one.
  const auto reply = bus.interface()->registerService(ScriptingInterface::kService,
                                                      QDBusConnectionInterface::DontQueueService,
                                                      QDBusConnectionInterface::DontAllowReplacement);
  return reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceRegistered;
}

bool SingleInstance::handOver(const QStringList& arguments) {
  QDBusMessage call = QDBusMessage::createMethodCall(ScriptingInterface::kService, ScriptingInterface::kPath,
                                                     ScriptingInterface::kInterface, "OpenArguments");
  call << arguments;
  // Blocks for up to five seconds; a timeout or an error reply counts as a failed hand-over.
  const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 5000);
  return reply.type() == QDBusMessage::ReplyMessage;
}

void SingleInstance::waitForRelaunchingCopy(const QStringList& arguments) {
  static const QString kMarker = QStringLiteral("--relaunch-after=");
  for (const QString& argument : arguments) {
    if (!argument.startsWith(kMarker)) continue;
    // "--relaunch-after=1234" gives 1234, and text that is no number gives 0. Zero and negative
    // values must stop here, because kill() would take them for process groups.
    const pid_t pid = pid_t(argument.mid(kMarker.size()).toLongLong());
    if (pid <= 0) return;
    // Signal 0 sends nothing and only tests whether the process exists. The test is repeated every
    // 50 ms; after 30 seconds the start goes on even if the old process is still there.
    QDeadlineTimer deadline(30000);
    while (::kill(pid, 0) == 0 && !deadline.hasExpired()) QThread::msleep(50);
    return;
  }
}

void SingleInstance::showAlreadyRunning() {
  AlertFixWidth::runModalAlertWithMessage(
      TextFormat::fill(QCoreApplication::translate("SearchCenterController", "%@ is already running"),
                       {QGuiApplication::applicationDisplayName()}),
      QString(), LocalizableTr::tr("Cancel"), QString(), QString());
}
