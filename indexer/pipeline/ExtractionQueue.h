// ExtractionQueue: the found files waiting for their extracted content, in the order they
// were asked for, and the clients' content requests waiting for an extraction. The path is
// the key; a file asked for twice waits twice, and a result is matched to the first element
// of its path from the front. A "FileContent" adds its document (DocumentAdder); a
// "BlacklistFile" excludes its file from then on.
// Indexer thread only; the handlers require an open index; the engine's
// HierarchicalException passes on.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/CrawlState.h"
#include "core/IndexerDocData.h"
#include "quorvalopen/XMLTree.h"

typedef struct _mxml_node_s mxml_node_t;
class CrawlQueue;
class DocumentAdder;
class ExtractorPool;
class IndexerPort;
class IndexerSettingsStore;
class Quorval;
class QuorvalCommandReceiver;

// One found file waiting for its extracted content. Owns its record (released with the
// element); move-only.
struct DocExtraction {
  bool Existing = false;       // already indexed: the old version goes once the new is in
  int32_t DocID = 0;           // the existing document's ID; 0 for a new one
  IndexerDocData::Record Data; // the record built from the "FileReference"
  std::u16string LocationPath; // location of the session that found it (container name)

  DocExtraction() = default;
  DocExtraction(DocExtraction&& other) noexcept { *this = std::move(other); }
  DocExtraction& operator=(DocExtraction&& other) noexcept {
    if (this != &other) {
      IndexerDocData::Dealloc(Data);
      Existing = other.Existing;
      DocID = other.DocID;
      Data = other.Data;
      other.Data = IndexerDocData::Record{};
      LocationPath = std::move(other.LocationPath);
    }
    return *this;
  }
  DocExtraction(const DocExtraction&) = delete;
  DocExtraction& operator=(const DocExtraction&) = delete;
  ~DocExtraction() { IndexerDocData::Dealloc(Data); }
};

// A client's content request that waits for an extraction of its path. The receiver is
// not owned and is used only once the listener confirms the client is still there.
struct ContentQuery {
  QuorvalCommandReceiver* Receiver = nullptr;
  int32_t Tag = 0;
  std::string Path;
};

// What the queue asks of the other parts of the indexer; the wiring sets every one.
struct ExtractionQueueHooks {
  // Writes "Config" (with the process ID).
  std::function<void()> writeConfig;
  // The late reply to a waiting client (the tree is handed over; dropped when the client
  // has gone).
  std::function<void(QuorvalCommandReceiver* receiver, XMLTree reply)> putClientReply;
  // The reply to a waiting client whose extraction failed: the path and an empty content.
  std::function<void(int32_t tag, const std::string& pathUtf8, QuorvalCommandReceiver* receiver)>
      answerWithoutText;
};

class ExtractionQueue {
public:
  // Every reference is the indexer's and outlives the queue; `engine` is null while no index
  // is open; the version numbers are the open index's.
  ExtractionQueue(IndexerPort& port, CrawlState& crawl, Quorval*& engine,
                  IndexerSettingsStore& settingsStore, ExtractorPool& extractors,
                  CrawlQueue& queue, DocumentAdder& adder, const int32_t& indexMajorVersion,
                  const int32_t& indexMinorVersion, ExtractionQueueHooks hooks);
  ExtractionQueue(const ExtractionQueue&) = delete;
  ExtractionQueue& operator=(const ExtractionQueue&) = delete;

  // Seconds an extractor may take on a file of `size` bytes (the "Crawler…Timeout" options).
  int GetExtractionTimeout(long long size);
  // Asks for the extraction of a found file and queues its record (taken over: `record` is
  // left empty).
  void QueueDocExtraction(const std::string& pathUtf8, long long size, bool existing,
                          int32_t docID, IndexerDocData::Record& record,
                          const std::u16string& locationPath);
  // The first queued extraction of pathUtf8 (byte comparison): its index from the front,
  // its record's size and its location path. False (position = queue length) when none.
  bool SearchInExtractionQueue(const std::string& pathUtf8, int& position, long long& size,
                               std::u16string& locationPath);
  // "BlacklistFile": the file is never extracted again (listed once in IgnoredFiles, "Config"
  // written) and its first queued extraction goes; an indexed version of it stays seen.
  void HandleBlacklist(mxml_node_t* element);
  // "FileContent": takes the first queued extraction of the path off the queue and adds the
  // document with its content; the old version of a changed document goes only once the new
  // one is in (a refused add keeps it, and it counts as seen). Without a queued extraction it
  // answers a client waiting for that path.
  void HandleFileContent(mxml_node_t* fileContent, std::string& label);
  // Drops every queued extraction (the crawler process ended).
  void ClearExtractionQueue() { mExtractionQueue.clear(); }
  size_t ExtractionQueueLength() const { return mExtractionQueue.size(); }
  const std::deque<DocExtraction>& Queue() const { return mExtractionQueue; }

  // A content request answered by the next "FileContent" of its path.
  void AddContentQuery(const ContentQuery& query) { mContentQueries.push_back(query); }
  const std::vector<ContentQuery>& ContentQueries() const { return mContentQueries; }
  // The extraction a content request waits for failed: its clients get the path and an
  // empty content rather than no answer.
  void AnswerContentQueryWithoutText(const std::string& pathUtf8);
  void SetExtractionTimeoutsForTest(int32_t minSeconds, int32_t maxSeconds,
                                    int32_t secondsPerMegabyte);

private:
  // The late reply to the first content request waiting for pathUtf8; false when none waits.
  bool AnswerContentQuery(const std::string& pathUtf8, mxml_node_t* fileContent);

  IndexerPort& mPort;
  CrawlState& mCrawl;
  Quorval*& mQuorval;
  IndexerSettingsStore& mSettingsStore;
  ExtractorPool& mExtractors;
  CrawlQueue& mQueue;
  DocumentAdder& mAdder;
  const int32_t& mIndexMajorVersion;
  const int32_t& mIndexMinorVersion;
  ExtractionQueueHooks mHooks;

  std::deque<DocExtraction> mExtractionQueue;
  std::vector<ContentQuery> mContentQueries;
};
