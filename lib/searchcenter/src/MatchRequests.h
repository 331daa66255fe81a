// MatchRequests: the per-document requests of one search and their answers: the row infos
// (and the excerpts they bring), excerpts of a range of rows, a row's Spotlight attributes,
// a match's content, word and query suggestions. Each request goes to the index of its rows
// with a tag of the center's SearchBook; each answer is queued (ranges of rows whose infos
// came, contents, word lists) and signalled once, never coalesced.
//
// Part of its Search, which owns it; guarded by the engine lock like every member of the
// search (main thread for the requests, connection threads for the answers).
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <utility>
#include <vector>

class Search;
class SearchSource;
struct _mxml_node_s;

class MatchRequests {
 public:
  explicit MatchRequests(Search& search) : mSearch(search) {}
  MatchRequests(const MatchRequests&) = delete;
  MatchRequests& operator=(const MatchRequests&) = delete;

  // ---- requests (main thread, lock held)
  // Rows first..last of the search: their records came with them; what they still miss (an
  // excerpt, once excerpts were asked) is asked for, and the range is queued as available.
  void RequestInfos(int32_t first, int32_t last);
  uint64_t InfosRequestRanges() const { return mInfosRequestRanges; }
  uint64_t InfosRequestRows() const { return mInfosRequestRows; }
  bool NextAvailableRange(int32_t* first, int32_t* last);
  // A new run of the search: the ranges queued so far name rows that are gone.
  void ForgetRanges() { mAvailable.clear(); }
  void RequestExcerpts(int32_t first, int32_t last, int32_t words);
  void RequestAttributes(int32_t row);
  // The tag of the request, 0 when the row's index cannot be asked.
  uint32_t RequestContent(int32_t row, int32_t options, bool withMetadata);
  struct Content {
    uint32_t tag = 0;
    int32_t sourceID = 0;
    uint64_t documentID = 0;
    std::string texts[9];  // path, text, title, display name, people, keywords, other
                           // metadata, Spotlight metadata, tags
  };
  bool NextContent(Content* content);
  // Of `source`, else of the search's first source; 0 when none can be asked.
  uint32_t RequestPartialWords(SearchSource* source, const std::string& word, bool startingWith,
                               uint32_t maxEditDistance, uint32_t count, float rankFactor);
  bool NextPartialWords(uint32_t* tag, std::vector<std::string>* words);
  // Answered through the SearchBook's suggestions; 0 when the search has no terms or source.
  uint32_t RequestQuerySuggestion(uint32_t maxEditDistance, float rankFactor);

  // ---- answers (connection threads, lock held)
  void TakeExcerpts(SearchSource* index, _mxml_node_s* reply, bool multiple);
  void TakeAttributes(SearchSource* index, _mxml_node_s* reply);
  void TakeContent(SearchSource* index, uint32_t tag, uint64_t id, _mxml_node_s* reply);
  void TakePartialWords(uint32_t tag, _mxml_node_s* reply);

 private:
  Search& mSearch;
  std::deque<std::pair<int32_t, int32_t>> mAvailable;
  int32_t mExcerptWords = 0;                                // of the excerpts the info requests add
  uint64_t mInfosRequestRanges = 0, mInfosRequestRows = 0;  // asked of RequestInfos so far
  std::deque<Content> mContents;
  std::deque<std::pair<uint32_t, std::vector<std::string>>> mPartialWords;
};
