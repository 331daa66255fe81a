// The search calls of the interface: argument checks, the engine lock, then the Search.
#include <mxml.h>

#include <algorithm>
#include <climits>

#include "Search.h"
#include "SearchBook.h"
#include "SearchCenter.h"
#include "SearchSource.h"
#include "bedrock/StMutexLocker.h"
#include "searchcenter/EngineErrors.h"
#include "searchcenter/QVSearch.h"

namespace {

// Constructing a std::string from a null pointer is undefined, so null becomes the empty string
// here. The callers below thus can't tell a missing text from an empty one.
std::string Text(const char* text) { return text ? text : ""; }

// Turns a handle into its Search, or throws kBadHandle for null. Null is the one bad value it
// detects, so a caller must not pass a handle that QVReleaseSearch has already deleted. It runs
// before the lock is taken because the lock is reached through the Search itself.
Search& Checked(QVSearchRef ref) {
  if (!ref) throw HierarchicalException(EngineErrors::kClass, EngineErrors::kBadHandle, 1, 0, "no search");
  return *Search::From(ref);
}

// The engine lock for the search's center.
struct Locked {
  // Takes the lock in the constructor and gives it up when the local goes out of scope, also when
  // the engine call throws. The lock belongs to the center's link, so calls on two searches of one
  // center exclude each other.
  explicit Locked(Search& s) : lock(s.Center().Link().lock) {}
  StMutexLocker lock;
};

// A null out pointer means the caller doesn't want that value, so the getters can be called for a
// few fields only.
template <class T>
void Set(T* out, const T& value) {
  if (out) *out = value;
}

thread_local std::string sText;  // the last text a getter without an object of its own returned

}  // namespace

// Returns a handle to a heap object that the caller must give back with QVReleaseSearch, which
// deletes it. The Search is built before the lock is taken; only its entry in the center's book
// needs the lock.
QVSearchRef QVNewSearch(QVSearchCenterRef center, uint32_t sortCriterion, bool descending,
                        uint32_t dateKind, QVSearchNotificationCallback callback, void* context) {
  SearchCenter* c = SearchCenter::From(center);
  auto* search = new Search(*c, sortCriterion, descending, dateKind, callback, context);
  StMutexLocker lock(c->Link().lock);
  c->Book().Add(search);
  return search->Ref();
}

// Null is ignored here, while the other calls on a search throw for it. The order matters: the
// search is stopped and taken out of the book in one locked step, so QVGetSearchWithResults can't
// hand it out afterwards. Then the notifier drops it, and only then is it deleted, since the
// notifier call still takes its pointer.
void QVReleaseSearch(QVSearchRef ref) {
  if (!ref) return;
  Search* search = &Checked(ref);
  SearchCenter& center = search->Center();
  {
    StMutexLocker lock(center.Link().lock);
    search->Abort();
    center.Book().Remove(search);
  }
  // No callback for it runs once this returns.
  center.GetNotifier().Forget(search);
  delete search;
}

void QVAbortSearch(QVSearchRef ref) {
  Search& s = Checked(ref);
  Locked l(s);
  s.Abort();
}

void QVResetSearch(QVSearchRef ref) {
  Search& s = Checked(ref);
  Locked l(s);
  s.Reset();
}

// A null source is passed on as null rather than converted, so AddSource has to handle it.
void QVSearchAddSource(QVSearchRef ref, QVSourceRef source) {
  Search& s = Checked(ref);
  Locked l(s);
  s.AddSource(source ? SearchSource::From(source) : nullptr);
}

void QVSetSimpleSearchString(QVSearchRef ref, const char* text, uint32_t fields) {
  Search& s = Checked(ref);
  Locked l(s);
  s.SetSimpleString(Text(text), fields);
}

// The query is put together before the lock is taken, so the lock covers only the call that adds
// it. Each call adds one more query to the search.
void QVAddComplexSearchString(QVSearchRef ref, uint32_t fields, uint32_t queryOperator,
                              uint32_t proximity, uint32_t ignoreMask, const char* text) {
  Search& s = Checked(ref);
  QVQuery q;
  q.searchString = Text(text);
  q.searchFields = fields;
  q.queryOperator = queryOperator;
  q.proximity = proximity;
  q.exactStringIgnoreMask = ignoreMask;
  Locked l(s);
  s.AddQuery(q);
}

