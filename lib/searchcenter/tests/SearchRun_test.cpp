// Searches over real indexers: merged results, counts and statuses, sorting, merging,
// categories, bookmarks, contents and suggestions.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <set>
#include <thread>

#include "EngineTestSupport.h"
#include "FolderIndexer.h"
#include "LocalIndexerLaunch.h"
#include "bedrock/CDataCompressor.h"
#include "bedrock/CNetConnection.h"
#include "bedrock/CProcessServices.h"
#include "quorvalopen/XMLHelper.h"
#include "quorvalopen/XMLTree.h"
#include "searchcenter/QVSearchCenterEngine.h"
#include "testsupport/TempFolder.h"

using enginetest::Engine;
using enginetest::SourceEvent;
using enginetest::FolderIndexer;
using enginetest::ConnectIndex;
using enginetest::Counts;
using enginetest::RunUntil;
using Count = enginetest::SearchCounts;

namespace {

using Files = FolderIndexer::Files;

// Search callbacks counted per search.
struct Signals {
  // Atomic, so the count stays right on whichever thread the engine calls back.
  std::atomic<int> count{0};
  // The context is the address given to QVNewSearch, so the Signals object must stay alive as long
  // as its search may call back.
  static void Callback(void*, void*, void* context) { static_cast<Signals*>(context)->count++; }
};

// Asks with flag 0, so a row the search does not have answers false and becomes an empty string. A
// comparison with an expected path then fails plainly and never reads a null pointer from a
// missing row.
std::string RowPath(QVSearchRef search, int32_t row) {
  const char* path = nullptr;
  if (!QVGetMatchInfos(search, row, 0, nullptr, &path, nullptr, nullptr, nullptr, nullptr, nullptr,
                       nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr)) {
    return "";
  }
  return path;
}

// The two indexers are started once for the whole suite and shared, while each test gets its own
// engine, connections and counter. A test must therefore leave sA and sB running and unchanged;
// the one that kills an indexer starts its own. Nearly all tests build on the same numbers:
// "apple" is in all three files, two in a and one in b, so a complete search lists 3.
class TwoIndexes : public ::testing::Test {
 protected:
  // The words are chosen for the tests below: "cherry" is only in beta.txt, "orchard" only in
  // alpha.txt and "date" only in gamma.txt. Changing a text here changes the counts expected
  // there.
  static void SetUpTestSuite() {
    sA = new FolderIndexer({{"alpha.txt", "apple banana apple apple orchard"},
                            {"sub/beta.txt", "apple cherry"}});
    sB = new FolderIndexer(Files{{"gamma.txt", "apple date elderberry"}});
  }
  // Runs after the last test's fixture is destroyed, so no engine of this suite is still connected
  // when the indexers go.
  static void TearDownTestSuite() {
    delete sA;
    delete sB;
  }
  // A fatal failure here makes gtest skip the test body, so the tests can use a and b without
  // checking them again.
  void SetUp() override {
    ASSERT_GT(sA->port, 0);
    ASSERT_GT(sB->port, 0);
    a = ConnectIndex(engine, sA->port);
    b = ConnectIndex(engine, sB->port);
    ASSERT_TRUE(a && b);
  }
  static FolderIndexer* sA;
  static FolderIndexer* sB;
  Engine engine;
  QVSourceRef a = nullptr, b = nullptr;
  Signals signals;
};
FolderIndexer* TwoIndexes::sA = nullptr;
FolderIndexer* TwoIndexes::sB = nullptr;

}  // namespace

