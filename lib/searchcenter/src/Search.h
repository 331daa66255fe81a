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

#include "FilteringCategories.h"
#include "MatchRequests.h"
#include "SearchCategories.h"
#include "SearchMatch.h"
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

  // The search's per-document requests and their answers.
  MatchRequests& Requests() { return mRequests; }
  // What the requests about its matches carry: its terms, any-term flag and first source.
  std::vector<QVQuery> Criteria() const;
  bool Any() const { return mAny; }
  SearchSource* FirstSource() const { return mSources.empty() ? nullptr : mSources.front(); }

  // ---- categories (main thread, lock held)
  const std::vector<QVCategoryOpaque*>& Roots();
  const FilteringCategories& Filtering() const { return mFiltering; }
  // Applies `change` (a callable taking FilteringCategories& and returning whether it changed
  // them); the rows are narrowed anew after a change, and the category tree stays: it is of
  // every match. Returns what `change` returned.
  template <class Change>
  bool ChangeFiltering(Change&& change) {
    if (!change(mFiltering)) return false;
    const bool stale = mCategoriesStale;
    Rebuild();
    mCategoriesStale = stale;
    return true;
  }

  // ---- bookmarks
  void FillBookmark(QVBookmark& bookmark) const;
  const std::vector<QVQuery>& Queries() const { return mQueries; }

  // ---- replies (connection threads, lock held)
  void TakeFoundDocuments(SearchSource* index, _mxml_node_s* reply);
  void TakeProgress(SearchSource* index, _mxml_node_s* reply);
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
  void RunEnded();
  void Rebuild();  // sorts and narrows the rows; marks the categories stale
  void SortRows();
  void SetStatus(int32_t status, const std::string& indexName);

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
  FilteringCategories mFiltering;

  MatchRequests mRequests{*this};
};
