// CFileSpec: the path of one file-system item, and the facts the workers ask about it.
//
// A value type holding an absolute or relative POSIX path in UTF-8 (UTF-16 on request). It
// does not keep the item open: every question goes to the file system anew. Copyable;
// const methods may be called concurrently, non-const ones need external synchronization.
//
// "Alias" here means a symbolic link; ResolveAlias replaces the path by the link's final
// target. There are no disk images to mount on this platform: IsDiskImage is false and
// ResolveDiskImage changes nothing.
//
// The resolveAliases flag of the tests: true follows a symbolic link to what it points
// to, false looks at the link itself (a link is then neither a file nor a folder).
//
// Errors are HierarchicalExceptions of class "file" (bedrock/FileErrors.h) naming the path.
// Questions whose answer may be "no" (Exists, IsFile, ...) never throw.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "bedrock/CBasicFileSpec.h"

class CFileSpec;
using CFileSpecPtr = std::unique_ptr<CFileSpec>;

class CFileSpec : public CBasicFileSpec {
public:
  CFileSpec() = default;
  explicit CFileSpec(std::string_view utf8Path);
  explicit CFileSpec(const char* utf8Path) : CFileSpec(std::string_view(utf8Path ? utf8Path : "")) {}
  explicit CFileSpec(const std::string& utf8Path) : CFileSpec(std::string_view(utf8Path)) {}
  explicit CFileSpec(std::u16string_view utf16Path);
  explicit CFileSpec(const std::u16string& utf16Path) : CFileSpec(std::u16string_view(utf16Path)) {}
  // `name` inside `folder` (a name may hold further "/"-separated components).
  CFileSpec(const CFileSpec& folder, std::string_view name);
  CFileSpec(const CFileSpec& folder, std::u16string_view name);
  CFileSpec(const CFileSpec& folder, const char* name) : CFileSpec(folder, std::string_view(name)) {}
  // `name` inside a standard container (the container itself when `name` is empty). With
  // `makeUnique`, a number is put before the extension ("temp 2.txt") until the path names
  // nothing that exists; nothing is created. Throws ("file", kFileCreateFolder, ...) when
  // the temporary folder cannot be made.
  CFileSpec(StdContainerEnum container, std::string_view name, bool makeUnique = false);
  CFileSpec(StdContainerEnum container, const char* name, bool makeUnique = false)
      : CFileSpec(container, std::string_view(name ? name : ""), makeUnique) {}
  CFileSpec(StdContainerEnum container, std::u16string_view name, bool makeUnique = false);

  // The folder of a standard container (see CBasicFileSpec.h). Throws as above.
  static std::string GetContainerPath(StdContainerEnum container);

  bool IsEmpty() const { return mPath.empty(); }
  // Exists counts a dangling symbolic link as existing (the link is there).
  bool Exists() const;
  bool IsFile(bool resolveAliases = true) const;
  bool IsFolder(bool resolveAliases = true) const;
  bool IsAlias() const;
  // Replaces the path by the link's final target (made absolute). Returns true when the spec
  // changed, false when it was no link. Throws ("file", kFileResolve, ...) when the target
  // cannot be found; the spec is then unchanged.
  bool ResolveAlias();
  bool IsDiskImage() const { return false; }
  bool ResolveDiskImage() { return false; }
  // True for a name starting with "." (the convention for items kept out of view).
  bool IsInvisible() const;

  const std::string& GetFullPath() const { return mPath; }
  void GetFullPath(std::string& out) const { out = mPath; }
  std::u16string GetFullPathUTF16() const;
  void GetFullPath(std::u16string& out) const { out = GetFullPathUTF16(); }
  const char* c_str() const { return mPath.c_str(); }

  // The last path component ("" for "/"), trailing slashes ignored.
  std::string GetName() const;
  std::u16string GetNameUTF16() const;
  // The extension of the last component without the dot ("" when none; a leading dot, as
  // in ".profile", starts no extension).
  std::string GetExtension() const;
  std::u16string GetExtensionUTF16() const;
  // The same on a bare name, and the name with the extension and its dot removed.
  static std::u16string GetExtension(std::u16string_view name);
  static void RemoveExtension(std::u16string& name);
  static std::string GetExtension8(std::string_view name);
  static void RemoveExtension8(std::string& name);

  // The folder holding the item ("/" for a child of "/"; "." for a bare relative name).
  CFileSpec GetParent() const;
  // `name` inside this folder.
  CFileSpec GetChild(std::string_view name) const { return CFileSpec(*this, name); }

  // Size in bytes of the item (of the target for a link). Throws ("file", kFileInfo, ...).
  int64_t GetSize() const;
  // Dates in UTC seconds since 1970 (the target's for a link). Throw ("file", kFileInfo, ...).
  int64_t GetModificationDate() const;
  int64_t GetAttributeModificationDate() const;  // inode change time
  // Birth time where the file system records it, else the modification date.
  int64_t GetCreationDate() const;

  // Free bytes for this user on the volume of the item (of its nearest existing ancestor
  // when the item does not exist). Throws ("file", kFileInfo, ...).
  uint64_t GetFreeDiskSpace() const;
  // Facts of the volume that holds the item (of its nearest existing ancestor).
  struct VolumeInfo {
    std::string mountPoint;     // also the volume's name for same-volume tests
    std::string fileSystem;     // "ext4", "nfs4", ...
    std::string server;         // "host:/export" for network volumes, else ""
    bool isNetwork = false;
    std::string diskImage;      // the backing file of a loop device, else ""
    int mediumKind = 0;         // 0 unknown, 1 rotating disk, 2 solid state
  };
  // Throws ("file", kFileInfo, ...) when nothing of the path exists.
  VolumeInfo GetVolumeInfo() const;
  std::u16string GetVolumeName() const;

  // Moves the item (a folder with everything inside; a link, not its target) to the
  // desktop's trash (CTrash); deletes it instead when it lies in the temporary-items folder
  // or under $XDG_RUNTIME_DIR (scratch files, which may carry keys) or when its volume has
  // no trash that can take it. Returns false when it is still there; never throws.
  bool DeleteOrTrashWithoutError() const;
  // Deletes a file, link or empty folder. Throws ("file", kFileDelete, ...); a missing item
  // is no error.
  void Delete() const;

  // The uniform type identifier for an item with these attributes: a small table of common
  // extensions ("pdf" → "com.adobe.pdf"), "public.folder" for folders, and for anything
  // unknown "dyn.ext-" + extension ("public.data" with no extension). The type and creator
  // codes are accepted for callers that have them; this platform has none.
  static std::string GetUTIForAttributes(std::u16string_view lowerExtension, uint32_t type,
                                         uint32_t creator, bool isFolder);
  static bool GetUTIForAttributes(std::u16string_view lowerExtension, uint32_t type,
                                  uint32_t creator, bool isFolder, std::string* uti) {
    if (uti) *uti = GetUTIForAttributes(lowerExtension, type, creator, isFolder);
    return true;
  }

  bool operator==(const CFileSpec& other) const { return mPath == other.mPath; }
  bool operator!=(const CFileSpec& other) const { return mPath != other.mPath; }

private:
  void SetPath(std::string path);

  std::string mPath;
};
