// The extraction queue: found files waiting for their extracted content, in the order they
// were asked for. The path is the key; a file asked for twice waits twice, and a result is
// matched to the first element of its path from the front.
#include <algorithm>
#include <string>
#include <utility>

#include <mxml.h>

#include "pipeline/CrawlQueue.h"
#include "pipeline/DocumentAdder.h"
#include "pipeline/ExtractionQueue.h"
#include "pipeline/ExtractorPool.h"
#include "pipeline/FileRefDecision.h"
#include "core/IndexerPort.h"
#include "core/IndexerSettingsStore.h"
#include "bedrock/CLogFile.h"
#include "bedrock/CUTFConverter.h"
#include "quorvalopen/XMLHelper.h"
#include "bedrock/LogOptions.h"

ExtractionQueue::ExtractionQueue(IndexerPort& port, CrawlState& crawl, Quorval*& engine,
                                 IndexerSettingsStore& settingsStore, ExtractorPool& extractors,
                                 CrawlQueue& queue, DocumentAdder& adder,
                                 const int32_t& indexMajorVersion,
                                 const int32_t& indexMinorVersion, ExtractionQueueHooks hooks)
    : mPort(port),
      mCrawl(crawl),
      mQuorval(engine),
      mSettingsStore(settingsStore),
      mExtractors(extractors),
      mQueue(queue),
      mAdder(adder),
      mIndexMajorVersion(indexMajorVersion),
      mIndexMinorVersion(indexMinorVersion),
      mHooks(std::move(hooks)) {}

int ExtractionQueue::GetExtractionTimeout(long long size) {
  const IndexerOptions& options = mSettingsStore.Options();
  return ExtractionTimeout(size, options.CrawlerTimeoutByMegabyte, options.CrawlerMinTimeout,
                           options.CrawlerMaxTimeout);
}

void ExtractionQueue::QueueDocExtraction(const std::string& pathUtf8, long long size,
                                         bool existing, int32_t docID,
                                         IndexerDocData::Record& record,
                                         const std::u16string& locationPath) {
  CLogFile* const log = mPort.GetLog();
  mExtractors.SendExtractCommand(pathUtf8.c_str(), GetExtractionTimeout(size), std::max(0LL, size));
  if (log) {
    const char* format = "  queuing document extraction %s (position %d)\n";
    const int position = int(mExtractionQueue.size());
    if (log->HasOption(LogOptions::kFileLines)) {
      log->Log(format, pathUtf8.c_str(), position);
    } else if (log->HasOption(LogOptions::kQueueLines)) {
      log->TimedLog(format, pathUtf8.c_str(), position);
    }
  }
  DocExtraction element;
  element.Existing = existing;
  element.DocID = existing ? docID : 0;
  element.Data = record;
  record = IndexerDocData::Record{};
  element.LocationPath = locationPath;
  mExtractionQueue.push_back(std::move(element));
}

bool ExtractionQueue::SearchInExtractionQueue(const std::string& pathUtf8, int& position,
                                              long long& size, std::u16string& locationPath) {
  locationPath.clear();
  position = 0;
  for (const DocExtraction& element : mExtractionQueue) {
    IndexerDocData::Fields fields;
    IndexerDocData::Extract(mIndexMajorVersion, mIndexMinorVersion, element.Data, fields);
    size = fields.Size;
    if (pathUtf8 == fields.Path) {
      locationPath = element.LocationPath;
      return true;
    }
    ++position;
  }
  return false;
}

void ExtractionQueue::HandleBlacklist(mxml_node_t* element) {
  CLogFile* const log = mPort.GetLog();
  std::u16string path;
  XMLHelper::GetString(element, nullptr, path);
  const size_t zero = path.find(u'\0');
  if (zero != std::u16string::npos) path.resize(zero);
  // A result without a path names no file: nothing to exclude.
  if (path.empty()) return;
  const std::string pathUtf8 = CUTFConverter::ToUTF8(path);

  // A file asked for twice can be blacklisted twice; the list names it once.
  auto& ignored = mSettingsStore.Settings().IgnoredFiles;
  if (std::find(ignored.begin(), ignored.end(), path) == ignored.end()) ignored.push_back(path);
  if (log && log->HasOption(LogOptions::kIncidentLines)) {
    log->Log("The crawler crashed or hanged on %s; blacklisting this file\n", pathUtf8.c_str());
  }
  ++mSettingsStore.Settings().IgnoredFilesNewChangeCount;
  mHooks.writeConfig();
  mSettingsStore.PrepareGetSettings();

  int position = 0;
  long long size = 0;
  std::u16string locationPath;
  if (!SearchInExtractionQueue(pathUtf8, position, size, locationPath)) {
    // The extraction a client's content request waits for failed: it hears so now.
    AnswerContentQueryWithoutText(pathUtf8);
    return;
  }
  const DocExtraction dropped = std::move(mExtractionQueue[size_t(position)]);
  mExtractionQueue.erase(mExtractionQueue.begin() + position);
  // The file still exists and its indexed version is all the index can have of it now: the
  // update must not prune it as unseen (the next one indexes it by name).
  if (dropped.Existing) mAdder.RecordSeenDocument(dropped.DocID);
  if (log) {
    const char* format = "  unqueuing document extraction %s (position %d, size remaining=%d)\n";
    const int remaining = int(mExtractionQueue.size());
    if (log->HasOption(LogOptions::kFileLines)) {
      log->Log(format, pathUtf8.c_str(), position, remaining);
    } else if (log->HasOption(LogOptions::kQueueLines)) {
      log->TimedLog(format, pathUtf8.c_str(), position, remaining);
    }
  }
}

void ExtractionQueue::AnswerContentQueryWithoutText(const std::string& pathUtf8) {
  for (auto it = mContentQueries.begin(); it != mContentQueries.end();) {
    if (it->Path != pathUtf8) {
      ++it;
      continue;
    }
    const ContentQuery waiting = *it;
    it = mContentQueries.erase(it);
    mHooks.answerWithoutText(waiting.Tag, pathUtf8, waiting.Receiver);
  }
}

void ExtractionQueue::SetExtractionTimeoutsForTest(int32_t minSeconds, int32_t maxSeconds,
                                                   int32_t secondsPerMegabyte) {
  mSettingsStore.Options().CrawlerMinTimeout = minSeconds;
  mSettingsStore.Options().CrawlerMaxTimeout = maxSeconds;
  mSettingsStore.Options().CrawlerTimeoutByMegabyte = secondsPerMegabyte;
}