// Fills the kind, the operator and the text and regex fields; the date and file type fields stay
// as a new QVFilter has them. Null texts are stored as empty ones. The lock is needed only once
// the filter is complete.
void QVAddTextFilter(QVSearchRef ref, int32_t filterKind, int32_t filterOperator,
                     int32_t filterIgnoreMask, int32_t filterRegexOptions,
                     int32_t filterRegexResultOperator, const char* filterRegexResultValue,
                     const char* filterString, const char* filterTokenSeparator) {
  Search& s = Checked(ref);
  QVFilter f;
  f.filterKind = filterKind;
  f.filterOperator = filterOperator;
  f.filterIgnoreMask = filterIgnoreMask;
  f.filterRegexOptions = filterRegexOptions;
  f.filterRegexResultOperator = filterRegexResultOperator;
  f.filterRegexResultValue = Text(filterRegexResultValue);
  f.filterString = Text(filterString);
  f.filterTokenSeparator = Text(filterTokenSeparator);
  Locked l(s);
  s.AddFilter(f);
}

// Shares QVFilter and AddFilter with the text filters but fills only the kind, the operator, the
// age and the date fields. The age and all three dates are stored as given, whichever of them the
// operator uses.
void QVAddDateFilter(QVSearchRef ref, int32_t filterKind, int32_t filterOperator,
                     int32_t ageInSeconds, int64_t date, int64_t dateRangeStart,
                     int64_t dateRangeEnd) {
  Search& s = Checked(ref);
  QVFilter f;
  f.filterKind = filterKind;
  f.filterOperator = filterOperator;
  f.ageInSeconds = ageInSeconds;
  f.date = date;
  f.dateRangeStart = dateRangeStart;
  f.dateRangeEnd = dateRangeEnd;
  Locked l(s);
  s.AddFilter(f);
}

void QVAddFileTypeFilter(QVSearchRef ref, uint32_t fileType) {
  Search& s = Checked(ref);
  QVFilter f;
  // The caller gives no kind for this filter, so it is fixed here. Code that tells filters apart
  // by filterKind relies on this number.
  f.filterKind = 200;
  // The field is signed, so a type above INT32_MAX turns negative with its bits kept: 0xFFFFFFFF
  // is stored as -1.
  f.fileType = int32_t(fileType);
  Locked l(s);
  s.AddFilter(f);
}

// A null path reaches SetFolder as an empty string.
void QVSetSearchFilterByPath(QVSearchRef ref, const char* path) {
  Search& s = Checked(ref);
  Locked l(s);
  s.SetFolder(Text(path));
}

// Starts the search and then records it in the history, all under one lock, so no other locked
// call can change the queries between the two steps.
void QVPerformSearch(QVSearchRef ref, bool any, uint32_t maxResults, double timeout) {
  Search& s = Checked(ref);
  Locked l(s);
  s.Perform(any, maxResults, timeout);
  int32_t keep = 0;
  bool flags[5] = {};
  s.Center().GetHistory(&keep, flags);
  // A history length of zero or less records nothing, and neither does a search without queries,
  // such as one with filters alone.
  if (keep > 0 && !s.Queries().empty()) {
    QVBookmark entry;
    s.FillBookmark(entry);
    // The entry takes its name from the first query: with "alpha" and "beta" it is called "alpha".
    // The entry's own list is tested again because front() on an empty vector is undefined.
    if (!entry.queries.empty()) entry.name = entry.queries.front().searchString;
    s.Center().Book().RecordHistory(entry, keep);
  }
}

void QVRefineSearch(QVSearchRef ref, uint32_t sortCriterion, bool descending, uint32_t dateKind) {
  Search& s = Checked(ref);
  Locked l(s);
  s.Refine(sortCriterion, descending, dateKind);
}

