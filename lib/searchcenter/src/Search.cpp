/*
 * Runs one search over several indexes and keeps the merged result. Perform sends each index its
 * own tagged command and records a run for it; replies come back through TakeFoundDocuments, which
 * appends matches and marks the run answered. Each such step ends in RunEnded, which decides
 * whether the search is over, rebuilds the visible rows and notifies the caller, so results can
 * appear index by index. Rows are positions in the match list, filtered and sorted, so refining
 * needs no new request. IndexFilled may repeat a finished search once an index has more to offer.
 */
#include "Search.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <set>

#include <mxml.h>

#include "AdminChannel.h"
#include "QueryDocument.h"
#include "SearchBook.h"
#include "SearchCenter.h"
#include "SearchSource.h"
#include "common/QuorvalProtocol.h"
#include "quorvalopen/XMLHelper.h"
#include "searchcodec/SearchCommandCodec.h"

namespace QP = QuorvalProtocol;

namespace {

const char* Name(mxml_node_t* node) {
  const char* name = node ? mxmlGetElement(node) : nullptr;
  return name ? name : "";
}

// One "Document" of a reply in one pass over its children (a reply holds hundreds): the
// values read in place, the names told apart by their first letter.
void ReadDocument(mxml_node_t* node, SearchMatch& m) {
  // Declared outside the loop because value may point into it while the child's fields are read.
  std::string scratch;
  for (mxml_node_t* c = mxmlGetFirstChild(node); c; c = mxmlGetNextSibling(c)) {
    if (mxmlGetType(c) != MXML_ELEMENT) continue;
    const char* name = Name(c);
    mxml_node_t* only = mxmlGetFirstChild(c);
    const char* value = "";
    // A lone text node is read without a copy. Other content is gathered into scratch, and an
    // element with no child reads as an empty string.
    if (only && !mxmlGetNextSibling(only) && mxmlGetType(only) == MXML_OPAQUE) {
      value = mxmlGetOpaque(only);
      if (!value) value = "";
    } else if (only) {
      scratch = XMLHelper::GetOwnText(c);
      value = scratch.c_str();
    }
    auto integer = [&]() -> int64_t { return std::strtoll(value, nullptr, 10); };
    // Only a value that is a number to its last character is taken as one. A date text stops the
    // parse at its first separator, and its leading digits must not pass for a time.
    auto date = [&](int64_t& out) {
      char* end = nullptr;
      const long long v = std::strtoll(value, &end, 10);
      if (end != value && *end == '\0') out = v;
      else XMLHelper::GetDateTime(node, name, out);  // a date text (no binary dates)
    };
    auto is = [&](const char* known) { return std::strcmp(name, known) == 0; };
    // A field is found only under the first letter of its element name, so a new one must go into
    // the matching case. Unknown elements are ignored.
    switch (name[0]) {
      case 'I':
        if (is(QP::documentID)) m.id = uint64_t(integer());
        else if (is(QP::documentItemType)) m.itemType = int32_t(integer());
        break;
      case 'R':
        if (is(QP::documentRank)) m.rank = std::strtof(value, nullptr);
        break;
      case 'P':
        if (is(QP::documentPath)) m.path = value;
        break;
      case 'T':
        if (is(QP::documentTitle)) m.title = value;
        else if (is(QP::documentTags)) m.tags = value;
        break;
      case 'A':
        if (is(QP::documentAuthor)) m.author = value;
        break;
      case 'D':
        if (is(QP::documentDateModified)) date(m.modified);
        else if (is(QP::documentDateCreated)) date(m.created);
        else if (is(QP::documentDisplayName)) m.displayName = value;
        break;
      case 'V':
        if (is(QP::documentVisible)) XMLHelper::GetBool(node, name, m.visible);
        break;
      case 'L':
        if (is(QP::documentLanguage)) m.language = value;
        else if (is(QP::documentLabel)) m.label = int32_t(integer());
        break;
      case 'S':
        // A negative size becomes 0; cast directly, -1 would turn into the largest 64-bit value
        // and sort as the biggest document.
        if (is(QP::documentSize)) m.size = uint64_t(std::max<int64_t>(0, integer()));
        break;
      default:
        break;
    }
  }
}

// The place of `index` among the search's sources (their count when it is not one).
int32_t SourceOrder(const std::vector<SearchSource*>& sources, SearchSource* index) {
  for (size_t i = 0; i < sources.size(); ++i) {
    if (sources[i] == index) return int32_t(i);
  }
  return int32_t(sources.size());
}

int CompareText(const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()); }

}  // namespace

