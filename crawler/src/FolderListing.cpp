#include "FolderListing.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "bedrock/CFileSpec.h"
#include "extractionfront/ExtendedAttributes.h"

std::unique_ptr<FolderListing> FolderListing::Read(const std::string& path) {
  DIR* dir = opendir(path.c_str());
  if (!dir) return nullptr;
  auto listing = std::make_unique<FolderListing>();
  bool broken = false;
  for (;;) {
    errno = 0;
    const dirent* entry = readdir(dir);
    if (!entry) {
      broken = errno != 0;
      break;
    }
    if (strcmp(entry->d_name, ".") == 0 || strcmp(entry->d_name, "..") == 0) continue;
    Entry& e = listing->entries.emplace_back();
    e.name = entry->d_name;
    e.kind = entry->d_type;
  }
  if (broken) {
    closedir(dir);
    return nullptr;
  }
  // Each entry is examined relative to the open folder: one name to look up.
  const int folderFd = dirfd(dir);
  const std::string prefix = path.empty() || path.back() != '/' ? path + '/' : path;
  for (Entry& e : listing->entries) {
    e.factsError = FileSpecCachedInfo::ReadFacts(folderFd, e.name.c_str(), e.facts);
    if (!e.facts.exists) continue;
    GetExtendedAttributes(FileSpecCachedInfo(CFileSpec(prefix + e.name), e.facts),
                          e.attributeNames);
    e.facts.attributeNames = &e.attributeNames;  // the entries no longer move
  }
  closedir(dir);
  // The folder is closed: nothing may ask relative to it any more.
  for (Entry& e : listing->entries) e.facts.folderFd = -1;
  return listing;
}

bool FolderListing::IsCollectable(const Entry& entry) {
  if (entry.kind == DT_REG || entry.kind == DT_DIR) return true;
  if (entry.kind != DT_LNK && entry.kind != DT_UNKNOWN) return false;
  if (!entry.facts.exists) return false;
  if (!entry.facts.isLinkItself) return S_ISREG(entry.facts.mode) || S_ISDIR(entry.facts.mode);
  // A link whose target cannot be examined, or a dangling one (its own facts), is left out.
  return entry.factsError == 0 && S_ISREG(entry.facts.mode);
}

bool FolderListing::IsFolder(const Entry& entry) {
  return entry.factsError == 0 && entry.facts.exists && !entry.facts.isLinkItself &&
         S_ISDIR(entry.facts.mode);
}
