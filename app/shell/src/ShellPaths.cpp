// ShellPaths: the application's folders under the standard containers.
#include "shell/ShellPaths.h"

#include <QCoreApplication>
#include <QDir>

#include "bedrock/CFileSpec.h"
#include "toolkit/ApplicationSetup.h"

namespace {
// Empty means that no folder was set; helperProgramPath then uses the application's own folder.
QString sHelperFolder;

QString StdFolder(CBasicFileSpec::StdContainerEnum container) {
  return QString::fromStdString(CFileSpec(container, "").GetFullPath());
}
}  // namespace

QString ShellPaths::preferencesFolder() { return StdFolder(CBasicFileSpec::kPreferencesFolder) + "/Quorval"; }

QString ShellPaths::dataFolder() { return StdFolder(CBasicFileSpec::kUserAppSupport) + "/Quorval"; }

QString ShellPaths::getMainIndexPathForQVVersion(int version) {
  const QString folder = dataFolder();
  QDir().mkpath(folder);  // a failure shows later, when the indexer opens the index
  // Version 1 selects "Index.qvindex"; any other number gives "Main Index.qvindex".
  return folder + "/" + (version == 1 ? "Index.qvindex" : "Main Index.qvindex");
}

QString ShellPaths::searchCenterSettingsPath() {
  const QString folder = preferencesFolder();
  // Creates the folder, with its parents, before the path is handed out, so that a first start can
  // write its settings there.
  QDir().mkpath(folder);
  return folder + "/" + ApplicationSetup::kApplicationDomain + ".prefs";
}

// Creates nothing, unlike the index and settings paths: whoever opens the log needs the folder to
// exist.
QString ShellPaths::logPath() { return dataFolder() + "/Quorval Personal.log"; }

void ShellPaths::setHelperProgramFolder(const QString& folder) { sHelperFolder = folder; }

QString ShellPaths::helperProgramPath(const char* program) {
  // Decided at each call, so a folder set later affects only later paths, and setting an empty one
  // brings back the application's folder.
  const QString folder = sHelperFolder.isEmpty() ? QCoreApplication::applicationDirPath() : sHelperFolder;
  return folder + "/" + program;
}
