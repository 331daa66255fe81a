/*
 * Decides from an item's kind flags and its path's extension which rows can be selected and which
 * confirmed. Folders stay selectable even when they cannot be confirmed, so that the user can walk
 * through them.
 */
#include "RemoteBrowserChoice.h"

bool RemoteBrowserChoice::rowEnabled(const BrowserItem& item) const {
  return item.isFolder || (item.isFile && canChooseFile) || (item.isAlias && canChooseAlias) ||
         (item.isDiskImage && canChooseDiskImage);
}

// Given extensions apply to folders too: a folder named Music has the extension "" and fails
// unless the list holds an empty entry.
bool RemoteBrowserChoice::confirmable(const BrowserItem& item) const {
  const bool kind = (item.isFolder && canChooseFolder) || (!item.isFolder && canChooseFile) ||
                    (item.isAlias && canChooseAlias) || (item.isDiskImage && canChooseDiskImage);
  if (!kind) return false;
  return !allowedExtensions || allowedExtensions->contains(extensionOf(item.path), Qt::CaseSensitive);
}

// Example: "/srv/a.tar.gz" gives "gz", "/srv.d/readme" gives "", and ".profile" gives "" because
// its dot is at index 0.
QString RemoteBrowserChoice::extensionOf(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) return QString();
  return QString::fromUtf8(name.substr(dot + 1));
}

bool RemoteBrowserChoice::isPlainName(const QString& name) {
  return !name.isEmpty() && name != u"." && name != u".." && !name.contains(u'/') && !name.contains(u'\\');
}