Search::Search(SearchCenter& center, uint32_t sortCriterion, bool descending, uint32_t dateKind,
               QVSearchNotificationCallback callback, void* context)
    : mCenter(center),
      mCallback(callback),
      mContext(context),
      mSort(sortCriterion),
      mDescending(descending),
      mDateKind(dateKind) {}

// Clears what to search for but leaves the matches and rows of the last run in place. The changed
// flag keeps IndexFilled from repeating a search whose criteria are gone.
void Search::Reset() {
  mChangedSincePerform = true;
  mSources.clear();
  mQueries.clear();
  mFilters.clear();
  mFolder.clear();
}

// Refusing duplicates keeps one run per index in a search, which TakeProgress and SourceGone rely
// on when they look a run up by its index.
bool Search::AddSource(SearchSource* source) {
  if (!source || source->kind != kQVSourceKindIndex) return false;
  if (std::find(mSources.begin(), mSources.end(), source) != mSources.end()) return false;
  mSources.push_back(source);
  mChangedSincePerform = true;
  return true;
}

// Replaces all queries with this one; filters, folder and sources stay as they were.
void Search::SetSimpleString(const std::string& text, uint32_t fields) {
  mChangedSincePerform = true;
  mQueries.clear();
  QVQuery query;
  query.searchString = text;
  query.searchFields = fields;
  mQueries.push_back(query);
}

std::vector<QVQuery> Search::Criteria() const {
  // The indexer answers no "Search" without a query: filters alone look at every document.
  if (!mQueries.empty() || mFilters.empty()) return mQueries;
  QVQuery all;
  all.searchFields = 0xFFFF;
  all.queryOperator = kFindAllDocuments;
  return {all};
}

// Starts afresh with the current sources and criteria. Old results are cleared before anything is
// sent, and a search still running is replaced without an abort being sent for it.
void Search::Perform(bool any, uint32_t maxResults, double timeout) {
  SearchBook& book = mCenter.Book();
  // Tags of the former runs are given up first, so a late reply to them cannot be taken for one to
  // the new search.
  for (const Run& run : mRuns) book.DropTag(run.tag);
  mRuns.clear();
  mMatches.clear();
  mRows.clear();
  mRequests.ForgetRanges();
  mCounts = Counts();
  mLowRelevance = 0;
  mFilteredByPath = 0;
  mMayContainNonMatching = false;
  mAborted = false;
  mPerformedAt = std::chrono::steady_clock::now();
  mTimeout = timeout;
  mMaxResults = maxResults;
  mChangedSincePerform = false;
  mAny = any;
  mCategoriesStale = true;
  // Set before the loop because RunEnded only closes a search that is running, even when no index
  // could be asked.
  mRunning = true;
  const bool hasCriteria = !mQueries.empty() || !mFilters.empty();
  for (SearchSource* index : mSources) {
    // Without queries or filters no run is made, and the search ends below with an empty result.
    if (!hasCriteria) break;
    Run run;
    run.index = index;
    run.tag = book.NewTag(this, index, SearchBook::Kind::kSearch);
    const CollectionState& state = mCenter.Admin().State(index);
    // Remembers that the index was still filling or empty when asked, so that IndexFilled may ask
    // again later.
    run.askedWhileFilling = state.statusKnown && (state.progress.state > 100 || state.progress.documentCount == 0);
    QueryDocument document(QP::search, run.tag);
    SearchCommand search;
    search.queries = Criteria();
    search.filters = mFilters;
    search.filterByPath = mFolder;
    search.maxResults = int32_t(maxResults);
    search.orOperator = any;
    search.timeout = timeout;
    SearchCommandCodec::WriteSearch(document.Command(), search);
    // An index that is not connected has nothing to say: it counts as answered.
    run.answered = !document.PostTo(index);
    // No reply will come for this tag. The run itself is still recorded, so the search has one run
    // for each source it tried.
    if (run.answered) book.DropTag(run.tag);
    mRuns.push_back(run);
  }
  bool waiting = false;
  for (const Run& run : mRuns) waiting = waiting || !run.answered;
  if (!waiting) RunEnded();  // no index was asked: the search ends at once
}

