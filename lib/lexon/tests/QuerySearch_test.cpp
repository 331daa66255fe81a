// The search operations of the engine on a small fixture index: operators, folding, field
// weights, the stages, excerpts, suggestions and ranking.
#include "QuorvalTestRecords.h"
#include "QuorvalTestSearch.h"

#include "bedrock/CUTFConverter.h"
#include "lexon/Quorval.h"
#include "testsupport/TempFolder.h"
#include "toolbelt/HierarchicalException.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

using namespace quorvaltest;

namespace {

using W = QuorvalSearchWord;

// One-character strings made from the parser's own delimiter constants, so a query with special
// parts is built by plain concatenation. For example, U + O + u"cd" + C + u"esum" + U is an
// unanchored exact string with the options "cd" and the text "esum". An empty option list still
// needs both O and C, as in A + O + C + u"New York" + A.
const std::u16string R(1, QuorvalQueryText::sRegExpSearchStringDelimiter);
const std::u16string A(1, QuorvalQueryText::sAnchoredExactStringSearchStringDelimiter);
const std::u16string U(1, QuorvalQueryText::sUnanchoredExactStringSearchStringDelimiter);
const std::u16string O(1, QuorvalQueryText::sExactStringOptionsSearchStringStartDelimiter);
const std::u16string C(1, QuorvalQueryText::sExactStringOptionsSearchStringStopDelimiter);

// The name is not searched. It goes into the document's record as its path and serves as the key
// of the ID map, so it must be unique. Upper and lower case count as different, which lets "NY"
// and "ny" stand side by side.
struct Doc {
  const char* name;
  std::u16string content;
  std::u16string title;
};

// The expected sets of the tests are worked out by hand from these texts, so a new entry can
// change distant cases, above all the one made only of exclusions. Word distances matter too: in
// "one x x two" the outer words stand at positions 1 and 4, a distance of 3, and one more "x"
// makes it 4.
const std::vector<Doc> kDocs = {
    {"ab", u"alpha beta gamma", u""},
    {"ad", u"alpha delta", u""},
    {"be", u"beta epsilon", u""},
    {"rbd", u"red big dog", u""},
    {"rd", u"the red dog barks", u""},
    {"near3", u"one x x two", u""},
    {"near4", u"one x x x two", u""},
    {"report", u"the report is ready", u""},
    {"airport", u"airport shuttle", u""},
    {"resume", u"Résumé of the candidate", u""},
    {"RESUME", u"RÉSUMÉ IN CAPS", u""},
    {"NY", u"New York city", u""},
    {"ny", u"new york times", u""},
    {"ztitle", u"nothing here", u"zebra"},
    {"zcontent", u"a zebra was seen", u""},
    {"color", u"color chart", u""},
};

// Stops the search at the first report of a given phase, and notes the time it did.
class StoppingProgress : public QuorvalProgress {
public:
  // Reports of other phases get true, so the search runs on undisturbed until it reaches the phase
  // given here.
  explicit StoppingProgress(ProgressAction stopAt) : mStopAt(stopAt) {}
  bool SearchProgress(ProgressAction action, float) override {
    ++calls;
    if (action != mStopAt) return true;
    // The time is taken just before the refusal is returned, so a test can measure how long the
    // engine still runs after being told to stop. A further report of the same phase would renew
    // it.
    stoppedAt = std::chrono::steady_clock::now();
    return false;
  }
  int calls = 0;
  std::chrono::steady_clock::time_point stoppedAt{};

private:
  ProgressAction mStopAt;
};

// Accepts by record path and logs each call, so tests can check which candidates were offered, in
// what order and with which record.
class RecordingFilter : public QuorvalDocDataFilter {
public:
  std::set<std::string> accept;
  int starts = 0, stops = 0;
  std::vector<std::pair<int, std::string>> seen;  // ID and the path of its record
  void StartFilteringDocData(Quorval*) override { ++starts; }
  bool FilterDocData(Quorval*, int docID, float, const char* record, int size) override {
    const std::string path(PathOf(record, size));
    // The path is read from the record handed over, not looked up by ID. A record paired with the
    // wrong document therefore shows up when the tests compare the two. Rejected candidates are
    // logged as well, because logging comes before the decision.
    seen.emplace_back(docID, path);
    return accept.count(path) > 0;
  }
  void StopFilteringDocData(Quorval*) override { ++stops; }
};

// Gives its tests one shared, committed index, which they only read. A test that changes documents
// makes its own engine in its own folder instead, since a change here would reach the tests that
// run after it.
class QuerySearchTest : public ::testing::Test {
protected:
  // GoogleTest runs this once for each suite that uses the fixture, so it runs again for the
  // derived SearchCaseTest. Folder, comparator and engine are then made anew, and the two maps are
  // overwritten with the IDs of the new index.
  static void SetUpTestSuite() {
    sTemp = new testsupport::TempFolder;
    sComparator = new PathComparator;
    sEngine = Quorval::New();
    Open(*sEngine, sTemp->Join("Search.qvindex"), *sComparator);
    for (const Doc& d : kDocs) {
      Texts t;
      t.field[Quorval::kContent] = d.content;
      t.field[Quorval::kTitle] = d.title;
      const int32_t id = Add(*sEngine, t);
      ASSERT_GT(id, 0);
      // The record can only be set once Add has returned the ID it belongs to. The single commit
      // after the loop covers the texts and records of the whole list.
      const std::string r = Record(d.name);
      ASSERT_TRUE(sEngine->SetDocData(id, r.data(), int32_t(r.size())));
      (*sIDs)[d.name] = id;
      (*sNames)[id] = d.name;
    }
    sEngine->Commit(false);
  }
  static void TearDownTestSuite() {
    // The engine goes first, because it was opened with the comparator and on a file inside the
    // folder. The maps stay, since the setup of another suite fills them again.
    sEngine->Close();
    delete sEngine;
    delete sComparator;
    delete sTemp;
  }

  static QuorvalQuery Parse(const std::u16string& text) {
    QuorvalQuery q;
    // EXPECT rather than ASSERT, because GoogleTest's fatal assertions work only in functions
    // returning void. After a failed parse the query is still returned, with whatever words were
    // read.
    EXPECT_TRUE(QuorvalQueryText::ParseSearchString(text.c_str(), q.words));
    return q;
  }

