// Extractor::LogException: the one exception report format of the crawler.
#include <memory>

#include "extractionfront/Extractor.h"
#include "bedrock/CFileSpec.h"
#include "bedrock/CFolder.h"
#include "bedrock/CLogFile.h"
#include "toolbelt/HierarchicalException.h"

namespace {
constexpr long long kFallbackLogLimit = 0x800000;

// The log of reports written before the crawler log is open; closed after each report.
std::unique_ptr<CLogFile> OpenFallbackLog() {
  CFileSpec folder(CBasicFileSpec::kUserAppSupport, "Quorval");
  if (!folder.Exists()) CFolder(folder).Create(true);
  auto log = std::make_unique<CLogFile>();
  log->OpenLogFile(CFileSpec(folder, "QuorvalCrawler temp.log"), kFallbackLogLimit);
  return log;
}
}  // namespace

void Extractor::LogException(const char* where, CLogFile* log,
                             const HierarchicalException* exception) {
  // A report must never become a second failure at its catch site: one that cannot be
  // written is dropped.
  try {
    std::unique_ptr<CLogFile> fallback;
    if (!log) {
      fallback = OpenFallbackLog();
      log = fallback.get();
    }
    if (where && *where) log->TimedLog("%s\n", where);
    if (exception) {
      log->TimedLog("### HIERARCHICAL EXCEPTION CAUGHT ###\n");
      log->Log("%s", exception->LevelLines().c_str());
    } else {
      log->TimedLog("### UNKNOWN EXCEPTION CAUGHT ###\n");
    }
  } catch (...) {
  }
}