TEST_F(TwoIndexes, BothIndexesAnswerOneMergedListInRankOrder) {
  // Sort key 0 with true lists the highest rank first; key 3 with false, used further down, lists
  // by name in rising order.
  QVSearchRef search = QVNewSearch(engine.center, 0, true, 0, &Signals::Callback, &signals);
  ASSERT_TRUE(RunUntil(engine, search, {a, b}, "apple", 3));
  EXPECT_GT(signals.count.load(), 0);
  const Count c = Counts(search);
  EXPECT_EQ(c.listed, 3);
  EXPECT_EQ(c.finished, 1);
  EXPECT_EQ(c.status, 0);
  EXPECT_EQ(c.ranked, 1);
  EXPECT_EQ(c.excerpts, 1);
  std::set<QVSourceRef> sources;
  // Starts at the highest value a rank can have, so the first row passes. The check allows equal
  // ranks, since files of two indexes may tie.
  int32_t previous = INT32_MAX;
  for (int32_t row = 0; row < 3; ++row) {
    int32_t rank = 0;
    QVSourceRef source = nullptr;
    uint64_t id = 0;
    ASSERT_TRUE(QVGetMatchInfos(search, row, 0, &rank, nullptr, nullptr, nullptr, nullptr, nullptr,
                                nullptr, nullptr, &source, &id, nullptr, nullptr, nullptr, nullptr));
    EXPECT_LE(rank, previous);
    previous = rank;
    sources.insert(source);
  }
  // Three rows alone would not show that both indexes answered; the set of their sources does.
  EXPECT_EQ(sources, (std::set<QVSourceRef>{a, b}));

  // Flag 0 on a row that never came: false, the outputs as they were.
  int32_t rank = -7;
  const char* path = "untouched";
  // The rows run from 0 to 2, so 3 is the first one missing.
  EXPECT_FALSE(QVGetMatchInfos(search, 3, 0, &rank, &path, nullptr, nullptr, nullptr, nullptr,
                               nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));
  EXPECT_EQ(rank, -7);
  EXPECT_STREQ(path, "untouched");

  // Sorting by name needs no new search: the rows are in order at once.
  QVRefineSearch(search, 3, false, 1);
  // The file name decides, not the path: beta.txt comes between the others although it lies in a
  // subfolder, and the rows of the two indexes are mixed into one order.
  EXPECT_EQ(RowPath(search, 0), sA->Docs("alpha.txt"));
  EXPECT_EQ(RowPath(search, 1), sA->Docs("sub/beta.txt"));
  EXPECT_EQ(RowPath(search, 2), sB->Docs("gamma.txt"));
  EXPECT_EQ(Counts(search).finished, 1);

  // The info requests are counted, with the rows they name within the listed ones.
  QVRequestMatchesInfos(search, 1, 2);
  QVRequestMatchesInfos(search, 2, 40);  // rows 2 and past the end: one row
  QVRequestMatchesInfos(search, 5, 4);   // none
  uint64_t ranges = 0, rows = 0;
  QVCountMatchesInfosRequests(search, &ranges, &rows);
  // The request that names no existing row still counts as a range, which makes 3. The rows add up
  // per request, 2 + 1 + 0 = 3, so row 2, named by two requests, is counted twice.
  EXPECT_EQ(ranges, 3u);
  EXPECT_EQ(rows, 3u);
  QVReleaseSearch(search);
}

// The indexer reads a date range as the engine wrote it, also past 2038 (read as 32-bit
// numbers, a range ending in 2100 ended at 0 and found nothing).
TEST_F(TwoIndexes, ADateRangeReachingPast2038FindsWhatItHolds) {
  QVSearchRef search = QVNewSearch(engine.center, 0, true, 0, nullptr, nullptr);
  // Shows first that all three files are found without a filter, so an empty list below is the
  // work of the date range.
  ASSERT_TRUE(RunUntil(engine, search, {a, b}, "apple", 3));
  constexpr int32_t kModified = 100, kInRange = 105;
  const struct {
    int64_t start, end;
    int32_t listed;
  } cases[] = {{0, 4102444800, 3},            // 1970 to 2100: every file
               {0, 86400, 0},                 // the first day of 1970: none
               {4102444800, 4102531200, 0}};  // a day of 2100: none
  for (const auto& c : cases) {
    // The reset makes room for a fresh query, which is why sources, words and filter are all given
    // again. Without it each pass would add its date range to those of the passes before.
    QVResetSearch(search);
    QVSearchAddSource(search, a);
    QVSearchAddSource(search, b);
    QVSetSimpleSearchString(search, "apple", 0xFFFF);
    QVAddDateFilter(search, kModified, kInRange, 0, 0, c.start, c.end);
    QVPerformSearch(search, false, 1000, 0.0);
    // Waits for the end of the search and not for a count, because an expected 0 would already
    // hold before any index had answered.
    ASSERT_TRUE(engine.WaitFor([&] { return Counts(search).finished == 1; }));
    EXPECT_EQ(Counts(search).listed, c.listed) << c.start << " to " << c.end;
  }
  QVReleaseSearch(search);
}

