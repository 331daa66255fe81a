/*
 * Keeps the facts of one file system item so that repeated questions cost one lookup. The getters
 * call Load first, which fills the facts through ReadFacts on the first use; an object constructed
 * with ready facts skips that. ReadFacts reports failure as an errno value, and Load passes it to
 * ThrowFileError. Loaded facts are not refreshed, so later changes to the file do not show.
 */
#include "gleaners/FileSpecCachedInfo.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "bedrock/FileErrors.h"
#include "toolbelt/UTF16Helpers.h"
#include "gleaners/UniformTypes.h"

FileSpecCachedInfo::FileSpecCachedInfo(const CFileSpec& spec)
    : mSpec(spec), mExtension(spec.GetExtensionUTF16()) {}

bool FileSpecCachedInfo::HasExtension(const char16_t* extension) const {
  // A null extension asks whether the file has none. Only ASCII letters are compared without
  // regard to case.
  if (!extension) return mExtension.empty();
  size_t i = 0;
  for (; extension[i]; ++i) {
    if (i >= mExtension.size()) return false;
    char16_t a = mExtension[i], b = extension[i];
    if (a >= u'A' && a <= u'Z') a = char16_t(a - u'A' + u'a');
    if (b >= u'A' && b <= u'Z') b = char16_t(b - u'A' + u'a');
    if (a != b) return false;
  }
  // Rejects a mere prefix: "htm" asked of a file ending in "html" stops at 3 of 4 characters.
  return i == mExtension.size();
}

void FileSpecCachedInfo::GetFileTypeCreator(uint32_t* type, uint32_t* creator) const {
  if (type) *type = 0;
  if (creator) *creator = 0;
}

int FileSpecCachedInfo::ReadFacts(int folderFd, const char* path, Facts& facts) {
  facts = Facts();
  // AT_FDCWD is no real descriptor and is not recorded, so GetNameInFolder can tell the two cases
  // apart.
  if (folderFd != AT_FDCWD) facts.folderFd = folderFd;
  constexpr unsigned kMask = STATX_BASIC_STATS | STATX_BTIME;
  struct statx st {};
  // The item itself first: for anything but a link that is all there is to know.
  if (statx(folderFd, path, AT_SYMLINK_NOFOLLOW | AT_STATX_SYNC_AS_STAT, kMask, &st) != 0)
    return errno;
  facts.exists = true;
  facts.ownModifDate = st.stx_mtime.tv_sec;
  facts.ownAttribDate = st.stx_ctime.tv_sec;
  if (S_ISLNK(st.stx_mode)) {
    facts.isLinkItself = true;
    struct statx target {};
    // From here `st` describes the target, while the two "own" dates above remain those of the
    // link. If the target does not exist, `st` keeps the link's data, and IsFolder is then false.
    if (statx(folderFd, path, AT_STATX_SYNC_AS_STAT, kMask, &target) == 0) st = target;
    else if (errno != ENOENT) return errno;
    // A dangling link: its own facts.
  }
  facts.mode = st.stx_mode;
  facts.size = int64_t(st.stx_size);
  facts.modifDate = st.stx_mtime.tv_sec;
  facts.attribDate = st.stx_ctime.tv_sec;
  // Not every file system reports a birth time; the modification date stands in for it.
  facts.creationDate = (st.stx_mask & STATX_BTIME) ? int64_t(st.stx_btime.tv_sec) : facts.modifDate;
  // Major and minor numbers share one value: major 8, minor 1 gives 0x800000001.
  facts.device = (uint64_t(st.stx_dev_major) << 32) | st.stx_dev_minor;
  facts.inode = st.stx_ino;
  facts.changeNs = int64_t(st.stx_ctime.tv_sec) * 1'000'000'000 + st.stx_ctime.tv_nsec;
  return 0;
}

FileSpecCachedInfo::FileSpecCachedInfo(const CFileSpec& spec, const Facts& facts)
    : mSpec(spec), mExtension(spec.GetExtensionUTF16()), mLoaded(true), mFacts(facts) {}

const char* FileSpecCachedInfo::GetNameInFolder() const {
  // The bare name is useful only relative to the folder descriptor, so without one the answer is
  // null. The pointer leads into mSpec and lasts no longer than it.
  if (GetFolderDescriptor() < 0) return nullptr;
  const char* path = mSpec.c_str();
  const char* slash = std::strrchr(path, '/');
  return slash ? slash + 1 : path;
}

void FileSpecCachedInfo::Load() {
  if (mLoaded) return;
  const std::string& path = mSpec.GetFullPath();
  if (int err = ReadFacts(AT_FDCWD, path.c_str(), mFacts)) ThrowFileError(kFileInfo, err, path);
  mLoaded = true;
}

bool FileSpecCachedInfo::IsFolder(bool resolveAliases) {
  Load();
  // The mode is that of a link's target, so a link to a folder passes the first test and is
  // refused only when aliases are not to be resolved.
  return S_ISDIR(mFacts.mode) && (resolveAliases || !mFacts.isLinkItself);
}

bool FileSpecCachedInfo::IsOpaqueFolder() {
  return IsFolder(true) && IsPackageExtension(ToLowerCopy(mExtension));
}

int64_t FileSpecCachedInfo::GetFileModifDateUTC() {
  Load();
  return mFacts.modifDate;
}

int64_t FileSpecCachedInfo::GetFileAttributesModifDateUTC() {
  Load();
  return mFacts.attribDate;
}

int64_t FileSpecCachedInfo::GetFileCreationDateUTC() {
  Load();
  return mFacts.creationDate;
}

int64_t FileSpecCachedInfo::GetFileSize() {
  Load();
  return mFacts.size;
}
