// SearchBook: the search center's part of the searches: the live searches, the command tags
// their requests carry and the search each reply belongs to, the queue of searches with new
// results, the query suggestions (read per center), and the bookmark lists.
//
// Owned by the SearchCenter. Every member REQUIRES the engine lock.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "searchcenter/QVTypes.h"

class Search;
class SearchSource;
struct _mxml_node_s;

class SearchBook {
 public:
  enum class Kind { kSearch, kProgress, kExcerpts, kMultipleExcerpts, kAttributes, kContent,
                    kPartialWords, kQuerySuggestion };

  SearchBook();
  ~SearchBook();

  void Add(Search* search);
  // Forgets the search and every reply still due to it.
  void Remove(Search* search);
  bool Alive(const Search* search) const;

  // A new tag for a request of `search` to `index`, of `kind` (documentID for a content).
  uint32_t NewTag(Search* search, SearchSource* index, Kind kind, uint64_t documentID = 0);
  void DropTag(uint32_t tag) { mPending.erase(tag); }

  // One "QuorvalQueryResult" from the server of `index`: each child that answers a request of
  // a search is handed to it.
  void TakeReply(SearchSource* server, _mxml_node_s* document);
  // The server's session ended: the searches waiting for it are told.
  void ServerGone(SearchSource* server);
  // An indexing pass of `index` ended (its status says idle, with new contents): the searches
  // answered from the index as it was are told (Search::IndexFilled).
  void IndexFilled(SearchSource* index);

  void QueueResults(Search* search);
  Search* NextWithResults();

  struct Suggestion {
    uint32_t tag = 0;
    std::string badWord, betterWord;
  };
  bool NextSuggestion(Suggestion* suggestion);

  // kind 0 the folders of saved searches (the history first), 1 the templates, 2 the user's
  // search bookmarks.
  std::vector<QVBookmark*>& Bookmarks(int32_t kind) {
    return kind == 1 ? mTemplates : kind == 2 ? mSaved : mFolders;
  }
  // The list of `kind` becomes copies of `bookmarks`.
  void ReplaceBookmarks(int32_t kind, const std::vector<QVBookmark>& bookmarks);
  // The history folder (first of the saved searches): the latest search first.
  void RecordHistory(const QVBookmark& search, int32_t keep);
  // The lists as children of `parent` in the settings file, and back.
  void WriteBookmarks(_mxml_node_s* parent) const;
  void ReadBookmarks(_mxml_node_s* parent);

 private:
  struct Pending {
    Search* search;
    SearchSource* index;
    Kind kind;
    uint64_t documentID;
  };
  uint32_t mNextTag = 1000;  // below: the connection's own commands
  std::map<uint32_t, Pending> mPending;
  std::vector<Search*> mSearches;
  std::deque<Search*> mWithResults;
  std::deque<Suggestion> mSuggestions;
  std::vector<QVBookmark*> mFolders;    // kind 0: folders of saved searches
  std::vector<QVBookmark*> mTemplates;  // kind 1: search templates
  std::vector<QVBookmark*> mSaved;      // kind 2: the user's search bookmarks
};
