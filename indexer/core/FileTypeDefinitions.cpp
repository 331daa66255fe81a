// File-type definitions: ".qvdef" files merged into the settings as definition locations.
#include <cstdio>
#include <cstring>

#include <sys/utsname.h>

#include <mxml.h>

#include "core/FileTypeDefinitions.h"
#include "core/IndexerFiles.h"
#include "core/IndexerPaths.h"
#include "core/LocationRecords.h"
#include "bedrock/CFileSpec.h"
#include "bedrock/CUTFConverter.h"
#include "quorvalopen/XMLHelper.h"
#include "quorvalopen/XMLTree.h"

using IndexerPaths::FirstChildElement;
using IndexerPaths::NextTwinElement;

namespace {

constexpr const char kDefinitionSuffix[] = ".qvdef";

bool IsDefinitionFileName(const std::string& name) {
  // sizeof counts the closing null character, so the suffix length is 6.
  const size_t suffix = sizeof kDefinitionSuffix - 1;
  // At least 7 characters means a name before the suffix: "a.qvdef" passes and a bare ".qvdef"
  // does not. It also keeps the subtraction from wrapping.
  return name.size() >= 7 && name.compare(name.size() - suffix, suffix, kDefinitionSuffix) == 0;
}

// The first differing number decides: 6.1.0 against 6.0.9 gives 1 at the second number, and the
// third is not looked at.
int CompareVersions(const int a[3], const uint8_t b[3]) {
  for (int i = 0; i < 3; ++i) {
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
  }
  return 0;
}

std::string SortStringOf(const IndexedLocation& location) {
  // An ordinary location has no QVDefID and gets an empty key, which AddQVDefIfNewAndValid takes
  // as the end of the definitions.
  if (location.QVDefID.empty()) return std::string();
  std::string out;
  FileTypeDefinitions::BuildSortString(location.SortOrder, location.QVDefID, out);
  return out;
}

// The running system's version as three numbers (the kernel release, "6.1.0-18-amd64").
void ReadSystemVersion(int version[3]) {
  struct utsname names;
  // Zeros stay where uname fails or the release has fewer numbers: "6.1.0-18-amd64" gives 6, 1, 0
  // and "6.1-rc2" also gives 6, 1, 0.
  version[0] = version[1] = version[2] = 0;
  if (::uname(&names) != 0) return;
  std::sscanf(names.release, "%d.%d.%d", &version[0], &version[1], &version[2]);
}

}  // namespace

FileTypeDefinitions::FileTypeDefinitions(const std::string& programPath)
    : mProgramPath(programPath) {
  ReadSystemVersion(mSystemVersion);
}

void FileTypeDefinitions::SetSystemVersion(int major, int minor, int bugfix) {
  mSystemVersion[0] = major;
  mSystemVersion[1] = minor;
  mSystemVersion[2] = bugfix;
}

std::vector<std::string> FileTypeDefinitions::Folders() const {
  if (!mFoldersForTest.empty()) return mFoldersForTest;
  std::vector<std::string> folders;
  std::string programFolder = mProgramPath;
  const size_t slash = programFolder.rfind('/');
  // "/opt/q/bin/indexer" leads to "/opt/q/bin/../Resources/QVDefs"; a program path without a slash
  // is taken relative to the current folder.
  programFolder = slash == std::string::npos ? std::string(".") : programFolder.substr(0, slash);
  folders.push_back(programFolder + "/../Resources/QVDefs");
  // The two per-user places: the user's data folder, then the user's settings folder.
  folders.push_back(CFileSpec::GetContainerPath(CBasicFileSpec::kUserAppSupport) + "/Quorval");
  folders.push_back(CFileSpec::GetContainerPath(CBasicFileSpec::kPreferencesFolder) + "/Quorval");
  return folders;
}

bool FileTypeDefinitions::LocationFolderExists(const IndexedLocation& location) {
  try {
    // A path that cannot be converted or checked counts as a missing folder, so callers need not
    // handle exceptions.
    return IndexerFiles::IsFolder(CUTFConverter::ToUTF8(location.Path));
  } catch (...) {
    return false;
  }
}

// The bound admits the running system: lower bounds from below, upper bounds from above.
bool FileTypeDefinitions::SystemVersionAdmits(const uint8_t bound[3], bool isLower,
                                                          bool ignoreZeroMajor) const {
  // With ignoreZeroMajor a major of 0 means no bound at all. Without it the bound is compared as
  // it stands, so an upper bound of 0.0.0 refuses system 6.1.0.
  if (ignoreZeroMajor && bound[0] == 0) return true;
  const int order = CompareVersions(mSystemVersion, bound);
  // Both bounds are inclusive: system 6.1.0 meets a lower or upper bound of 6.1.0, but not an
  // upper bound of 6.0.9.
  return isLower ? order >= 0 : order <= 0;
}

