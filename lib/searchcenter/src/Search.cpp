#include "Search.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <set>

#include <mxml.h>

#include "AdminChannel.h"
#include "ConnectionControl.h"
#include "SearchBook.h"
#include "SearchCenter.h"
#include "SearchSource.h"
#include "common/QuorvalProtocol.h"
#include "quorvalopen/XMLHelper.h"

namespace QP = QuorvalProtocol;

namespace {

constexpr const char* kExcerptSeparator = "\xE2\x80\x96\xE2\x86\x82\xE2\x80\x96";  // "‖ↂ‖"
constexpr int32_t kExcerptsPerDocument = 3;
constexpr uint32_t kFindAllDocuments = 12;

const char* Name(mxml_node_t* node) {
  const char* name = node ? mxmlGetElement(node) : nullptr;
  return name ? name : "";
}

template <class F>
void ForEachElement(mxml_node_t* parent, const char* name, F&& f) {
  for (mxml_node_t* child = parent ? mxmlGetFirstChild(parent) : nullptr; child;
       child = mxmlGetNextSibling(child)) {
    if (mxmlGetType(child) == MXML_ELEMENT && std::strcmp(Name(child), name) == 0) f(child);
  }
}

// One "Document" of a reply in one pass over its children (a reply holds hundreds): the
// values read in place, the names told apart by their first letter.
void ReadDocument(mxml_node_t* node, SearchMatch& m) {
  std::string scratch;
  for (mxml_node_t* c = mxmlGetFirstChild(node); c; c = mxmlGetNextSibling(c)) {
    if (mxmlGetType(c) != MXML_ELEMENT) continue;
    const char* name = Name(c);
    mxml_node_t* only = mxmlGetFirstChild(c);
    const char* value = "";
    if (only && !mxmlGetNextSibling(only) && mxmlGetType(only) == MXML_OPAQUE) {
      value = mxmlGetOpaque(only);
      if (!value) value = "";
    } else if (only) {
      scratch = XMLHelper::GetOwnText(c);
      value = scratch.c_str();
    }
    auto integer = [&]() -> int64_t { return std::strtoll(value, nullptr, 10); };
    auto date = [&](int64_t& out) {
      char* end = nullptr;
      const long long v = std::strtoll(value, &end, 10);
      if (end != value && *end == '\0') out = v;
      else XMLHelper::GetDateTime(node, name, out);  // a date text (no binary dates)
    };
    auto is = [&](const char* known) { return std::strcmp(name, known) == 0; };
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
        if (is(QP::documentSize)) m.size = uint64_t(std::max<int64_t>(0, integer()));
        break;
      default:
        break;
    }
  }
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

void Search::Reset() {
  mChangedSincePerform = true;
  mSources.clear();
  mQueries.clear();
  mFilters.clear();
  mFolder.clear();
}

bool Search::AddSource(SearchSource* source) {
  if (!source || source->kind != kQVSourceKindIndex) return false;
  if (std::find(mSources.begin(), mSources.end(), source) != mSources.end()) return false;
  mSources.push_back(source);
  mChangedSincePerform = true;
  return true;
}

void Search::SetSimpleString(const std::string& text, uint32_t fields) {
  mChangedSincePerform = true;
  mQueries.clear();
  QVQuery query;
  query.searchString = text;
  query.searchFields = fields;
  mQueries.push_back(query);
}

XMLTree Search::NewQuery(mxml_node_t** root) const {
  XMLTree tree = AdoptXMLTree(XMLHelper::AddElement(nullptr, QP::quorvalQuery));
  *root = tree.get();
  return tree;
}

mxml_node_t* Search::AddCommand(mxml_node_t* root, const char* name, uint32_t tag) const {
  mxml_node_t* command = XMLHelper::AddElement(root, name);
  XMLHelper::AddInt(command, QP::tag, int32_t(tag));
  return command;
}

void Search::AddCriteria(mxml_node_t* command) const {
  std::vector<QVQuery> queries = mQueries;
  // The indexer answers no "Search" without a query: filters alone look at every document.
  if (queries.empty() && !mFilters.empty()) {
    QVQuery all;
    all.searchFields = 0xFFFF;
    all.queryOperator = kFindAllDocuments;
    queries.push_back(all);
  }
  for (const QVQuery& q : queries) {
    mxml_node_t* node = XMLHelper::AddElement(command, QP::query);
    XMLHelper::AddString(node, QP::queryString, q.searchString);
    XMLHelper::AddInt(node, QP::queryFields, int32_t(q.searchFields));
    XMLHelper::AddInt(node, QP::querySearchOperator, int32_t(q.queryOperator));
    XMLHelper::AddInt(node, QP::queryProximity, int32_t(q.proximity));
    XMLHelper::AddInt(node, QP::queryExactStringIgnoreMask, int32_t(q.exactStringIgnoreMask));
  }
}

bool Search::Post(SearchSource* index, XMLTree document) {
  SearchSource* server = index ? index->SessionSource() : nullptr;
  if (!server || !server->control || index->availability != kQVAvailabilityAvailable) return false;
  server->control->Post(std::move(document));
  return true;
}

int32_t Search::SourceOrder(SearchSource* index) const {
  for (size_t i = 0; i < mSources.size(); ++i) {
    if (mSources[i] == index) return int32_t(i);
  }
  return int32_t(mSources.size());
}

void Search::Perform(bool any, uint32_t maxResults, double timeout) {
  SearchBook& book = mCenter.Book();
  for (const Run& run : mRuns) book.DropTag(run.tag);
  mRuns.clear();
  mMatches.clear();
  mRows.clear();
  mAvailable.clear();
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
  mRunning = true;
  const bool hasCriteria = !mQueries.empty() || !mFilters.empty();
  for (SearchSource* index : mSources) {
    if (!hasCriteria) break;
    Run run;
    run.index = index;
    run.tag = book.NewTag(this, index, SearchBook::Kind::kSearch);
    const CollectionState& state = mCenter.Admin().State(index);
    run.askedWhileFilling = state.statusKnown && (state.progress.state > 100 || state.progress.documentCount == 0);
    mxml_node_t* root = nullptr;
    XMLTree document = NewQuery(&root);
    mxml_node_t* command = AddCommand(root, QP::search, run.tag);
    AddCriteria(command);
    for (const QVFilter& f : mFilters) {
      mxml_node_t* node = XMLHelper::AddElement(command, QP::filter);
      XMLHelper::AddInt(node, QP::filterKind, f.filterKind);
      XMLHelper::AddInt(node, QP::filterOperator, f.filterOperator);
      XMLHelper::AddInt(node, QP::filterIgnoreMask, f.filterIgnoreMask);
      XMLHelper::AddInt(node, QP::filterRegexOptions, f.filterRegexOptions);
      XMLHelper::AddInt(node, QP::filterRegexResultOperator, f.filterRegexResultOperator);
      XMLHelper::AddString(node, QP::filterRegexResultValue, f.filterRegexResultValue);
      XMLHelper::AddString(node, QP::filterString, f.filterString);
      XMLHelper::AddString(node, QP::filterTokenSeparator, f.filterTokenSeparator);
      XMLHelper::AddInt(node, QP::filterAge, f.ageInSeconds);
      XMLHelper::AddInt64(node, QP::filterDate, f.date);
      XMLHelper::AddInt64(node, QP::filterDateRangeStart, f.dateRangeStart);
      XMLHelper::AddInt64(node, QP::filterDateRangeEnd, f.dateRangeEnd);
      XMLHelper::AddInt(node, QP::filterFileType, f.fileType);
    }
    XMLHelper::AddString(command, QP::filterByPath, mFolder);
    XMLHelper::AddInt(command, QP::maxResults, int32_t(maxResults));
    XMLHelper::AddBool(command, QP::orOperator, any);
    XMLHelper::AddFloat(command, QP::timeout, timeout);
    // An index that is not connected has nothing to say: it counts as answered.
    run.answered = !Post(index, std::move(document));
    if (run.answered) book.DropTag(run.tag);
    mRuns.push_back(run);
  }
  bool waiting = false;
  for (const Run& run : mRuns) waiting = waiting || !run.answered;
  if (!waiting) RunEnded();  // no index was asked: the search ends at once
}

void Search::Abort() {
  if (!mRunning) return;
  mAborted = true;
  for (const Run& run : mRuns) {
    if (run.answered) continue;
    mxml_node_t* root = nullptr;
    XMLTree document = NewQuery(&root);
    mxml_node_t* command = AddCommand(root, QP::abortSearch, run.tag);
    XMLHelper::AddInt(command, QP::abortSearchTag, int32_t(run.tag));
    Post(run.index, std::move(document));
  }
}

bool Search::Progress(uint32_t* phase, float* fraction) {
  uint32_t p = 0;
  float f = -1.0f;
  for (const Run& run : mRuns) {
    if (run.answered) continue;
    // The answer is read at the next call: the indexer answers these at once.
    mxml_node_t* root = nullptr;
    XMLTree document = NewQuery(&root);
    AddCommand(root, QP::getSearchProgress,
               mCenter.Book().NewTag(this, run.index, SearchBook::Kind::kProgress));
    Post(run.index, std::move(document));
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

void Search::SetStatus(int32_t status, const std::string& indexName) {
  if (mCounts.status != 0) return;  // the first one stays
  mCounts.status = status;
  mCounts.statusIndexName = indexName;
}

void Search::TakeFoundDocuments(SearchSource* index, mxml_node_t* reply) {
  Run* run = nullptr;
  int32_t tag = 0;
  XMLHelper::GetInt(reply, QP::tag, tag);
  for (Run& r : mRuns) {
    if (r.tag == uint32_t(tag) && !r.answered) run = &r;
  }
  if (!run) return;
  run->answered = true;
  // What the index was as it answered, to tell later whether it changed since.
  const CollectionState& state = mCenter.Admin().State(index);
  run->documentsAtAnswer = state.progress.documentCount;
  run->lastUpdateAtAnswer = state.progress.lastUpdate;
  if (state.statusKnown && (state.progress.state > 100 || state.progress.documentCount == 0))
    run->askedWhileFilling = true;
  const size_t matchesBefore = mMatches.size();
  int32_t error = 0;
  XMLHelper::GetInt(reply, QP::error, error);
  if (error == 1) {
    SetStatus(kStatusSyntax, "");
  } else if (error == 2) {
    SetStatus(kStatusNothingIndexed, index->name);
  } else if (error == 3) {
    // The index engine refused the search (a wildcard or a query over its bounds, a regular
    // expression it cannot read) or stopped it at its time-out: the user's search string,
    // not a fault of the indexer, whose log says which bound it was.
    const double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - mPerformedAt).count();
    SetStatus(mTimeout > 0 && elapsed >= mTimeout ? kStatusAborted : kStatusSyntax, "");
  } else if (error != 0) {
    SetStatus(kStatusEngineFault, "");
  }
  if (error == 0) {
    const int32_t order = SourceOrder(index);
    for (mxml_node_t* node = mxmlGetFirstChild(reply); node; node = mxmlGetNextSibling(node)) {
      if (mxmlGetType(node) != MXML_ELEMENT || std::strcmp(Name(node), QP::document) != 0) continue;
      SearchMatch m;
      m.source = index;
      m.sourceOrder = order;
      ReadDocument(node, m);
      mMatches.push_back(std::move(m));
    }
    bool flag = true;
    if (XMLHelper::GetBool(reply, QP::resultsAreRanked, flag) && !flag) mCounts.ranked = false;
    if (XMLHelper::GetBool(reply, QP::excerptsCanBeRequested, flag) && !flag) mCounts.excerpts = false;
    if (index->storesContents) mCounts.attributes = true;
    run->foundNone = mMatches.size() == matchesBefore;
    int32_t n = 0;
    if (XMLHelper::GetInt(reply, QP::lowRelevanceDocumentsCount, n)) mLowRelevance += n;
    n = 0;
    if (XMLHelper::GetInt(reply, QP::filteredOutByPathDocsCount, n)) mFilteredByPath += n;
    flag = false;
    if (XMLHelper::GetBool(reply, QP::lowRelevanceAndFilteredOutByPathMayContainNonMatchingItems, flag) && flag)
      mMayContainNonMatching = true;
  }
  RunEnded();
}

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
  if (mRunning || mAborted || mChangedSincePerform) return;
  const ProgressFacts& now = mCenter.Admin().State(index).progress;
  // An index emptied (its folders removed) has nothing new to show: no run, and no unasked
  // alert that it has nothing indexed.
  if (now.documentCount <= 0) return;
  const bool stale = std::any_of(mRuns.begin(), mRuns.end(), [&](const Run& run) {
    const bool changed = now.documentCount != run.documentsAtAnswer || now.lastUpdate != run.lastUpdateAtAnswer;
    return run.index == index && run.answered && changed && (run.askedWhileFilling || run.foundNone);
  });
  if (stale) Perform(mAny, mMaxResults, mTimeout);
}

void Search::RunEnded() {
  bool all = true;
  for (const Run& run : mRuns) all = all && run.answered;
  if (all && mRunning) {
    mRunning = false;
    if (mAborted) {
      mCounts.status = 0;
      SetStatus(kStatusAborted, "");
    }
  }
  mCounts.finished = !mRunning;
  Rebuild();
  mCenter.Book().QueueResults(this);
  Signal();
}

void Search::Signal() {
  if (!mCallback) return;
  QVSearchNotificationCallback callback = mCallback;
  void* context = mContext;
  void* engine = mCenter.Ref();
  QVSearchRef self = Ref();
  mCenter.GetNotifier().Post(this, [callback, engine, self, context] { callback(engine, self, context); });
}

bool Search::Passes(const SearchMatch& match) const {
  std::set<std::string> roots;
  for (const FilteringCategory& f : mFiltering) roots.insert(f.rootKey);
  const bool creation = UsesCreationDate();
  for (const std::string& root : roots) {
    const bool useOr = UseOr(root);
    bool any = false, all = true;
    for (const FilteringCategory& f : mFiltering) {
      if (f.rootKey != root) continue;
      const bool in = SearchCategories::Contains(f, match, creation);
      any = any || in;
      all = all && in;
    }
    if (useOr ? !any : !all) return false;
  }
  return true;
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
      default: c = a.rank < b.rank ? -1 : (a.rank > b.rank ? 1 : 0); break;
    }
    if (c != 0) return mDescending ? c > 0 : c < 0;
    // Ties: the better rank first, then the sources' order, then arrival.
    if (a.rank != b.rank) return a.rank > b.rank;
    if (a.sourceOrder != b.sourceOrder) return a.sourceOrder < b.sourceOrder;
    return ia < ib;
  };
  std::stable_sort(mRows.begin(), mRows.end(), less);
}