// Only asks the indexes to stop. The search stays running until each open run is answered or its
// source is gone, and RunEnded then sets the aborted status.
void Search::Abort() {
  if (!mRunning) return;
  mAborted = true;
  for (const Run& run : mRuns) {
    if (run.answered) continue;
    QueryDocument document(QP::abortSearch, run.tag);
    // The run's tag is sent a second time as the tag to abort, which names the search the index is
    // to stop.
    XMLHelper::AddInt(document.Command(), QP::abortSearchTag, int32_t(run.tag));
    document.PostTo(run.index);
  }
}

// Reports what earlier replies brought and asks for newer values, so the first call gives phase 0
// and fraction -1. Both output pointers may be null.
bool Search::Progress(uint32_t* phase, float* fraction) {
  uint32_t p = 0;
  float f = -1.0f;
  for (const Run& run : mRuns) {
    if (run.answered) continue;
    // The answer is read at the next call: the indexer answers these at once.
    QueryDocument(QP::getSearchProgress,
                  mCenter.Book().NewTag(this, run.index, SearchBook::Kind::kProgress))
        .PostTo(run.index);
    // The least advanced index speaks for the whole search: with runs at 0.7 and 0.3 the result is
    // 0.3 and the phase of that run. Runs that have reported no action yet are passed over.
    if (run.progressAction > 0 && (f < 0 || (run.progressValue >= 0 && run.progressValue < f))) {
      p = uint32_t(run.progressAction);
      f = run.progressValue;
    }
  }
  if (phase) *phase = p;
  if (fraction) *fraction = f;
  return mRunning;
}

void Search::TakeProgress(SearchSource* index, mxml_node_t* reply) {
  // A progress reply carries the tag of its own request; it applies to the run of its index.
  for (Run& run : mRuns) {
    if (run.index != index || run.answered) continue;
    XMLHelper::GetInt(reply, QP::searchProgressAction, run.progressAction);
    XMLHelper::GetFloat(reply, QP::searchProgressValue, run.progressValue);
  }
}

// With several indexes failing, the first failure is the one reported. RunEnded resets the status
// to 0 first when it has to replace it.
void Search::SetStatus(int32_t status, const std::string& indexName) {
  if (mCounts.status != 0) return;  // the first one stays
  mCounts.status = status;
  mCounts.statusIndexName = indexName;
}

