// LauncherParams: the ten lines of the params file a launcher writes for one start of the
// indexer (read once, then deleted):
//   crawler path, extractor path, extractor count, index package path, rebuild (1),
//   update at launch (1), index ID, crawler key, local login key, index secret
// The two keys are enciphered in the file and held deciphered here; they are never logged.
#pragma once

#include <cstdint>
#include <string>

struct LauncherParams {
  std::u16string CrawlerPath;
  std::u16string ExtractorPath;
  int32_t ExtractorCount = 0;
  std::string IndexPath;  // never empty once read: the main index when the file names none
  bool UpdateAtLaunch = false;
  int32_t IndexID = 0;
  std::u16string CrawlerKeyText;
  std::string LocalLoginKey;
  std::string IndexSecret;
  // A rebuild was asked for and the engine's "Index" of the package is gone.
  bool Rebuilt = false;

  // Reads the file at `path`, then deletes it; false (nothing read, nothing deleted) when
  // there is no such file, false and deleted when it cannot be opened. A key that does not
  // decipher reads as no key. A rebuild deletes the package's engine index here.
  bool Read(const std::string& path);

  // "<user data folder>/Quorval/Main Index.qvindex".
  static std::string DefaultIndexPath();
  // The package lies on the volume of the system; false when either cannot be asked.
  static bool OnSystemVolume(const std::string& indexPath);
  // The name the process shows for an index package path ("Quorval Indexer (Main Index)").
  static std::string ProcessDisplayName(const std::string& indexPath);
};
