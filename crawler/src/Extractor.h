// Extractor: the crawler's one front to the document extractor library: extractor
// preferences, the ordered extractor list, type aliases, label tags, language settings,
// and the one exception report format of the crawler.
//
// One object per crawler process, owned by the Crawler and used on the crawler thread only;
// LogException may be called from any thread.
#pragma once

class CLogFile;
class HierarchicalException;

class Extractor {
public:
  // Writes one exception report to `log` (or, when it is null, to the fallback log
  // "QuorvalCrawler temp.log" in the per-user "Quorval" folder). `where` may be null or
  // empty; `exception` null means an exception that is not a HierarchicalException.
  // Throws what opening the fallback log throws.
  static void LogException(const char* where, CLogFile* log, const HierarchicalException* exception);
  static void LogException(const char* where, CLogFile* log, const HierarchicalException& exception) {
    LogException(where, log, &exception);
  }
};