// All three handles are checked before anything changes, so a null one throws with the target
// untouched. The lock is that of the target's center; it covers a and b only if they belong to the
// same center.
void QVMergeSearches(QVSearchRef a, QVSearchRef b, uint32_t mergeOperator, QVSearchRef target) {
  Search& t = Checked(target);
  Search& sa = Checked(a);
  Search& sb = Checked(b);
  Locked l(t);
  t.Merge(sa, sb, mergeOperator);
}

// Asks the center's book rather than one search, so a caller can serve all searches of a center
// from one loop. Null means that no search has results to report.
QVSearchRef QVGetSearchWithResults(QVSearchCenterRef center) {
  SearchCenter* c = SearchCenter::From(center);
  StMutexLocker lock(c->Link().lock);
  Search* s = c->Book().NextWithResults();
  return s ? s->Ref() : nullptr;
}

bool QVGetSearchProgress(QVSearchRef ref, uint32_t* phase, float* fraction) {
  Search& s = Checked(ref);
  Locked l(s);
  return s.Progress(phase, fraction);
}

// Reads the counts under one lock, so the values of one call belong together. Any out pointer may
// be null.
void QVCountMatches(QVSearchRef ref, int32_t* listed, int32_t* further, uint8_t* upTo,
                    int32_t* outsideFolder, uint8_t* ranked, uint8_t* excerpts,
                    uint8_t* spotlightAttributes, uint8_t* finished, int32_t* status,
                    const char** statusIndexName) {
  Search& s = Checked(ref);
  Locked l(s);
  const Search::Counts& c = s.GetCounts();
  Set(listed, c.listed);
  Set(further, c.further);
  // The type is named because the source value may have another type, such as bool; deducing T
  // from both arguments would then fail to compile.
  Set<uint8_t>(upTo, c.upTo);
  Set(outsideFolder, c.outsideFolder);
  Set<uint8_t>(ranked, c.ranked);
  Set<uint8_t>(excerpts, c.excerpts);
  Set<uint8_t>(spotlightAttributes, c.attributes);
  Set<uint8_t>(finished, c.finished);
  Set(status, c.status);
  // Written only when the status is kStatusNothingIndexed. Otherwise the caller's variable keeps
  // its old value, so it must be set beforehand or read only after testing the status. The pointer
  // leads into the search's own counts, not to a copy.
  if (statusIndexName && c.status == Search::kStatusNothingIndexed) *statusIndexName = c.statusIndexName.c_str();
}

void QVRequestMatchesInfos(QVSearchRef ref, int32_t firstRow, int32_t lastRow) {
  Search& s = Checked(ref);
  Locked l(s);
  s.Requests().RequestInfos(firstRow, lastRow);
}

// Both numbers are read under the same lock, so they describe the same moment.
void QVCountMatchesInfosRequests(QVSearchRef ref, uint64_t* ranges, uint64_t* rows) {
  Search& s = Checked(ref);
  Locked l(s);
  Set(ranges, s.Requests().InfosRequestRanges());
  Set(rows, s.Requests().InfosRequestRows());
}

bool QVIsMatchesInfoAvailable(QVSearchRef ref, int32_t* firstRow, int32_t* lastRow) {
  Search& s = Checked(ref);
  Locked l(s);
  return s.Requests().NextAvailableRange(firstRow, lastRow);
}

bool QVGetMatchInfos(QVSearchRef ref, int32_t row, int32_t flag, int32_t* rank, const char** path,
                     const char** title, const char** displayName, const char** author,
                     int32_t* date, uint64_t* size, int32_t* itemKind, QVSourceRef* source,
                     uint64_t* documentID, void* reserved11, void* reserved12, const char** tags,
                     int32_t* label) {
  (void)reserved11;
  (void)reserved12;
  (void)flag;  // every row arrives with its record: there is nothing to fetch or wait for
  Search& s = Checked(ref);
  Locked l(s);
  const SearchMatch* m = s.Row(row);
  if (!m) return false;
  // The indexer ranks from 0 to 1 (the best document); the interface from 0 to INT32_MAX.
  Set(rank, int32_t(std::clamp(double(m->rank), 0.0, 1.0) * double(INT32_MAX)));
  Set(path, m->path.c_str());
  Set(title, m->title.c_str());
  Set(displayName, m->displayName.c_str());
  Set(author, m->author.c_str());
  // The interface has room for one date, so the search's own setting decides which of the two it
  // is.
  const int64_t when = s.UsesCreationDate() ? m->created : m->modified;
  Set(date, int32_t(when));
  Set(size, m->size);
  Set(itemKind, m->itemType);
  // The argument is evaluated before Set tests the out pointer, so a match must have a source even
  // when the caller doesn't ask for it.
  Set(source, m->source->Ref());
  Set(documentID, m->id);
  Set(tags, m->tags.c_str());
  Set(label, m->label);
  return true;
}

