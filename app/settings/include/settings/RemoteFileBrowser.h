// RemoteFileBrowser: a modal column browser over the files of an index server's machine,
// used wherever a file or folder that lives on a server is chosen or a new file is saved
// there. Everything it lists comes from the engine's server file operations; the listed
// folders are kept while it runs. Main thread only (each listing waits for the engine).
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "searchcenter/QVTypes.h"

class RemoteFileBrowser {
public:
  // Titles of the confirm button: "Open", "Save"; any other value keeps "Choose".
  enum Action : int32_t { kActionChoose = 0, kActionOpen = 1, kActionSave = 2 };

  // The chosen item's server path, or a null QString when cancelled. Extensions compare
  // exactly; no list accepts every extension.
  static QString chooseFile(bool file, bool folder, bool alias, bool diskImage,
                            const std::optional<QStringList>& allowedExtensions, bool allowNewFolder,
                            bool invisible, QVServerSettingsRef server, const QString& selecting,
                            int32_t action);
  // The full server path of the file to write (the chosen folder joined with the typed
  // name), or a null QString.
  static QString saveFileInDefaultFolder(const QString& folder, const QString& defaultFilename,
                                         bool invisible, QVServerSettingsRef server);
};