// The operands are {alpha, beta, gamma} for "apple" and {beta} for "cherry". Each merge into the
// same target replaces the rows of the one before, so the counts go 2, 1, 3, 2 and do not pile up.
TEST_F(TwoIndexes, MergingAndNotKeepsWhatTheSecondLacks) {
  QVSearchRef all = QVNewSearch(engine.center, 0, true, 0, nullptr, nullptr);
  QVSearchRef cherry = QVNewSearch(engine.center, 0, true, 0, nullptr, nullptr);
  // Sorted by name, so that the rows left by a merge have known positions whatever their ranks
  // are.
  QVSearchRef target = QVNewSearch(engine.center, 3, false, 0, nullptr, nullptr);
  ASSERT_TRUE(RunUntil(engine, all, {a, b}, "apple", 3));
  ASSERT_TRUE(RunUntil(engine, cherry, {a, b}, "cherry", 1));
  // The target gets both sources but is never performed: its rows come from the merges alone.
  QVSearchAddSource(target, a);
  QVSearchAddSource(target, b);
  // Operator 2 keeps the rows of the first search that the second lacks: beta.txt goes, alpha.txt
  // and gamma.txt stay. The order of the first two arguments matters here.
  QVMergeSearches(all, cherry, 2, target);
  EXPECT_EQ(Counts(target).listed, 2);
  EXPECT_EQ(RowPath(target, 0), sA->Docs("alpha.txt"));
  EXPECT_EQ(RowPath(target, 1), sB->Docs("gamma.txt"));
  // Operator 0 keeps what both searches have, which is beta.txt alone.
  QVMergeSearches(all, cherry, 0, target);
  EXPECT_EQ(Counts(target).listed, 1);
  // Operator 1 keeps what either has. beta.txt is in both but listed once, so the count is 3 and
  // not 4.
  QVMergeSearches(all, cherry, 1, target);
  EXPECT_EQ(Counts(target).listed, 3);
  // The rows found in just one of the two searches are alpha.txt and gamma.txt, so the count is 2
  // again.
  QVMergeSearches(all, cherry, 3, target);
  EXPECT_EQ(Counts(target).listed, 2);
  for (QVSearchRef s : {all, cherry, target}) QVReleaseSearch(s);
}

