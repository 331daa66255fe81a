// RemoteBrowserChoice: what a server file browser lets the user choose: which kinds of item
// may be chosen, and the file name extensions one of which a chosen item must have (none
// given: any). Immutable once made.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <string>

#include "RemoteBrowserColumns.h"

struct RemoteBrowserChoice {
  bool canChooseFile = false;
  bool canChooseFolder = false;
  bool canChooseAlias = false;
  bool canChooseDiskImage = false;
  std::optional<QStringList> allowedExtensions;

  // A row the user can select: a folder (to open it) or an item of a choosable kind.
  bool rowEnabled(const BrowserItem& item) const;
  // The item may be confirmed: of a choosable kind, with an allowed extension (compared
  // exactly, case included).
  bool confirmable(const BrowserItem& item) const;

  // The extension of a path's last component ("" when its name has no dot past the first
  // character); components end at "/" or "\".
  static QString extensionOf(const std::string& path);
  // A name that makes one item inside a folder: not empty, not "." or "..", no separator.
  static bool isPlainName(const QString& name);
};
