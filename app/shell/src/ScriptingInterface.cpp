#include "shell/ScriptingInterface.h"

#include <QTimer>

#include <QDBusConnection>
#include <QDBusMetaType>
#include <QWidget>

#include "shell/QuorvalApp.h"
#include "shell/SearchCenterController.h"
#include "shell/OpeningRequests.h"

namespace {
// A D-Bus argument as the commands see it: texts and lists of texts as such, anything else
// (numbers, structures) as a kind no command takes.
QVariant Plain(const QDBusVariant& value) {
  const QVariant v = value.variant();
  if (v.typeId() == QMetaType::QString || v.typeId() == QMetaType::QStringList) return v;
  return QVariant::fromValue(v.typeId());  // an integer: never a text
}
}  // namespace

ScriptingInterface::ScriptingInterface(QObject* parent) : QObject(parent) {}

bool ScriptingInterface::registerObject() {
  qRegisterMetaType<QDBusVariant>();  // before the slots taking it are exported
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return false;
  return bus.registerObject(kPath, this, QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals);
}

QString ScriptingInterface::SearchText(const QDBusVariant& text) {
  return QuorvalApp::searchService(Plain(text));
}

QString ScriptingInterface::SearchFolder(const QDBusVariant& url) {
  return QuorvalApp::searchFolderService(Plain(url));
}

QString ScriptingInterface::UpdateFolders(const QDBusVariant& urls) {
  return QuorvalApp::updateFolderService(Plain(urls));
}

QString ScriptingInterface::Search(const QString& text, const QVariantMap& options) {
  return QuorvalApp::search(text, options);
}

QString ScriptingInterface::UpdateAll() { return QuorvalApp::updateAll(); }

int ScriptingInterface::UpdateFolder(const QDBusVariant& pathOrURL) {
  QString error;
  const int answer = QuorvalApp::updateFolder(Plain(pathOrURL), &error);
  if (!error.isEmpty() && calledFromDBus()) sendErrorReply("com.hvnsoft.Quorval.Error.Engine", error);
  return answer;
}

void ScriptingInterface::OpenArguments(const QStringList& arguments) {
  emit argumentsReceived(arguments);
  SearchCenterController* shell = SearchCenterController::sharedInstance();
  if (!shell) return;
  // The reply goes back to the second copy at once; the paths open on the next turn.
  QTimer::singleShot(0, shell, [shell, arguments] {
    shell->opening().bringToFront();
    shell->opening().openArguments(arguments);
  });
}
