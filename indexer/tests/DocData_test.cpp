// Document records: layout per index version, size and display-name encodings, defaults of
// fields a record does not hold, damaged records, the path comparator and its prefix mode,
// the byte-order swap, token splitting, and re-resolving IDs by path in a real engine.
#include "core/IndexerDocData.h"
#include "core/IndexerDocDataCallbacks.h"

#include "lexon/Quorval.h"
#include "testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using Fields = IndexerDocData::Fields;
using Record = IndexerDocData::Record;

// A record that frees itself.
struct Packed {
  Record r;
  Packed(int major, int minor, const Fields& f) { IndexerDocData::Alloc(major, minor, f, r); }
  ~Packed() { IndexerDocData::Dealloc(r); }
  // The size is given explicitly because a record holds zero bytes, at which a plain C string
  // would stop.
  std::string Bytes() const { return std::string(r.Bytes, size_t(r.Size)); }
};

// Every value differs from its default, so a field that gets lost is noticed; Visible is false for
// that reason. The display name differs from the title, which keeps the short form for equal names
// out of the size counts. The texts are literals and outlive every record.
Fields FullFields() {
  Fields f;
  f.Path = "/home/u/docs/report.txt";
  f.Title = "Report";
  f.Author = "Ann";
  f.ModifDate = 1700000000;
  f.CreationDate = 1600000000;
  f.AttribDate = 1700000100;
  f.ContentDate = 1650000000;
  f.Size = 12345;
  f.ItemType = 0x1234;
  f.ContentIndexed = true;
  f.Visible = false;
  f.Language = "en";
  f.Tags = "red";
  f.Label = 5;
  f.DisplayName = "report.txt";
  return f;
}

// The flags say which groups of fields a version holds. The creation date has its own flag because
// it arrives in 2.4, later than the other two dates in 2.2.
struct VersionCase {
  int major, minor;
  size_t expectedSize;  // of FullFields()
  bool title, dates, language, creation, typeAndFlags;
};

class DocDataVersions : public ::testing::TestWithParam<VersionCase> {};

TEST_P(DocDataVersions, PacksExactlyTheVersionsFieldsAndReadsThemBack) {
  const VersionCase& c = GetParam();
  const Fields in = FullFields();
  Packed p(c.major, c.minor, in);
  // For version 2.2, 11 fixed bytes, 24 for the path, 11 for title and author and 8 for two more
  // dates make 54.
  EXPECT_EQ(size_t(p.r.Size), c.expectedSize);
  Fields out;
  IndexerDocData::Extract(c.major, c.minor, p.r, out);
  EXPECT_STREQ(out.Path, in.Path);
  EXPECT_EQ(out.ModifDate, in.ModifDate);
  EXPECT_EQ(out.Size, in.Size);
  EXPECT_STREQ(out.Title, c.title ? "Report" : "");
  EXPECT_STREQ(out.Author, c.title ? "Ann" : "");
  // A date that the version does not store falls back to the modification date, which every
  // version has; a missing text reads as empty, not null.
  EXPECT_EQ(out.AttribDate, c.dates ? in.AttribDate : in.ModifDate);
  EXPECT_EQ(out.ContentDate, c.dates ? in.ContentDate : in.ModifDate);
  EXPECT_EQ(out.CreationDate, c.creation ? in.CreationDate : in.ModifDate);
  EXPECT_STREQ(out.Language, c.language ? "en" : "");
  EXPECT_STREQ(out.Tags, c.language ? "red" : "");
  EXPECT_STREQ(out.DisplayName, c.language ? "report.txt" : "");
  EXPECT_EQ(out.ItemType, c.typeAndFlags ? 0x1234 : 0);
  EXPECT_EQ(out.ContentIndexed, c.typeAndFlags);
  EXPECT_EQ(out.Label, c.typeAndFlags ? 5u : 0u);
  // Before 2.3 the visible bit is not read: such records are visible.
  const bool visibleRead = c.major > 2 || (c.major == 2 && c.minor >= 3);
  // The record was packed as not visible. Version 2.2 therefore reads back true, and 2.3 reads
  // back false.
  EXPECT_EQ(out.Visible, !visibleRead);
}