  // What the indexer does: the main search, then the stages its words need.
  static std::vector<std::string> Run(const std::vector<QuorvalQuery>& queries, bool orOperator = false,
                                      QuorvalProgress* progress = nullptr) {
    Quorval::ResultList results;
    // Both are only output for Search here. Tests that care about them call Search themselves.
    bool ranked = true, excerpts = true;
    sEngine->Searcher().Search(queries, orOperator, true, false, progress, results, ranked,
                               excerpts);
    // The needs of all words in all queries are gathered first, so each stage runs at most once
    // however many words ask for it. Both stages work on the same result list in place, and the
    // second sees only what the first has left.
    bool regExp = false, unanchored = false;
    for (const QuorvalQuery& q : queries)
      for (const W& w : q.words) {
        regExp = regExp || !w.regExp.empty();
        // An exact string whose word also carries text does not ask for the stage. Only one
        // without text does.
        unanchored = unanchored || (w.HasUnanchoredExactString() && w.text.empty());
      }
    if (regExp) sEngine->Searcher().RegExpStage(queries, results, 0);
    if (unanchored) sEngine->Searcher().UnanchoredExactStringStage(queries, results, 0);
    std::vector<std::string> names;
    // Names keep the order of the results, which the ranking test relies on. An ID unknown to the
    // map gives an empty name, so a stray result shows as a mismatch instead of vanishing.
    for (const Quorval::Result& r : results) names.push_back((*sNames)[r.docID]);
    return names;
  }
  // For tests that ask only which documents match: the set drops the order of the results.
  static std::set<std::string> Found(const std::u16string& text) {
    const std::vector<std::string> names = Run({Parse(text)});
    return std::set<std::string>(names.begin(), names.end());
  }

  static testsupport::TempFolder* sTemp;
  static PathComparator* sComparator;
  static Quorval* sEngine;
  static std::map<std::string, int32_t>* sIDs;
  static std::map<int32_t, std::string>* sNames;
};

testsupport::TempFolder* QuerySearchTest::sTemp = nullptr;
PathComparator* QuerySearchTest::sComparator = nullptr;
Quorval* QuerySearchTest::sEngine = nullptr;
// The maps are made once at program start and not in the setup, so they serve each suite that
// shares the fixture.
std::map<std::string, int32_t>* QuerySearchTest::sIDs = new std::map<std::string, int32_t>;
std::map<int32_t, std::string>* QuerySearchTest::sNames = new std::map<int32_t, std::string>;

// --- Operators, folding and the stages as a table ------------------------------------------

struct SearchCase {
  // Becomes the name of the test once other characters are replaced, so labels must still differ
  // after that.
  const char* label;
  std::u16string query;
  std::set<std::string> found;
};

// Inherits the static setup as well, so the table runs on an index of its own with the same
// documents.
class SearchCaseTest : public QuerySearchTest, public ::testing::WithParamInterface<SearchCase> {};

TEST_P(SearchCaseTest, FindsExactlyTheseDocuments) {
  EXPECT_EQ(Found(GetParam().query), GetParam().found);
}

// Distances count from word to word. In "the red dog barks", "red" is word 2 and "barks" word 4,
// so {2} joins "the red" and "barks" while {1} does not. "the-red" is cut into two words and gives
// the same limits. The exclusions-only case leaves 7 of the 16 documents, as nine hold one of the
// excluded words. "ztitle" in the regular expression rows shows that the title is looked at too,
// for its content has no "zebra".
INSTANTIATE_TEST_SUITE_P(
    Operators, SearchCaseTest,
    ::testing::Values(
        SearchCase{"all words", u"alpha beta", {"ab"}},
        SearchCase{"any word", u"alpha OR beta", {"ab", "ad", "be"}},
        SearchCase{"excluded word", u"alpha -beta", {"ad"}},
        SearchCase{"only exclusions", u"-alpha -beta -one -red -new",
                   {"report", "airport", "resume", "RESUME", "ztitle", "zcontent", "color"}},
        SearchCase{"phrase of adjacent words", u"\"red dog\"", {"rd"}},
        SearchCase{"words anywhere", u"red dog", {"rbd", "rd"}},
        SearchCase{"phrase with wildcards", u"\"*ed do*\"", {"rd"}},
        SearchCase{"phrase set of words", u"{1} \"red\" \"big\"", {"rbd"}},
        SearchCase{"phrase set too far", u"{1} \"red\" \"dog\"", {"rd"}},
        SearchCase{"phrases near enough", u"{2} \"the red\" \"barks\"", {"rd"}},
        SearchCase{"phrases too far", u"{1} \"the red\" \"barks\"", {}},
        SearchCase{"group with a cut word near enough", u"\"{2} the-red barks\"", {"rd"}},
        SearchCase{"group with a cut word too far", u"\"{1} the-red barks\"", {}},
        SearchCase{"excluded phrase", u"red -\"red dog\"", {"rbd"}},
        SearchCase{"proximity 3 apart", u"\"{3} one two\"", {"near3"}},
        SearchCase{"proximity 4 apart", u"\"{4} one two\"", {"near3", "near4"}},
        SearchCase{"trailing wildcard", u"repo*", {"report"}},
        SearchCase{"leading wildcard", u"*port", {"report", "airport"}},
        SearchCase{"both wildcards", u"*irpor*", {"airport"}},
        SearchCase{"no such word", u"unicorn", {}},
        SearchCase{"empty query finds nothing", u"", {}},
        SearchCase{"diacritics and case folded", u"Resume", {"resume", "RESUME"}},
        SearchCase{"anchored exact keeps case", A + O + C + u"New York" + A, {"NY"}},
        SearchCase{"anchored exact ignoring case", A + O + u"c" + C + u"New York" + A, {"NY", "ny"}},
        SearchCase{"anchored exact needs whole words", A + O + u"c" + C + u"ew Yor" + A, {}},
        SearchCase{"unanchored exact keeps case", U + O + C + u"ew Yor" + U, {"NY"}},
        SearchCase{"unanchored exact ignoring case", U + O + u"c" + C + u"ew yor" + U, {"NY", "ny"}},
        SearchCase{"unanchored exact ignoring accents", U + O + u"cd" + C + u"esum" + U,
                   {"resume", "RESUME"}},
        SearchCase{"excluded unanchored exact", u"york -" + U + O + C + u"New" + U, {"ny"}},
        SearchCase{"regular expression", R + u"bark[s]" + R, {"rd"}},
        SearchCase{"regular expression with options", R + u"(*UCP)(?i)^résumé" + R, {"resume", "RESUME"}},
        SearchCase{"regexp with an optional letter", R + u"colou?r" + R, {"color"}},
        SearchCase{"regexp with a counted letter", R + u"barx{0,1}ks" + R, {"rd"}},
        SearchCase{"regexp alternation", R + u"dog|zebra" + R, {"rbd", "rd", "ztitle", "zcontent"}},
        SearchCase{"regexp optional group", R + u"(bar)?ks" + R, {"rd"}},
        SearchCase{"regexp at a word start", R + u"\\bbar" + R, {"rd"}},
        SearchCase{"regexp in a class", R + u"[z]ebra" + R, {"ztitle", "zcontent"}},
        SearchCase{"unanchored exact across words", U + O + u"c" + C + u"ed big d" + U, {"rbd"}},
        SearchCase{"negated regular expression", u"red -" + R + u"bark" + R, {"rbd"}}),
    [](const auto& info) {
      std::string name;
      // GoogleTest allows only letters, digits and underscores in these names, so "proximity 3
      // apart" becomes "proximity_3_apart".
      for (const char* p = info.param.label; *p; ++p) name += isalnum(*p) ? *p : '_';
      return name;
    });

TEST_F(QuerySearchTest, MatchAllWordReturnsEveryLiveDocument) {
  // The word is built by hand from the engine's constants, text and flag together, without passing
  // through the parser.
  QuorvalQuery q;
  W all;
  all.text = W::kMatchAllText;
  all.flags = W::kMatchAll;
  q.words.push_back(all);
  Quorval::ResultList results;
  // Set to true beforehand, so the false expected for "ranked" below can only have been written by
  // Search.
  bool ranked = true, excerpts = true;
  sEngine->Searcher().Search({q}, false, true, false, nullptr, results, ranked, excerpts);
  // Compares the size of the list and not a set of names, so a document returned twice would be
  // noticed.
  EXPECT_EQ(results.size(), kDocs.size());
  EXPECT_FALSE(ranked);
  EXPECT_TRUE(excerpts);
}

// The flags as the indexer rewrites them for its operators (not as the parser writes them).
TEST_F(QuerySearchTest, RewrittenFlagsOfTheOperators) {
  // Flags and distances are given directly, since the parser would write other flags for the same
  // meaning. The default of -1 is for words without a group or phrase distance.
  auto word = [](const char16_t* text, uint32_t flags, int32_t group = -1, int32_t phrase = -1) {
    W w;
    w.text = text;
    w.flags = flags;
    w.groupDistance = group;
    w.phraseDistance = phrase;
    return w;
  };
  // In the first row both "red big dog" and "the red dog barks" hold "red", and the excluded
  // phrase takes away the second, where the words are adjacent. In the last row "one" and "two"
  // lie 3 apart in near3 and 4 apart in near4, so a distance of 3 keeps only the former.
  struct Row {
    const char* label;
    std::vector<W> words;
    std::set<std::string> found;
  } rows[] = {
      {"excluded phrase opened by 0x40 alone", {word(u"red", 0), word(u"red", 0x40), word(u"dog", 0x08)}, {"rbd"}},
      {"excluded one-word phrase", {word(u"alpha", 0), word(u"beta", 0x40 | 0x08)}, {"ad"}},
      {"any word", {word(u"alpha", 0), word(u"epsilon", 0x10)}, {"ab", "ad", "be"}},
      {"proximity group of one word", {word(u"alpha", 0x04, 3)}, {"ab", "ad"}},
      {"proximity group with an excluded word", {word(u"gamma", 0x02 | 0x04, 3), word(u"alpha", 0), word(u"beta", 0x08)}, {}},
      {"one-word phrases in a proximity set", {word(u"one", 0x0C, -1, 3), word(u"two", 0x0C, -1, 3)}, {"near3"}},
  };
  // A mismatch is reported with its label and the loop goes on, so one run shows all the failing
  // rows.
  for (const Row& row : rows) {
    QuorvalQuery q;
    q.words = row.words;
    const std::vector<std::string> names = Run({q});
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()), row.found) << row.label;
  }
  // The same words give the hits of that meaning.
  std::vector<QuorvalFoundWord> found;
  // The plain "red" is hit at offsets 0 and 13. Neither "dog" is a hit, because that word occurs
  // only in the excluded phrase. The second "red" still counts, although it stands at the start of
  // that very phrase.
  const std::u16string text = u"red big dog; red dog";
  QuorvalQueryText::SearchOneDoc(text.data(), int32_t(text.size()), rows[0].words, found);
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].position, 0);
  EXPECT_EQ(found[1].position, 13);
}

