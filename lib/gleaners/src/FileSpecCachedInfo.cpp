#include "gleaners/FileSpecCachedInfo.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "bedrock/FileErrors.h"
#include "toolbelt/UTF16Helpers.h"
#include "gleaners/UniformTypes.h"

FileSpecCachedInfo::FileSpecCachedInfo(const CFileSpec& spec)
    : mSpec(spec), mExtension(spec.GetExtensionUTF16()) {}

bool FileSpecCachedInfo::HasExtension(const char16_t* extension) const {
  if (!extension) return mExtension.empty();
  size_t i = 0;
  for (; extension[i]; ++i) {
    if (i >= mExtension.size()) return false;
    char16_t a = mExtension[i], b = extension[i];
    if (a >= u'A' && a <= u'Z') a = char16_t(a - u'A' + u'a');
    if (b >= u'A' && b <= u'Z') b = char16_t(b - u'A' + u'a');
    if (a != b) return false;
  }
  return i == mExtension.size();
}

void FileSpecCachedInfo::GetFileTypeCreator(uint32_t* type, uint32_t* creator) const {
  if (type) *type = 0;
  if (creator) *creator = 0;
}

void FileSpecCachedInfo::Load() {
  if (mLoaded) return;
  const std::string& path = mSpec.GetFullPath();
  struct statx st {};
  int rc = statx(AT_FDCWD, path.c_str(), AT_STATX_SYNC_AS_STAT,
                 STATX_BASIC_STATS | STATX_BTIME, &st);
  if (rc != 0 && errno == ENOENT) {
    // A dangling link: its own facts.
    rc = statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW | AT_STATX_SYNC_AS_STAT,
               STATX_BASIC_STATS | STATX_BTIME, &st);
  }
  if (rc != 0) ThrowFileError(kFileInfo, errno, path);
  struct statx own {};
  mIsLinkItself = statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW | AT_STATX_SYNC_AS_STAT,
                        STATX_TYPE, &own) == 0 &&
                  S_ISLNK(own.stx_mode);
  mIsFolder = S_ISDIR(st.stx_mode);
  mSize = int64_t(st.stx_size);
  mModifDate = st.stx_mtime.tv_sec;
  mAttribDate = st.stx_ctime.tv_sec;
  mCreationDate = (st.stx_mask & STATX_BTIME) ? int64_t(st.stx_btime.tv_sec) : mModifDate;
  mLoaded = true;
}

bool FileSpecCachedInfo::IsFolder(bool resolveAliases) {
  Load();
  return mIsFolder && (resolveAliases || !mIsLinkItself);
}

bool FileSpecCachedInfo::IsOpaqueFolder() {
  return IsFolder(true) && IsPackageExtension(ToLowerCopy(mExtension));
}

int64_t FileSpecCachedInfo::GetFileModifDateUTC() {
  Load();
  return mModifDate;
}

int64_t FileSpecCachedInfo::GetFileAttributesModifDateUTC() {
  Load();
  return mAttribDate;
}

int64_t FileSpecCachedInfo::GetFileCreationDateUTC() {
  Load();
  return mCreationDate;
}

int64_t FileSpecCachedInfo::GetFileSize() {
  Load();
  return mSize;
}
