// File-type definitions: the ".qvdef" files of the program's resources and of the user's two
// Quorval folders, merged into the settings as definition locations (QVDefID set). A
// definition is taken only where its folder exists and the running system lies inside its
// version bounds; a newer version of a definition replaces the older one and keeps its
// "Enabled".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/IndexerTypes.h"

class FileTypeDefinitions {
public:
  // programPath: the indexer's program, absolute ("<its folder>/../Resources/QVDefs").
  // Reads the running system's version.
  explicit FileTypeDefinitions(const std::string& programPath);

  // The folders searched, in order: the program's resources, the user's data folder, the
  // user's settings folder.
  std::vector<std::string> Folders() const;
  // Replaces the folders searched (an empty list: the usual ones again).
  void SetQVDefFoldersForTest(std::vector<std::string> folders) {
    mFoldersForTest = std::move(folders);
  }
  // The system version the bounds are compared with (the kernel release by default).
  void SetSystemVersion(int major, int minor, int bugfix);

  // Drops the definitions whose folder is gone or whose bounds no longer admit the system,
  // then merges the definitions of every folder.
  void UpdateSettingsQVDefs(IndexSettings& settings);
  void UpdateSettingsQVDefs(IndexSettings& settings, const std::string& folder);
  // Inserts the definition in sort order unless one with its signature is there, its bounds
  // refuse the system or its folder does not exist.
  void AddQVDefIfNewAndValid(IndexSettings& settings, const IndexedLocation& location);
  static bool RemoveOlderVersionOfQVDefs(IndexSettings& settings,
                                         const IndexedLocation& definition, bool& wasEnabled);
  void RemoveQVDefsForInexistantLocations(IndexSettings& settings);
  static void RemoveDisabledQVDefs(IndexSettings& settings);
  static void CleanupDuplicateQVDefs(IndexSettings& settings);
  static void BuildSortString(const std::string& sortOrder, const std::string& qvDefID,
                              std::string& out);

private:
  static bool LocationFolderExists(const IndexedLocation& location);
  bool SystemVersionAdmits(const uint8_t bound[3], bool isLower, bool ignoreZeroMajor) const;

  std::string mProgramPath;
  int mSystemVersion[3] = {0, 0, 0};
  std::vector<std::string> mFoldersForTest;
};