void FileTypeDefinitions::UpdateSettingsQVDefs(IndexSettings& settings) {
  RemoveQVDefsForInexistantLocations(settings);
  // Folder order matters little for versions: a newer one replaces an older one wherever it is
  // found. At equal versions, a location whose signature is already there keeps the entry from the
  // earlier folder.
  for (const auto& folder : Folders()) UpdateSettingsQVDefs(settings, folder);
}

void FileTypeDefinitions::UpdateSettingsQVDefs(IndexSettings& settings,
                                               const std::string& folder) {
  if (!IndexerFiles::IsFolder(folder)) return;
  for (const auto& name : IndexerFiles::List(folder)) {
    if (!IsDefinitionFileName(name)) continue;
    try {
      std::string text;
      if (!IndexerFiles::ReadWhole(folder + "/" + name, text)) continue;
      // The definition inside a "Config" root, or (as the files are also written) the root.
      mxml_node_t* root = XMLHelper::RepairAndExtractRoot(text, "Config");
      mxml_node_t* element = root ? XMLHelper::GetElement(root, "QuorvalFileTypeDefinition")
                                  : nullptr;
      if (!root) {
        root = XMLHelper::RepairAndExtractRoot(text, "QuorvalFileTypeDefinition");
        element = root;
      }
      const XMLTree owner(IndexerPaths::TopOf(root));
      if (!element) continue;

      // One record serves the whole file: the common fields are read once here, and the loop below
      // overwrites the fields that belong to each "Location" before adding a copy.
      IndexedLocation definition;
      LocationRecords::ReadLocationFromNode(element, definition);
      XMLHelper::GetString(element, "Icon", definition.IconPath);
      mxml_node_t* locations = FirstChildElement(element, "Locations");
      if (!locations) continue;

      bool wasEnabled = false;
      // Older entries must go before the new ones are added, and their enabled state is picked up
      // on the way out.
      RemoveOlderVersionOfQVDefs(settings, definition, wasEnabled);
      // Only ever switches on, so a definition that the file itself enables stays enabled when no
      // older entry was.
      if (wasEnabled) definition.Enabled = true;
      bool newerPresent = false;
      // Version 2 in the file is skipped when the settings hold version 3 of the same QVDefID; an
      // equal version goes on, so that its missing locations can be added.
      for (const auto& location : settings.IndexedLocations) {
        if (location.QVDefID == definition.QVDefID && location.Version > definition.Version) {
          newerPresent = true;
        }
      }
      if (newerPresent) continue;

      for (mxml_node_t* item = FirstChildElement(locations, "Location"); item;
           item = NextTwinElement(item)) {
        XMLHelper::GetString(item, "Path", definition.Path);
        // Cleared because the record is reused; patterns of the previous "Location" must not carry
        // over to one that has none.
        definition.OnlyIndexInsideFolderPatterns.clear();
        definition.OnlyIndexFilePatterns.clear();
        definition.IgnoredFolders.clear();
        LocationRecords::ReadStringArrayFromNode(item, "OnlyIndexInsideFolderPatterns",
                                                 "Pattern",
                                                 definition.OnlyIndexInsideFolderPatterns);
        LocationRecords::ReadStringArrayFromNode(item, "OnlyIndexFilePatterns", "Pattern",
                                                 definition.OnlyIndexFilePatterns);
        // A "Location" without "FileTypes" gets every bit set.
        definition.FileTypes = 0xFFFFFFFF;
        XMLHelper::GetUInt(item, "FileTypes", definition.FileTypes);
        definition.LastIndexedFileTypes = definition.FileTypes;
        int32_t flags = 0;
        // The number wins when present. Otherwise the yes/no element decides: true gives 31, while
        // false or a missing element gives 2.
        if (XMLHelper::GetInt(item, "IndexInvisibleFlags", flags)) {
          definition.IndexInvisibleFlags = flags;
        } else {
          bool invisible = false;
          definition.IndexInvisibleFlags =
              XMLHelper::GetBool(item, "IndexInvisibleFiles", invisible) && invisible ? 31 : 2;
        }
        definition.OnlyIndexFilenameWhenIndexingContent = false;
        XMLHelper::GetBool(item, "OnlyIndexFilenameWhenIndexingContent",
                           definition.OnlyIndexFilenameWhenIndexingContent);
        AddQVDefIfNewAndValid(settings, definition);
      }
    } catch (...) {
      // A damaged definition file must not keep the others from being read.
    }
  }
}