// path 23+1; title 6+1 and author 3+1 (11); language 2+1, tags 3+1, display name 10+1 (18).
INSTANTIATE_TEST_SUITE_P(
    AllLayouts, DocDataVersions,
    ::testing::Values(VersionCase{1, 0, 8 + 24, false, false, false, false, false},
                      VersionCase{1, 2, 8 + 24 + 11, true, false, false, false, false},
                      VersionCase{2, 1, 11 + 24 + 11, true, false, false, false, true},
                      VersionCase{2, 2, 11 + 24 + 11 + 8, true, true, false, false, true},
                      VersionCase{2, 3, 11 + 24 + 11 + 8 + 18, true, true, true, false, true},
                      VersionCase{2, 4, 11 + 24 + 11 + 8 + 18 + 4, true, true, true, true, true},
                      VersionCase{3, 0, 11 + 24 + 11 + 8 + 18 + 4, true, true, true, true, true}));

struct SizeCase {
  long long in, out;
};

class DocDataSizes : public ::testing::TestWithParam<SizeCase> {};

TEST_P(DocDataSizes, LargeSizesKeepWholeMebibytes) {
  Fields f;
  f.Path = "/x";
  f.Size = GetParam().in;
  Packed p(3, 0, f);
  Fields out;
  IndexerDocData::Extract(3, 0, p.r, out);
  EXPECT_EQ(out.Size, GetParam().out);
}

// Up to 0x7FFFFFFF the size is exact. Above that it is cut to whole units of 1048576 bytes:
// 3000000000 holds 2861 of them, which gives 2999975936. 0x80000000 is exactly 2048 units and
// stays as it is.
INSTANTIATE_TEST_SUITE_P(Sizes, DocDataSizes,
                         ::testing::Values(SizeCase{0, 0}, SizeCase{0x7FFFFFFF, 0x7FFFFFFF},
                                           SizeCase{3000000000LL, 2999975936LL},
                                           SizeCase{0x80000000LL, 0x80000000LL}));

TEST(DocData, DisplayNameEqualToTitleIsOneByteAndReadsAsTitle) {
  Fields f = FullFields();
  f.DisplayName = f.Title;
  Packed same(3, 0, f);
  f.DisplayName = "";
  Packed empty(3, 0, f);
  EXPECT_EQ(same.r.Size, empty.r.Size + 1);  // the byte 0x01 and its zero
  const std::string bytes = same.Bytes();
  // The length 6 is needed because of the zeros inside the text. The marker has to come straight
  // after the tags.
  EXPECT_NE(bytes.find(std::string("red\0\x01\0", 6)), std::string::npos);
  Fields out;
  IndexerDocData::Extract(3, 0, same.r, out);
  EXPECT_STREQ(out.DisplayName, "Report");
  IndexerDocData::Extract(3, 0, empty.r, out);
  EXPECT_STREQ(out.DisplayName, "");
  // An empty title never turns an empty display name into the marker.
  f.Title = "";
  Packed noTitle(3, 0, f);
  IndexerDocData::Extract(3, 0, noTitle.r, out);
  EXPECT_STREQ(out.DisplayName, "");
}

