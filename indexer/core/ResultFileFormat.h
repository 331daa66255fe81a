// ResultFileFormat: the indexer's results file, shared with the launchers that read it.
//
//   offset 0  uint16  crawler port (0 when none is known)
//   offset 2  uint16  query port (0 when the listener was not created)
//   offset 4  int32   number N of exception levels (0 when the start-up succeeded)
//   offset 8  N level records: uint32 class code, int32 what, int32 when, int32 err,
//             uint16 L, then L bytes of the name (UTF-8, no terminator)
// Integers are in the byte order of CFile's WriteInt16/WriteInt32 (this machine's,
// little-endian), which the launchers read back with the matching readers.
//
// Stateless functions; safe for concurrent access.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "toolbelt/HierarchicalException.h"

namespace ResultFileFormat {

struct Result {
  uint16_t crawlerPort = 0;
  uint16_t queryPort = 0;
  std::vector<HierarchicalException::Level> levels;
};

std::string Encode(const Result& result);
// Empty when the bytes are not one whole results file.
std::optional<Result> Decode(const std::string& bytes);

// Writes through a unique 0600 temporary file in the target's own folder, then renames it
// onto `target`, so that a launcher never reads a partial file. Throws ("Indx", 10x, errno).
void Write(const std::string& target, const Result& result);

}  // namespace ResultFileFormat
