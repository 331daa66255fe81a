// The path-regex preferences: compiled all or nothing, matched against full paths, and seen
// by the real crawler from the next request on.
#include "Crawler.h"
#include "WalkTestSupport.h"
#include "bedrock/CPreferences.h"

namespace {

using namespace walktest;
using Paths = std::set<std::string>;
using Texts = std::vector<std::u16string>;

// --- In-process: compiling and matching ------------------------------------------------------

struct RegexCase {
  const char* label;
  Texts texts;
  const char16_t* path;
  bool compiled;  // every text compiled
  bool matches;
};
void PrintTo(const RegexCase& c, std::ostream* os) { *os << c.label; }

class PathRegexes : public ::testing::TestWithParam<RegexCase> {};

TEST_P(PathRegexes, MatchAsRegexesOrAllAsWildcards) {
  const RegexCase& c = GetParam();
  std::vector<pcre2_real_code_16*> codes;
  Crawler::CompileRegexes(c.texts, codes, nullptr);
  EXPECT_EQ(c.compiled ? c.texts.size() : 0u, codes.size());
  EXPECT_EQ(c.matches, Crawler::MatchesPathRegexes(c.path, c.texts, codes));
  Crawler::ReleaseRegexes(codes);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PathRegexes,
    ::testing::Values(
        RegexCase{"anywhere_in_the_path", {u"/Backups/"}, u"/u/x/Backups/a.txt", true, true},
        RegexCase{"not_the_folder_itself", {u"/Backups/"}, u"/u/x/Backups", true, false},
        RegexCase{"second_of_two", {u"^/nope", u"\\.txt$"}, u"/u/a.txt", true, true},
        RegexCase{"anchored", {u"^/u$"}, u"/u/a", true, false},
        RegexCase{"unicode", {u"caf\u00e9"}, u"/u/caf\u00e9/x", true, true},
        RegexCase{"empty_matches_all", {u""}, u"/u/a", true, true},
        RegexCase{"bad_one_makes_wildcards", {u"/Backups/", u"(bad"}, u"/u/Backups/a", false,
                  false},
        RegexCase{"wildcard_exact_path", {u"/u/a", u"(bad"}, u"/u/a", false, true},
        RegexCase{"wildcard_suffix", {u"*.txt", u"(bad"}, u"/u/a.txt", false, true},
        RegexCase{"lone_surrogate_is_refused", {u"a\xD800"}, u"/a", false, false},
        RegexCase{"none", {}, u"/u/a", true, false}));

TEST(PathRegexes, ABadPathMatchesNoRegex) {
  std::vector<pcre2_real_code_16*> codes;
  Crawler::CompileRegexes({u""}, codes, nullptr);
  ASSERT_EQ(1u, codes.size());
  EXPECT_FALSE(Crawler::MatchesPathRegexes(std::u16string(u"/a") + char16_t(0xDC00), {u""}, codes));
  Crawler::ReleaseRegexes(codes);
}

// --- Through the real crawler --------------------------------------------------------------

void SetShared(const std::string& key, const std::vector<std::string>& texts) {
  CPreferences shared(CPreferences::kSharedDomain);
  if (texts.size() == 1) {
    shared.Set(key, CPropertyList::String(texts[0]));
    return;
  }
  CPropertyList::Array array;
  for (const std::string& t : texts) array.push_back(CPropertyList::String(t));
  shared.Set(key, CPropertyList::MakeArray(array));
}

const char* const kKeys[] = {"SkipPathRegex", "SkipPathRegex ", "SkipPathRegex Idx",
                             "SkipPathRegex Other", "OnlyIndexContentsPathRegex"};

class CrawlerPathRegexes : public ::testing::Test {
protected:
  void SetUp() override { Clear(); }
  void TearDown() override { Clear(); }
  static void Clear() {
    CPreferences shared(CPreferences::kSharedDomain);
    for (const char* key : kKeys) shared.Remove(key);
  }
};

const std::vector<std::string> kBackupTree = {"r/Backups/b.txt", "r/x/Backups/c.txt",
                                              "r/keep.txt", "r/Backupsfile.txt"};
const Paths kAll = {".", "Backups", "Backups/b.txt", "x", "x/Backups", "x/Backups/c.txt",
                    "keep.txt", "Backupsfile.txt"};

struct SkipCase {
  const char* label;
  const char* suffix;  // second line of the params file
  std::vector<std::pair<std::string, std::vector<std::string>>> prefs;
  Paths expected;
  const char* logged;  // a text the crawler log must hold, or null
};
void PrintTo(const SkipCase& c, std::ostream* os) { *os << c.label; }

class CrawlerSkipPathRegex : public CrawlerPathRegexes,
                             public ::testing::WithParamInterface<SkipCase> {};

TEST_P(CrawlerSkipPathRegex, SkipsWhatTheTextsSay) {
  const SkipCase& c = GetParam();
  for (const auto& [key, texts] : c.prefs) SetShared(key, texts);
  CrawlerTestClient client;
  client.Launch("0\n" + std::string(c.suffix) + "\n" + client.IndexPath() + "\n0\n");
  client.Connect();
  client.Greet();
  const std::string base = client.Folder().Join("f");
  MakeTree(base, kBackupTree);
  SendStart(client, {.path = base + "/r"});
  EXPECT_EQ(c.expected, Reported(ReadUntilDone(client), base + "/r"));
  if (c.logged) {
    EXPECT_NE(std::string::npos, client.LogText().find(c.logged)) << client.LogText();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CrawlerSkipPathRegex,
    ::testing::Values(
        SkipCase{"contains_backups", "", {{"SkipPathRegex", {"/Backups/"}}},
                 {".", "Backups", "x", "x/Backups", "keep.txt", "Backupsfile.txt"}, nullptr},
        SkipCase{"one_invalid_makes_wildcards", "",
                 {{"SkipPathRegex", {"/Backups/", "(unbalanced"}}}, kAll, "\"(unbalanced\""},
        SkipCase{"suffix_key_after_general", "Idx",
                 {{"SkipPathRegex", {"keep\\.txt$"}}, {"SkipPathRegex Idx", {"/Backups/"}}},
                 {".", "Backups", "x", "x/Backups", "Backupsfile.txt"}, nullptr},
        SkipCase{"other_index_suffix_ignored", "Idx", {{"SkipPathRegex Other", {"/Backups/"}}},
                 kAll, nullptr},
        SkipCase{"empty_suffix_key_has_its_space", "", {{"SkipPathRegex ", {"keep"}}},
                 {".", "Backups", "Backups/b.txt", "x", "x/Backups", "x/Backups/c.txt",
                  "Backupsfile.txt"},
                 nullptr}));

TEST_F(CrawlerPathRegexes, AnEditIsSeenFromTheNextRequestAndContentsRegexLimitsExtraction) {
  CrawlerTestClient client;
  client.StartAndGreet();
  const std::string root = client.Folder().Join("r");
  MakeTree(root, {"a.txt", "b.txt"});
  auto extractable = [&] {
    SendStart(client, {.path = root});
    std::map<std::string, bool> out;
    for (const Result& r : ReadUntilDone(client))
      if (r.kind == "FileReference") out[r.path.substr(root.size())] = !r.Has("Extractable");
    return out;
  };
  const std::map<std::string, bool> before = extractable();
  ASSERT_EQ(3u, before.size());
  EXPECT_TRUE(before.at("/a.txt"));
  EXPECT_TRUE(before.at("/b.txt"));
  EXPECT_FALSE(before.at(""));

  SetShared("OnlyIndexContentsPathRegex", {"/a\\.txt$"});
  EXPECT_EQ((std::map<std::string, bool>{{"", false}, {"/a.txt", true}, {"/b.txt", false}}),
            extractable());

  SetShared("SkipPathRegex", {"b\\.txt$"});
  EXPECT_EQ((std::map<std::string, bool>{{"", false}, {"/a.txt", true}}), extractable());
}

}  // namespace
