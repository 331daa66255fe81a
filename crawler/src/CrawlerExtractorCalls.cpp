// Crawler: every call the process frame makes into the extraction front, in one place.
#include "Crawler.h"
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
}  // namespace

void Crawler::HandExtractorLanguageFolders(const std::string& xpdfFolder,
                                           const std::string& mapsFolder) {
  Reported("Crawler::ReadParams exception in SetXPDFLanguageSupport:", GetLog(), [&] {
    (void)xpdfFolder;  // the front has no PDF extractor to hand it to yet
  });
  Reported("Crawler::ReadParams exception in SetMguesserMapsPath:", GetLog(), [&] {
    (void)mapsFolder;  // nor a language guesser
  });
}

void Crawler::HandExtractorCrawlerPath() {}

void Crawler::HandExtractorLog() {}

void Crawler::AbortExtractors() {}

void Crawler::UnloadExtractors() {}

void Crawler::ExtractFile(const std::u16string& path) {
  // Without extractors there is nothing to extract and no reply to make.
  (void)path;
}
