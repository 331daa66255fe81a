// Crawler: every call the process frame makes into the extraction front, in one place.
#include "Crawler.h"
#include "bedrock/CUTFConverter.h"
#include "toolbelt/HierarchicalException.h"

namespace {
template <typename Call>
void Reported(const char* heading, CLogFile* log, Call call) {
  try {
    call();
  } catch (...) {
    HierarchicalException e = HierarchicalException::FromCurrentException();
    Extractor::LogException(heading, log, e);
  }
}

std::u16string ToUTF16(const std::string& text) {
  std::u16string out;
  CUTFConverter::ConvertUTF8toUTF16(text, out);
  return out;
}
}  // namespace

void Crawler::HandExtractorLanguageFolders(const std::string& xpdfFolder,
                                           const std::string& mapsFolder) {
  Reported("Crawler::ReadParams exception in SetXPDFLanguageSupport:", GetLog(),
           [&] { mExtractor.SetXPDFLanguageSupport(ToUTF16(xpdfFolder)); });
  Reported("Crawler::ReadParams exception in SetMguesserMapsPath:", GetLog(),
           [&] { mExtractor.SetMguesserMapsPath(ToUTF16(mapsFolder)); });
}

void Crawler::HandExtractorCrawlerPath() { mExtractor.SetCrawlerPath(mCrawlerPath); }

// Both of the front's logs are the crawler log, and the importer list is written to it.
void Crawler::HandExtractorLog() { mExtractor.SetLog(GetLog(), GetLog(), true); }

void Crawler::AbortExtractors() { mExtractor.ProcessAbortHandler(); }

void Crawler::UnloadExtractors() { mExtractor.UnloadExtractors(); }
