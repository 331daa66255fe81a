/*
 * Reads the launch parameters into a local copy that is handed over only when complete, and passes
 * the port back through a temporary file that takes the result file's name once it is closed.
 */
#include "ExtractorLaunchFiles.h"

#include <cstdio>
#include <cstdlib>

#include "bedrock/CFile.h"
#include "bedrock/CFileSpec.h"
#include "quorvalopen/TextHelpers.h"

bool ExtractorLaunchFiles::ReadParams(const std::string& path, ExtractorParams& params) {
  FILE* file = std::fopen(path.c_str(), "re");
  if (!file) return false;
  ExtractorParams read;
  std::string line;
  FReadLine(file, read.indexPath);
  // atoi yields 0 for text that is no number, so a malformed line counts as number 0 or flag
  // false, like a missing one.
  if (FReadLine(file, line)) read.extractorNumber = std::atoi(line.c_str());
  line.clear();
  if (FReadLine(file, line)) read.keepProcessIdentity = std::atoi(line.c_str()) != 0;
  std::fclose(file);
  std::remove(path.c_str());
  params = read;
  return true;
}

void ExtractorLaunchFiles::WriteResultFile(const std::string& path, uint16_t port) {
  const CFileSpec target(path);
  CFileSpec temporary;
  // Beside the target, so that the rename stays on one volume.
  CFile::CreateFileWithUniqueName(target.GetParent(), "QuorvalExtractorResultTemp", temporary);
  CFile file(temporary);
  try {
    file.OpenForWriting();
    file.Write(&port, sizeof port);
    file.Close();
    file.MoveOnto(target);
  } catch (...) {
    file.Close();
    temporary.DeleteOrTrashWithoutError();
    throw;
  }
}