TEST_F(QuerySearchTest, QueriesCombineByTheOrOperator) {
  std::vector<std::string> both = Run({Parse(u"alpha"), Parse(u"beta")}, false);
  // Without the or-operator a document must satisfy both queries, and only "alpha beta gamma"
  // holds both words.
  EXPECT_EQ(std::set<std::string>(both.begin(), both.end()), std::set<std::string>{"ab"});
  std::vector<std::string> either = Run({Parse(u"alpha"), Parse(u"beta")}, true);
  EXPECT_EQ(std::set<std::string>(either.begin(), either.end()),
            (std::set<std::string>{"ab", "ad", "be"}));
  // With the or-operator a regular expression narrows only its own query.
  std::vector<std::string> mixed = Run({Parse(u"alpha"), Parse(u"dog " + R + u"bark" + R)}, true);
  // "red big dog" passes the main search through "dog" but has no "bark", so the stage drops it.
  // The two documents with "alpha" have no "bark" either and stay, because their own query asks
  // for none.
  EXPECT_EQ(std::set<std::string>(mixed.begin(), mixed.end()),
            (std::set<std::string>{"ab", "ad", "rd"}));
}

TEST_F(QuerySearchTest, BadRegularExpressionAndWideWildcardAreReported) {
  Quorval::ResultList results;
  bool ranked = true, excerpts = true;
  // The missing bracket is no error to the query parser, as Parse expects success here. The main
  // search runs outside the try block, so the error checked below can only come from the stage
  // that applies the expression.
  const std::vector<QuorvalQuery> bad = {Parse(R + u"(unclosed" + R)};
  sEngine->Searcher().Search(bad, false, true, false, nullptr, results, ranked, excerpts);
  try {
    sEngine->Searcher().RegExpStage(bad, results, 0);
    // Reached only if the stage returns normally. Without it the test would pass when no error is
    // raised at all.
    FAIL() << "no error";
  } catch (const HierarchicalException& e) {
    EXPECT_TRUE(e.FindLevel(Quorval::kErrorClass, Quorval::kErrSearch));
  }
}

TEST(QueryWildcards, ExpansionOverTheBoundIsReported) {
  testsupport::TempFolder temp;
  PathComparator comparator;
  // Declared after the folder and the comparator, so it is destroyed before them even when a
  // failed assertion leaves the test early.
  std::unique_ptr<Quorval> engine(Quorval::New());
  Open(*engine, temp.Join("Wild.qvindex"), comparator);
  Texts t;
  // Makes the 5001 distinct words w100000x to w105000x, all in one document. The fixed number of
  // digits lets the size of each wildcard's expansion be read off its pattern.
  for (int i = 0; i < 5001; ++i) {
    const std::string w = std::string("w").append(std::to_string(100000 + i)).append("x ");
    t.field[Quorval::kContent] += std::u16string(w.begin(), w.end());
  }
  Add(*engine, t);
  engine->Commit(false);
  // "w*", "*x" and "w1*" each match all 5001 words, which is over the bound, also inside a phrase.
  // "w1000*" matches 100 words and "*00x" 51 (100000, 100100 and so on to 105000). "w10000*"
  // matches ten, of which w100000x stands right before w100001x, so that phrase is found.
  struct Row {
    std::u16string query;
    bool error;
  } rows[] = {{u"w*", true},       {u"*x", true},      {u"\"w1* w100000x\"", true},
              {u"w1000*", false},  {u"*00x", false},   {u"\"w10000* w100001x\"", false}};
  for (const Row& row : rows) {
    QuorvalQuery q;
    ASSERT_TRUE(QuorvalQueryText::ParseSearchString(row.query.c_str(), q.words));
    Quorval::ResultList results;
    bool ranked = true, excerpts = true;
    try {
      engine->Searcher().Search({q}, false, true, false, nullptr, results, ranked, excerpts);
      // Fails a row that should have raised an error but came through. The opposite case is caught
      // in the handler, which prints the levels of the unexpected exception.
      EXPECT_FALSE(row.error);
      EXPECT_EQ(results.size(), 1u);
    } catch (const HierarchicalException& e) {
      EXPECT_TRUE(row.error) << e.LevelLines();
      EXPECT_TRUE(e.FindLevel(Quorval::kErrorClass, Quorval::kErrSearch));
    }
  }
  engine->Close();
}

