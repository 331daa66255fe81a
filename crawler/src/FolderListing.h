// FolderListing: one folder's entries as the file system lists them ("." and ".." left
// out), each with the facts of one look at it and the names of its extended attributes,
// read relative to the folder while it was open (the listing holds no descriptor).
//
// A value owned by one thread at a time; Read may run on any thread. Nothing here throws but
// std::bad_alloc.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "gleaners/FileSpecCachedInfo.h"

struct FolderListing {
  struct Entry {
    std::string name;
    unsigned char kind = 0;  // the listing's entry kind (DT_REG, DT_DIR, DT_LNK, DT_UNKNOWN…)
    int factsError = 0;      // ReadFacts's result
    // Their folderFd is -1 (the folder is closed), their attributeNames those below.
    FileSpecCachedInfo::Facts facts;
    std::vector<std::string> attributeNames;  // its extended attributes' names
  };

  // Lists the folder at `path` and looks at every entry. Null when the folder cannot be
  // opened or its listing breaks off: the walk then lists it itself and reports why.
  static std::unique_ptr<FolderListing> Read(const std::string& path);

  // Whether the entry is an item of a walk: a file or a folder (not following a link), or
  // a link to a file. A link is never entered: a link to a folder (maybe an ancestor) is
  // left out.
  static bool IsCollectable(const Entry& entry);
  // Whether the entry is a folder the walk may enter (no link).
  static bool IsFolder(const Entry& entry);

  std::vector<Entry> entries;
};
