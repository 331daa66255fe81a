// The launcher's params file (read once, then deleted) and the results file.
#include <cstdio>
#include <cstdlib>

#include "Indexer.h"
#include "IndexerFiles.h"
#include "ResultFileFormat.h"
#include "StoredSecret.h"
#include "bedrock/CFileSpec.h"
#include "bedrock/CUTFConverter.h"
#include "lexon/Quorval.h"
#include "quorvalopen/TextHelpers.h"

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

std::string DefaultIndexPath() {
  return CFileSpec::GetContainerPath(CBasicFileSpec::kUserAppSupport) + "/Quorval/Main Index.qvindex";
}

}  // namespace

void Indexer::ReadParams() {
  mUpdateAtLaunch = false;
  mRebuildSkipsCrawlerQueue = false;
  const std::string paramsPath = mArguments.empty() ? std::string() : mArguments[0];
  if (!paramsPath.empty() && IndexerFiles::Exists(paramsPath)) {
    std::vector<std::string> lines;
    if (ReadParamsLines(paramsPath, lines)) {
      mCrawlerPath = CUTFConverter::ToUTF16(lines[0]);
      mExtractorPath = CUTFConverter::ToUTF16(lines[1]);
      mExtractorCount = LeadingNumber(lines[2]);
      mIndexPath = lines[3];
      const bool rebuild = LeadingNumber(lines[4]) == 1;
      mUpdateAtLaunch = LeadingNumber(lines[5]) == 1;
      mService.SetIndexID(LeadingNumber(lines[6]));
      mCrawlerKeyText = CUTFConverter::ToUTF16(lines[7]);
      try {
        mService.SetLocalLoginKey(lines[8].empty() ? std::string()
                                                   : StoredSecret::Decipher(lines[8]));
        mIndexSecret = lines[9].empty() ? std::string() : StoredSecret::Decipher(lines[9]);
      } catch (...) {
        // A key that does not decipher is no key: the login it guards is refused.
        mService.SetLocalLoginKey(std::string());
        mIndexSecret.clear();
      }
      // The enciphered texts are not kept.
      std::fill(lines[8].begin(), lines[8].end(), '\0');
      std::fill(lines[9].begin(), lines[9].end(), '\0');
      if (mIndexPath.empty()) mIndexPath = DefaultIndexPath();
      if (rebuild) {
        if (DeleteEngineIndex(mIndexPath)) {
          mRebuildSkipsCrawlerQueue = true;
          mRebuildSkipsFirstUpdateStopDate = true;
          mRebuilt = true;
        }
      }
    }
    IndexerFiles::Remove(paramsPath);
  }
  if (mIndexPath.empty()) mIndexPath = DefaultIndexPath();
  // Volume names compared code unit by code unit.
  try {
    mSameVolume = CFileSpec(mIndexPath).GetVolumeName() ==
                  CFileSpec(CFileSpec::GetContainerPath(CBasicFileSpec::kSystemVolume))
                      .GetVolumeName();
  } catch (const HierarchicalException&) {
    mSameVolume = false;
  }
}

void Indexer::WriteResultFile(const HierarchicalException* exception) {
  if (mArguments.size() < 2) return;
  ResultFileFormat::Result result;
  result.crawlerPort = mCrawlerPort;
  result.queryPort = mService.QueryPort();
  if (exception) result.levels = exception->Levels();
  ResultFileFormat::Write(mArguments[1], result);
}
