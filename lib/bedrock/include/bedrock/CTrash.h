// CTrash: the freedesktop trash (the desktop's shared "Trash can" convention).
//
// An item on the volume of the user's data folder goes to the home trash,
// $XDG_DATA_HOME/Trash; an item on another volume to that volume's trash: "$top/.Trash/$uid"
// when the volume has an administrator-made ".Trash" (a real folder with the sticky bit),
// else "$top/.Trash-$uid" (made 0700 when missing). Each trashed item gets its ".trashinfo"
// (original path, percent-encoded, and deletion date) under "info/" and is renamed into
// "files/" under the same unique name, so that file managers can list and restore it.
// Nothing is ever copied across volumes. Safe for concurrent use: names are reserved with
// O_EXCL on the info file.
#pragma once

#include <string>

class CTrash {
public:
  // Moves `path` (file, folder or link; a link is moved, not its target) into its trash.
  // On success returns true and, when asked, the item's new path. False when the item does
  // not exist or no trash on its volume can take it; the item is then left where it was.
  // Never throws.
  static bool MoveToTrash(const std::string& path, std::string* trashedPath = nullptr);

  // The trash folder (holding "files" and "info") that MoveToTrash would use for `path`;
  // empty when there is none. Made when missing.
  static std::string TrashFolderFor(const std::string& path);

  // "/a b/ü" -> "/a%20b/%C3%BC": the Path= form of a ".trashinfo" (RFC 2396 escaping of
  // everything but unreserved characters and "/").
  static std::string EncodePath(const std::string& path);
};