TEST_F(TwoIndexes, LocationCategoriesFilterWithAllOrAny) {
  QVSearchRef search = QVNewSearch(engine.center, 0, true, 0, nullptr, nullptr);
  ASSERT_TRUE(RunUntil(engine, search, {a, b}, "apple", 3));
  QVCategoryRef location = nullptr, age = nullptr;
  for (int32_t i = 0; i < QVCountRootCategories(search); ++i) {
    QVCategoryRef root = QVGetRootCategory(search, i);
    const char* key = nullptr;
    QVGetCategoryInfos(root, &key, nullptr, nullptr, nullptr, nullptr);
    // rfind with position 0 can only match at the start, so this checks the prefix of the key.
    EXPECT_EQ(std::string(key).rfind("!QVCategoryKind!", 0), 0u);
    EXPECT_STRNE(key, "!QVCategoryKind!Relevance!");
    if (std::string(key) == "!QVCategoryKind!Location!") location = root;
    if (std::string(key) == "!QVCategoryKind!AgeFlat!") age = root;
  }
  ASSERT_TRUE(location && age);
  // The folders: a's docs (holding sub) and b's docs.
  QVCategoryRef docsA = nullptr, sub = nullptr, docsB = nullptr;
  // Goes down the folder tree depth first, because sub is not a root folder but lies below a's
  // docs. It is a std::function since a lambda held in auto could not call itself by name. The key
  // of a location category is the full path of its folder, and that is how the three wanted ones
  // are recognised.
  std::function<void(QVCategoryRef)> walk = [&](QVCategoryRef c) {
    for (int32_t i = 0; i < QVCountSubCategories(c, nullptr); ++i) {
      QVCategoryRef child = QVGetSubcategory(c, i);
      const char* key = nullptr;
      QVGetSubcategoryInfos(child, &key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                            nullptr, nullptr, nullptr, nullptr);
      if (key == sA->folder.Join("docs")) docsA = child;
      if (key == sA->folder.Join("docs/sub")) sub = child;
      if (key == sB->folder.Join("docs")) docsB = child;
      walk(child);
    }
  };
  walk(location);
  ASSERT_TRUE(docsA && sub && docsB);
  uint8_t flexible = 0;
  QVGetCategoryInfos(location, nullptr, nullptr, nullptr, &flexible, nullptr);
  EXPECT_EQ(flexible, 1);

  EXPECT_TRUE(QVSearchAddFilteringCategory(search, docsA));
  // A category already filtering is refused, so one removal per category is enough further down.
  EXPECT_FALSE(QVSearchAddFilteringCategory(search, docsA));
  EXPECT_TRUE(QVSearchAddFilteringCategory(search, sub));
  // a's docs holds alpha.txt and, through sub, beta.txt; sub holds only beta.txt. In both folders
  // is therefore beta.txt alone.
  QVSetCategoryUseOrOperator(location, false);  // all: in both folders
  EXPECT_EQ(Counts(search).listed, 1);
  EXPECT_EQ(RowPath(search, 0), sA->Docs("sub/beta.txt"));
  // In either folder are alpha.txt and beta.txt; gamma.txt belongs to the other index and stays
  // out.
  QVSetCategoryUseOrOperator(location, true);  // any
  EXPECT_EQ(Counts(search).listed, 2);
  EXPECT_TRUE(QVSearchRemoveFilteringCategory(search, docsA));
  EXPECT_TRUE(QVSearchRemoveFilteringCategory(search, sub));
  // The rows the filters hid are back without another QVPerformSearch: filtering works on the
  // results already there.
  EXPECT_EQ(Counts(search).listed, 3);

  // Date buckets: most recent first, each starting before it ends.
  int32_t lastStart = INT32_MAX;
  for (int32_t i = 0; i < QVCountSubCategories(age, nullptr); ++i) {
    int32_t first = 0, end = 0;
    QVGetSubcategoryInfos(QVGetSubcategory(age, i), nullptr, nullptr, nullptr, nullptr, nullptr,
                          nullptr, nullptr, nullptr, nullptr, &first, &end);
    EXPECT_LT(first, end);
    // A bucket may end exactly where the more recent one before it starts, but must not overlap
    // it. INT32_MAX as the first limit lets the newest bucket end at any date.
    EXPECT_LE(end, lastStart);
    lastStart = first;
  }
  QVReleaseSearch(search);
}

