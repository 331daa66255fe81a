// SearchService: one "Search" run and the search state around it: engine queries, the
// engine's stages with the indexer's filter, the "FoundDocuments" reply built record by record
// (PrepareResult, which the document commands use too), and the progress callback that ends a
// search on time-out or when the client aborts it.
//
// Owned by the QueryService. Indexer thread, except AbortSearch and the progress reads, which
// the command receivers call while a search runs: those fields are atomic.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "service/IndexerFilters.h"
#include "service/IndexerQueryTerms.h"

typedef struct _mxml_node_s mxml_node_t;
class ClientRegistry;
class IndexerPort;
class QuorvalCommandReceiver;
class ServiceHost;

class SearchService {
public:
  SearchService(IndexerPort& port, ClientRegistry& clients, ServiceHost& host);
  SearchService(const SearchService&) = delete;
  SearchService& operator=(const SearchService&) = delete;

  // Runs the search and sends `client` one "FoundDocuments" reply (found documents or an
  // "Error" code). Never throws: a failure is answered with its code.
  void DoSearch(int32_t tag, const std::vector<QVQuery>& queries, bool orOperator,
                const std::vector<QVFilter>& filters, const std::string& filterByPath,
                int32_t maxResults, QuorvalCommandReceiver* client);
  // The next search's time-out in seconds (the command's "Timeout"; 0 = none).
  void SetTimeout(float seconds) { mSearchTimeout = seconds; }
  // The engine's progress callback: false on time-out or abort of the running search.
  bool SearchProgress(int32_t action, float value);
  // Appends one "Document" element for a result to parent; dates as the client asked
  // (SetBinaryDates).
  void PrepareResult(int docID, float rank, const char* record, unsigned int size,
                     mxml_node_t* parent);
  void SetBinaryDates(bool binary) { mSearchBinaryDates = binary; }
  // "LogQuery" of "Config": one log line per search.
  bool LogQuery() const { return mLogQuery; }
  void SetLogQuery(bool on) { mLogQuery = on; }

  // Any thread: marks the search with this tag as aborted; the progress of the running one.
  void AbortSearch(int32_t tag) {
    mAbortSearchTag = tag;
    mAbortSearchFlag = true;
  }
  int32_t AbortSearchTag() const { return mAbortSearchTag.load(); }
  int32_t SearchProgressAction() const { return mSearchProgressAction.load(); }
  float SearchProgressValue() const { return mSearchProgressValue.load(); }

private:
  IndexerPort& mPort;
  ClientRegistry& mClients;
  ServiceHost& mHost;
  // The home folder's container: documents inside it are the user's own ("Account" "~").
  std::string mContainerPath;
  IndexerFilters mSearchFilters;
  bool mLogQuery = false;
  int32_t mSearchTag = 0;
  int64_t mSearchStartTime = 0;
  float mSearchTimeout = 0;
  bool mSearchBinaryDates = false;
  std::atomic<bool> mAbortSearchFlag{false};
  std::atomic<int32_t> mAbortSearchTag{0};
  std::atomic<int32_t> mSearchProgressAction{0};
  std::atomic<float> mSearchProgressValue{0.0f};
};