void QVRequestMatchesExcerpts(QVSearchRef ref, int32_t firstRow, int32_t lastRow, int32_t words) {
  Search& s = Checked(ref);
  Locked l(s);
  s.Requests().RequestExcerpts(firstRow, lastRow, words);
}

// False covers two cases: there is no such row, or the row has no excerpt yet. The text points
// into the match record.
bool QVGetMatchExcerpt(QVSearchRef ref, int32_t row, const char** excerpt) {
  Search& s = Checked(ref);
  Locked l(s);
  const SearchMatch* m = s.Row(row);
  if (!m || !m->hasExcerpt) return false;
  Set(excerpt, m->excerpt.c_str());
  return true;
}

// Works as getter and request in one: while the attributes are missing, a call asks for them and
// returns false, and the caller tries again later. A row that doesn't exist also returns false but
// requests nothing.
bool QVGetMatchSpotlightAttributes(QVSearchRef ref, int32_t row, const char** attributes) {
  Search& s = Checked(ref);
  Locked l(s);
  const SearchMatch* m = s.Row(row);
  if (!m) return false;
  if (!m->hasAttributes) {
    s.Requests().RequestAttributes(row);  // answered later with the row's infos
    return false;
  }
  Set(attributes, m->attributes.c_str());
  return true;
}

uint32_t QVRequestMatchContent(QVSearchRef ref, int32_t row, int32_t options, bool withMetadata) {
  Search& s = Checked(ref);
  Locked l(s);
  return s.Requests().RequestContent(row, options, withMetadata);
}

bool QVGetMatchContent(QVSearchRef ref, uint32_t* tag, int32_t* sourceID, uint64_t* documentID,
                       const char** path, const char** text, const char** title,
                       const char** displayName, const char** people, const char** keywords,
                       const char** otherMetadata, const char** spotlightMetadata,
                       const char** tags) {
  Search& s = Checked(ref);
  Locked l(s);
  // Keeps the texts alive after the call returns, since the caller gets bare pointers into them.
  // The next call on the same thread reuses the object, even for another search, so the caller
  // must copy what it wants to keep. Being per thread, it isn't shared with callers on other
  // threads.
  static thread_local MatchRequests::Content sContent;
  if (!s.Requests().NextContent(&sContent)) return false;
  Set(tag, sContent.tag);
  Set(sourceID, sContent.sourceID);
  Set(documentID, sContent.documentID);
  // The order must match that of Content::texts: texts[0] is the path, texts[3] the display name,
  // texts[8] the tags. A new text needs the same position in both and a higher count here and in
  // the loop.
  const char** outs[9] = {path, text, title, displayName, people, keywords, otherMetadata,
                          spotlightMetadata, tags};
  for (int i = 0; i < 9; ++i) Set(outs[i], sContent.texts[i].c_str());
  return true;
}

// A null source is passed on as null and a null word as an empty string.
uint32_t QVRequestPartialWordSuggestions(QVSearchRef ref, QVSourceRef source, const char* word,
                                         bool startingWith, uint32_t maxEditDistance,
                                         uint32_t count, float rankFactor) {
  Search& s = Checked(ref);
  Locked l(s);
  return s.Requests().RequestPartialWords(source ? SearchSource::From(source) : nullptr, Text(word),
                               startingWith, maxEditDistance, count, rankFactor);
}