void Search::TakeFoundDocuments(SearchSource* index, mxml_node_t* reply) {
  Run* run = nullptr;
  int32_t tag = 0;
  XMLHelper::GetInt(reply, QP::tag, tag);
  // A reply counts only for an open run with its tag, so a repeated or outdated one changes
  // nothing.
  for (Run& r : mRuns) {
    if (r.tag == uint32_t(tag) && !r.answered) run = &r;
  }
  if (!run) return;
  run->answered = true;
  // What the index was as it answered, to tell later whether it changed since.
  const CollectionState& state = mCenter.Admin().State(index);
  run->documentsAtAnswer = state.progress.documentCount;
  run->lastUpdateAtAnswer = state.progress.lastUpdate;
  // The mark is only ever set here, so an index that was filling either when asked or when it
  // answered keeps it.
  if (state.statusKnown && (state.progress.state > 100 || state.progress.documentCount == 0))
    run->askedWhileFilling = true;
  // The list already holds matches of other indexes, so only its growth shows whether this one
  // found any.
  const size_t matchesBefore = mMatches.size();
  int32_t error = QP::kNoError;
  XMLHelper::GetInt(reply, QP::error, error);
  switch (error) {
    case QP::kNoError:
      break;
    case QP::kSearchErrorSyntax:
      SetStatus(kStatusSyntax, "");
      break;
    case QP::kSearchErrorNoLocation:
      SetStatus(kStatusNothingIndexed, index->name);
      break;
    case QP::kSearchErrorRefused: {
      // The index engine refused the search (a wildcard or a query over its bounds, a regular
      // expression it cannot read) or stopped it at its time-out: the user's search string,
      // not a fault of the indexer, whose log says which bound it was.
      const double elapsed =
          std::chrono::duration<double>(std::chrono::steady_clock::now() - mPerformedAt).count();
      // Elapsed time tells the two causes apart: with a time-out of 5 s, a refusal after 5.2 s is
      // reported as aborted and one after 0.1 s as a syntax error. Without a time-out it is a
      // syntax error.
      SetStatus(mTimeout > 0 && elapsed >= mTimeout ? kStatusAborted : kStatusSyntax, "");
      break;
    }
    default:  // kSearchErrorNoStoredTexts, kSearchErrorOther and codes of other servers
      SetStatus(kStatusEngineFault, "");
      break;
  }
  if (error == QP::kNoError) {
    const int32_t order = SourceOrder(mSources, index);
    for (mxml_node_t* node = mxmlGetFirstChild(reply); node; node = mxmlGetNextSibling(node)) {
      if (mxmlGetType(node) != MXML_ELEMENT || std::strcmp(Name(node), QP::document) != 0) continue;
      SearchMatch m;
      m.source = index;
      m.sourceOrder = order;
      ReadDocument(node, m);
      mMatches.push_back(std::move(m));
    }
    // Only an explicit false clears these capabilities, and one index is enough to clear them for
    // the merged result. Attributes work the other way: one index that stores contents turns them
    // on.
    bool flag = true;
    if (XMLHelper::GetBool(reply, QP::resultsAreRanked, flag) && !flag) mCounts.ranked = false;
    if (XMLHelper::GetBool(reply, QP::excerptsCanBeRequested, flag) && !flag) mCounts.excerpts = false;
    if (index->storesContents) mCounts.attributes = true;
    run->foundNone = mMatches.size() == matchesBefore;
    int32_t n = 0;
    // Counts are summed over the indexes, as each reply speaks only for its own documents.
    if (XMLHelper::GetInt(reply, QP::lowRelevanceDocumentsCount, n)) mLowRelevance += n;
    n = 0;
    if (XMLHelper::GetInt(reply, QP::filteredOutByPathDocsCount, n)) mFilteredByPath += n;
    flag = false;
    if (XMLHelper::GetBool(reply, QP::lowRelevanceAndFilteredOutByPathMayContainNonMatchingItems, flag) && flag)
      mMayContainNonMatching = true;
  }
  // Reached after errors too, otherwise a failed index would leave the search running for ever.
  RunEnded();
}

// Closes the open run of an index that can no longer answer, so the search can end. Matches from
// other indexes stay, and a run already answered is left alone.
void Search::SourceGone(SearchSource* index) {
  bool changed = false;
  for (Run& run : mRuns) {
    if (run.index != index || run.answered) continue;
    run.answered = true;
    changed = true;
    SetStatus(kStatusEngineFault, "");
  }
  if (changed) RunEnded();
}

void Search::IndexFilled(SearchSource* index) {
  // A search that was aborted, or whose criteria have changed since, is not repeated on its own.
  if (mRunning || mAborted || mChangedSincePerform) return;
  const ProgressFacts& now = mCenter.Admin().State(index).progress;
  // An index emptied (its folders removed) has nothing new to show: no run, and no unasked
  // alert that it has nothing indexed.
  if (now.documentCount <= 0) return;
  // The index must have changed since its answer, and that answer must have been doubtful: given
  // while it was filling, or empty. One that found nothing among 0 documents and now holds 50
  // qualifies; a settled index that gave matches does not. The result is computed before Perform,
  // which clears the runs being examined.
  const bool stale = std::any_of(mRuns.begin(), mRuns.end(), [&](const Run& run) {
    const bool changed = now.documentCount != run.documentsAtAnswer || now.lastUpdate != run.lastUpdateAtAnswer;
    return run.index == index && run.answered && changed && (run.askedWhileFilling || run.foundNone);
  });
  if (stale) Perform(mAny, mMaxResults, mTimeout);
}

