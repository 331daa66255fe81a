// Search: the engine search behind a QVSearchRef: its sources, criteria and search folder;
// one "Search" per source at each run, the answers merged into one list of matches sorted by
// the search's criterion and narrowed by its filtering categories; the answers of the
// per-document requests (excerpts, Spotlight attributes, contents, word suggestions), each
// queued and signalled once.
//
// Made and released on the main thread. Connection threads hand it their replies through the
// SearchBook under the engine lock; every member below is guarded by that lock.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "SearchCategories.h"
#include "SearchMatch.h"
#include "quorvalopen/XMLTree.h"
#include "searchcenter/QVTypes.h"

class SearchCenter;
class SearchSource;
struct _mxml_node_s;

struct QVSearchOpaque {};

class Search : public QVSearchOpaque {
 public:
  enum SortCriterion : uint32_t { kByRank = 0, kByDate = 1, kBySize = 2, kByName = 3, kByLocation = 4 };
  enum Status : int32_t {
    kStatusSyntax = 200,
    kStatusNothingIndexed = 201,
    kStatusAborted = 202,
    kStatusNoStoredContents = 203,
    kStatusEngineFault = 204,
  };

  Search(SearchCenter& center, uint32_t sortCriterion, bool descending, uint32_t dateKind,
         QVSearchNotificationCallback callback, void* context);
  static Search* From(QVSearchRef ref) { return static_cast<Search*>(ref); }
  QVSearchRef Ref() { return this; }
  SearchCenter& Center() { return mCenter; }

  // ---- set-up (main thread, lock held)
  void Reset();
  bool AddSource(SearchSource* source);
  void SetSimpleString(const std::string& text, uint32_t fields);
  void AddQuery(const QVQuery& query) {
    mQueries.push_back(query);
    mChangedSincePerform = true;
  }
  void AddFilter(const QVFilter& filter) {
    mFilters.push_back(filter);
    mChangedSincePerform = true;
  }
  void SetFolder(const std::string& path) {
    mFolder = path;
    mChangedSincePerform = true;
  }
  void Perform(bool any, uint32_t maxResults, double timeout);
  void Abort();
  void Refine(uint32_t sortCriterion, bool descending, uint32_t dateKind);
  // Makes this search the combination of a and b (0 and, 1 or, 2 and not, 3 exclusive or).
  void Merge(const Search& a, const Search& b, uint32_t op);
  bool Progress(uint32_t* phase, float* fraction);

  // ---- reading (main thread, lock held)
  struct Counts {
    int32_t listed = 0, further = 0, outsideFolder = 0, status = 0;
    bool upTo = false, ranked = true, excerpts = true, attributes = false, finished = false;
    std::string statusIndexName;
  };
  const Counts& GetCounts();
  int32_t RowCount() const { return int32_t(mRows.size()); }
  const SearchMatch* Row(int32_t row) const;
  SearchMatch* MutableRow(int32_t row);
  bool UsesCreationDate() const { return mDateKind == 1; }

  void RequestInfos(int32_t first, int32_t last);
  uint64_t InfosRequestRanges() const { return mInfosRequestRanges; }
  uint64_t InfosRequestRows() const { return mInfosRequestRows; }
  bool NextAvailableRange(int32_t* first, int32_t* last);
  void RequestExcerpts(int32_t first, int32_t last, int32_t words);
  void RequestAttributes(int32_t row);
  uint32_t RequestContent(int32_t row, int32_t options, bool withMetadata);
  struct Content {
    uint32_t tag = 0;
    int32_t sourceID = 0;
    uint64_t documentID = 0;
    std::string texts[9];  // path, text, title, display name, people, keywords, other
                           // metadata, Spotlight metadata, tags
  };
  bool NextContent(Content* content);
  uint32_t RequestPartialWords(SearchSource* source, const std::string& word, bool startingWith,
                               uint32_t maxEditDistance, uint32_t count, float rankFactor);
  bool NextPartialWords(uint32_t* tag, std::vector<std::string>* words);
  uint32_t RequestQuerySuggestion(uint32_t maxEditDistance, float rankFactor);

