// DocumentCommands: the document commands of the query service: records, excerpts, Spotlight
// attributes, stored contents (extracted afresh when the file changed) and word suggestions.
// Each asks the engine once for every document of the command and answers one
// "QuorvalQueryResult" to the client that asked (dropped when it has gone).
//
// Owned by the QueryService. Indexer thread only. The engine's exceptions pass on (no reply).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "service/IndexerQueryTerms.h"

typedef struct _mxml_node_s mxml_node_t;
class ClientRegistry;
class IndexerDocDataCallbacks;
class QuorvalCommandReceiver;
class SearchService;
class ServiceHost;

class DocumentCommands {
public:
  // `docData` is the indexer's record comparator (it finds the current IDs of moved paths).
  DocumentCommands(ClientRegistry& clients, ServiceHost& host, SearchService& search,
                   IndexerDocDataCallbacks& docData);
  DocumentCommands(const DocumentCommands&) = delete;
  DocumentCommands& operator=(const DocumentCommands&) = delete;

  // Reads the request fields of a document command and calls its handler; false when `name`
  // is none of them.
  bool HandleDocumentQuery(const std::string& name, int32_t tag, mxml_node_t* command,
                           QuorvalCommandReceiver* client);
  void GetDocsData(int32_t tag, const std::vector<int>& ids, QuorvalCommandReceiver* client);
  void GetDocsExcerpt(int32_t tag, std::vector<QVQuery> queries, bool orOperator,
                      const std::vector<int>& ids, int32_t lengthInWords,
                      QuorvalCommandReceiver* client);
  void GetDocsMultipleExcerpt(int32_t tag, std::vector<QVQuery> queries, bool orOperator,
                              const std::vector<int>& ids, const std::vector<std::string>& paths,
                              int32_t lengthInWords, int32_t maxPerDocument, bool sortByRank,
                              int32_t options, QuorvalCommandReceiver* client);
  void GetDocsSpotlightAttributes(int32_t tag, const std::vector<int>& ids,
                                  QuorvalCommandReceiver* client);
  // Answers at once with the stored texts, or queues a fresh extraction (a changed file, or
  // stored content missing) and answers when its result comes.
  void GetDocContent(int32_t tag, int32_t id, bool skipMainContent, bool extractIfOutdated,
                     QuorvalCommandReceiver* client);
  void GetMultipleDocsContent(int32_t tag, const std::vector<int>& ids,
                              const std::vector<std::string>& paths,
                              QuorvalCommandReceiver* client);
  void GetPartialWordSuggestions(int32_t tag, const std::string& partialWord, bool startingWith,
                                 int32_t maxEditDistance, float rankFactor, int32_t count,
                                 QuorvalCommandReceiver* client);
  void GetQuerySuggestion(int32_t tag, const std::vector<QVQuery>& queries,
                          int32_t maxEditDistance, float rankFactor,
                          QuorvalCommandReceiver* client);
  // The extraction a content request waits for failed: its client gets the path and an empty
  // content rather than no answer.
  void AnswerContentWithoutText(int32_t tag, const std::string& pathUtf8,
                                QuorvalCommandReceiver* client);

private:
  ClientRegistry& mClients;
  ServiceHost& mHost;
  SearchService& mSearch;
  IndexerDocDataCallbacks& mDocDataCallbacks;
};
