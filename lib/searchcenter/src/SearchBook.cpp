/*
 * Routes each server reply to the search that asked for it, and turns the bookmark lists into XML
 * and back. NewTag records who waits for a number; TakeReply looks that number up, drops the entry
 * and calls the handler for its kind, while ServerGone ends the requests a lost server can no
 * longer answer. Searches with news wait in one queue and word suggestions in another, both read
 * from the front. The lists hold plain search pointers, so a search deleted elsewhere has to go
 * through Remove first.
 */
#include "SearchBook.h"

#include <algorithm>
#include <cstring>

#include <mxml.h>

#include "Search.h"
#include "SearchSource.h"
#include "common/QuorvalProtocol.h"
#include "quorvalopen/XMLHelper.h"

namespace QP = QuorvalProtocol;

namespace {

// The bookmarks in the settings file.
constexpr const char* kBookmarks = "Bookmarks";
constexpr const char* kTemplates = "Templates";
constexpr const char* kSaved = "SearchBookmarks";
constexpr const char* kBookmark = "Bookmark";
constexpr const char* kKind = "Kind";
constexpr const char* kName = "Name";
constexpr const char* kAny = "Any";
constexpr const char* kFolder = "SearchFolder";
constexpr const char* kDefault = "DefaultTemplate";
constexpr const char* kDateRun = "DateRun";
constexpr const char* kSource = "Source";
constexpr const char* kIndexNumber = "IndexNumber";
constexpr const char* kCategory = "Category";
constexpr const char* kHistoryName = "History";
// Top-level entries are read at depth 0 and the test is `depth < kMaxDepth`, so an entry at depth
// 16 is still read but bookmarks nested in it are skipped. This bounds the recursion of ReadOne
// whatever the file holds.
constexpr int kMaxDepth = 16;  // folders in folders, as deep as a settings file may go

// Gives an empty string for a null node or one that is not an element, so callers can compare or
// copy the result without a null test.
const char* Name(mxml_node_t* node) {
  const char* name = node ? mxmlGetElement(node) : nullptr;
  return name ? name : "";
}

// Nested bookmarks go by recursion directly into their parent's element, beside its queries,
// sources and categories. ReadOne tells these apart by element name alone, so a new sort of child
// needs a name of its own.
void WriteOne(mxml_node_t* parent, const QVBookmark& b) {
  mxml_node_t* node = XMLHelper::AddElement(parent, kBookmark);
  XMLHelper::AddUInt(node, kKind, b.kind);
  XMLHelper::AddString(node, kName, b.name);
  XMLHelper::AddBool(node, kAny, b.any != 0);
  XMLHelper::AddString(node, kFolder, b.searchFolder);
  XMLHelper::AddBool(node, kDefault, b.defaultTemplate);
  XMLHelper::AddInt64(node, kDateRun, b.dateRun);
  for (const QVQuery& q : b.queries) {
    mxml_node_t* query = XMLHelper::AddElement(node, QP::query);
    XMLHelper::AddString(query, QP::queryString, q.searchString);
    XMLHelper::AddUInt(query, QP::queryFields, q.searchFields);
    XMLHelper::AddUInt(query, QP::querySearchOperator, q.queryOperator);
    XMLHelper::AddUInt(query, QP::queryProximity, q.proximity);
    XMLHelper::AddUInt(query, QP::queryExactStringIgnoreMask, q.exactStringIgnoreMask);
  }
  for (const QVBookmark::Source& s : b.sources) {
    mxml_node_t* source = XMLHelper::AddElement(node, kSource);
    XMLHelper::AddInt(source, kIndexNumber, s.indexNumber);
    XMLHelper::AddInt(source, kKind, s.kind);
    XMLHelper::AddString(source, kName, s.name);
  }
  for (const std::string& c : b.categories) XMLHelper::AddString(node, kCategory, c);
  for (const QVBookmark* child : b.children) {
    if (child) WriteOne(node, *child);
  }
}

// The caller owns the result. Repeated elements are appended as they come, so queries, sources,
// categories and children keep their order through a write and a read.
QVBookmark* ReadOne(mxml_node_t* node, int depth) {
  auto* b = new QVBookmark();
  XMLHelper::GetUInt(node, kKind, b->kind);
  XMLHelper::GetString(node, kName, b->name);
  bool any = false;
  XMLHelper::GetBool(node, kAny, any);
  // WriteOne stores only whether `any` is nonzero, so a value such as 2 would come back as 1.
  b->any = any ? 1 : 0;
  XMLHelper::GetString(node, kFolder, b->searchFolder);
  XMLHelper::GetBool(node, kDefault, b->defaultTemplate);
  XMLHelper::GetInt64(node, kDateRun, b->dateRun);
  for (mxml_node_t* child = mxmlGetFirstChild(node); child; child = mxmlGetNextSibling(child)) {
    // White space between elements can be parsed into nodes of its own; only elements carry data
    // here.
    if (mxmlGetType(child) != MXML_ELEMENT) continue;
    const std::string name = Name(child);
    if (name == QP::query) {
      QVQuery q;
      XMLHelper::GetString(child, QP::queryString, q.searchString);
      XMLHelper::GetUInt(child, QP::queryFields, q.searchFields);
      XMLHelper::GetUInt(child, QP::querySearchOperator, q.queryOperator);
      XMLHelper::GetUInt(child, QP::queryProximity, q.proximity);
      XMLHelper::GetUInt(child, QP::queryExactStringIgnoreMask, q.exactStringIgnoreMask);
      b->queries.push_back(q);
    } else if (name == kSource) {
      QVBookmark::Source s;
      XMLHelper::GetInt(child, kIndexNumber, s.indexNumber);
      XMLHelper::GetInt(child, kKind, s.kind);
      XMLHelper::GetString(child, kName, s.name);
      b->sources.push_back(s);
    } else if (name == kCategory) {
      b->categories.push_back(XMLHelper::GetOwnText(child));
    } else if (name == kBookmark && depth < kMaxDepth) {
      b->children.push_back(ReadOne(child, depth + 1));
    }
  }
  return b;
}

void Clear(std::vector<QVBookmark*>& list) {
  for (QVBookmark* b : list) delete b;
  list.clear();
}

}  // namespace