void Search::Rebuild() {
  mRows.clear();
  mRows.reserve(mMatches.size());
  for (size_t i = 0; i < mMatches.size(); ++i) {
    if (mFiltering.empty() || Passes(mMatches[i])) mRows.push_back(int32_t(i));
  }
  SortRows();
  mCategoriesStale = true;
}

void Search::Refine(uint32_t sortCriterion, bool descending, uint32_t dateKind) {
  mSort = sortCriterion;
  mDescending = descending;
  mDateKind = dateKind;
  Rebuild();
}

void Search::Merge(const Search& a, const Search& b, uint32_t op) {
  auto key = [](const SearchMatch& m) { return std::make_pair(m.source, m.id); };
  std::set<std::pair<SearchSource*, uint64_t>> inA, inB;
  for (const SearchMatch& m : a.mMatches) inA.insert(key(m));
  for (const SearchMatch& m : b.mMatches) inB.insert(key(m));
  std::vector<SearchMatch> merged;
  std::set<std::pair<SearchSource*, uint64_t>> taken;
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
  for (const Run& run : mRuns) mCenter.Book().DropTag(run.tag);
  mRuns.clear();
  mMatches = std::move(merged);
  for (SearchMatch& m : mMatches) m.sourceOrder = SourceOrder(m.source);
  mCounts = Counts();
  mCounts.ranked = a.mCounts.ranked && b.mCounts.ranked;
  mCounts.excerpts = a.mCounts.excerpts && b.mCounts.excerpts;
  mCounts.attributes = a.mCounts.attributes || b.mCounts.attributes;
  mQueries = a.mQueries;
  if (op != 2) mQueries.insert(mQueries.end(), b.mQueries.begin(), b.mQueries.end());
  mAny = op == 1 || op == 3;
  mLowRelevance = mFilteredByPath = 0;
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

const SearchMatch* Search::Row(int32_t row) const {
  if (row < 0 || size_t(row) >= mRows.size()) return nullptr;
  return &mMatches[size_t(mRows[size_t(row)])];
}

SearchMatch* Search::MutableRow(int32_t row) {
  if (row < 0 || size_t(row) >= mRows.size()) return nullptr;
  return &mMatches[size_t(mRows[size_t(row)])];
}

void Search::RequestInfos(int32_t first, int32_t last) {
  ++mInfosRequestRanges;
  first = std::max(first, 0);
  last = std::min(last, RowCount() - 1);
  if (first > last) return;
  mInfosRequestRows += uint64_t(last - first + 1);
  // Every row arrives with its record; what may still be missing is its excerpt.
  if (mExcerptWords > 0 && mCounts.excerpts) {
    std::map<SearchSource*, std::vector<SearchMatch*>> bySource;
    for (int32_t r = first; r <= last; ++r) {
      SearchMatch* m = MutableRow(r);
      if (m->hasExcerpt || m->excerptAsked) continue;
      m->excerptAsked = true;
      bySource[m->source].push_back(m);
    }
    for (auto& [index, list] : bySource) {
      mxml_node_t* root = nullptr;
      XMLTree document = NewQuery(&root);
      mxml_node_t* command =
          AddCommand(root, QP::getDocExcerpt, mCenter.Book().NewTag(this, index, SearchBook::Kind::kExcerpts));
      AddCriteria(command);
      XMLHelper::AddBool(command, QP::orOperator, mAny);
      XMLHelper::AddInt(command, QP::excerptsLengthInWords, mExcerptWords);
      for (SearchMatch* m : list) XMLHelper::AddInt64(command, QP::id, int64_t(m->id));
      Post(index, std::move(document));
    }
  }
  mAvailable.emplace_back(first, last);
  Signal();
}

bool Search::NextAvailableRange(int32_t* first, int32_t* last) {
  if (mAvailable.empty()) return false;
  if (first) *first = mAvailable.front().first;
  if (last) *last = mAvailable.front().second;
  mAvailable.pop_front();
  return true;
}

void Search::RequestExcerpts(int32_t first, int32_t last, int32_t words) {
  mExcerptWords = words;
  first = std::max(first, 0);
  last = std::min(last, RowCount() - 1);
  if (first > last || words <= 0) return;
  std::map<SearchSource*, std::vector<SearchMatch*>> bySource;
  for (int32_t r = first; r <= last; ++r) {
    SearchMatch* m = MutableRow(r);
    m->excerptAsked = true;
    bySource[m->source].push_back(m);
  }
  for (auto& [index, list] : bySource) {
    mxml_node_t* root = nullptr;
    XMLTree document = NewQuery(&root);
    mxml_node_t* command = AddCommand(
        root, QP::getDocMultipleExcerpts,
        mCenter.Book().NewTag(this, index, SearchBook::Kind::kMultipleExcerpts));
    AddCriteria(command);
    XMLHelper::AddBool(command, QP::orOperator, mAny);
    XMLHelper::AddInt(command, QP::excerptsLengthInWords, words);
    XMLHelper::AddInt(command, QP::maxNumberOfExcerptsPerDoc, kExcerptsPerDocument);
    XMLHelper::AddBool(command, QP::sortExcerptsByRank, true);
    for (SearchMatch* m : list) {
      XMLHelper::AddInt64(command, QP::id, int64_t(m->id));
      XMLHelper::AddString(command, QP::path, m->path);
    }
    Post(index, std::move(document));
  }
}

void Search::TakeExcerpts(SearchSource* index, mxml_node_t* reply, bool multiple) {
  std::map<uint64_t, std::string> texts;
  ForEachElement(reply, QP::document, [&](mxml_node_t* node) {
    int64_t id = 0;
    XMLHelper::GetInt64(node, QP::documentID, id);
    std::string text;
    if (multiple) {
      ForEachElement(XMLHelper::GetElement(node, QP::documentExcerptList), QP::documentExcerpt,
                     [&](mxml_node_t* piece) {
                       if (!text.empty()) text += kExcerptSeparator;
                       text += XMLHelper::GetOwnText(piece);
                     });
    } else {
      XMLHelper::GetString(node, QP::documentExcerpt, text);
    }
    texts[uint64_t(id)] = std::move(text);
  });
  int32_t first = -1, last = -1;
  for (int32_t r = 0; r < RowCount(); ++r) {
    SearchMatch* m = MutableRow(r);
    if (m->source != index) continue;
    auto it = texts.find(m->id);
    if (it == texts.end()) continue;
    m->excerpt = it->second;
    m->hasExcerpt = true;
    if (first < 0) first = r;
    last = r;
  }
  if (first >= 0) {
    mAvailable.emplace_back(first, last);
    Signal();
  }
}

void Search::RequestAttributes(int32_t row) {
  SearchMatch* m = MutableRow(row);
  if (!m || m->hasAttributes || m->attributesAsked) return;
  m->attributesAsked = true;
  mxml_node_t* root = nullptr;
  XMLTree document = NewQuery(&root);
  mxml_node_t* command = AddCommand(
      root, QP::getDocSpotlightAttributes,
      mCenter.Book().NewTag(this, m->source, SearchBook::Kind::kAttributes));
  XMLHelper::AddInt64(command, QP::id, int64_t(m->id));
  Post(m->source, std::move(document));
}

void Search::TakeAttributes(SearchSource* index, mxml_node_t* reply) {
  std::map<uint64_t, std::string> texts;
  ForEachElement(reply, QP::document, [&](mxml_node_t* node) {
    int64_t id = 0;
    XMLHelper::GetInt64(node, QP::documentID, id);
    XMLHelper::GetString(node, QP::documentSpotlightAttributes, texts[uint64_t(id)]);
  });
  for (int32_t r = 0; r < RowCount(); ++r) {
    SearchMatch* m = MutableRow(r);
    auto it = m->source == index ? texts.find(m->id) : texts.end();
    if (it == texts.end()) continue;
    m->attributes = it->second;
    m->hasAttributes = true;
    mAvailable.emplace_back(r, r);
    Signal();
  }
}

uint32_t Search::RequestContent(int32_t row, int32_t options, bool withMetadata) {
  const SearchMatch* m = Row(row);
  if (!m) return 0;
  const uint32_t tag =
      mCenter.Book().NewTag(this, m->source, SearchBook::Kind::kContent, m->id);
  mxml_node_t* root = nullptr;
  XMLTree document = NewQuery(&root);
  mxml_node_t* command = AddCommand(root, QP::getDocContent, tag);
  XMLHelper::AddInt64(command, QP::id, int64_t(m->id));
  XMLHelper::AddBool(command, QP::extractIfOutdated, true);
  // Option bit 0: the metadata alone, without the document's text.
  XMLHelper::AddBool(command, QP::skipMainContent, (options & 1) != 0 && withMetadata);
  if (!Post(m->source, std::move(document))) {
    mCenter.Book().DropTag(tag);
    return 0;
  }
  return tag;
}

void Search::TakeContent(SearchSource* index, uint32_t tag, uint64_t id, mxml_node_t* reply) {
  Content c;
  c.tag = tag;
  c.sourceID = index->indexID;
  c.documentID = id;
  static const char* const sFields[9] = {QP::contentPath,          QP::contentContent,
                                         QP::contentTitle,         QP::contentDisplayName,
                                         QP::contentPeople,        QP::contentKeywords,
                                         QP::contentOtherMetadata, QP::contentSpotlightAttributes,
                                         QP::contentTags};
  for (int i = 0; i < 9; ++i) XMLHelper::GetString(reply, sFields[i], c.texts[i]);
  mContents.push_back(std::move(c));
  Signal();
}

bool Search::NextContent(Content* content) {
  if (mContents.empty()) return false;
  *content = std::move(mContents.front());
  mContents.pop_front();
  return true;
}

uint32_t Search::RequestPartialWords(SearchSource* source, const std::string& word,
                                     bool startingWith, uint32_t maxEditDistance, uint32_t count,
                                     float rankFactor) {
  if (!source && !mSources.empty()) source = mSources.front();
  if (!source || source->kind != kQVSourceKindIndex) return 0;
  const uint32_t tag = mCenter.Book().NewTag(this, source, SearchBook::Kind::kPartialWords);
  mxml_node_t* root = nullptr;
  XMLTree document = NewQuery(&root);
  mxml_node_t* command = AddCommand(root, QP::getPartialWordSuggestions, tag);
  XMLHelper::AddString(command, QP::partialWord, word);
  XMLHelper::AddBool(command, QP::wordsStartingWith, startingWith);
  XMLHelper::AddInt(command, QP::wordsWithMaxEditDistance, int32_t(maxEditDistance));
  XMLHelper::AddFloat(command, QP::distanceRankFactor, rankFactor);
  XMLHelper::AddInt(command, QP::nbSuggestions, int32_t(count));
  if (!Post(source, std::move(document))) {
    mCenter.Book().DropTag(tag);
    return 0;
  }
  return tag;
}

void Search::TakePartialWords(uint32_t tag, mxml_node_t* reply) {
  std::vector<std::string> words;
  ForEachElement(reply, QP::suggestion,
                 [&](mxml_node_t* node) { words.push_back(XMLHelper::GetOwnText(node)); });
  mPartialWords.emplace_back(tag, std::move(words));
  Signal();
}

bool Search::NextPartialWords(uint32_t* tag, std::vector<std::string>* words) {
  if (mPartialWords.empty()) return false;
  if (tag) *tag = mPartialWords.front().first;
  if (words) *words = std::move(mPartialWords.front().second);
  mPartialWords.pop_front();
  return true;
}

uint32_t Search::RequestQuerySuggestion(uint32_t maxEditDistance, float rankFactor) {
  if (mSources.empty() || mQueries.empty()) return 0;
  SearchSource* source = mSources.front();
  const uint32_t tag = mCenter.Book().NewTag(this, source, SearchBook::Kind::kQuerySuggestion);
  mxml_node_t* root = nullptr;
  XMLTree document = NewQuery(&root);
  mxml_node_t* command = AddCommand(root, QP::getQuerySuggestion, tag);
  AddCriteria(command);
  XMLHelper::AddInt(command, QP::wordsWithMaxEditDistance, int32_t(maxEditDistance));
  XMLHelper::AddFloat(command, QP::distanceRankFactor, rankFactor);
  if (!Post(source, std::move(document))) {
    mCenter.Book().DropTag(tag);
    return 0;
  }
  return tag;
}

// ---- categories

const std::vector<QVCategoryOpaque*>& Search::Roots() {
  if (mCategoriesStale) {
    mCategories.Build(this, mMatches, int64_t(std::time(nullptr)), UsesCreationDate());
    mCategoriesStale = false;
  }
  return mCategories.Roots();
}

bool Search::AddFilteringCategory(QVCategoryOpaque* category) {
  if (!category || category->root) return false;
  const FilteringCategory f{category->rootKey, category->key, category->firstSecond,
                            category->endSecond};
  if (std::find(mFiltering.begin(), mFiltering.end(), f) != mFiltering.end()) return false;
  mFiltering.push_back(f);
  const bool stale = mCategoriesStale;
  Rebuild();
  mCategoriesStale = stale;  // the tree is of every match: it stays
  return true;
}

bool Search::RemoveFilteringCategory(QVCategoryOpaque* category) {
  if (!category) return false;
  auto it = std::find(mFiltering.begin(), mFiltering.end(),
                      FilteringCategory{category->rootKey, category->key, 0, 0});
  if (it == mFiltering.end()) return false;
  mFiltering.erase(it);
  const bool stale = mCategoriesStale;
  Rebuild();
  mCategoriesStale = stale;
  return true;
}

bool Search::IsFiltering(const QVCategoryOpaque* category) const {
  return category && std::find(mFiltering.begin(), mFiltering.end(),
                               FilteringCategory{category->rootKey, category->key, 0, 0}) !=
                         mFiltering.end();
}

void Search::SetUseOr(const std::string& rootKey, bool useOr) {
  if (!SearchCategories::FlexibleOperator(rootKey)) return;
  mUseOr[rootKey] = useOr;
  const bool stale = mCategoriesStale;
  Rebuild();
  mCategoriesStale = stale;
}

bool Search::UseOr(const std::string& rootKey) const {
  if (!SearchCategories::FlexibleOperator(rootKey)) return true;
  auto it = mUseOr.find(rootKey);
  return it != mUseOr.end() && it->second;
}

// A filtering category in a bookmark: "root\tkey\tfirst\tend".
std::vector<std::string> Search::EncodedFilteringCategories() const {
  std::vector<std::string> list;
  for (const FilteringCategory& f : mFiltering) {
    list.push_back(f.rootKey + "\t" + f.key + "\t" + std::to_string(f.firstSecond) + "\t" +
                   std::to_string(f.endSecond));
  }
  return list;
}

void Search::SetFilteringCategories(const std::vector<std::string>& encoded) {
  mFiltering.clear();
  for (const std::string& text : encoded) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
      const size_t tab = text.find('\t', start);
      parts.push_back(text.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
      if (tab == std::string::npos) break;
      start = tab + 1;
    }
    if (parts.size() != 4 || parts[0].rfind(CategoryKeys::kPrefix, 0) != 0) continue;
    FilteringCategory f{parts[0], parts[1], std::atoll(parts[2].c_str()), std::atoll(parts[3].c_str())};
    if (std::find(mFiltering.begin(), mFiltering.end(), f) == mFiltering.end()) mFiltering.push_back(f);
  }
  const bool stale = mCategoriesStale;
  Rebuild();
  mCategoriesStale = stale;
}

void Search::FillBookmark(QVBookmark& bookmark) const {
  bookmark.kind = 1;
  bookmark.queries = mQueries;
  bookmark.any = mAny ? 1 : 0;
  bookmark.searchFolder = mFolder;
  bookmark.sources.clear();
  for (SearchSource* s : mSources) {
    QVBookmark::Source entry;
    entry.indexNumber = s->indexNumber;
    entry.kind = s->kind;
    entry.name = s->name;
    bookmark.sources.push_back(entry);
  }
  bookmark.categories = EncodedFilteringCategories();
}
