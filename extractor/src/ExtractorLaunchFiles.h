// ExtractorLaunchFiles: the launch contract of the helper with the indexer that starts it:
// the three-line params file (read once, then deleted) and the result file in which the
// helper announces its port.
//
// Static operations; safe for concurrent access on distinct files.
#pragma once

#include <cstdint>
#include <string>

struct ExtractorParams {
  std::string indexPath;             // line 1: the index package (the helper's logs go there)
  int extractorNumber = 0;           // line 2
  bool keepProcessIdentity = false;  // line 3: "1" keeps the program's own process name
};

class ExtractorLaunchFiles {
public:
  // Reads the params file at `path` and deletes it, so that the index path does not linger
  // in the temporary folder. Missing lines read as empty (number 0, flag false). Returns
  // false, with `params` untouched, when the file cannot be opened. Throws nothing.
  static bool ReadParams(const std::string& path, ExtractorParams& params);
  // Writes `port` as 2 bytes in machine order to a temporary file and renames it onto
  // `path`, so that the indexer, which polls the size, never reads half a port. Throws the
  // ("file", …) HierarchicalException of the failing step.
  static void WriteResultFile(const std::string& path, uint16_t port);
};