TEST_F(TwoIndexes, ContentAndSuggestionsComeBackWithTheirTags) {
  // Sorting by name puts alpha.txt in row 0, which the content and excerpt checks below rely on.
  QVSearchRef search = QVNewSearch(engine.center, 3, false, 0, &Signals::Callback, &signals);
  ASSERT_TRUE(RunUntil(engine, search, {a, b}, "apple", 3));
  const uint32_t tag = QVRequestMatchContent(search, 0, 0, true);
  EXPECT_NE(tag, 0u);
  uint32_t gotTag = 0;
  int32_t sourceID = -1;
  uint64_t id = 0;
  const char* texts[9] = {};
  // The content arrives later than the request, and the call gives false until it is there, so it
  // is polled. The tag then ties the answer to its request.
  ASSERT_TRUE(engine.WaitFor([&] {
    return QVGetMatchContent(search, &gotTag, &sourceID, &id, &texts[0], &texts[1], &texts[2],
                             &texts[3], &texts[4], &texts[5], &texts[6], &texts[7], &texts[8]);
  }));
  EXPECT_EQ(gotTag, tag);
  uint64_t rowID = 0;
  QVGetMatchInfos(search, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                  nullptr, nullptr, &rowID, nullptr, nullptr, nullptr, nullptr);
  // The answer names the document by the same ID as the row it was asked for.
  EXPECT_EQ(id, rowID);
  EXPECT_EQ(std::string(texts[0]), sA->Docs("alpha.txt"));
  // "orchard" is in alpha.txt only, so finding it shows that the text is that of the right file.
  EXPECT_NE(std::string(texts[1]).find("orchard"), std::string::npos);

  // Excerpts of the first two rows, their pieces joined.
  QVRequestMatchesExcerpts(search, 0, 1, 12);
  int32_t first = -1, last = -1;
  ASSERT_TRUE(engine.WaitFor([&] { return QVIsMatchesInfoAvailable(search, &first, &last); }));
  const char* excerpt = nullptr;
  ASSERT_TRUE(QVGetMatchExcerpt(search, 0, &excerpt));
  EXPECT_NE(std::string(excerpt).find("apple"), std::string::npos) << excerpt;

  // Asks index a alone for words that begin with "app"; its files hold "apple".
  const uint32_t wordsTag = QVRequestPartialWordSuggestions(search, a, "app", true, 0, 10, 1.0f);
  EXPECT_NE(wordsTag, 0u);
  uint32_t gotWordsTag = 0;
  std::vector<std::string> words;
  ASSERT_TRUE(engine.WaitFor([&] { return QVGetPartialWordSuggestions(search, &gotWordsTag, &words); }));
  EXPECT_EQ(gotWordsTag, wordsTag);
  EXPECT_NE(std::find(words.begin(), words.end(), "apple"), words.end());

  // After the reset only a is a source, and the search is given a misspelt word but never
  // performed: the suggestion needs the query text, not results. "orchird" is one letter away from
  // "orchard", a word of alpha.txt.
  QVResetSearch(search);
  QVSearchAddSource(search, a);
  QVSetSimpleSearchString(search, "orchird", 0xFFFF);
  const uint32_t suggestionTag = QVRequestQuerySuggestion(search, 2, 100.0f);
  EXPECT_NE(suggestionTag, 0u);
  uint32_t gotSuggestionTag = 0;
  std::string bad, better;
  // Unlike words and contents, query suggestions are fetched from the engine's center and not from
  // the search, so the tag is what tells whose answer this is.
  ASSERT_TRUE(engine.WaitFor([&] { return QVGetQuerySuggestion(engine.center, &gotSuggestionTag, &bad, &better); }));
  EXPECT_EQ(gotSuggestionTag, suggestionTag);
  EXPECT_EQ(bad, "orchird");
  EXPECT_EQ(better, "orchard");
  QVReleaseSearch(search);
}