SearchBook::SearchBook() = default;

// Searches still listed are deleted with the book, whereas Remove only forgets them.
SearchBook::~SearchBook() {
  for (Search* s : mSearches) delete s;
  Clear(mFolders);
  Clear(mTemplates);
  Clear(mSaved);
}

// The old entries are deleted, so pointers taken earlier from Bookmarks(kind) must not be used
// after this call. A kind other than 1 or 2 replaces the folders, history included.
void SearchBook::ReplaceBookmarks(int32_t kind, const std::vector<QVBookmark>& bookmarks) {
  std::vector<QVBookmark*>& list = Bookmarks(kind);
  Clear(list);
  for (const QVBookmark& b : bookmarks) list.push_back(new QVBookmark(b));
}

void SearchBook::Add(Search* search) { mSearches.push_back(search); }

void SearchBook::IndexFilled(SearchSource* index) {
  const std::vector<Search*> searches = mSearches;  // a run adds tags, never searches
  for (Search* search : searches) search->IndexFilled(index);
}

// Replies that arrive later find no tag in mPending and are skipped by TakeReply. Suggestions
// already queued hold no search pointer, so they stay.
void SearchBook::Remove(Search* search) {
  mSearches.erase(std::remove(mSearches.begin(), mSearches.end(), search), mSearches.end());
  mWithResults.erase(std::remove(mWithResults.begin(), mWithResults.end(), search),
                     mWithResults.end());
  for (auto it = mPending.begin(); it != mPending.end();) {
    it = it->second.search == search ? mPending.erase(it) : std::next(it);
  }
}

// Compares addresses without following the pointer, so it can be asked about a search that may
// already be deleted.
bool SearchBook::Alive(const Search* search) const {
  return std::find(mSearches.begin(), mSearches.end(), search) != mSearches.end();
}

uint32_t SearchBook::NewTag(Search* search, SearchSource* index, Kind kind, uint64_t documentID) {
  uint32_t tag = mNextTag++;
  // After tag 4294967295 the counter wraps to 0 and restarts at 1000, clear of the lower numbers.
  if (mNextTag == 0) mNextTag = 1000;
  mPending[tag] = Pending{search, index, kind, documentID};
  return tag;
}

void SearchBook::TakeReply(SearchSource* server, mxml_node_t* document) {
  if (std::strcmp(Name(document), QP::quorvalQueryResult) != 0) return;
  for (mxml_node_t* child = mxmlGetFirstChild(document); child; child = mxmlGetNextSibling(child)) {
    if (mxmlGetType(child) != MXML_ELEMENT) continue;
    int32_t tag = 0;
    if (!XMLHelper::GetInt(child, QP::tag, tag)) continue;
    auto it = mPending.find(uint32_t(tag));
    // A reply from another server with a tag we gave is not its to answer.
    if (it == mPending.end() || !it->second.index || it->second.index->SessionSource() != server) {
      // An entry that belongs to another server stays pending, so that server can still answer it.
      continue;
    }
    // Copied because the entry is erased before the handler runs: a tag is answered once, and the
    // handler may change mPending without harm to this step.
    const Pending p = it->second;
    const std::string name = Name(child);
    if (name == QP::loginResult) {
      // Refused (a login that no longer holds): the request ends without an answer.
      mPending.erase(it);
      // A search run would go on waiting for this source, so it is told; for the other kinds
      // dropping the tag is all that happens.
      if (p.kind == Kind::kSearch) p.search->SourceGone(p.index);
      continue;
    }
    mPending.erase(it);
    switch (p.kind) {
      case Kind::kSearch:
        if (name == QP::foundDocuments) p.search->TakeFoundDocuments(p.index, child);
        break;
      case Kind::kProgress:
        if (name == QP::searchProgress) p.search->TakeProgress(p.index, child);
        break;
      case Kind::kExcerpts:
      case Kind::kMultipleExcerpts:
        p.search->Requests().TakeExcerpts(p.index, child, p.kind == Kind::kMultipleExcerpts);
        break;
      case Kind::kAttributes:
        p.search->Requests().TakeAttributes(p.index, child);
        break;
      case Kind::kContent:
        // The document number comes from the entry made with the tag, not from the reply.
        p.search->Requests().TakeContent(p.index, uint32_t(tag), p.documentID, child);
        break;
      case Kind::kPartialWords:
        p.search->Requests().TakePartialWords(uint32_t(tag), child);
        break;
      case Kind::kQuerySuggestion: {
        Suggestion s;
        s.tag = uint32_t(tag);
        XMLHelper::GetString(child, QP::badWord, s.badWord);
        XMLHelper::GetString(child, QP::betterWord, s.betterWord);
        // Queued before the signal, so the suggestion is already there when the application is
        // called.
        mSuggestions.push_back(std::move(s));
        p.search->Signal();
        break;
      }
    }
  }
}

