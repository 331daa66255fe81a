// The launcher's params file: read once, then deleted.
#include "core/LauncherParams.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "core/IndexerFiles.h"
#include "core/StoredSecret.h"
#include "bedrock/CFileSpec.h"
#include "bedrock/CUTFConverter.h"
#include "lexon/Quorval.h"
#include "quorvalopen/TextHelpers.h"
#include "toolbelt/HierarchicalException.h"

namespace {

// The rules of atoi: optional white space and sign, then digits; anything else gives 0.
int32_t LeadingNumber(const std::string& line) { return int32_t(std::atoi(line.c_str())); }

// The ten lines of the params file; lines missing at the end read as empty. False when the
// file cannot be opened.
bool ReadParamsLines(const std::string& path, std::vector<std::string>& lines) {
  FILE* file = std::fopen(path.c_str(), "re");
  if (!file) return false;
  lines.assign(10, std::string());
  for (auto& line : lines) {
    if (!FReadLine(file, line)) break;
  }
  std::fclose(file);
  return true;
}

// Deletes the engine's "Index" in the package. False when it could not be deleted.
bool DeleteEngineIndex(const std::string& indexPath) {
  try {
    Quorval::Delete(indexPath.c_str(), "Index", false, false);
    return true;
  } catch (...) {
    return false;
  }
}

}  // namespace

std::string LauncherParams::DefaultIndexPath() {
  return CFileSpec::GetContainerPath(CBasicFileSpec::kUserAppSupport) + "/Quorval/Main Index.qvindex";
}

std::string LauncherParams::ProcessDisplayName(const std::string& indexPath) {
  std::string name = indexPath;
  while (name.size() > 1 && name.back() == '/') name.pop_back();
  const size_t slash = name.rfind('/');
  if (slash != std::string::npos) name = name.substr(slash + 1);
  const std::string suffix = ".qvindex";
  if (name.size() > suffix.size() &&
      name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
    name.resize(name.size() - suffix.size());
  }
  return "Quorval Indexer (" + name + ")";
}

bool LauncherParams::Read(const std::string& paramsPath) {
  if (paramsPath.empty() || !IndexerFiles::Exists(paramsPath)) return false;
  std::vector<std::string> lines;
  const bool read = ReadParamsLines(paramsPath, lines);
  if (read) {
    CrawlerPath = CUTFConverter::ToUTF16(lines[0]);
    ExtractorPath = CUTFConverter::ToUTF16(lines[1]);
    ExtractorCount = LeadingNumber(lines[2]);
    IndexPath = lines[3];
    const bool rebuild = LeadingNumber(lines[4]) == 1;
    UpdateAtLaunch = LeadingNumber(lines[5]) == 1;
    IndexID = LeadingNumber(lines[6]);
    CrawlerKeyText = CUTFConverter::ToUTF16(lines[7]);
    try {
      LocalLoginKey = lines[8].empty() ? std::string() : StoredSecret::Decipher(lines[8]);
      IndexSecret = lines[9].empty() ? std::string() : StoredSecret::Decipher(lines[9]);
    } catch (...) {
      // A key that does not decipher is no key: the login it guards is refused.
      LocalLoginKey.clear();
      IndexSecret.clear();
    }
    // The enciphered texts are not kept.
    std::fill(lines[8].begin(), lines[8].end(), '\0');
    std::fill(lines[9].begin(), lines[9].end(), '\0');
    if (IndexPath.empty()) IndexPath = DefaultIndexPath();
    Rebuilt = rebuild && DeleteEngineIndex(IndexPath);
  }
  IndexerFiles::Remove(paramsPath);
  return read;
}

bool LauncherParams::OnSystemVolume(const std::string& indexPath) {
  // Volume names compared code unit by code unit.
  try {
    return CFileSpec(indexPath).GetVolumeName() ==
           CFileSpec(CFileSpec::GetContainerPath(CBasicFileSpec::kSystemVolume)).GetVolumeName();
  } catch (const HierarchicalException&) {
    return false;
  }
}