// A whole search is bounded: its words, the terms they and their wildcards make (each
// wildcard within its own bound too), whatever way they are written; within the bounds the
// same kinds of query find their documents.
TEST(QueryBounds, WordsAndTermsOfOneSearchAreBounded) {
  testsupport::TempFolder temp;
  PathComparator comparator;
  std::unique_ptr<Quorval> engine(Quorval::New());
  Open(*engine, temp.Join("Bounds.qvindex"), comparator);
  Texts t;
  // Makes the 3000 words a100000 to a102999, so "a1*" stands for 3000 terms and "*1" for 300.
  for (int i = 0; i < 3000; ++i) {
    const std::string w = std::string("a").append(std::to_string(100000 + i)).append(" ");
    t.field[Quorval::kContent] += std::u16string(w.begin(), w.end());
  }
  t.field[Quorval::kContent] += u"word";
  Add(*engine, t);
  engine->Commit(false);
  // The part must end in a blank, or the copies would run together into one long word.
  auto repeated = [](const std::u16string& part, int times) {
    std::u16string s;
    for (int i = 0; i < times; ++i) s += part;
    return s;
  };
  // "a1*" passes alone with its 3000 terms but fails when repeated: five copies ask for 15000 and
  // four in a phrase for 12000. The limit on words covers all queries of one search together,
  // since 256 words pass in one query while two queries of 200 each, 400 in sum, are refused.
  struct Row {
    const char* label;
    std::vector<std::u16string> queries;
    bool error;
  } rows[] = {
      {"many words", {repeated(u"word ", 20000)}, true},
      {"words over several queries", {repeated(u"word ", 200), repeated(u"word ", 200)}, true},
      {"words at the bound", {repeated(u"word ", 256)}, false},
      {"many wildcards", {repeated(u"a* ", 2000)}, true},
      {"wildcards within each bound but not together", {repeated(u"a1* ", 5)}, true},
      {"wildcards in a phrase", {u"\"" + repeated(u"a1* ", 4) + u"\""}, true},
      {"one wide wildcard", {u"a1*"}, false},
      {"leading wildcards", {u"*1 *2"}, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    std::vector<QuorvalQuery> queries;
    // The parser has to accept even the 20000-word text, because the limit is checked by Search
    // and not by the parser.
    for (const std::u16string& text : row.queries) {
      QuorvalQuery q;
      ASSERT_TRUE(QuorvalQueryText::ParseSearchString(text.c_str(), q.words));
      queries.push_back(std::move(q));
    }
    Quorval::ResultList results;
    bool ranked = true, excerpts = true;
    try {
      engine->Searcher().Search(queries, false, true, false, nullptr, results, ranked, excerpts);
      EXPECT_FALSE(row.error);
      // The engine holds one document with all the words, so a query within the bounds gives
      // exactly one result.
      EXPECT_EQ(results.size(), 1u);
    } catch (const HierarchicalException& e) {
      EXPECT_TRUE(row.error) << e.LevelLines();
      EXPECT_TRUE(e.FindLevel(Quorval::kErrorClass, Quorval::kErrSearch));
    }
  }
  engine->Close();
}

// --- Field weights and ranking --------------------------------------------------------------

TEST_F(QuerySearchTest, TitleOutranksContentAndZeroWeightStopsAField) {
  QuorvalQuery q = Parse(u"zebra");
  std::vector<std::string> ranked = Run({q});
  // Compares vectors, so the order counts: the same word ranks higher in the title than in the
  // content.
  ASSERT_EQ(ranked, (std::vector<std::string>{"ztitle", "zcontent"}));
  q.weights[Quorval::kTitle] = 0;
  EXPECT_EQ(Run({q}), std::vector<std::string>{"zcontent"});
  // Parsing again restores the title's weight. Otherwise both fields would be switched off in the
  // next check.
  q = Parse(u"zebra");
  q.weights[Quorval::kContent] = 0;
  EXPECT_EQ(Run({q}), std::vector<std::string>{"ztitle"});
}

TEST(QueryRanking, DocumentAboutTheWordRanksFirst) {
  testsupport::TempFolder temp;
  PathComparator comparator;
  std::unique_ptr<Quorval> engine(Quorval::New());
  Open(*engine, temp.Join("Rank.qvindex"), comparator);
  std::u16string filler;
  // 300 words without "kiwi". One document has the word once amid two such blocks, the other four
  // times at the start of one block and once more in its title.
  for (int i = 0; i < 60; ++i) filler += u"lorem ipsum dolor sit amet ";
  Texts once, about, none;
  once.field[Quorval::kContent] = filler + u"kiwi " + filler;
  about.field[Quorval::kContent] = u"kiwi farming: kiwi vines give kiwi fruit, kiwi again " + filler;
  about.field[Quorval::kTitle] = u"All about kiwi";
  none.field[Quorval::kContent] = filler;
  const int32_t a = Add(*engine, once);
  const int32_t b = Add(*engine, about);
  Add(*engine, none);
  engine->Commit(false);
  QuorvalQuery q;
  ASSERT_TRUE(QuorvalQueryText::ParseSearchString(u"kiwi", q.words));
  Quorval::ResultList results;
  bool ranked = true, excerpts = true;
  engine->Searcher().Search({q}, false, true, false, nullptr, results, ranked, excerpts);
  // The third document, which lacks the word, must stay out of the results.
  ASSERT_EQ(results.size(), 2u);
  EXPECT_TRUE(ranked);
  EXPECT_EQ(results[0].docID, b);
  EXPECT_EQ(results[1].docID, a);
  // The best result is expected to have a rank of 1, with the others below it.
  EXPECT_FLOAT_EQ(results[0].rank, 1.0f);
  EXPECT_LT(results[1].rank, results[0].rank);
  engine->Close();
}

TEST(QueryPositions, PhrasesOverALongDocumentOfRepeatedWords) {
  // Many distinct words, each three times, in two fields: every occurrence keeps its own
  // position (the engine gathers a field's postings per word before Xapian gets them).
  testsupport::TempFolder temp;
  PathComparator comparator;
  std::unique_ptr<Quorval> engine(Quorval::New());
  Open(*engine, temp.Join("Positions.qvindex"), comparator);
  Texts along, reversed;
  // Three rounds of q0 to q1499 give 4500 words in a row. The word qN stands at position N + 1 and
  // again 1500 and 3000 places later, so each word has three positions to keep apart.
  for (int round = 0; round < 3; ++round)
    for (int i = 0; i < 1500; ++i) {
      const std::string word = std::string("q").append(std::to_string(i)).append(" ");
      along.field[Quorval::kContent] += std::u16string(word.begin(), word.end());
    }
  along.field[Quorval::kTitle] = u"q7 x q9";
  reversed.field[Quorval::kContent] = u"q9 q7";
  const int32_t a = Add(*engine, along);
  const int32_t b = Add(*engine, reversed);
  engine->Commit(false);
  // Returns IDs instead of names, because these documents are added without a record.
  auto found = [&](const std::u16string& text) {
    QuorvalQuery q;
    EXPECT_TRUE(QuorvalQueryText::ParseSearchString(text.c_str(), q.words));
    Quorval::ResultList results;
    bool ranked = true, excerpts = true;
    engine->Searcher().Search({q}, false, true, false, nullptr, results, ranked, excerpts);
    std::set<int32_t> ids;
    for (const Quorval::Result& r : results) ids.insert(r.docID);
    return ids;
  };
  EXPECT_EQ(found(u"\"q1200 q1201 q1202\""), std::set<int32_t>{a});
  EXPECT_EQ(found(u"\"q1499 q0 q1\""), std::set<int32_t>{a});  // from one round into the next
  // Both words occur three times, but never in this order side by side. Mixed-up positions would
  // make the phrase match.
  EXPECT_EQ(found(u"\"q1201 q1200\""), std::set<int32_t>{});
  // In the long text q8 lies between the two words, in its title an "x", and the other document
  // has them the other way round.
  EXPECT_EQ(found(u"\"q7 q9\""), std::set<int32_t>{});
  EXPECT_EQ(found(u"\"q9 q7\""), std::set<int32_t>{b});
  // A distance set ignores the order of its members, so "q9 q7" matches at distance 1. With
  // distance 2 the long document joins in, as q7 and q9 are two places apart there.
  EXPECT_EQ(found(u"{1} \"q7\" \"q9\""), std::set<int32_t>{b});
  EXPECT_EQ(found(u"{2} \"q7\" \"q9\""), (std::set<int32_t>{a, b}));
  EXPECT_EQ(found(u"\"x q9\""), std::set<int32_t>{a});  // the title's own positions
  // A field of very many words, then the title and the next document.
  Texts huge, after;
  // After 300000 words come "tail end", while the title has the same two words reversed and the
  // next document puts "zz" between them. Each phrase below therefore fits exactly one place, and
  // positions that leaked from one field or document into another would show.
  for (int i = 0; i < 300000; ++i) huge.field[Quorval::kContent] += u"zz ";
  huge.field[Quorval::kContent] += u"tail end";
  huge.field[Quorval::kTitle] = u"end tail";
  after.field[Quorval::kContent] = u"tail zz end";
  const int32_t c = Add(*engine, huge);
  const int32_t d = Add(*engine, after);
  engine->Commit(false);
  EXPECT_EQ(found(u"\"zz tail end\""), std::set<int32_t>{c});
  EXPECT_EQ(found(u"\"end tail\""), std::set<int32_t>{c});
  EXPECT_EQ(found(u"\"tail zz\""), std::set<int32_t>{d});
  engine->Close();
}

// --- The filtering stage ------------------------------------------------------------------

TEST_F(QuerySearchTest, FilterStageCallsTheFilterOncePerCandidateAndHonoursTheLimit) {
  // A limit of 0 means no limit. With limit 1 the filter accepts "ab" and is not asked again, so
  // the two candidates left over are returned as the count. With limit 2 "ad" is rejected and "be"
  // fills the limit as the last candidate, so nothing is left over.
  struct Row {
    int32_t limit;
    size_t calls;
    std::vector<std::string> kept;
    int32_t lowRelevance;
  } rows[] = {{0, 3, {"ab", "be"}, 0}, {1, 1, {"ab"}, 2}, {2, 3, {"ab", "be"}, 0}};
  for (const Row& row : rows) {
    Quorval::ResultList results;
    // All ranks are equal, so only the order of the list decides who is offered first.
    for (const char* name : {"ab", "ad", "be"}) results.push_back({(*sIDs)[name], 0.5f});
    RecordingFilter filter;
    filter.accept = {"ab", "be"};
    const int32_t low = sEngine->Searcher().FilterStage(&filter, results, row.limit);
    EXPECT_EQ(filter.starts, 1);
    EXPECT_EQ(filter.stops, 1);
    ASSERT_EQ(filter.seen.size(), row.calls) << row.limit;
    // Ties each record to the ID it came with, using the map filled when the index was built.
    for (const auto& [id, path] : filter.seen) EXPECT_EQ((*sNames)[id], path);
    std::vector<std::string> kept;
    for (const Quorval::Result& r : results) kept.push_back((*sNames)[r.docID]);
    EXPECT_EQ(kept, row.kept) << row.limit;
    EXPECT_EQ(low, row.lowRelevance) << row.limit;
  }
}

// Records come in batches read in ID order; the filter still sees the candidates in their
// own order, each with its own record, across batch ends, with gone and never-made IDs
// skipped and the document added last (not yet in the database) read too.
TEST(QueryFilterStage, RecordsOfManyCandidatesInTheirOwnOrder) {
  testsupport::TempFolder temp;
  PathComparator comparator;
  std::unique_ptr<Quorval> engine(Quorval::New());
  Open(*engine, temp.Join("Filter.qvindex"), comparator);
  std::vector<int32_t> ids;
  for (int i = 0; i < 90; ++i) ids.push_back(AddWithRecord(*engine, "doc" + std::to_string(i), u"word"));
  engine->Commit(false);
  // Both removals follow the commit and are not committed themselves, and neither is the document
  // added next. The stage must take account of all three changes.
  engine->RemoveDocument(ids[7]);
  engine->RemoveDocument(ids[40]);
  const int32_t pending = AddWithRecord(*engine, "pending", u"word");
  std::map<int32_t, std::string> pathOf;
  for (int i = 0; i < 90; ++i) pathOf[ids[size_t(i)]] = "doc" + std::to_string(i);
  pathOf[pending] = "pending";
  Quorval::ResultList candidates;
  // Odd places run downwards from 89, then even ones upwards from 0, so the list of 90 is far from
  // ID order. One removed document falls into each half, at places 7 and 40.
  for (int i = 89; i >= 0; i -= 2) candidates.push_back({ids[size_t(i)], 0.5f});  // descending
  for (int i = 0; i < 90; i += 2) candidates.push_back({ids[size_t(i)], 0.5f});
  // Inserted from the highest place to the lowest, so each later insertion moves the earlier ones
  // up. In the end ID 0 is at index 3, 99999 at 6 and the pending document at 22.
  candidates.insert(candidates.begin() + 20, {pending, 0.5f});
  candidates.insert(candidates.begin() + 5, {99999, 0.5f});
  candidates.insert(candidates.begin() + 3, {0, 0.5f});
  // Covers no limit, a limit reached midway and a high one. If the IDs run from 1 to 91, 59
  // candidates are accepted, so a limit of 60 is never reached and the whole list is walked.
  for (int32_t limit : {0, 30, 60}) {
    // A fresh copy for each limit, because the stage removes rejected candidates from the list it
    // is given.
    Quorval::ResultList results = candidates;
    RecordingFilter filter;
    for (const auto& [id, path] : pathOf)
      if (id % 3 != 0) filter.accept.insert(path);
    engine->Searcher().FilterStage(&filter, results, limit);
    std::vector<int32_t> expectSeen, expectKept;
    for (const Quorval::Result& r : candidates) {
      // Tested before the next candidate is looked at, so the walk ends right after the acceptance
      // that fills the limit. Only accepted candidates count towards it, and removed or unknown
      // IDs are passed over without a call.
      if (limit > 0 && int32_t(expectKept.size()) >= limit) break;
      if (!pathOf.count(r.docID) || r.docID == ids[7] || r.docID == ids[40]) continue;
      expectSeen.push_back(r.docID);
      if (r.docID % 3 != 0) expectKept.push_back(r.docID);
    }
    std::vector<int32_t> seen, kept;
    for (const auto& [id, path] : filter.seen) {
      seen.push_back(id);
      EXPECT_EQ(path, pathOf[id]) << id;
    }
    for (const Quorval::Result& r : results) kept.push_back(r.docID);
    EXPECT_EQ(seen, expectSeen) << limit;
    EXPECT_EQ(kept, expectKept) << limit;
  }
  engine->Close();
}

// The filter stage keeps the records it read for the next searches: every change of the
// index shows in the next stage all the same (a record set anew, a removal, the document
// added last and its record, a commit, a compaction, a reopen), and records past the cache's
// bound are handed over as well.
TEST(QueryFilterStage, RecordsStayCurrentAcrossChanges) {
  testsupport::TempFolder temp;
  PathComparator comparator;
  const std::string package = temp.Join("Current.qvindex");
  std::unique_ptr<Quorval> engine(Quorval::New());
  Open(*engine, package, comparator);
  // The model the index is compared with. Each step below must change both, or the next check
  // fails.
  std::map<int32_t, std::string> pathOf;  // live documents
  for (int i = 0; i < 40; ++i) {
    const std::string path = "doc" + std::to_string(i);
    pathOf[AddWithRecord(*engine, path, u"word")] = path;
  }
  engine->Commit(false);
  // The map is ordered by ID, so its last key is the highest ID so far. It is fixed here, before
  // further documents are added.
  const int32_t lastID = pathOf.rbegin()->first;
  // The title only pads the record to a wanted size. If SetDocData fails, the assertion leaves
  // just this lambda, and the model keeps the old path.
  auto setRecord = [&](int32_t id, const std::string& path, size_t titleBytes = 0) {
    const std::string r = Record(path, std::string(titleBytes, 't'));
    ASSERT_TRUE(engine->SetDocData(id, r.data(), int32_t(r.size())));
    pathOf[id] = path;
  };
  auto check = [&](const std::string& after) {
    for (int round = 0; round < 2; ++round) {  // read, then from the cache
      Quorval::ResultList results;
      // Starts five above the last of the first IDs, to take in the document added later and some
      // IDs never given out. Removed ones are offered too, and the filter must see exactly the
      // live documents.
      for (int32_t id = lastID + 5; id >= 1; --id) results.push_back({id, 0.5f});
      RecordingFilter filter;
      for (const auto& [id, path] : pathOf) filter.accept.insert(path);
      engine->Searcher().FilterStage(&filter, results, 0);
      std::map<int32_t, std::string> seen(filter.seen.begin(), filter.seen.end());
      // Compares whole maps, so a missing document, one too many and an outdated path all fail.
      EXPECT_EQ(seen, pathOf) << after << ", round " << round;
    }
  };
  check("the first searches");
  // Not committed before the check. The calls before this one have already had the old record read
  // twice, so a copy kept by the stage would be outdated.
  setRecord(3, "renamed3");
  check("a record set anew");
  engine->RemoveDocument(5);
  pathOf.erase(5);
  check("a removal");
  const int32_t added = AddWithRecord(*engine, "added", u"word");
  pathOf[added] = "added";
  check("an addition");
  setRecord(added, "added again");
  check("the record of the document added last");
  engine->Commit(false);
  check("a commit");
  // There is no check between this change and the commit, so the stage last read document 4 with
  // its old record. The new one must show after the commit alone.
  setRecord(4, "renamed4");
  engine->Commit(false);
  check("a record set anew and committed");
  engine->Compact();
  check("a compaction");
  engine->Close();
  // The same engine object opens the package again, so records it kept from before the close must
  // not hide what is on disk.
  Open(*engine, package, comparator);
  check("a reopen");
  // Records of 400 KB: the cache holds a few of them, the rest is handed over unkept.
  for (int32_t id = 1; id <= 30; ++id)
    if (pathOf.count(id)) setRecord(id, "large" + std::to_string(id), 400000);
  // ID 5 was removed above and is skipped, which leaves 29 large records, about 11.6 MB together.
  check("records past the bound");
  // The full cache starts afresh with the next searches, and keeps what they read.
  for (int32_t id = 1; id <= 30; ++id)
    if (pathOf.count(id)) setRecord(id, "small" + std::to_string(id));
  check("records after a full cache");
  engine->Close();
}

// --- Excerpts and suggestions -------------------------------------------------------------

TEST_F(QuerySearchTest, ExcerptsHoldTheSearchWord) {
  const std::vector<QuorvalQuery> q = {Parse(u"dog")};
  // The answer has one entry for each requested ID, in the order asked. The unknown 9999 gives an
  // empty text instead of being left out, so callers can pair excerpts and IDs by index.
  const std::vector<std::u16string> excerpts =
      sEngine->Searcher().GetExcerpts(q, false, {(*sIDs)["rbd"], (*sIDs)["rd"], 9999}, 10);
  ASSERT_EQ(excerpts.size(), 3u);
  EXPECT_EQ(excerpts[0], u"red big dog");
  EXPECT_NE(excerpts[1].find(u"dog"), std::u16string::npos);
  EXPECT_EQ(excerpts[2], u"");
}

TEST(QueryExcerpts, MultipleExcerptsAreCutAndBounded) {
  testsupport::TempFolder temp;
  PathComparator comparator;
  std::unique_ptr<Quorval> engine(Quorval::New());
  Open(*engine, temp.Join("Excerpts.qvindex"), comparator);
  std::u16string text;
  // Twenty sentences of ten words, each with one "needle" and a first word of its own, "wa" to
  // "wt". There are thus more places to show than any row asks for.
  for (int i = 0; i < 20; ++i) text.append(u"w").append(1, char16_t(u'a' + i)).append(u" filler words go here and on, needle in it. ");
  Texts t;
  t.field[Quorval::kContent] = text;
  const int32_t id = Add(*engine, t);
  engine->Commit(false);
  QuorvalQuery q;
  ASSERT_TRUE(QuorvalQueryText::ParseSearchString(u"needle", q.words));
  // The last row shows that a maximum of 0 gives ten excerpts, not none and not all twenty.
  struct Row {
    int32_t max;
    bool byRank;
    size_t expected;
  } rows[] = {{3, true, 3}, {10, false, 10}, {0, true, 10}};
  for (const Row& row : rows) {
    const auto lists =
        engine->Searcher().GetMultipleExcerpts({q}, false, {id}, 6, row.max, row.byRank, 0);
    ASSERT_EQ(lists.size(), 1u);
    EXPECT_EQ(lists[0].size(), row.expected) << row.max;
    for (const std::u16string& e : lists[0]) {
      EXPECT_NE(e.find(u"needle"), std::u16string::npos);
      // Bounds the length by counting blanks: at most 7 for a requested length of 6, so slightly
      // more than asked is allowed.
      EXPECT_LE(std::count(e.begin(), e.end(), u' '), 7);
    }
  }
  engine->Close();
}

// A document found by its name or metadata (a picture, a song) gets an excerpt of those as a
// person reads them: the fields apart, the attributes' values without their keys, and of
// those only the ones that read alone and say something new (no bare sizes or dates, no
// title twice).
TEST(QueryExcerpts, ADocumentFoundByItsOtherTextsShowsThemApartWithoutKeys) {
  testsupport::TempFolder temp;
  PathComparator comparator;
  std::unique_ptr<Quorval> engine(Quorval::New());
  Open(*engine, temp.Join("Others.qvindex"), comparator);
  Texts t;
  t.field[Quorval::kFileName] = u"quillwort-photo.PNG";
  t.field[Quorval::kContainer] = u"docs";
  t.field[Quorval::kTitle] = u"Quillwort";
  // U+2016 separates the attributes and U+FF1D a key from its value. The first value repeats the
  // title, and the next three are a date and two pixel sizes, so only the description is left for
  // the excerpt.
  t.field[Quorval::kAttributes] =
      u"kMDItemTitle\uFF1DQuillwort\u2016kMDItemContentCreationDate\uFF1D2024-05-01 10:00\u2016kMDItemPixelWidth"
      u"\uFF1D320\u2016kMDItemPixelHeight\uFF1D200\u2016kMDItemDescription\uFF1DA quillwort by the lake";
  const int32_t id = Add(*engine, t);
  engine->Commit(false);
  // "lake" occurs only in the description, yet the excerpt is expected to be the same for both
  // words.
  for (const char16_t* word : {u"quillwort", u"lake"}) {
    QuorvalQuery q;
    ASSERT_TRUE(QuorvalQueryText::ParseSearchString(word, q.words));
    const std::u16string excerpt = engine->Searcher().GetExcerpts({q}, false, {id}, 20).at(0);
    EXPECT_EQ(excerpt, u"quillwort-photo.PNG \u00B7 docs \u00B7 Quillwort \u00B7 A quillwort by the lake");
  }
  engine->Close();
}

// The excerpt of document `id` for query `q` and its hits, as the application marks them
// (SearchOneDoc on the excerpt).
std::vector<QuorvalFoundWord> ExcerptHits(Quorval& engine, const QuorvalQuery& q, int32_t id,
                                          std::u16string& excerpt) {
  // The excerpt is handed back too, because the positions of the hits count from its start and not
  // from that of the document.
  excerpt = engine.Searcher().GetExcerpts({q}, false, {id}, 20).at(0);
  std::vector<QuorvalFoundWord> hits;
  QuorvalQueryText::SearchOneDoc(excerpt.data(), int32_t(excerpt.size()), q.words, hits);
  return hits;
}

// Identifiers joined by "_" are found by each part, by the whole and by the phrase of the
// parts, and the excerpt's hits (SearchOneDoc on the excerpt, as the application highlights
// it) frame the identifier's own characters.
TEST(QueryIdentifiers, PartsWholeAndPhraseFindAndHighlightTheIdentifier) {
  testsupport::TempFolder temp;
  PathComparator comparator;
  std::unique_ptr<Quorval> engine(Quorval::New());
  Open(*engine, temp.Join("Identifiers.qvindex"), comparator);
  const std::u16string text = u"Take the lock with spin_lock_irqsave(&q->lock, flags) first.";
  Texts t;
  t.field[Quorval::kContent] = text;
  const int32_t id = Add(*engine, t);
  Texts other;
  // Has "spin" and "lock" apart and "irq save" as two words. It must match only the query for two
  // separate words, not the phrase or "irqsave".
  other.field[Quorval::kContent] = u"a lock that may spin, then irq save";
  const int32_t otherID = Add(*engine, other);
  engine->Commit(false);
  // For "lock spin" the hits follow the text: the lone "lock", then "spin" and "lock" within the
  // identifier, then the "lock" of the argument. The last row shows that the parts written
  // together without "_" are not a way to find it.
  struct Row {
    std::u16string query;
    std::set<int32_t> found;
    std::string hits;  // the hit texts in the excerpt, as the application marks them
  } rows[] = {
      {u"irqsave", {id}, "irqsave"},
      {u"spin_lock_irqsave", {id}, "spin lock irqsave"},
      {u"\"spin lock\"", {id}, "spin lock"},
      {u"SPIN_LOCK*", {id}, "spin lock"},
      {u"lock spin", {id, otherID}, "lock spin lock lock"},
      {u"spinlockirqsave", {}, ""},
  };
  for (const Row& row : rows) {
    QuorvalQuery q;
    ASSERT_TRUE(QuorvalQueryText::ParseSearchString(row.query.c_str(), q.words));
    Quorval::ResultList results;
    bool ranked = true, excerpts = true;
    engine->Searcher().Search({q}, false, true, false, nullptr, results, ranked, excerpts);
    std::set<int32_t> found;
    for (const Quorval::Result& r : results) found.insert(r.docID);
    EXPECT_EQ(found, row.found) << CUTFConverter::ToUTF8(row.query);
    // The remaining checks need an excerpt of the first document, so rows that do not find it end
    // here.
    if (!found.count(id)) continue;
    std::u16string excerpt;
    const std::vector<QuorvalFoundWord> hits = ExcerptHits(*engine, q, id, excerpt);
    EXPECT_NE(excerpt.find(u"spin_lock_irqsave"), std::u16string::npos);
    std::string shown;
    const size_t identifier = excerpt.find(u"spin_lock_irqsave");
    for (const QuorvalFoundWord& f : hits) {
      const std::u16string hit = excerpt.substr(size_t(f.position), size_t(f.length));
      if (!shown.empty()) shown += ' ';
      shown += CUTFConverter::ToUTF8(hit);
      // "lock" is exempt because it also stands alone before and after the identifier. The 17
      // below is the identifier's length: 4 + 1 + 4 + 1 + 7.
      if (hit != u"lock") {  // every other hit lies inside the identifier
        EXPECT_GE(size_t(f.position), identifier);
        EXPECT_LE(size_t(f.position + f.length), identifier + 17);
      }
    }
    EXPECT_EQ(shown, row.hits) << CUTFConverter::ToUTF8(row.query);
  }
  engine->Close();
}

// An e-mail address is found by each of its parts ("kernel" in a contact line) and by
// the whole address as a phrase (not the name before it), and its hits lie inside it.
TEST(QueryIdentifiers, AnAddressIsFoundByItsPartsAndWhole) {
  testsupport::TempFolder temp;
  PathComparator comparator;
  std::unique_ptr<Quorval> engine(Quorval::New());
  Open(*engine, temp.Join("Addresses.qvindex"), comparator);
  const std::u16string address = u"balbi@kernel.org";
  Texts t;
  // The text also has a word that merely begins with "kernel", and a name equal to the address's
  // first part. A hit on either would lie outside the address and fail the range checks below.
  t.field[Quorval::kContent] = u"KernelVersion: 3.1\nContact: Felipe Balbi <" + address + u">";
  const int32_t id = Add(*engine, t);
  engine->Commit(false);
  const struct Row {
    std::u16string query;
    bool found;
    std::string hits;
  } rows[] = {
      {u"kernel", true, "kernel"},
      {u"balbi@kernel.org", true, "balbi kernel org"},
      {u"kernel.org", true, "kernel org"},
      {u"kernelorg", false, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(CUTFConverter::ToUTF8(row.query));
    EXPECT_EQ(SearchIDs(*engine, row.query), row.found ? std::vector<int32_t>{id} : std::vector<int32_t>{});
    if (!row.found) continue;
    QuorvalQuery q;
    ASSERT_TRUE(QuorvalQueryText::ParseSearchString(row.query.c_str(), q.words));
    std::u16string excerpt;
    const std::vector<QuorvalFoundWord> hits = ExcerptHits(*engine, q, id, excerpt);
    const size_t at = excerpt.find(address);
    ASSERT_NE(at, std::u16string::npos);
    std::vector<std::string> shown;
    for (const QuorvalFoundWord& f : hits) {
      shown.push_back(CUTFConverter::ToUTF8(excerpt.substr(size_t(f.position), size_t(f.length))));
      EXPECT_GE(size_t(f.position), at);
      EXPECT_LE(size_t(f.position + f.length), at + address.size());
    }
    // Sorted so that the expected text does not depend on the order in which hits are reported.
    std::sort(shown.begin(), shown.end());
    std::string joined;
    for (const std::string& s : shown) joined += (joined.empty() ? "" : " ") + s;
    EXPECT_EQ(joined, row.hits);
  }
  engine->Close();
}

TEST_F(QuerySearchTest, PartialWordSuggestions) {
  const auto starting = sEngine->Searcher().GetPartialWordSuggestions(u"repo", true, 0, 10, 0);
  EXPECT_NE(std::find(starting.begin(), starting.end(), u"report"), starting.end());
  // "raport" differs from "report" in one letter, and it is no beginning of an indexed word, so
  // this looks for similar words instead of completions.
  const auto near = sEngine->Searcher().GetPartialWordSuggestions(u"raport", false, 1, 10, 1);
  EXPECT_NE(std::find(near.begin(), near.end(), u"report"), near.end());
  EXPECT_TRUE(sEngine->Searcher().GetPartialWordSuggestions(u"qqq", true, 0, 10, 0).empty());
  // Several indexed words begin with "a", such as "alpha" and "airport", so a single suggestion
  // shows that the maximum is kept.
  EXPECT_EQ(sEngine->Searcher().GetPartialWordSuggestions(u"a", true, 0, 1, 0).size(), 1u);
}

TEST_F(QuerySearchTest, QuerySuggestionForAMisspeltWord) {
  std::u16string bad, better;
  // Only the misspelt word is named, not the whole query. "reprot" has two neighbouring letters
  // swapped, which is one edit if a swap counts as one and two if each letter counts.
  EXPECT_TRUE(sEngine->Searcher().GetQuerySuggestion({Parse(u"alpha reprot")}, 2, 0, bad, better));
  EXPECT_EQ(bad, u"reprot");
  EXPECT_EQ(better, u"report");
  // Both words are in the index, so there is nothing to suggest.
  EXPECT_FALSE(sEngine->Searcher().GetQuerySuggestion({Parse(u"alpha report")}, 2, 0, bad, better));
}

// --- Limits and stopping --------------------------------------------------------------------

TEST(QueryLimits, PathologicalRegExpAndStoppingAreBounded) {
  testsupport::TempFolder temp;
  PathComparator comparator;
  std::unique_ptr<Quorval> engine(Quorval::New());
  Open(*engine, temp.Join("Limits.qvindex"), comparator);
  Texts t;
  // The final "b" keeps (a+)+$ from ever matching, and a backtracking matcher tries the countless
  // ways of splitting the run of "a" before giving up.
  t.field[Quorval::kContent] = std::u16string(30000, u'a') + u"b";
  for (int i = 0; i < 40; ++i) Add(*engine, t);
  engine->Commit(false);

  QuorvalQuery q;
  ASSERT_TRUE(QuorvalQueryText::ParseSearchString((R + u"(a+)+$" + R).c_str(), q.words));
  Quorval::ResultList results;
  bool ranked = true, excerpts = true;
  engine->Searcher().Search({q}, false, true, false, nullptr, results, ranked, excerpts);
  // The main search does not apply the expression, so all forty documents come back as candidates
  // for the stage.
  ASSERT_EQ(results.size(), 40u);
  // Every text hits the limits; none is kept, and the stage ends.
  engine->Searcher().RegExpStage({q}, results, 0);
  EXPECT_TRUE(results.empty());

  // A listener that says stop ends the stage soon after.
  StoppingProgress stop(QuorvalProgress::kActionSearchRegExp);
  // The listener is passed only here, yet the stage below reports to it. It must therefore outlive
  // that later call and not just the search. The list, emptied by the stage before, is filled
  // again.
  engine->Searcher().Search({q}, false, true, false, &stop, results, ranked, excerpts);
  ASSERT_EQ(results.size(), 40u);
  try {
    engine->Searcher().RegExpStage({q}, results, 0);
    FAIL() << "the stage went on";
  } catch (const HierarchicalException& e) {
    // Measured from the refusal to the arrival of the exception, so the time spent before the
    // listener was asked does not count.
    const auto elapsed = std::chrono::steady_clock::now() - stop.stoppedAt;
    EXPECT_TRUE(e.FindLevel(Quorval::kErrorClass, Quorval::kErrSearch));
    EXPECT_LT(elapsed, std::chrono::milliseconds(100));
  }
  // The same in the main search.
  StoppingProgress stopWords(QuorvalProgress::kActionSearchWords);
  QuorvalQuery word;
  ASSERT_TRUE(QuorvalQueryText::ParseSearchString(u"a*", word.words));
  EXPECT_THROW(
      engine->Searcher().Search({word}, false, true, false, &stopWords, results, ranked, excerpts),
      HierarchicalException);
  // Shows that the listener was really asked, so the exception was not raised before any report.
  EXPECT_GE(stopWords.calls, 1);
  engine->Close();
}

}  // namespace