TEST(DocData, TruncatedRecordsStopAtTheirEndAndDefaultTheRest) {
  const Fields in = FullFields();
  Packed p(3, 0, in);
  const std::string whole = p.Bytes();
  for (size_t cut = 0; cut < whole.size(); ++cut) {
    // A heap copy of exactly `cut` bytes, so that a read past the end is a sanitizer fault.
    std::unique_ptr<char[]> copy(new char[cut ? cut : 1]);
    std::memcpy(copy.get(), whole.data(), cut);
    Fields out;
    IndexerDocData::Extract(3, 0, copy.get(), int32_t(cut), out);
    ASSERT_NE(out.Path, nullptr);
    // The path with its closing zero ends at byte 35. At a cut of 34 all its characters are there
    // but the zero is not, and it must still read as empty.
    if (cut < 11 + 24) {
      EXPECT_STREQ(out.Path, "") << cut;
    }
    if (cut >= 4) {
      EXPECT_EQ(out.ModifDate, in.ModifDate);
    }
    // The creation date is the last 4 of the 76 bytes. Without it the modification date steps in,
    // or 0 when the cut is below 4 and that one is gone too.
    if (cut < whole.size() - 4) {
      EXPECT_EQ(out.CreationDate, cut >= 4 ? in.ModifDate : 0) << cut;
    }
    // The outcome is not examined; the call is here so that a swap reaching beyond the cut gets
    // caught.
    IndexerDocData::Swap(3, 0, copy.get(), (long long)cut);
  }
  Fields out;
  IndexerDocData::Extract(3, 0, nullptr, 0, out);
  EXPECT_STREQ(out.Path, "");
}

TEST(DocData, SwapTwiceRestoresAndTurnsTheNumbers) {
  for (auto [major, minor] : std::vector<std::pair<int, int>>{{1, 2}, {2, 1}, {2, 2}, {3, 0}}) {
    Packed p(major, minor, FullFields());
    const std::string before = p.Bytes();
    IndexerDocData::Swap(major, minor, p.r.Bytes, p.r.Size);
    int32_t date;
    std::memcpy(&date, p.r.Bytes, 4);
    // 1700000000 is 0x6553F100, so the turned value is 0x00F15365. The date stands first in every
    // layout, which lets one check serve all versions.
    EXPECT_EQ(date, int32_t(__builtin_bswap32(uint32_t(1700000000))));
    Fields swapped;
    IndexerDocData::Extract(major, minor, p.r, swapped);
    EXPECT_STREQ(swapped.Path, "/home/u/docs/report.txt");  // texts untouched
    IndexerDocData::Swap(major, minor, p.r.Bytes, p.r.Size);
    EXPECT_EQ(p.Bytes(), before) << major << "." << minor;
  }
}

struct CompareCase {
  const char* a;
  const char* b;
  bool prefix;
  int expected;
};

class DocDataCompare : public ::testing::TestWithParam<CompareCase> {};

TEST_P(DocDataCompare, ComparesPaths) {
  Fields fa, fb;
  fa.Path = GetParam().a;
  fb.Path = GetParam().b;
  // Gives the second record a title that the first lacks, so a comparator that looked beyond the
  // path would not return 0 for equal paths.
  fb.Title = "other fields never count";
  Packed a(3, 0, fa), b(3, 0, fb);
  EXPECT_EQ(IndexerDocData::Compare(3, 0, GetParam().prefix, a.r.Bytes, a.r.Size, b.r.Bytes,
                                    b.r.Size),
            GetParam().expected);
}

// In prefix mode the first path is the prefix: "/a/" equals "/a/b", but "/a/b" against "/a/" is
// still 1. Paths that do not match keep their normal order, as "/a/" and "/b/x" show.
INSTANTIATE_TEST_SUITE_P(
    Paths, DocDataCompare,
    ::testing::Values(CompareCase{"/a/b", "/a/b", false, 0}, CompareCase{"/a/b", "/a/c", false, -1},
                      CompareCase{"/a/c", "/a/b", false, 1}, CompareCase{"/a/", "/a/b", false, -1},
                      CompareCase{"/a/b", "/a/", false, 1}, CompareCase{"/a/", "/a/b", true, 0},
                      CompareCase{"/a/", "/b/x", true, -1}, CompareCase{"/a/b", "/a/", true, 1},
                      CompareCase{"/a/", "/a/", true, 0}));

struct TokenCase {
  std::u16string text, separator;
  std::vector<std::u16string> tokens;
};