  // ---- categories (main thread, lock held)
  const std::vector<QVCategoryOpaque*>& Roots();
  bool AddFilteringCategory(QVCategoryOpaque* category);
  bool RemoveFilteringCategory(QVCategoryOpaque* category);
  bool IsFiltering(const QVCategoryOpaque* category) const;
  void SetUseOr(const std::string& rootKey, bool useOr);
  bool UseOr(const std::string& rootKey) const;
  void SetFilteringCategories(const std::vector<std::string>& encoded);
  std::vector<std::string> EncodedFilteringCategories() const;

  // ---- bookmarks
  void FillBookmark(QVBookmark& bookmark) const;
  const std::vector<QVQuery>& Queries() const { return mQueries; }

  // ---- replies (connection threads, lock held)
  void TakeFoundDocuments(SearchSource* index, _mxml_node_s* reply);
  void TakeProgress(SearchSource* index, _mxml_node_s* reply);
  void TakeExcerpts(SearchSource* index, _mxml_node_s* reply, bool multiple);
  void TakeAttributes(SearchSource* index, _mxml_node_s* reply);
  void TakeContent(SearchSource* index, uint32_t tag, uint64_t id, _mxml_node_s* reply);
  void TakePartialWords(uint32_t tag, _mxml_node_s* reply);
  // The server of `index` went away: a run still waiting for it ends.
  void SourceGone(SearchSource* index);
  // An indexing pass of `index` ended: when this search is finished, was not aborted nor set up
  // anew since, and the index's contents changed since it answered, it runs again as it ran
  // (the answers come as new results) if that answer found nothing there or came while the
  // index was being filled or empty. Matches a person may be reading of a filled index stay.
  void IndexFilled(SearchSource* index);

  void Signal();  // one callback to the application

 private:
  struct Run {
    SearchSource* index = nullptr;
    uint32_t tag = 0;
    bool answered = false;
    float progressValue = -1;
    int32_t progressAction = 0;
    bool askedWhileFilling = false;  // the index's last status said indexing, or empty
    bool foundNone = false;          // its answer listed no document
    int32_t documentsAtAnswer = 0;   // the index's documents and last update as known then
    int32_t lastUpdateAtAnswer = 0;
  };
  XMLTree NewQuery(_mxml_node_s** root) const;
  _mxml_node_s* AddCommand(_mxml_node_s* root, const char* name, uint32_t tag) const;
  void AddCriteria(_mxml_node_s* command) const;
  bool Post(SearchSource* index, XMLTree document);
  void RunEnded();
  void Rebuild();  // sorts and narrows the rows; marks the categories stale
  void SortRows();
  bool Passes(const SearchMatch& match) const;
  void SetStatus(int32_t status, const std::string& indexName);
  int32_t SourceOrder(SearchSource* index) const;

  SearchCenter& mCenter;
  QVSearchNotificationCallback mCallback;
  void* mContext;
  uint32_t mSort;
  bool mDescending;
  uint32_t mDateKind;

  std::vector<SearchSource*> mSources;
  std::vector<QVQuery> mQueries;
  std::vector<QVFilter> mFilters;
  std::string mFolder;
  bool mAny = false;

  std::vector<Run> mRuns;
  bool mRunning = false;
  bool mAborted = false;
  // When the indexers were asked, and the time-out they were given (0: none).
  std::chrono::steady_clock::time_point mPerformedAt;
  double mTimeout = 0;
  uint32_t mMaxResults = 0;
  bool mChangedSincePerform = false;  // the criteria or sources changed after the last run
  std::vector<SearchMatch> mMatches;  // every document found, in arrival order
  std::vector<int32_t> mRows;         // listed rows: indexes into mMatches, sorted
  Counts mCounts;
  int32_t mLowRelevance = 0;
  int32_t mFilteredByPath = 0;
  bool mMayContainNonMatching = false;

  SearchCategories mCategories;
  bool mCategoriesStale = true;
  std::vector<FilteringCategory> mFiltering;
  std::map<std::string, bool> mUseOr;

  std::deque<std::pair<int32_t, int32_t>> mAvailable;
  int32_t mExcerptWords = 0;  // of the excerpts the info requests add
  uint64_t mInfosRequestRanges = 0, mInfosRequestRows = 0;  // asked of RequestInfos so far
  std::deque<Content> mContents;
  std::deque<std::pair<uint32_t, std::vector<std::string>>> mPartialWords;
};