void SearchBook::ServerGone(SearchSource* server) {
  // The searches are told only after the loop, so nothing SourceGone does to mPending can upset
  // the iteration.
  std::vector<std::pair<Search*, SearchSource*>> gone;
  for (auto it = mPending.begin(); it != mPending.end();) {
    if (it->second.index && it->second.index->SessionSource() == server) {
      if (it->second.kind == Kind::kSearch) gone.emplace_back(it->second.search, it->second.index);
      it = mPending.erase(it);
    } else {
      ++it;
    }
  }
  for (auto& [search, index] : gone) search->SourceGone(index);
}

// A search signalled several times before it is read is queued once and keeps its place; after
// NextWithResults has taken it, it can be queued again.
void SearchBook::QueueResults(Search* search) {
  if (std::find(mWithResults.begin(), mWithResults.end(), search) == mWithResults.end())
    mWithResults.push_back(search);
}

Search* SearchBook::NextWithResults() {
  if (mWithResults.empty()) return nullptr;
  Search* s = mWithResults.front();
  mWithResults.pop_front();
  return s;
}

bool SearchBook::NextSuggestion(Suggestion* suggestion) {
  if (mSuggestions.empty()) return false;
  *suggestion = std::move(mSuggestions.front());
  mSuggestions.pop_front();
  return true;
}

void SearchBook::RecordHistory(const QVBookmark& search, int32_t keep) {
  // A limit of zero or less records nothing and leaves an existing history as it is.
  if (keep <= 0) return;
  QVBookmark* folder = nullptr;
  for (QVBookmark* b : mFolders) {
    // The loop runs on after a hit, so among several folders of this name the last one is used.
    if (b && b->kind == 0 && b->name == kHistoryName) folder = b;
  }
  if (!folder) {
    folder = new QVBookmark();
    folder->kind = 0;
    folder->name = kHistoryName;
    mFolders.insert(mFolders.begin(), folder);
  }
  auto* entry = new QVBookmark(search);
  entry->UpdateDateRun();
  folder->children.insert(folder->children.begin(), entry);
  // The oldest entries are at the back. With keep 2 and two entries present, the new one makes
  // three and the oldest is deleted.
  while (folder->children.size() > size_t(keep)) {
    delete folder->children.back();
    folder->children.pop_back();
  }
}

void SearchBook::WriteBookmarks(mxml_node_t* parent) const {
  mxml_node_t* folders = XMLHelper::AddElement(parent, kBookmarks);
  for (const QVBookmark* b : mFolders) {
    if (b) WriteOne(folders, *b);
  }
  mxml_node_t* templates = XMLHelper::AddElement(parent, kTemplates);
  for (const QVBookmark* b : mTemplates) {
    if (b) WriteOne(templates, *b);
  }
  mxml_node_t* saved = XMLHelper::AddElement(parent, kSaved);
  for (const QVBookmark* b : mSaved) {
    if (b) WriteOne(saved, *b);
  }
}

void SearchBook::ReadBookmarks(mxml_node_t* parent) {
  for (auto [name, list] : {std::make_pair(kBookmarks, &mFolders), std::make_pair(kTemplates, &mTemplates),
                            std::make_pair(kSaved, &mSaved)}) {
    mxml_node_t* node = XMLHelper::GetElement(parent, name);
    // A missing element leaves the list as it was, while an empty one empties it. WriteBookmarks
    // therefore writes all three elements even for empty lists.
    if (!node) continue;
    Clear(*list);
    for (mxml_node_t* child = mxmlGetFirstChild(node); child; child = mxmlGetNextSibling(child)) {
      if (mxmlGetType(child) == MXML_ELEMENT && std::string(Name(child)) == kBookmark)
        list->push_back(ReadOne(child, 0));
    }
  }
}
