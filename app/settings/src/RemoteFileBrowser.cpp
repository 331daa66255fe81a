#include "settings/RemoteFileBrowser.h"

QString RemoteFileBrowser::chooseFile(bool, bool, bool, bool, const std::optional<QStringList>&, bool,
                                      bool, QVServerSettingsRef, const QString&, int32_t) {
  return QString();
}

QString RemoteFileBrowser::saveFileInDefaultFolder(const QString&, const QString&, bool,
                                                   QVServerSettingsRef) {
  return QString();
}