bool QVGetPartialWordSuggestions(QVSearchRef ref, uint32_t* tag, std::vector<std::string>* words) {
  Search& s = Checked(ref);
  Locked l(s);
  return s.Requests().NextPartialWords(tag, words);
}

uint32_t QVRequestQuerySuggestion(QVSearchRef ref, uint32_t maxEditDistance, float rankFactor) {
  Search& s = Checked(ref);
  Locked l(s);
  return s.Requests().RequestQuerySuggestion(maxEditDistance, rankFactor);
}

// Takes the center, not a search: the suggestions are asked for per search but collected from the
// center's book, and the tag comes with each. The words are copied into the caller's strings, so
// they stay valid after the lock is released.
bool QVGetQuerySuggestion(QVSearchCenterRef center, uint32_t* tag, std::string* wordToReplace,
                          std::string* proposedWord) {
  SearchCenter* c = SearchCenter::From(center);
  StMutexLocker lock(c->Link().lock);
  SearchBook::Suggestion suggestion;
  if (!c->Book().NextSuggestion(&suggestion)) return false;
  Set(tag, suggestion.tag);
  Set(wordToReplace, suggestion.badWord);
  Set(proposedWord, suggestion.betterWord);
  return true;
}

// ---- categories

int32_t QVCountRootCategories(QVSearchRef ref) {
  Search& s = Checked(ref);
  Locked l(s);
  return int32_t(s.Roots().size());
}

QVCategoryRef QVGetRootCategory(QVSearchRef ref, int32_t index) {
  Search& s = Checked(ref);
  Locked l(s);
  const auto& roots = s.Roots();
  // An index outside the list gives null instead of failing: with three roots, 0 to 2 are valid,
  // while -1 and 3 return null. The category returned is the one the search holds, not a copy.
  return index >= 0 && size_t(index) < roots.size() ? roots[size_t(index)] : nullptr;
}

// The sorted flag is set to 1 even for a null category, which counts as having no children.
int32_t QVCountSubCategories(QVCategoryRef category, uint8_t* sorted) {
  Set<uint8_t>(sorted, 1);
  return category ? int32_t(category->children.size()) : 0;
}

QVCategoryRef QVGetSubcategory(QVCategoryRef category, int32_t index) {
  if (!category || index < 0 || size_t(index) >= category->children.size()) return nullptr;
  return category->children[size_t(index)];
}

// A null category returns at once and leaves the out values as they were.
void QVGetCategoryInfos(QVCategoryRef category, const char** key, uint8_t* expanded, int32_t* count,
                        uint8_t* flexibleOperator, uint8_t* useOr) {
  if (!category) return;
  Set(key, category->key.c_str());
  Set<uint8_t>(expanded, category->expanded);
  Set(count, category->count);
  Set<uint8_t>(flexibleOperator, SearchCategories::FlexibleOperator(category->rootKey));
  // The OR setting belongs to the search's filtering, not to the category, so only this value
  // needs the search and its lock. A category without a search reports 0.
  if (useOr) {
    Search* s = category->search;
    if (s) {
      Locked l(*s);
      *useOr = s->Filtering().UseOr(category->rootKey);
    } else {
      *useOr = 0;
    }
  }
}

void QVGetSubcategoryInfos(QVCategoryRef category, const char** key, int32_t* count,
                           int32_t* reserved3, float* relevance, int32_t* reserved5,
                           uint8_t* hasSubcategories, uint8_t* descend, uint8_t* filtering,
                           uint8_t* expanded, int32_t* firstSecond, int32_t* endSecond) {
  if (!category) return;
  Set(key, category->key.c_str());
  Set(count, category->count);
  // The reserved values are set to zero, so the caller never reads an uninitialised variable.
  Set(reserved3, 0);
  Set(relevance, category->relevance);
  Set(reserved5, 0);
  Set<uint8_t>(hasSubcategories, !category->children.empty());
  // Carries the same answer as hasSubcategories: 1 for both when there are children, 0 for both on
  // a leaf.
  Set<uint8_t>(descend, !category->children.empty());
  // Whether a category filters is known only to its search, so the lock is taken just when the
  // caller asks for it; without a search the answer is 0.
  if (filtering) {
    Search* s = category->search;
    if (s) {
      Locked l(*s);
      *filtering = s->Filtering().Contains(category);
    } else {
      *filtering = 0;
    }
  }
  Set<uint8_t>(expanded, category->expanded);
  Set(firstSecond, int32_t(category->firstSecond));
  Set(endSecond, int32_t(category->endSecond));
}