// Called after each answer, not only the last, so the rows always reflect the matches so far. An
// empty list of runs counts as fully answered.
void Search::RunEnded() {
  bool all = true;
  for (const Run& run : mRuns) all = all && run.answered;
  if (all && mRunning) {
    mRunning = false;
    if (mAborted) {
      // An abort outranks a status an index has already set, and SetStatus would otherwise keep
      // that earlier one.
      mCounts.status = 0;
      SetStatus(kStatusAborted, "");
    }
  }
  mCounts.finished = !mRunning;
  // Rows and counts are brought up to date before the notice is queued, so the application does
  // not read the former list.
  Rebuild();
  mCenter.Book().QueueResults(this);
  Signal();
}

void Search::Signal() {
  if (!mCallback) return;
  // Copied into locals so the posted function captures plain values and reads no member of this
  // search when it runs.
  QVSearchNotificationCallback callback = mCallback;
  void* context = mContext;
  void* engine = mCenter.Ref();
  QVSearchRef self = Ref();
  mCenter.GetNotifier().Post(this, [callback, engine, self, context] { callback(engine, self, context); });
}

void Search::SortRows() {
  const bool creation = UsesCreationDate();
  auto less = [&](int32_t ia, int32_t ib) {
    const SearchMatch& a = mMatches[size_t(ia)];
    const SearchMatch& b = mMatches[size_t(ib)];
    int c = 0;
    switch (mSort) {
      case kByDate: {
        const int64_t da = creation ? a.created : a.modified, db = creation ? b.created : b.modified;
        c = da < db ? -1 : (da > db ? 1 : 0);
        break;
      }
      case kBySize: c = a.size < b.size ? -1 : (a.size > b.size ? 1 : 0); break;
      case kByName: c = CompareText(a.Name(), b.Name()); break;
      case kByLocation: c = CompareText(a.path, b.path); break;
      // Rank is also the order for any criterion not listed above.
      default: c = a.rank < b.rank ? -1 : (a.rank > b.rank ? 1 : 0); break;
    }
    // Only the chosen criterion is reversed by a descending sort. Two documents of equal size with
    // ranks 0.9 and 0.4 keep the better one first in both directions.
    if (c != 0) return mDescending ? c > 0 : c < 0;
    // Ties: the better rank first, then the sources' order, then arrival.
    if (a.rank != b.rank) return a.rank > b.rank;
    if (a.sourceOrder != b.sourceOrder) return a.sourceOrder < b.sourceOrder;
    // Positions are unique, so no two rows compare equal and the order is the same at every
    // rebuild.
    return ia < ib;
  };
  std::stable_sort(mRows.begin(), mRows.end(), less);
}

// Filters the full match list again instead of the former rows, so loosening a filter brings
// matches back. Row numbers handed out before may then mean other documents.
void Search::Rebuild() {
  const bool creation = UsesCreationDate();
  mRows.clear();
  mRows.reserve(mMatches.size());
  for (size_t i = 0; i < mMatches.size(); ++i) {
    if (mFiltering.Empty() || mFiltering.Passes(mMatches[i], creation)) mRows.push_back(int32_t(i));
  }
  SortRows();
  mCategoriesStale = true;
}

// Works on the matches already held and sends nothing. The date kind matters beyond sorting, as
// filtering and categories use the same date.
void Search::Refine(uint32_t sortCriterion, bool descending, uint32_t dateKind) {
  mSort = sortCriterion;
  mDescending = descending;
  mDateKind = dateKind;
  Rebuild();
}