TEST_F(TwoIndexes, BookmarkFromASearchGivesItBackAndTemplatesSurviveTheSettings) {
  QVSearchRef search = QVNewSearch(engine.center, 0, true, 0, nullptr, nullptr);
  QVSearchAddSource(search, a);
  QVSearchAddSource(search, b);
  QVAddComplexSearchString(search, 1, 6, 4, 0, "apple date");
  QVSetSearchFilterByPath(search, sB->folder.Path().c_str());
  // Nothing waits for results, since the bookmark is built from the settings of the search. The
  // true given here comes back as bookmark.any.
  QVPerformSearch(search, true, 100, 0);
  QVBookmark bookmark;
  QVSetBookmarkFromSearch(search, "mine", &bookmark);
  EXPECT_EQ(bookmark.name, "mine");
  ASSERT_EQ(bookmark.queries.size(), 1u);
  EXPECT_EQ(bookmark.queries[0].queryOperator, 6u);
  EXPECT_EQ(bookmark.queries[0].proximity, 4u);
  EXPECT_EQ(bookmark.any, 1);
  EXPECT_EQ(bookmark.searchFolder, sB->folder.Path());
  EXPECT_EQ(bookmark.sources.size(), 2u);

  testsupport::TempFolder folder;
  const std::string path = folder.Join("engine.prefs");
  // The file does not exist yet. Reading is what tells the engine its path, as
  // QVWriteSearchCenterSettings takes none.
  QVReadSearchCenterSettings(engine.center, path.c_str(), nullptr);
  // The list is handed out as const, but it is the engine's own vector, so an entry pushed here is
  // among those the next write saves. The list holds pointers, hence the copy on the heap, which
  // the test must not delete.
  auto* templates = const_cast<std::vector<QVBookmark*>*>(QVGetBookmarks(engine.center, 1));
  auto* entry = new QVBookmark(bookmark);
  entry->defaultTemplate = true;
  templates->push_back(entry);
  QVWriteSearchCenterSettings(engine.center);

  // A new engine has no bookmarks in memory, so what it lists must have come from the file.
  Engine other;
  QVReadSearchCenterSettings(other.center, path.c_str(), nullptr);
  const std::vector<QVBookmark*>* read = QVGetBookmarks(other.center, 1);
  ASSERT_EQ(read->size(), 1u);
  const QVBookmark& back = *read->front();
  EXPECT_EQ(back.name, "mine");
  EXPECT_TRUE(back.defaultTemplate);
  EXPECT_EQ(back.queries[0].searchString, "apple date");
  EXPECT_EQ(back.any, 1);
  EXPECT_EQ(back.searchFolder, bookmark.searchFolder);
  ASSERT_EQ(back.sources.size(), 2u);
  // The second source keeps its place too: the order of the sources survives the file.
  EXPECT_EQ(back.sources[1].name, bookmark.sources[1].name);

  // The user's bookmarks are a list of their own beside the templates; an edited list
  // replaces the old one whole, and both come back from the settings file.
  QVBookmark second = bookmark;
  second.name = "second";
  QVAddBookmark(other.center, 2, &bookmark);
  QVAddBookmark(other.center, 2, &second);
  QVAddBookmark(other.center, 0, &second);  // the history is the engine's own: refused
  ASSERT_EQ(QVGetBookmarks(other.center, 2)->size(), 2u);
  EXPECT_EQ(QVGetBookmarks(other.center, 0)->size(), 0u);
  // A copy, because QVSetBookmarks replaces the list this entry belongs to. After that call `back`
  // must no longer be used.
  QVBookmark renamed = *read->front();
  renamed.name = "renamed";
  renamed.defaultTemplate = false;
  QVSetBookmarks(other.center, 1, {renamed, bookmark});
  // Writes over the file this engine read, so the third engine sees the user's list and the edited
  // templates together.
  QVWriteSearchCenterSettings(other.center);
  Engine third;
  QVReadSearchCenterSettings(third.center, path.c_str(), nullptr);
  const std::vector<QVBookmark*>* saved = QVGetBookmarks(third.center, 2);
  ASSERT_EQ(saved->size(), 2u);
  EXPECT_EQ(saved->at(0)->name, "mine");
  EXPECT_EQ(saved->at(1)->name, "second");
  EXPECT_EQ(saved->at(1)->queries[0].searchString, "apple date");
  const std::vector<QVBookmark*>* edited = QVGetBookmarks(third.center, 1);
  ASSERT_EQ(edited->size(), 2u);
  EXPECT_EQ(edited->at(0)->name, "renamed");
  EXPECT_FALSE(edited->at(0)->defaultTemplate);
  QVReleaseSearch(search);
}

