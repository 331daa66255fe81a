/*
 * Runs one search from query to reply: it builds the engine query, searches, thins the results
 * through stored-text and record filters, and writes the accepted documents into a reply tree.
 * While the engine works it calls back into SearchProgress, which publishes the progress and stops
 * the search on timeout or abort. The tag, start time, filters and date format are members shared
 * by these steps and reset by DoSearch, so searches must run one at a time. Failures become an
 * error code in a fresh reply, so the client is answered on either path.
 */
#include "service/SearchService.h"

#include <chrono>
#include <cstring>
#include <utility>

#include <mxml.h>

#include "service/ClientRegistry.h"
#include "core/IndexerPort.h"
#include "core/IndexerTypes.h"
#include "service/QuorvalCommandReceiver.h"
#include "service/ServiceHost.h"
#include "bedrock/CFileSpec.h"
#include "bedrock/CLogFile.h"
#include "bedrock/CProcessServices.h"
#include "common/QuorvalProtocol.h"
#include "lexon/Quorval.h"
#include "quorvalopen/XMLFragmentWriter.h"
#include "quorvalopen/XMLHelper.h"
#include "quorvalopen/XMLTree.h"
#include "toolbelt/HierarchicalException.h"

namespace QP = QuorvalProtocol;

namespace {

constexpr const char* kLocationTypeFiles = "!QVCategoryKind!Location!Files!";
// A search with this many results hands its memory back at once; smaller ones leave it to
// a trim at most this often.
constexpr size_t kLargeSearchResults = 50000;
// One second.
constexpr int64_t kSmallSearchTrimMicros = 1000000;

// The steady clock does not jump when the system time is changed, so timeouts and logged durations
// stay right.
int64_t NowMicroseconds() {
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// The engine asks its progress listener often while it searches; this one hands the calls to
// the search service.
class SearchProgressForwarder : public QuorvalProgress {
public:
  // Holds just a reference, so the service must outlive it; DoSearch makes it on the stack around
  // the engine call.
  explicit SearchProgressForwarder(SearchService& search) : mSearch(search) {}
  bool SearchProgress(ProgressAction action, float fraction) override {
    return mSearch.SearchProgress(action, fraction);
  }

private:
  SearchService& mSearch;
};

// `element` is set to a node inside the returned tree, so it is valid only as long as that tree
// lives.
XMLTree FoundDocuments(int32_t tag, mxml_node_t*& element) {
  XMLTree root(mxmlNewElement(MXML_NO_PARENT, QP::quorvalQueryResult));
  element = XMLHelper::AddElement(root.get(), QP::foundDocuments);
  XMLHelper::AddInt(element, QP::tag, tag);
  return root;
}

}  // namespace

SearchService::SearchService(IndexerPort& port, ClientRegistry& clients, ServiceHost& host)
    : mPort(port),
      mClients(clients),
      mHost(host),
      mContainerPath(CFileSpec::GetContainerPath(CBasicFileSpec::kHomeFolder)) {}

// Returns false to stop the search. Engine actions 4 to 7 are published as 2 to 5, so 5 becomes 3,
// and any other action as 1; DoSearch publishes 0 when no search is running.
bool SearchService::SearchProgress(int32_t action, float value) {
  mSearchProgressAction = (action >= 4 && action <= 7) ? action - 2 : 1;
  mSearchProgressValue = value;
  // The timeout is in seconds: 3 allows 3,000,000 microseconds from mSearchStartTime. Zero or less
  // means no timeout.
  if (mSearchTimeout > 0 &&
      NowMicroseconds() - mSearchStartTime > int64_t(double(mSearchTimeout) * 1e6)) {
    return false;
  }
  // The tag must match as well, so an abort meant for another search does not stop this one.
  return !(mAbortSearchFlag.load() && mAbortSearchTag.load() == mSearchTag);
}

// Each "Document" is written straight as text into a raw node at the end of `parent` (one
// node for a run of documents): a reply of a hundred documents would otherwise be thousands
// of small nodes to make, write and free. The text is what the adders would give.
void SearchService::PrepareResult(int docID, float rank, const char* record, unsigned int size,
                                  mxml_node_t* parent) {
  // In a search reply the last child is at first the default-data element, so the first document
  // makes a raw node and the following ones append to it. Adding another element between documents
  // would start a new raw node.
  std::string* text = XMLHelper::RawXMLText(mxmlGetLastChild(parent));
  if (!text) text = XMLHelper::RawXMLText(XMLHelper::AddRawXML(parent));
  if (!text) return;
  XMLFragmentWriter doc(*text);
  doc.Open(QP::document);
  doc.Int("ID", docID);
  // A negative rank stands for no rank and is left out.
  if (rank >= 0) doc.Float(QP::documentRank, rank);
  // Without a record the document carries just its ID and, if given, its rank.
  if (record) {
    IndexerDocData::Fields f;
    IndexerDocData::Extract(mHost.ServedIndexMajorVersion(), mHost.ServedIndexMinorVersion(),
                            record, int32_t(size), f);
    doc.String("Path", f.Path);
    if (f.Title[0]) doc.String("Title", f.Title);
    if (f.Author[0]) doc.String("Author", f.Author);
    // A content date of 0 counts as absent, and the modification date takes its place.
    const int64_t modified = f.ContentDate != 0 ? f.ContentDate : f.ModifDate;
    if (mSearchBinaryDates) {
      doc.Int64(QP::documentDateModified, modified);
      doc.Int64(QP::documentDateCreated, f.CreationDate);
    } else {
      doc.DateTime(QP::documentDateModified, modified);
      doc.DateTime(QP::documentDateCreated, f.CreationDate);
    }
    if (!f.Visible) doc.Bool(QP::documentVisible, false);
    doc.String(QP::documentLanguage, f.Language);
    doc.String(QP::documentTags, f.Tags);
    doc.Int64(QP::documentSize, f.Size);
    doc.Int(QP::documentItemType, f.ItemType);
    doc.ConditionalInt(QP::documentLabel, int32_t(f.Label));
    if (f.DisplayName[0]) doc.String(QP::documentDisplayName, f.DisplayName);
    // An empty container path would match every document, as comparing zero characters gives
    // equality, hence the test before it.
    if (!mContainerPath.empty() &&
        std::strncmp(f.Path, mContainerPath.c_str(), mContainerPath.size()) == 0) {
      doc.String(QP::documentAccount, "~");
    }
  }
  doc.Close(QP::document);
}

void SearchService::DoSearch(int32_t tag, const std::vector<QVQuery>& queries,
                             bool orOperator, const std::vector<QVFilter>& filters,
                             const std::string& filterByPath, int32_t maxResults,
                             QuorvalCommandReceiver* client) {
  // Read once per search, so all documents of a reply use the same date format even if the client
  // changes the flag meanwhile.
  mSearchBinaryDates = client && client->BinaryDates();
  mSearchProgressAction = 1;
  mSearchProgressValue = -1.0f;
  // Clearing the flag drops an abort that arrived before this point, even one naming this tag.
  mAbortSearchFlag = false;
  mAbortSearchTag = 0;
  mSearchTag = tag;
  const int64_t t0 = NowMicroseconds();
  mSearchStartTime = t0;
  XMLTree reply;
  mxml_node_t* tree = nullptr;
  QP::Error error = QP::kNoError;
  bool largeSearch = false;
  try {
    std::vector<QuorvalQuery> engineQueries;
    std::string description;
    // This first build checks the queries as the client sent them, so that an error is known
    // before any engine work; its engine queries are discarded and built again after the filters
    // are separated.
    IndexerQueryTerms::BuildQVQuery(queries, engineQueries, error, description, false);
    Quorval* engine = mHost.ServedEngine();
    // Having no indexed location replaces whatever error the build gave.
    if (mHost.ServedSettings().IndexedLocations.empty()) error = QP::kSearchErrorNoLocation;
    if (error == QP::kNoError && !engine) error = QP::kSearchErrorOther;
    if (error == QP::kNoError) {
      // The timeout starts again here, so preparation does not use it up; t0 keeps the earlier
      // time for the logged duration.
      mSearchStartTime = NowMicroseconds();
      std::vector<QVFilter> filterList;
      std::vector<QVQuery> reduced;
      // Works out the filters to apply to the records and the reduced queries that go to the
      // engine.
      IndexerQueryTerms::CopyAndReorderFilters(filters, filterList, queries, reduced);
      engineQueries.clear();
      IndexerQueryTerms::BuildQVQuery(reduced, engineQueries, error, description, mLogQuery);
      SearchProgressForwarder progress(*this);
      // An update's queued documents do not hold the search up: it finds those written.
      const Quorval::StReadsBesideWriters besideWriters(engine);
      Quorval::ResultList results;
      bool ranked = true, excerpts = true;
      engine->Searcher().Search(engineQueries, orOperator, true, false, &progress, results, ranked,
                                excerpts);
      // Measured before filtering, because the memory was used for the engine's full result list
      // even if few documents remain.
      largeSearch = results.size() >= kLargeSearchResults;
      // Zero means no limit: unranked results have no best ones to cut down to.
      const int32_t limit = ranked ? maxResults : 0;
      mSearchFilters.SetVersion(mHost.ServedIndexMajorVersion(),
                                mHost.ServedIndexMinorVersion());
      mSearchFilters.SetOrOperator(orOperator);
      mSearchFilters.SetPathPrefix(filterByPath);
      mSearchFilters.SetFilters(filterList);
      // The record filters may run before the reply tree exists, so no handler may write documents
      // yet.
      mSearchFilters.SetAcceptedHandler(nullptr);
      mSearchFilters.ResetCounts();
      bool mayContainNonMatching = false;
      int32_t lowRelevance = 0;
      bool hasRegex = false, hasUnanchored = false;
      for (const QuorvalQuery& q : engineQueries) {
        for (const QuorvalSearchWord& w : q.words) {
          hasRegex = hasRegex || !w.regExp.empty();
          // A word with an unanchored exact string needs the stored-text stage only when it has no
          // text of its own.
          hasUnanchored = hasUnanchored || (w.HasUnanchoredExactString() && w.text.empty());
        }
      }
      if (hasRegex || hasUnanchored) {
        bool anyFilter = false;
        // Entries with a negative kind do not count as filters here.
        for (const QVFilter& f : filterList) anyFilter = anyFilter || f.filterKind >= 0;
        // The stored-text stages are the slow ones: the record filters run first, unlimited.
        if (!filterByPath.empty() || anyFilter) {
          engine->Searcher().FilterStage(&mSearchFilters, results, 0);
          // These filters have now been applied, so they and the path prefix are cleared to keep
          // the final stage from repeating them on the same results.
          mSearchFilters.SetFilters({});
          if (!filterByPath.empty()) {
            mayContainNonMatching = mSearchFilters.FilteredOutByPathCount() > 0;
          }
          mSearchFilters.SetPathPrefix("");
        }
        if (hasRegex) {
          // When the unanchored stage follows, this one must not cut the list: with a limit of
          // 100, cutting here and then rejecting 40 would leave 60 even if more documents match.
          const int32_t n =
              engine->Searcher().RegExpStage(engineQueries, results, hasUnanchored ? 0 : limit);
          lowRelevance += n;
          if (n != 0) mayContainNonMatching = true;
        }
        if (hasUnanchored) {
          const int32_t n =
              engine->Searcher().UnanchoredExactStringStage(engineQueries, results, limit);
          lowRelevance += n;
          if (n != 0) mayContainNonMatching = true;
        }
      }
      // The default data goes in before the final stage, since that stage appends its documents to
      // the same element.
      reply = FoundDocuments(tag, tree);
      mxml_node_t* defaults = XMLHelper::AddElement(tree, QP::defaultData);
      XMLHelper::AddString(defaults, QP::locationType, kLocationTypeFiles);
      // The handler holds a bare pointer into `reply`, so it must be removed before that tree is
      // moved away or replaced; the catch block does the same when a stage throws.
      mSearchFilters.SetAcceptedHandler(
          [this, tree](int32_t id, float rank, const char* record, int32_t size) {
            PrepareResult(id, rank, record, unsigned(size), tree);
          });
      const int32_t last = engine->Searcher().FilterStage(&mSearchFilters, results, limit);
      mSearchFilters.SetAcceptedHandler(nullptr);
      lowRelevance += last;
      // If the filters already ran ahead of the stored-text stages, the list is empty here and
      // this condition adds nothing.
      if (last > 0 && (!mSearchFilters.Filters().empty())) mayContainNonMatching = true;
      mSearchProgressAction = 1;
      // The second query build was given `error` too, so it is tested again before the counts are
      // logged and added.
      if (error == QP::kNoError) {
        // The peer address is looked up only when a line will be written. The total in that line
        // is the results kept plus the low-relevance count: 100 and 250 give 350.
        if (CLogFile* log = mLogQuery ? mPort.GetLog() : nullptr) {
          const std::string peer = mClients.ClientPeerAddress(client);
          log->TimedLog("%d %s %d files found for %s from %s in %0.3f seconds\n",
                         int(results.size()), mayContainNonMatching ? "of" : "of up to",
                         int(results.size()) + lowRelevance, description.c_str(), peer.c_str(),
                         double(NowMicroseconds() - t0) / 1e6);
        }
        if (!ranked) XMLHelper::AddBool(tree, QP::resultsAreRanked, false);
        if (!excerpts) XMLHelper::AddBool(tree, QP::excerptsCanBeRequested, false);
        if (lowRelevance > 0) XMLHelper::AddInt(tree, QP::lowRelevanceDocumentsCount, lowRelevance);
        XMLHelper::AddConditionalBool(tree, QP::lowRelevanceAndFilteredOutByPathMayContainNonMatchingItems,
                                      mayContainNonMatching);
        // The counts are reset once per search, not between stages, so a path filter applied in
        // the early stage is reported here as well.
        const int32_t byPath = mSearchFilters.FilteredOutByPathCount();
        if (byPath > 0) XMLHelper::AddInt(tree, QP::filteredOutByPathDocsCount, byPath);
      }
    }
  } catch (...) {
    HierarchicalException e = HierarchicalException::FromCurrentException();
    error = QP::kSearchErrorOther;
    // The level count is tested first because First() needs a level to return. Anything but the
    // two engine errors below stays a general search error.
    if (e.CountLevels() > 0 && e.First().classCode == Quorval::kErrorClass) {
      if (e.First().what == Quorval::kErrSearch) error = QP::kSearchErrorRefused;
      if (e.First().what == Quorval::kErrNoStoredFields) error = QP::kSearchErrorNoStoredTexts;
    }
    // Refusals and missing stored texts are answers to the client's request, so they stay out of
    // the exception log.
    if (error == QP::kSearchErrorOther) mPort.LogException(e, "DoSearch");
    // A search over the engine's bounds (too many words or terms): the client learns it from
    // the code, the log says which bound.
    if (CLogFile* log = error == QP::kSearchErrorRefused ? mPort.GetLog() : nullptr) {
      const std::string peer = mClients.ClientPeerAddress(client);
      log->TimedLog("search from %s refused: %s\n", peer.c_str(), e.First().name.c_str());
    }
    mSearchFilters.SetAcceptedHandler(nullptr);
  }
  if (error != QP::kNoError) {
    // Replaces a partly built reply, so documents written before the failure are not sent along
    // with the error.
    reply = FoundDocuments(tag, tree);
    XMLHelper::AddInt(tree, QP::error, error);
  }
  mSearchProgressAction = 0;
  mSearchProgressValue = -1.0f;
  // Success and failure both end here with one reply; it is moved, so `reply` and `tree` must not
  // be used afterwards.
  mClients.PutClientReply(client, std::move(reply));
  // The memory of a large search's Xapian query and result lists goes back to the system at
  // once; what small ones free stays for the next search, handed back now and then only:
  // trimming walks every heap, under their locks, while the reply is being sent.
  if (largeSearch) CProcessServices::ReleaseFreedMemory();
  else CProcessServices::ReleaseFreedMemoryNowAndThen(kSmallSearchTrimMicros);
}
