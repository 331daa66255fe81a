/*
 * Makes a files table work on a server's paths once a server is set; with a null server the
 * overrides fall back to the local table. With one, choosing goes through the server browser and
 * existence through the shared cache of server answers, while double-clicks do nothing.
 */
#include "settings/RemoteFilesTable.h"

#include "settings/RemoteFileBrowser.h"
#include "settings/RemoteFileExistsCache.h"
#include "shell/SearchCenterController.h"

namespace {
constexpr int32_t kAltKeyCode = 58;  // shows invisible items in the browser
}

RemoteFilesTable::RemoteFilesTable(QWidget* parent) : FilesTable(parent) {}

void RemoteFilesTable::setRemoteServer(QVServerSettingsRef server) {
  mRemoteServer = server;
  FilesTableOptions local = options();
  local.localFilesystem = server == nullptr;
  setOptions(local);
}

bool RemoteFilesTable::chooseFiles(bool multiple, std::function<void(const QStringList&)> done) {
  if (!mRemoteServer) return FilesTable::chooseFiles(multiple, std::move(done));
  const QString path = RemoteFileBrowser::chooseFile(
      options().acceptFiles, options().acceptFolders, options().acceptAliases, options().acceptDiskImages,
      std::nullopt, false,
      SearchCenterController::keyIsDown(kAltKeyCode), mRemoteServer, QString(), RemoteFileBrowser::kActionChoose);
  // The remote browser gives one path at most, so `multiple` has no effect here. A null path still
  // calls done, with an empty list.
  done(path.isNull() ? QStringList() : QStringList{path});
  return true;
}

void RemoteFilesTable::doubleClick(int row) {
  // A server's path cannot be opened or revealed from this machine.
  if (!mRemoteServer) FilesTable::doubleClick(row);
}

bool RemoteFilesTable::fileExists(const QString& path) const {
  if (path.isNull() || !mRemoteServer) return FilesTable::fileExists(path);
  return RemoteFileExistsCache::fileExists(mRemoteServer, path);
}
