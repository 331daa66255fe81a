/*
 * Offers the server browser as two blocking calls that pack their arguments into a Request, run a
 * dialog over the active window and return a server path. A null string, as distinct from an empty
 * one, means that the user cancelled.
 */
#include "settings/RemoteFileBrowser.h"

#include <QApplication>

#include "RemoteFileBrowserDialog.h"

QString RemoteFileBrowser::chooseFile(bool file, bool folder, bool alias, bool diskImage,
                                      const std::optional<QStringList>& allowedExtensions, bool allowNewFolder,
                                      bool invisible, QVServerSettingsRef server, const QString& selecting,
                                      int32_t action) {
  RemoteFileBrowserDialog::Request request;
  // Filled by position, so the order must follow the fields of RemoteBrowserChoice.
  request.choice = {file, folder, alias, diskImage, allowedExtensions};
  request.allowNewFolder = allowNewFolder;
  request.invisible = invisible;
  request.server = server;
  request.selecting = selecting;
  request.action = action;
  RemoteFileBrowserDialog window(request, QApplication::activeWindow());
  return window.run();
}

QString RemoteFileBrowser::saveFileInDefaultFolder(const QString& folder, const QString& defaultFilename,
                                                   bool invisible, QVServerSettingsRef server) {
  RemoteFileBrowserDialog::Request request;
  // Only folders can be confirmed; plain files are listed but disabled.
  request.choice = {false, true, false, false, std::nullopt};
  request.allowNewFolder = true;
  request.invisible = invisible;
  request.server = server;
  request.selecting = folder;
  request.action = kActionSave;
  request.showSaveAsField = true;
  request.defaultFilename = defaultFilename.isNull() ? QString("") : defaultFilename;
  RemoteFileBrowserDialog window(request, QApplication::activeWindow());
  // run answers with the folder; savePath then joins the dialog's selection with the typed name,
  // so the dialog must still exist here.
  return window.run().isNull() ? QString() : window.savePath();
}
