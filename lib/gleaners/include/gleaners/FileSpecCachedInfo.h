// FileSpecCachedInfo: the facts of one file-system item that the crawler and the extractors
// ask for again and again (names, dates, size, kind), read from the file system once, at
// the first question that needs them, and kept for the object's life.
//
// A value owned by its caller; one thread at a time (not safe for concurrent access).
// Dates are UTC seconds since 1970. A symbolic link reports its target's facts (its own
// when the target is missing). Questions about names never throw; the first question that
// needs the file system's facts throws HierarchicalException ("file", kFileInfo, reason,
// errno, path) when the item cannot be examined. A caller that has already looked at the
// item (a folder walk) hands its facts to the constructor, so the item is not examined twice.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "bedrock/CFileSpec.h"

class FileSpecCachedInfo {
public:
  // What the file system says about an item: the facts of what it stands for (a link's
  // target; the link itself when the target is missing) and the link's own dates.
  struct Facts {
    bool exists = false;        // something is there (a dangling link counts)
    bool isLinkItself = false;  // the item is a symbolic link
    uint32_t mode = 0;          // st_mode of what the item stands for
    int64_t modifDate = 0;
    int64_t attribDate = 0;
    int64_t creationDate = 0;   // birth time where known, else the modification date
    int64_t size = 0;
    int64_t ownModifDate = 0;   // of the item itself (differs from the above for a link)
    int64_t ownAttribDate = 0;
    // Which file this is and the last change of its content or status, in nanoseconds,
    // of what the item stands for: equal for two looks, the content has not changed.
    uint64_t device = 0;
    uint64_t inode = 0;
    int64_t changeNs = 0;
    // The open folder the item was examined relative to, -1 when by its path. Not owned:
    // whoever holds these facts uses it only while its owner keeps it open.
    int folderFd = -1;
    // The names of the item's extended attributes when they were listed with the facts,
    // null when not (ReadFacts does not list them). Not owned, as folderFd.
    const std::vector<std::string>* attributeNames = nullptr;
  };
  // Examines `path`, relative to the open folder `folderFd` (AT_FDCWD: the path alone), with
  // one status call, two for a link. Returns 0, or the errno of the failure: `exists` then
  // tells whether the item is there at all (a link whose target cannot be examined for
  // another reason than its absence). Never throws.
  static int ReadFacts(int folderFd, const char* path, Facts& facts);

  explicit FileSpecCachedInfo(const CFileSpec& spec);
  // With the facts ReadFacts gave for `spec` without error.
  FileSpecCachedInfo(const CFileSpec& spec, const Facts& facts);

  const CFileSpec& GetFileSpec() const { return mSpec; }

  std::u16string GetFileName() const { return mSpec.GetNameUTF16(); }
  std::u16string GetFullPath() const { return mSpec.GetFullPathUTF16(); }
  const std::string& GetFullPath8bit() const { return mSpec.GetFullPath(); }
  // The extension without the dot; "" when none.
  const std::u16string& GetExtension() const { return mExtension; }
  // True when the extension is `extension` (no dot), ASCII case ignored.
  bool HasExtension(const char16_t* extension) const;

  // Type and creator codes: this platform keeps none, so both are 0. Either may be null.
  void GetFileTypeCreator(uint32_t* type, uint32_t* creator) const;

  bool IsFolder() { return IsFolder(true); }
  // With `resolveAliases` false a symbolic link to a folder is no folder.
  bool IsFolder(bool resolveAliases);
  // False for items whose name starts with "." (kept out of view by convention).
  bool IsVisible() const { return !mSpec.IsInvisible(); }
  // A folder that is a document of its own (a package, by its extension).
  bool IsOpaqueFolder();

  int64_t GetFileModifDateUTC();
  int64_t GetFileAttributesModifDateUTC();
  // Birth time where the file system records it, else the modification date.
  int64_t GetFileCreationDateUTC();
  int64_t GetFileSize();
  // Coloured labels 0 to 7: none on this platform (0).
  unsigned GetFileLabel() const { return 0; }
  // The open folder the facts were read relative to and the item's name in it (-1 and null
  // when the facts were read by path), for further questions relative to that folder.
  int GetFolderDescriptor() const { return mLoaded ? mFacts.folderFd : -1; }
  const char* GetNameInFolder() const;
  // The names of the extended attributes listed with the facts; null when they were not.
  const std::vector<std::string>* GetListedAttributeNames() const {
    return mLoaded ? mFacts.attributeNames : nullptr;
  }
  // All the facts at once.
  const Facts& GetFacts() {
    Load();
    return mFacts;
  }

private:
  void Load();

  CFileSpec mSpec;
  std::u16string mExtension;
  bool mLoaded = false;
  Facts mFacts;
};