// Combines two results by op: 0 keeps matches in both, 1 those in either, 2 those only in a, 3
// those in exactly one. With a = {1, 2} and b = {2, 3} this gives {2}, {1, 2, 3}, {1} and {1, 3}.
void Search::Merge(const Search& a, const Search& b, uint32_t op) {
  // A document id identifies a match only together with its source, as different indexes may use
  // the same number.
  auto key = [](const SearchMatch& m) { return std::make_pair(m.source, m.id); };
  std::set<std::pair<SearchSource*, uint64_t>> inA, inB;
  for (const SearchMatch& m : a.mMatches) inA.insert(key(m));
  for (const SearchMatch& m : b.mMatches) inB.insert(key(m));
  std::vector<SearchMatch> merged;
  std::set<std::pair<SearchSource*, uint64_t>> taken;
  // The first copy wins, so a match present in both results keeps the rank and texts it has in a.
  auto take = [&](const SearchMatch& m) {
    if (taken.insert(key(m)).second) merged.push_back(m);
  };
  for (const SearchMatch& m : a.mMatches) {
    const bool other = inB.count(key(m)) > 0;
    if ((op == 0 && other) || op == 1 || (op == 2 && !other) || (op == 3 && !other)) take(m);
  }
  if (op == 1 || op == 3) {
    for (const SearchMatch& m : b.mMatches) {
      if (op == 1 || inA.count(key(m)) == 0) take(m);
    }
  }
  // Open requests of this search are given up. With no runs left, IndexFilled has nothing to judge
  // stale and will not overwrite the merged list.
  for (const Run& run : mRuns) mCenter.Book().DropTag(run.tag);
  mRuns.clear();
  mMatches = std::move(merged);
  // The old places refer to the source lists of a and b. A source this search does not have gets
  // the number past the end and loses ties to the others.
  for (SearchMatch& m : mMatches) m.sourceOrder = SourceOrder(mSources, m.source);
  mCounts = Counts();
  mCounts.ranked = a.mCounts.ranked && b.mCounts.ranked;
  mCounts.excerpts = a.mCounts.excerpts && b.mCounts.excerpts;
  mCounts.attributes = a.mCounts.attributes || b.mCounts.attributes;
  mQueries = a.mQueries;
  // Queries of b are left out for a difference, since none of its matches remain.
  if (op != 2) mQueries.insert(mQueries.end(), b.mQueries.begin(), b.mQueries.end());
  mAny = op == 1 || op == 3;
  mLowRelevance = mFilteredByPath = 0;
  // There is nothing to wait for, so RunEnded skips its ending step and just rebuilds, queues and
  // signals.
  mRunning = false;
  mAborted = false;
  RunEnded();
}

const Search::Counts& Search::GetCounts() {
  mCounts.listed = int32_t(mRows.size());
  mCounts.further = mLowRelevance;
  mCounts.outsideFolder = mFilteredByPath;
  mCounts.upTo = mMayContainNonMatching;
  mCounts.finished = !mRunning;
  return mCounts;
}

// Translates a visible row into its match, or null when out of range. The pointer refers into the
// match list and is invalid once a reply, a new run or a merge changes that list.
const SearchMatch* Search::Row(int32_t row) const {
  if (row < 0 || size_t(row) >= mRows.size()) return nullptr;
  return &mMatches[size_t(mRows[size_t(row)])];
}

SearchMatch* Search::MutableRow(int32_t row) {
  if (row < 0 || size_t(row) >= mRows.size()) return nullptr;
  return &mMatches[size_t(mRows[size_t(row)])];
}

// ---- categories

const std::vector<QVCategoryOpaque*>& Search::Roots() {
  // Built on demand and kept until a rebuild or a new run marks it stale, so repeated calls cost
  // nothing.
  if (mCategoriesStale) {
    // Takes all matches, not just the visible rows, so categories cover documents the present
    // filter hides.
    mCategories.Build(this, mMatches, int64_t(std::time(nullptr)), UsesCreationDate());
    mCategoriesStale = false;
  }
  return mCategories.Roots();
}

void Search::FillBookmark(QVBookmark& bookmark) const {
  bookmark.kind = 1;
  bookmark.queries = mQueries;
  bookmark.any = mAny ? 1 : 0;
  bookmark.searchFolder = mFolder;
  // Emptied first, so filling the same bookmark twice does not list its sources twice.
  bookmark.sources.clear();
  for (SearchSource* s : mSources) {
    QVBookmark::Source entry;
    // Sources are stored by number, kind and name, not by pointer, so the bookmark does not depend
    // on the source objects living on.
    entry.indexNumber = s->indexNumber;
    entry.kind = s->kind;
    entry.name = s->name;
    bookmark.sources.push_back(entry);
  }
  bookmark.categories = mFiltering.Encoded();
}