void QVSetCategoryExpanded(QVCategoryRef category, bool expanded) {
  if (category) category->expanded = expanded;
}

void QVSetCategoryUseOrOperator(QVCategoryRef category, bool useOr) {
  if (!category || !category->search) return;
  Search& s = *category->search;
  Locked l(s);
  // The setting is stored under the root key, so changing it through one category applies to every
  // category with that root key. The lambda passes the result of SetUseOr on to ChangeFiltering.
  s.ChangeFiltering([&](FilteringCategories& f) { return f.SetUseOr(category->rootKey, useOr); });
}

// The edit runs inside ChangeFiltering, which receives the result of Add and supplies the value
// returned here. QVSearchRemoveFilteringCategory takes the same path.
bool QVSearchAddFilteringCategory(QVSearchRef ref, QVCategoryRef category) {
  Search& s = Checked(ref);
  Locked l(s);
  return s.ChangeFiltering([&](FilteringCategories& f) { return f.Add(category); });
}

bool QVSearchRemoveFilteringCategory(QVSearchRef ref, QVCategoryRef category) {
  Search& s = Checked(ref);
  Locked l(s);
  return s.ChangeFiltering([&](FilteringCategories& f) { return f.Remove(category); });
}

// Replaces the filtering categories with the encoded ones of the bookmark; a null bookmark sets an
// empty list.
void QVSetFilteringCategoriesFromBookmark(QVSearchRef ref, const QVBookmark* bookmark) {
  Search& s = Checked(ref);
  Locked l(s);
  s.ChangeFiltering([&](FilteringCategories& f) {
    f.SetEncoded(bookmark ? bookmark->categories : std::vector<std::string>());
    // This lambda gives a fixed true instead of passing on a result of the edit, as the other
    // filtering calls do.
    return true;
  });
}

// ---- bookmarks

const std::vector<QVBookmark*>* QVGetBookmarks(QVSearchCenterRef center, int32_t kind) {
  SearchCenter* c = SearchCenter::From(center);
  StMutexLocker lock(c->Link().lock);
  // This is the address of the book's own list, not a copy, so an entry added by QVAddBookmark
  // shows up through the same pointer. The lock covers the lookup, not the caller's later reading.
  return &c->Book().Bookmarks(kind);
}

void QVAddBookmark(QVSearchCenterRef center, int32_t kind, const QVBookmark* bookmark) {
  // Only kinds 1 and 2 can be changed from outside; any other kind, or a null bookmark, is ignored
  // without an error.
  if (!bookmark || (kind != 1 && kind != 2)) return;
  SearchCenter* c = SearchCenter::From(center);
  StMutexLocker lock(c->Link().lock);
  // The list holds pointers, so it gets a heap copy of its own and the caller keeps the bookmark
  // it passed in.
  c->Book().Bookmarks(kind).push_back(new QVBookmark(*bookmark));
}

void QVSetBookmarks(QVSearchCenterRef center, int32_t kind, const std::vector<QVBookmark>& bookmarks) {
  if (kind != 1 && kind != 2) return;
  SearchCenter* c = SearchCenter::From(center);
  StMutexLocker lock(c->Link().lock);
  c->Book().ReplaceBookmarks(kind, bookmarks);
}

void QVSetBookmarkFromSearch(QVSearchRef ref, const char* name, QVBookmark* bookmark) {
  if (!bookmark) return;
  Search& s = Checked(ref);
  Locked l(s);
  s.FillBookmark(*bookmark);
  // Set after FillBookmark, so a given name wins over whatever that call left there. A null name
  // keeps it; an empty one replaces it.
  if (name) bookmark->name = name;
}