// The indexer has nothing to search in, and the search still finishes, with a status that names
// the index concerned.
TEST(SearchStatus, AnIndexWithNoFolderAnswers201WithItsName) {
  enginetest::TestIndexer indexer;
  ASSERT_GT(indexer.port, 0);
  Engine engine;
  QVSourceRef index = ConnectIndex(engine, indexer.port);
  ASSERT_TRUE(index);
  QVSearchRef search = QVNewSearch(engine.center, 0, true, 0, nullptr, nullptr);
  QVSearchAddSource(search, index);
  QVSetSimpleSearchString(search, "anything", 0xFFFF);
  QVPerformSearch(search, false, 100, 0);
  // No rows are expected, so only the finished flag can tell that the answer has come.
  ASSERT_TRUE(engine.WaitFor([&] { return Counts(search).finished == 1; }));
  const Count c = Counts(search);
  EXPECT_EQ(c.status, 201);
  EXPECT_EQ(c.indexName, engine.Infos(index).name);
  QVReleaseSearch(search);
}

TEST_F(TwoIndexes, AnIndexerThatDiesLeavesTheOthersResults) {
  // An indexer of this test's own, since the shared ones must live on for the other tests.
  FolderIndexer doomed(Files{{"zeta.txt", "apple zeta"}});
  QVSourceRef z = ConnectIndex(engine, doomed.port);
  ASSERT_TRUE(z);
  QVSearchRef search = QVNewSearch(engine.center, 0, true, 0, nullptr, nullptr);
  // Two files of a and one of the doomed indexer make 3, which proves that z was connected and
  // answering before it is killed.
  ASSERT_TRUE(RunUntil(engine, search, {a, z}, "apple", 3));
  doomed.Kill();
  QVResetSearch(search);
  QVSearchAddSource(search, a);
  QVSearchAddSource(search, z);
  QVSetSimpleSearchString(search, "apple", 0xFFFF);
  QVPerformSearch(search, false, 100, 0);
  // The dead index must not keep the search open. The longer limit leaves the engine time to
  // notice the loss; then the two files of a remain.
  ASSERT_TRUE(engine.WaitFor([&] { return Counts(search).finished == 1; }, 30));
  EXPECT_EQ(Counts(search).listed, 2);
  QVReleaseSearch(search);
}

TEST(SearchStatus, AWildcardOverTheIndexBoundsIsAnIncorrectSearchString) {
  // One document of 6,000 numbered words: "doc*" expands over more words than the index
  // engine takes for one wildcard, and the indexer refuses the search ("Error" 3).
  std::string words;
  for (int i = 0; i < 6000; ++i) words += "doc" + std::to_string(i) + " ";
  FolderIndexer indexer(Files{{"numbers.txt", words}});
  ASSERT_GT(indexer.port, 0);
  Engine engine;
  QVSourceRef index = ConnectIndex(engine, indexer.port);
  ASSERT_TRUE(index);
  QVSearchRef search = QVNewSearch(engine.center, 0, true, 0, nullptr, nullptr);
  // Finds the last word of the text first. The document is thus indexed to its end, and the empty
  // result for "doc*" cannot come from an unfinished index.
  ASSERT_TRUE(RunUntil(engine, search, {index}, "doc5999", 1));
  QVResetSearch(search);
  QVSearchAddSource(search, index);
  QVSetSimpleSearchString(search, "doc*", 0xFFFF);
  QVPerformSearch(search, false, 1000, 0);
  ASSERT_TRUE(engine.WaitFor([&] { return Counts(search).finished == 1; }, 20));
  const Count c = Counts(search);
  EXPECT_EQ(c.status, 200);  // the search string, not an exception of the indexer
  EXPECT_EQ(c.listed, 0);
  // The log shows that the indexer itself refused the wildcard, so the status does not stem from
  // some other error.
  EXPECT_NE(testsupport::ReadWholeFile(indexer.indexPath + "/QuorvalIndexer.log").find("refused"),
            std::string::npos);
  QVReleaseSearch(search);
}
