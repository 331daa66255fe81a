// LaunchData: what the indexer is launched with. The program path and the arguments come from
// the command line; the rest from the params file (LauncherParams), read once at start-up
// before any thread starts. The Indexer owns the one record; its parts hold references.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CLogFile;

struct LaunchData {
  // The program's absolute path (the bundle for a program inside one).
  std::string ProgramPath;
  // Everything after argv[0]: the params file, the results file.
  std::vector<std::string> Arguments;
  std::u16string CrawlerPath;
  // The params file's extractor count (0: the shared preference, else the processor rule).
  int32_t ExtractorCount = 0;
  // The index package.
  std::string IndexPath;
  // The package lies on the system volume (its free space must also hold the swap).
  bool SameVolume = false;
  // Never logged.
  std::u16string CrawlerKeyText;
  std::string IndexSecret;
  // Update every location at start-up, then quit once nothing is left to do.
  bool UpdateAtLaunch = false;
  // The package's benchmark log (opened at start-up; null until then).
  CLogFile* BenchLog = nullptr;
};
