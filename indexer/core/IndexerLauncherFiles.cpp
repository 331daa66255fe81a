// The launcher's params file (read once, then deleted) and the results file.
#include <cerrno>
#include <cstdlib>

#include "Indexer.h"
#include "IndexerFiles.h"
#include "ResultFileFormat.h"
#include "StoredSecret.h"
#include "bedrock/CFileSpec.h"
#include "bedrock/CUTFConverter.h"

namespace {

// The rules of atoi: optional white space and sign, then digits; anything else gives 0.
int32_t LeadingNumber(const std::string& line) { return int32_t(std::atoi(line.c_str())); }

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

// Deletes the engine's "Index" in the package. False when nothing could be deleted.
bool DeleteEngineIndex(const std::string& indexPath) {
  // TODO(index engine): go through Quorval::Delete(indexPath, "Index", false, false) once the
  // engine is on main; its index is the "Index" folder of the package either way.
  const CFileSpec index(CFileSpec(indexPath), "Index");
  return index.Exists() && index.DeleteOrTrashWithoutError();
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
    std::string text;
    if (IndexerFiles::ReadWhole(paramsPath, text)) {
      std::vector<std::string> lines = SplitLines(text);
      lines.resize(10);  // lines missing at the end read as empty
      mCrawlerPath = CUTFConverter::ToUTF16(lines[0]);
      mExtractorPath = CUTFConverter::ToUTF16(lines[1]);
      mExtractorCount = LeadingNumber(lines[2]);
      mIndexPath = lines[3];
      const bool rebuild = LeadingNumber(lines[4]) == 1;
      mUpdateAtLaunch = LeadingNumber(lines[5]) == 1;
      mIndexID = LeadingNumber(lines[6]);
      mCrawlerKeyText = CUTFConverter::ToUTF16(lines[7]);
      try {
        mLocalLoginKey = lines[8].empty() ? std::string() : StoredSecret::Decipher(lines[8]);
        mIndexSecret = lines[9].empty() ? std::string() : StoredSecret::Decipher(lines[9]);
      } catch (...) {
        // A key that does not decipher is no key: the login it guards is refused.
        mLocalLoginKey.clear();
        mIndexSecret.clear();
      }
      // The enciphered texts are not kept.
      std::fill(lines[8].begin(), lines[8].end(), '\0');
      std::fill(lines[9].begin(), lines[9].end(), '\0');
      std::fill(text.begin(), text.end(), '\0');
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
  result.queryPort = mQueryPort;
  if (exception) result.levels = exception->Levels();
  ResultFileFormat::Write(mArguments[1], result);
}