class TokenizeString : public ::testing::TestWithParam<TokenCase> {};

TEST_P(TokenizeString, CutsAtEverySeparator) {
  // The old entry must be gone afterwards, which shows that the function replaces the list and
  // does not append to it.
  std::vector<std::u16string> tokens{u"stale"};
  EXPECT_EQ(IndexerDocData::tokenizestring(GetParam().text, GetParam().separator, tokens),
            GetParam().tokens.size());
  EXPECT_EQ(tokens, GetParam().tokens);
}

// The number of tokens is the number of separators plus one: "a--b----c" has three, which makes
// four tokens, one of them empty. An empty text gives one empty token, and an empty separator cuts
// nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, TokenizeString,
    ::testing::Values(TokenCase{u"x;y", u"", {u"x;y"}}, TokenCase{u"x;y", u";", {u"x", u"y"}},
                      TokenCase{u"x;", u";", {u"x", u""}}, TokenCase{u"", u";", {u""}},
                      TokenCase{u"a--b----c", u"--", {u"a", u"b", u"", u"c"}},
                      TokenCase{u";;", u";", {u"", u"", u""}}));

// A real engine with the indexer's comparator: IDs re-resolved by path.
TEST(DocData, GetUpdatedDocIDsFollowsThePath) {
  testsupport::TempFolder temp;
  const std::string package = temp.Join("Test.qvindex");
  // Declared before the engine and so destroyed after it, since the engine is given pointers to
  // this object.
  IndexerDocDataCallbacks callbacks;
  std::unique_ptr<Quorval> engine(Quorval::New());
  int major = 3, minor = 0;
  engine->OpenOrCreate(0x51725674, 0x496E6478, &major, &minor, package.c_str(), "Index", 1, 9,
                       -1, &callbacks, &callbacks, true, false, 1, "", 1);
  // The comparator has to know the layout of the records it reads, so it gets the version before
  // the first record is stored.
  callbacks.SetVersion(major, minor);
  auto add = [&](const char* path) {
    const char16_t* texts[Quorval::kFieldCount] = {u"words"};
    int32_t lengths[Quorval::kFieldCount] = {5};
    const int32_t id = engine->AddDocument(texts, lengths);
    Fields f;
    f.Path = path;
    Packed p(major, minor, f);
    // EXPECT and not ASSERT, because this lambda returns a value and ASSERT can only leave a
    // function that returns nothing.
    EXPECT_TRUE(engine->SetDocData(id, p.r.Bytes, p.r.Size));
    return id;
  };
  const int a = add("/d/a.txt");
  const int b = add("/d/b.txt");
  const int c = add("/d/c.txt");
  engine->RemoveDocument(c);
  std::vector<int> ids{a, a, c, 9999, b};
  // Each ID is looked up by the path at the same position. The second a becomes b because its path
  // is b's, and the unknown 9999 becomes b in the same way. The removed document and the path that
  // nobody has give -1, even though the last ID itself was valid.
  callbacks.GetUpdatedDocIDs(engine.get(), ids,
                             {"/d/a.txt", "/d/b.txt", "/d/c.txt", "/d/b.txt", "/d/none"});
  EXPECT_EQ(ids, (std::vector<int>{a, b, -1, b, -1}));
  // Prefix mode finds the documents below a folder.
  Fields folder;
  folder.Path = "/d/";
  Packed key(major, minor, folder);
  // The mode is a switch on the shared callbacks, so it is turned on for this one search and off
  // right after; otherwise later lookups by full path would compare by prefix as well.
  callbacks.SetPrefixMatch(true);
  std::vector<int32_t> below = engine->FindDocuments(key.r.Bytes, key.r.Size);
  callbacks.SetPrefixMatch(false);
  // The removed document is absent although its path also starts with "/d/".
  EXPECT_EQ(below, (std::vector<int32_t>{a, b}));
  engine->Close();
}

}  // namespace