void FileTypeDefinitions::AddQVDefIfNewAndValid(IndexSettings& settings,
                                                const IndexedLocation& location) {
  IndexedLocation copy = location;
  try {
    // Expanded before the signature and folder checks, so both see the path that will be stored.
    // If expansion throws, the path stays as written and is still checked.
    if (copy.Path.size() >= 2 && copy.Path[0] == u'~') copy.Path = IndexerPaths::ExpandHome(copy.Path);
  } catch (...) {
  }
  // An entry already present is left untouched, including its "Enabled".
  for (const auto& present : settings.IndexedLocations) {
    if (LocationRecords::IdenticalLocationSignatures(present, copy)) return;
  }
  if (!SystemVersionAdmits(copy.MinOS, true, true) ||
      !SystemVersionAdmits(copy.MaxOS, false, true)) {
    return;
  }
  if (!LocationFolderExists(copy)) return;

  const std::string key = SortStringOf(copy);
  auto& locations = settings.IndexedLocations;
  // Definitions stand sorted at the front, ordinary locations after them. The new one goes before
  // the first greater or empty key: with keys "a", "c", "" a "b" lands before "c" and a "d" before
  // the empty one. Equal keys keep their order of arrival.
  auto place = locations.begin();
  for (; place != locations.end(); ++place) {
    const std::string other = SortStringOf(*place);
    if (other.empty() || other > key) break;
  }
  locations.insert(place, copy);
}

// Erases the entries with the same QVDefID and a lower version. wasEnabled becomes true if at
// least one of them was enabled; the result tells whether something was erased.
bool FileTypeDefinitions::RemoveOlderVersionOfQVDefs(IndexSettings& settings,
                                                     const IndexedLocation& definition,
                                                     bool& wasEnabled) {
  wasEnabled = false;
  bool removed = false;
  auto& locations = settings.IndexedLocations;
  for (auto it = locations.begin(); it != locations.end();) {
    // The test for an empty QVDefID protects ordinary locations even if the definition's own ID is
    // empty.
    if (it->QVDefID.empty() || it->QVDefID != definition.QVDefID) {
      ++it;
      continue;
    }
    if (it->Version < definition.Version) {
      if (it->Enabled) wasEnabled = true;
      it = locations.erase(it);
      removed = true;
    } else {
      // An entry of the same or a newer version stays, but takes over the definition's languages
      // if it has none.
      if (!it->Languages.Get() && definition.Languages.Get()) it->Languages = definition.Languages;
      ++it;
    }
  }
  return removed;
}

void FileTypeDefinitions::RemoveQVDefsForInexistantLocations(IndexSettings& settings) {
  auto& locations = settings.IndexedLocations;
  // Going backwards, an erase shifts only entries already visited. The test comes before the
  // decrement, so the unsigned index ends cleanly at 0.
  for (size_t i = locations.size(); i-- > 0;) {
    const IndexedLocation& location = locations[i];
    // Ordinary locations stay even when their folder is gone.
    if (location.QVDefID.empty()) continue;
    if (!LocationFolderExists(location) || !SystemVersionAdmits(location.MinOS, true, false) ||
        !SystemVersionAdmits(location.MaxOS, false, false)) {
      locations.erase(locations.begin() + long(i));
    }
  }
}

// Removes disabled definitions only; disabled ordinary locations stay. A later
// UpdateSettingsQVDefs can insert them again, since their signatures are no longer found.
void FileTypeDefinitions::RemoveDisabledQVDefs(IndexSettings& settings) {
  auto& locations = settings.IndexedLocations;
  for (size_t i = locations.size(); i-- > 0;) {
    if (!locations[i].QVDefID.empty() && !locations[i].Enabled) {
      locations.erase(locations.begin() + long(i));
    }
  }
}

// Covers ordinary locations as well as definitions and keeps the first of each set of equal
// signatures. For A, B, A the last entry is compared with the first and erased, and B stays.
void FileTypeDefinitions::CleanupDuplicateQVDefs(IndexSettings& settings) {
  auto& locations = settings.IndexedLocations;
  for (size_t i = 0; i < locations.size(); ++i) {
    for (size_t j = locations.size(); j-- > i + 1;) {
      if (LocationRecords::IdenticalLocationSignatures(locations[i], locations[j])) {
        locations.erase(locations.begin() + long(j));
      }
    }
  }
}

// Builds the key that orders definitions. The sort order goes in after the first two parts of the
// ID: "05" with "org.example.text" gives "org.example.05.text", so it ranks definitions within one
// prefix.
void FileTypeDefinitions::BuildSortString(const std::string& sortOrder, const std::string& qvDefID,
                                          std::string& out) {
  out = qvDefID;
  // Without a sort order, or with fewer than two dots in the ID, the key is the plain ID.
  if (sortOrder.empty()) return;
  const size_t firstDot = qvDefID.find('.');
  if (firstDot == std::string::npos) return;
  const size_t secondDot = qvDefID.find('.', firstDot + 1);
  if (secondDot == std::string::npos) return;
  const std::string prefix = qvDefID.substr(0, secondDot);
  if (prefix == "com.apple") {
    // Here the order leads the whole key, so one that begins with a digit sorts ahead of keys that
    // begin with a letter.
    out = sortOrder + "." + qvDefID;
  } else {
    out = prefix + "." + sortOrder + qvDefID.substr(secondDot);
  }
}
