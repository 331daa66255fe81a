/*
 * Holds a path as one UTF-8 string, mPath, and asks the file system about it anew on each query;
 * nothing about the item is cached. SetPath brings paths to a normal form without doubled or
 * trailing slashes, and the methods for name, extension and parent rely on that form and work on
 * the text alone. UTF-16 arguments and results are converted at the edges. Questions such as
 * Exists answer false for a missing item, while the size and date methods throw. Deleting goes
 * either through the trash or straight to the file system.
 */
#include "bedrock/CFileSpec.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "StandardFolders.h"
#include "bedrock/CTrash.h"
#include "bedrock/CUTFConverter.h"
#include "bedrock/FileErrors.h"

namespace {

std::string JoinPath(const std::string& folder, std::string_view name) {
  // An empty side gives the other one unchanged. Leading slashes of the name are dropped, so /a
  // and /b join to /a/b and the name cannot replace the folder.
  if (folder.empty()) return std::string(name);
  if (name.empty()) return folder;
  std::string out = folder;
  if (out.back() != '/') out += '/';
  while (!name.empty() && name.front() == '/') name.remove_prefix(1);
  out.append(name);
  return out;
}

bool StatPath(const std::string& path, bool follow, struct stat* st) {
  // Returns before any system call, so errno says nothing about an empty path; StatOrThrow
  // supplies ENOENT itself for that reason.
  if (path.empty()) return false;
  return (follow ? stat(path.c_str(), st) : lstat(path.c_str(), st)) == 0;
}

struct stat StatOrThrow(const std::string& path) {
  struct stat st;
  if (!StatPath(path, true, &st)) ThrowFileError(kFileInfo, path.empty() ? ENOENT : errno, path);
  return st;
}

// The nearest existing ancestor of a path (the path itself when it exists).
std::string ExistingAncestor(std::string path) {
  struct stat st;
  // Cuts one component per turn: with only /home present, /home/x/y becomes /home/x and then
  // /home. A relative path with no slash left ends at the current folder, and / ends the search
  // for absolute ones.
  while (!path.empty() && !StatPath(path, true, &st)) {
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    path = slash == 0 ? "/" : path.substr(0, slash);
  }
  return path.empty() ? "." : path;
}

// Returns an empty string when the file cannot be opened, which GetVolumeInfo takes as no answer.
std::string ReadFirstLine(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  return line;
}

// mountinfo writes blanks, tabs, line feeds and backslashes in paths as octal escapes.
std::string DecodeMountField(const std::string& field) {
  std::string out;
  for (size_t i = 0; i < field.size(); ++i) {
    auto octal = [&](size_t at) { return field[at] >= '0' && field[at] <= '7'; };
    if (field[i] == '\\' && i + 3 < field.size() && octal(i + 1) && octal(i + 2) && octal(i + 3)) {
      // A blank is written as \040, which gives 0 * 64 + 4 * 8 + 0 = 32.
      out.push_back(char((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0')));
      i += 3;
    } else {
      out.push_back(field[i]);
    }
  }
  return out;
}

// Extensions are stored in lower case without the dot, because GetUTIForAttributes compares them
// exactly.
struct UTIEntry {
  const char* extension;
  const char* uti;
};

// Kept small on purpose: the extractors decide by extension; this only names common kinds.
constexpr UTIEntry kUTITable[] = {
    {"txt", "public.plain-text"},      {"text", "public.plain-text"},
    {"md", "net.daringfireball.markdown"},
    {"rtf", "public.rtf"},             {"html", "public.html"},
    {"htm", "public.html"},            {"xml", "public.xml"},
    {"pdf", "com.adobe.pdf"},          {"doc", "com.microsoft.word.doc"},
    {"docx", "org.openxmlformats.wordprocessingml.document"},
    {"xls", "com.microsoft.excel.xls"},
    {"xlsx", "org.openxmlformats.spreadsheetml.sheet"},
    {"ppt", "com.microsoft.powerpoint.ppt"},
    {"pptx", "org.openxmlformats.presentationml.presentation"},
    {"odt", "org.oasis-open.opendocument.text"},
    {"eml", "com.apple.mail.email"},   {"emlx", "com.apple.mail.emlx"},
    {"mbox", "public.mbox"},           {"ics", "com.apple.ical.ics"},
    {"vcf", "public.vcard"},           {"csv", "public.comma-separated-values-text"},
    {"json", "public.json"},           {"c", "public.c-source"},
    {"h", "public.c-header"},          {"cpp", "public.c-plus-plus-source"},
    {"cc", "public.c-plus-plus-source"}, {"hpp", "public.c-plus-plus-header"},
    {"m", "public.objective-c-source"}, {"py", "public.python-script"},
    {"sh", "public.shell-script"},     {"js", "com.netscape.javascript-source"},
    {"jpg", "public.jpeg"},            {"jpeg", "public.jpeg"},
    {"png", "public.png"},             {"gif", "com.compuserve.gif"},
    {"tif", "public.tiff"},            {"tiff", "public.tiff"},
    {"heic", "public.heic"},           {"mp3", "public.mp3"},
    {"m4a", "com.apple.m4a-audio"},    {"mp4", "public.mpeg-4"},
    {"mov", "com.apple.quicktime-movie"},
    {"zip", "public.zip-archive"},     {"gz", "org.gnu.gnu-zip-archive"},
    {"tar", "public.tar-archive"},     {"dmg", "com.apple.disk-image-udif"},
    {"app", "com.apple.application-bundle"},
    {"qvindex", "com.hvnsoft.qvindex"},
};

}  // namespace

CFileSpec::CFileSpec(std::string_view utf8Path) { SetPath(std::string(utf8Path)); }

CFileSpec::CFileSpec(std::u16string_view utf16Path) { SetPath(CUTFConverter::ToUTF8(utf16Path)); }

CFileSpec::CFileSpec(const CFileSpec& folder, std::string_view name) {
  // A plain name in a folder (a folder listing's entries): the folder's path is already in
  // normal form, so the joined path is too.
  if (!folder.mPath.empty() && !name.empty() && name.find('/') == std::string_view::npos) {
    mPath.reserve(folder.mPath.size() + 1 + name.size());
    mPath = folder.mPath;
    // The root folder already ends in a slash, so / and a give /a, while /x and a give /x/a.
    if (mPath.back() != '/') mPath += '/';
    mPath.append(name);
    return;
  }
  SetPath(JoinPath(folder.mPath, name));
}

// The converted temporary string lives until the delegated constructor has finished, so the view
// into it stays valid.
CFileSpec::CFileSpec(const CFileSpec& folder, std::u16string_view name)
    : CFileSpec(folder, std::string_view(CUTFConverter::ToUTF8(name))) {}

CFileSpec::CFileSpec(StdContainerEnum container, std::string_view name, bool makeUnique) {
  std::string folder = GetContainerPath(container);
  SetPath(JoinPath(folder, name));
  // If report.txt is taken, the loop tries report 2.txt, report 3.txt and so on until a name is
  // free. Nothing is created here, so the name is not reserved for the caller.
  if (makeUnique && Exists()) {
    std::string stem(name);
    std::string ext = GetExtension8(stem);
    RemoveExtension8(stem);
    for (int n = 2;; ++n) {
      std::string candidate = stem + " " + std::to_string(n) + (ext.empty() ? "" : "." + ext);
      SetPath(JoinPath(folder, candidate));
      if (!Exists()) break;
    }
  }
}

CFileSpec::CFileSpec(StdContainerEnum container, std::u16string_view name, bool makeUnique)
    : CFileSpec(container, std::string_view(CUTFConverter::ToUTF8(name)), makeUnique) {}

std::string CFileSpec::GetContainerPath(StdContainerEnum container) {
  return bedrock_internal::StandardFolderPath(container);
}

void CFileSpec::SetPath(std::string path) {
  // Collapse "//" and drop trailing slashes; "." and ".." stay as given.
  std::string out;
  // For example, //a//b/ becomes /a/b. The size test in the trimming loop keeps a lone / from
  // becoming empty.
  out.reserve(path.size());
  for (char c : path) {
    if (c == '/' && !out.empty() && out.back() == '/') continue;
    out.push_back(c);
  }
  while (out.size() > 1 && out.back() == '/') out.pop_back();
  mPath = std::move(out);
}

// Looks at the item itself and does not follow links, so a link whose target is gone still exists.
// CFileSpec's unique naming relies on this to avoid such names.
bool CFileSpec::Exists() const {
  struct stat st;
  return StatPath(mPath, false, &st);
}

// With resolveAliases a link to a regular file counts as a file; without it the link itself is
// examined and the answer is false.
bool CFileSpec::IsFile(bool resolveAliases) const {
  struct stat st;
  return StatPath(mPath, resolveAliases, &st) && S_ISREG(st.st_mode);
}

bool CFileSpec::IsFolder(bool resolveAliases) const {
  struct stat st;
  return StatPath(mPath, resolveAliases, &st) && S_ISDIR(st.st_mode);
}

bool CFileSpec::IsAlias() const {
  struct stat st;
  return StatPath(mPath, false, &st) && S_ISLNK(st.st_mode);
}

bool CFileSpec::ResolveAlias() {
  // Returns false and keeps the path unless its last component is a link; links in parent folders
  // alone do not count.
  if (!IsAlias()) return false;
  // realpath resolves links in all components and returns memory from malloc, hence the free
  // below. It fails for a link whose target is missing, and then this throws with mPath unchanged.
  char* resolved = realpath(mPath.c_str(), nullptr);
  if (!resolved) ThrowFileError(kFileResolve, errno, mPath);
  SetPath(resolved);
  free(resolved);
  return true;
}

bool CFileSpec::IsInvisible() const {
  std::string name = GetName();
  return !name.empty() && name[0] == '.' && name != "." && name != "..";
}

std::u16string CFileSpec::GetFullPathUTF16() const { return CUTFConverter::ToUTF16(mPath); }

std::string CFileSpec::GetName() const {
  // The root has no name of its own.
  if (mPath == "/") return "";
  size_t slash = mPath.find_last_of('/');
  return slash == std::string::npos ? mPath : mPath.substr(slash + 1);
}

std::u16string CFileSpec::GetNameUTF16() const { return CUTFConverter::ToUTF16(GetName()); }

std::string CFileSpec::GetExtension() const { return GetExtension8(GetName()); }

std::u16string CFileSpec::GetExtensionUTF16() const {
  return CUTFConverter::ToUTF16(GetExtension8(GetName()));
}

std::u16string CFileSpec::GetExtension(std::u16string_view name) {
  size_t dot = name.find_last_of(u'.');
  // A leading dot marks a hidden name, not an extension: .profile has none, a.tar.gz has gz.
  // RemoveExtension, GetExtension8 and RemoveExtension8 apply the same rule, which the unique
  // naming needs to split a name and join it again.
  if (dot == std::u16string_view::npos || dot == 0) return u"";
  return std::u16string(name.substr(dot + 1));
}

void CFileSpec::RemoveExtension(std::u16string& name) {
  size_t dot = name.find_last_of(u'.');
  if (dot != std::u16string::npos && dot != 0) name.erase(dot);
}

std::string CFileSpec::GetExtension8(std::string_view name) {
  size_t dot = name.find_last_of('.');
  if (dot == std::string_view::npos || dot == 0) return "";
  return std::string(name.substr(dot + 1));
}

void CFileSpec::RemoveExtension8(std::string& name) {
  size_t dot = name.find_last_of('.');
  if (dot != std::string::npos && dot != 0) name.erase(dot);
}

// The results / and . are their own parents, so code that climbs upwards must stop at them. For
// example, /a/b gives /a, /a gives / and a plain name gives the current folder.
CFileSpec CFileSpec::GetParent() const {
  if (mPath == "/") return CFileSpec("/");
  size_t slash = mPath.find_last_of('/');
  if (slash == std::string::npos) return CFileSpec(".");
  if (slash == 0) return CFileSpec("/");
  return CFileSpec(std::string_view(mPath).substr(0, slash));
}

int64_t CFileSpec::GetSize() const { return int64_t(StatOrThrow(mPath).st_size); }

int64_t CFileSpec::GetModificationDate() const { return int64_t(StatOrThrow(mPath).st_mtime); }

// st_ctime is the time of the last inode change, such as new permissions or a rename, not the
// creation time.
int64_t CFileSpec::GetAttributeModificationDate() const {
  return int64_t(StatOrThrow(mPath).st_ctime);
}

int64_t CFileSpec::GetCreationDate() const {
  struct statx stx;
  // The returned mask tells whether the file system supplied a birth time; without one the
  // modification time stands in. If statx itself fails, GetModificationDate tries again and throws
  // for a missing file.
  if (statx(AT_FDCWD, mPath.c_str(), 0, STATX_BTIME | STATX_MTIME, &stx) == 0) {
    if (stx.stx_mask & STATX_BTIME) return int64_t(stx.stx_btime.tv_sec);
    return int64_t(stx.stx_mtime.tv_sec);
  }
  return GetModificationDate();
}

uint64_t CFileSpec::GetFreeDiskSpace() const {
  // Starting from an existing ancestor lets a caller ask about a file that has yet to be created.
  std::string path = ExistingAncestor(mPath);
  struct statvfs vfs;
  if (statvfs(path.c_str(), &vfs) != 0) ThrowFileError(kFileInfo, errno, path);
  // f_bavail counts the blocks open to unprivileged users, in units of f_frsize: 1000 blocks of
  // 4096 bytes are 4096000 bytes.
  return uint64_t(vfs.f_bavail) * uint64_t(vfs.f_frsize);
}

CFileSpec::VolumeInfo CFileSpec::GetVolumeInfo() const {
  std::string path = ExistingAncestor(mPath);
  struct stat st = StatOrThrow(path);
  VolumeInfo info;
  // /proc/self/mountinfo: id parent major:minor root mountpoint options... - fstype source ...
  std::ifstream mounts("/proc/self/mountinfo");
  std::string line;
  // This is the major:minor form used in mountinfo, so the path's mounts can be found by comparing
  // text.
  const std::string device = std::to_string(major(st.st_dev)) + ":" + std::to_string(minor(st.st_dev));
  while (std::getline(mounts, line)) {
    std::istringstream fields(line);
    std::string id, parent, majmin, root, mountPoint;
    fields >> id >> parent >> majmin >> root >> mountPoint;
    if (majmin != device) continue;
    mountPoint = DecodeMountField(mountPoint);
    // The number of optional fields before the separator varies, so the file system type is
    // located by the separator and not by counting.
    size_t sep = line.find(" - ");
    if (sep == std::string::npos) continue;
    std::istringstream tail(line.substr(sep + 3));
    std::string fsType, source;
    tail >> fsType >> source;
    // Several mounts may show one device (bind mounts): keep the longest prefix of the path.
    if (path.compare(0, mountPoint.size(), mountPoint) != 0 && mountPoint != "/") continue;
    // A mount point of equal length replaces the one found before, so the later of two mounts on
    // the same folder wins.
    if (mountPoint.size() < info.mountPoint.size()) continue;
    info.mountPoint = mountPoint;
    info.fileSystem = fsType;
    static const char* kNetwork[] = {"nfs", "nfs4", "cifs", "smb3", "smbfs", "9p", "afs",
                                     "ceph", "glusterfs", "fuse.sshfs", "davfs", "fuse.davfs2"};
    // A shorter match may have filled these in already, so they are set afresh for the better one.
    info.isNetwork = false;
    info.server.clear();
    for (const char* kind : kNetwork) {
      if (fsType == kind) info.isNetwork = true;
    }
    if (info.isNetwork) info.server = source;
  }
  if (info.mountPoint.empty()) info.mountPoint = "/";
  std::error_code ec;
  // The entry is a link into the device tree, and its resolved last component is the device name,
  // such as sda1. File systems without a block device have no entry, so ec is set and the medium
  // stays undetermined.
  auto sysDev = std::filesystem::canonical("/sys/dev/block/" + device, ec);
  if (!ec) {
    std::string name = sysDev.filename().string();
    // A loop device is backed by a file, and the kernel gives that file's path here.
    if (name.rfind("loop", 0) == 0) info.diskImage = ReadFirstLine(sysDev.string() + "/loop/backing_file");
    std::string rotational = ReadFirstLine(sysDev.string() + "/queue/rotational");
    // A partition has no queue folder of its own, so the answer comes from the disk one level up.
    if (rotational.empty()) rotational = ReadFirstLine(sysDev.parent_path().string() + "/queue/rotational");
    // The kernel writes 1 for rotating disks and 0 for others, which become kinds 1 and 2; with
    // neither text the kind keeps its initial value.
    if (rotational == "1") info.mediumKind = 1;
    else if (rotational == "0") info.mediumKind = 2;
  }
  return info;
}

std::u16string CFileSpec::GetVolumeName() const {
  // The name is the mount point's full path, such as /, and not a volume label.
  return CUTFConverter::ToUTF16(GetVolumeInfo().mountPoint);
}

namespace {

// The slash test keeps /tmp/ab from counting as inside /tmp/a, and the folder itself is not inside
// either. The folder must come without a trailing slash for the test to work.
bool IsInside(const std::string& path, const std::string& folder) {
  return !folder.empty() && path.size() > folder.size() && path.rfind(folder, 0) == 0 &&
         path[folder.size()] == '/';
}

// Our own scratch files (launch params and results, which may carry keys) are deleted: the
// trash is for what a user might want back.
bool IsTemporaryItem(const std::string& given) {
  std::error_code ec;
  // Both sides are compared as text, so the path is made absolute and its dot components are
  // folded first: /tmp/x/../y becomes /tmp/y. Links are not resolved.
  const std::string path = std::filesystem::absolute(given, ec).lexically_normal().string();
  try {
    // If looking up this folder throws, the item is still checked against the runtime folder
    // below.
    if (IsInside(path, bedrock_internal::StandardFolderPath(CBasicFileSpec::kTemporaryItems)))
      return true;
  } catch (...) {
  }
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  return runtime && IsInside(path, runtime);
}

}  // namespace

// When the item is temporary or the trash does not take it, it is removed for good, folders with
// all their contents. Errors are reported by the result and not thrown.
bool CFileSpec::DeleteOrTrashWithoutError() const {
  if (mPath.empty()) return false;
  if (!IsTemporaryItem(mPath) && CTrash::MoveToTrash(mPath)) return true;
  std::error_code ec;
  std::filesystem::remove_all(mPath, ec);  // never follows links
  return !ec;
}

void CFileSpec::Delete() const {
  if (mPath.empty()) ThrowFileError(kFileDelete, kFileBadArgument, 0, mPath);
  // An item that is already gone counts as deleted.
  if (unlink(mPath.c_str()) == 0 || errno == ENOENT) return;
  // unlink refuses folders with EISDIR on Linux and EPERM elsewhere. rmdir then removes the folder
  // only if it is empty; otherwise its own errno, such as ENOTEMPTY, is the one thrown.
  if ((errno == EISDIR || errno == EPERM) && rmdir(mPath.c_str()) == 0) return;
  ThrowFileError(kFileDelete, errno, mPath);
}

// The extension must arrive in lower case and without its dot, or the table lookup misses it.
std::string CFileSpec::GetUTIForAttributes(std::u16string_view lowerExtension, uint32_t type,
                                           uint32_t creator, bool isFolder) {
  std::string ext = CUTFConverter::ToUTF8(lowerExtension);
  // A folder takes a type of its extension only when that names a bundle.
  if (isFolder && ext != "app" && ext != "qvindex") return "public.folder";
  for (const UTIEntry& entry : kUTITable) {
    if (ext == entry.extension) return entry.uti;
  }
  // An unlisted extension keeps its text in the result: foo gives dyn.ext-foo, so different
  // unknown kinds stay distinct.
  if (ext.empty()) return "public.data";
  return "dyn.ext-" + ext;
}
