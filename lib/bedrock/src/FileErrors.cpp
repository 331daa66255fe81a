/*
 * Folds errno values into a few file reasons and throws them as HierarchicalException under
 * kFileErrorClass, with the raw errno and the path kept beside the reason. A caller can branch on
 * the reason and still report the exact system error.
 */
#include "bedrock/FileErrors.h"

#include <cerrno>

int32_t FileReasonForErrno(int err) {
  switch (err) {
    case ENOENT:
    case ENOTDIR:
      return kFileNotFound;
    case EEXIST:
    case ENOTEMPTY:
      return kFileExists;
    case EACCES:
    case EPERM:
    case EROFS:
      return kFileDenied;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return kFileNoSpace;
    case EIO:
      return kFileIOError;
    case EINVAL:
    case ENAMETOOLONG:
    case EISDIR:
    case ELOOP:
      return kFileBadArgument;
    case EBADF:
      return kFileNotOpen;
    default:
      return kFileOtherError;
  }
}

void ThrowFileError(int32_t what, int err, const std::string& path) {
  throw HierarchicalException(kFileErrorClass, what, FileReasonForErrno(err), err, path);
}

// For callers that know the reason better than errno tells it; err is carried along but not
// translated.
void ThrowFileError(int32_t what, int32_t reason, int err, const std::string& path) {
  throw HierarchicalException(kFileErrorClass, what, reason, err, path);
}
