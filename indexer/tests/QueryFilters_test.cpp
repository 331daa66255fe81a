// The per-result filter: text tests by kind and operator, regular expressions, metadata
// attribute comparisons, date tests, the file-type test,
// the and/or list logic, the path prefix, and filters over stored texts of a real engine.
#include "service/IndexerFilters.h"

#include "core/IndexerDocDataCallbacks.h"
#include "lexon/Quorval.h"
#include "testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <ctime>
#include <memory>
#include <string>
#include <vector>

namespace {

// tm counts years from 1900 and months from 0, so 2024, 3, 10 becomes 124, 2, 10. An tm_isdst of
// -1 lets mktime find out whether summer time applies in the machine's zone.
int64_t LocalMidnight(int year, int month, int day) {
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_isdst = -1;
  return int64_t(std::mktime(&t));
}

const int64_t sMidnight = LocalMidnight(2024, 3, 10);

// The defaults that the cases rely on: folder "b", name "c.txt", name without extension "c",
// extension "txt", a date one hour after sMidnight, and file type 7.
struct Doc {
  std::string path = "/a/b/c.txt";
  int32_t date = int32_t(sMidnight + 3600);
  int32_t itemType = 7;
};

// Fields not set here keep the defaults of QVFilter; callers add the date, type, age or ignore
// mask that their kind needs.
QVFilter Make(int kind, int op, std::string string = "", std::string separator = "") {
  QVFilter f;
  f.filterKind = kind;
  f.filterOperator = op;
  f.filterString = std::move(string);
  f.filterTokenSeparator = std::move(separator);
  return f;
}

// `op` chooses the comparison with `date`: in the cases below 104 means the same day and 102 means
// before.
QVFilter DateFilter(int op, int64_t date) {
  QVFilter f = Make(102, op);
  f.date = date;
  return f;
}

QVFilter TypeFilter(int type) {
  QVFilter f = Make(200, 0);
  f.fileType = type;
  return f;
}

// Runs one complete session for a single document: pack a record, start, filter, stop, free. The
// record must stay allocated until FilterDocData returns, as it reads the bytes. A null engine is
// enough for filters that need only the record; stored texts need a real one and a docID it knows.
bool Filter(IndexerFilters& filters, const Doc& doc, Quorval* engine = nullptr, int docID = 1) {
  IndexerDocData::Fields f;
  f.Path = doc.path.c_str();
  f.ModifDate = doc.date;
  f.ItemType = doc.itemType;
  IndexerDocData::Record r;
  IndexerDocData::Alloc(3, 0, f, r);
  filters.StartFilteringDocData(engine);
  const bool kept = filters.FilterDocData(engine, docID, 1.0f, r.Bytes, r.Size);
  filters.StopFilteringDocData(engine);
  IndexerDocData::Dealloc(r);
  return kept;
}

// `orOperator` comes last and has a default, so a case that leaves it out tests the "and" logic.
struct FilterCase {
  const char* name;
  std::vector<QVFilter> filters;
  Doc doc;
  bool kept;
  bool orOperator = false;
};

class Filters : public ::testing::TestWithParam<FilterCase> {};

TEST_P(Filters, KeepOrReject) {
  IndexerFilters filters;
  filters.SetFilters(GetParam().filters);
  filters.SetOrOperator(GetParam().orOperator);
  EXPECT_EQ(Filter(filters, GetParam().doc), GetParam().kept);
}

// Changes only the path; date and type stay at the defaults.
Doc Named(std::string path) {
  Doc d;
  d.path = std::move(path);
  return d;
}

// Narrowed to 32 bits because the record holds the date in that width.
Doc Dated(int64_t date) {
  Doc d;
  d.date = int32_t(date);
  return d;
}

// Kinds 0 to 4 test the whole path, name, name without extension, extension and folder name.
// Operators 0 to 4 are contains, begins with, ends with, is and regular expression; 7, 8 and 9
// negate the last three. A separator splits the text: "x;y" with "is not" keeps "z", which equals
// neither token, and rejects "y", which equals one. An unknown operator or an invalid expression
// rejects the document, and an empty list keeps it under "and" as well as "or". The case names
// become test names, so they must be unique and without spaces.
INSTANTIATE_TEST_SUITE_P(
    Cases, Filters,
    ::testing::Values(
        FilterCase{"folderNameIsB", {Make(4, 3, "b")}, {}, true},
        FilterCase{"folderNameIsNotC", {Make(4, 3, "c")}, {}, false},
        FilterCase{"nameIsCTxt", {Make(1, 3, "c.txt")}, {}, true},
        FilterCase{"pathIsWhole", {Make(0, 3, "/a/b/c.txt")}, {}, true},
        FilterCase{"nameWithoutExtension", {Make(2, 3, "c")}, {}, true},
        FilterCase{"extension", {Make(3, 3, "txt")}, {}, true},
        FilterCase{"containsIgnoringNothing", {Make(0, 0, "b/c")}, {}, true},
        FilterCase{"beginsWith", {Make(1, 1, "c.")}, {}, true},
        FilterCase{"endsWith", {Make(1, 2, ".txt")}, {}, true},
        FilterCase{"doesNotEndWith", {Make(1, 7, ".txt")}, {}, false},
        FilterCase{"isNotKeepsZ", {Make(1, 8, "x;y", ";")}, Named("/q/z"), true},
        FilterCase{"isNotRejectsY", {Make(1, 8, "x;y", ";")}, Named("/q/y"), false},
        FilterCase{"regexMatches", {Make(1, 4, "^c\\.t")}, {}, true},
        FilterCase{"regexDoesNotMatch", {Make(1, 4, "^x")}, {}, false},
        FilterCase{"regexTokensOneMatches", {Make(0, 4, "^/q;b/c", ";")}, {}, true},
        FilterCase{"negatedRegexRejectsAMatch", {Make(1, 9, "^c")}, {}, false},
        FilterCase{"negatedRegexKeepsTheOthers", {Make(1, 9, "^x")}, {}, true},
        FilterCase{"invalidRegexMatchesNothing", {Make(1, 4, "(")}, {}, false},
        FilterCase{"badTextOperatorRejects", {Make(1, 10, "c")}, {}, false},
        FilterCase{"sameDayLastSecond", {DateFilter(104, sMidnight)}, Dated(sMidnight + 86399), true},
        FilterCase{"nextMidnight", {DateFilter(104, sMidnight)}, Dated(sMidnight + 86400), false},
        FilterCase{"before", {DateFilter(102, sMidnight)}, Dated(sMidnight - 1), true},
        FilterCase{"badDateOperatorRejects", {DateFilter(99, sMidnight)}, {}, false},
        FilterCase{"anyFileType", {TypeFilter(-1)}, {}, true},
        FilterCase{"sameFileType", {TypeFilter(7)}, {}, true},
        FilterCase{"otherFileType", {TypeFilter(8)}, {}, false},
        FilterCase{"andNeedsAll", {TypeFilter(7), Make(1, 3, "nope")}, {}, false},
        FilterCase{"orNeedsOne", {TypeFilter(8), Make(1, 3, "c.txt")}, {}, true, true},
        FilterCase{"orWithOneFailing", {TypeFilter(8)}, {}, false, true},
        FilterCase{"orWithNoFilters", {}, {}, true, true},
        FilterCase{"andWithNoFilters", {}, {}, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FiltersState, RelativeDatesFollowTheClock) {
  IndexerFilters filters;
  // Holds the time at twelve hours after sMidnight, so the results do not depend on when the test
  // runs.
  filters.SetClock([] { return sMidnight + 12 * 3600; });
  QVFilter today = Make(100, 106);
  QVFilter yesterday = Make(100, 107);
  filters.SetFilters({today});
  // Operator 106 is today and includes its first second; one second earlier is already yesterday,
  // operator 107.
  EXPECT_TRUE(Filter(filters, Dated(sMidnight)));
  EXPECT_FALSE(Filter(filters, Dated(sMidnight - 1)));
  // Replaces the earlier list. Were the filter added to it instead, "and" would demand today and
  // yesterday at once and nothing could pass.
  filters.SetFilters({yesterday});
  EXPECT_TRUE(Filter(filters, Dated(sMidnight - 1)));
  QVFilter recent = Make(100, 100);
  // One hour back from noon is 11:00. A file dated exactly then is kept, and one a second older is
  // rejected.
  recent.ageInSeconds = 3600;
  filters.SetFilters({recent});
  EXPECT_TRUE(Filter(filters, Dated(sMidnight + 11 * 3600)));
  EXPECT_FALSE(Filter(filters, Dated(sMidnight + 11 * 3600 - 1)));
}

TEST(FiltersState, PathPrefixCountsWhatItRejects) {
  IndexerFilters filters;
  filters.SetPathPrefix("/a/");
  EXPECT_TRUE(Filter(filters, Named("/a/b/c.txt")));
  EXPECT_FALSE(Filter(filters, Named("/b/c.txt")));
  // The prefix ends in a slash, so the folder "/a" itself does not match; only paths below it do.
  EXPECT_FALSE(Filter(filters, Named("/a")));
  // The count goes on across sessions: each Filter call starts and stops one, and both rejections
  // are still there.
  EXPECT_EQ(filters.FilteredOutByPathCount(), 2);
  int accepted = 0;
  // Set after the earlier calls, so only the next accepted document reaches it. It captures
  // `accepted` by reference, which therefore has to outlive the filtering.
  filters.SetAcceptedHandler([&](int32_t, float, const char*, int32_t) { ++accepted; });
  EXPECT_TRUE(Filter(filters, Named("/a/x")));
  EXPECT_EQ(accepted, 1);
}

// Kinds over stored texts read them from the engine; an ID the engine does not know reads as
// empty text (never a crash).
TEST(FiltersState, StoredTextsOfARealEngine) {
  // Declared before the engine, as are the callbacks: locals are destroyed in reverse order, so
  // the engine goes first and the folder last.
  testsupport::TempFolder temp;
  const std::string package = temp.Join("Test.qvindex");
  IndexerDocDataCallbacks callbacks;
  std::unique_ptr<Quorval> engine(Quorval::New());
  int major = 3, minor = 0;
  engine->OpenOrCreate(0x51725674, 0x496E6478, &major, &minor, package.c_str(), "Index", 1, 9,
                       -1, &callbacks, &callbacks, true, false, 1, "", 1);
  // The index in the array is the field: content at 0, people at 3, title at 6. An absent text is
  // null with length 0, and entries not listed are zeroed by the initializer.
  const char16_t* texts[Quorval::kFieldCount] = {u"Quarterly Numbers", nullptr, nullptr,
                                                 u"Ann Smith", nullptr, nullptr, u"Report"};
  // Lengths count UTF-16 units without a terminator: "Quarterly Numbers" has 17, "Ann Smith" 9 and
  // "Report" 6.
  int32_t lengths[Quorval::kFieldCount] = {17, 0, 0, 9, 0, 0, 6};
  const int32_t id = engine->AddDocument(texts, lengths);
  // Stops the test here, as the cases below would mean nothing without a stored document.
  ASSERT_GE(id, 0);
  IndexerFilters filters;
  struct Case {
    QVFilter filter;
    int docID;
    bool kept;
  };
  QVFilter contentCase = Make(5, 0, "numbers");
  // With this bit "numbers" matches the stored "Numbers"; the same filter without it, in the
  // second case, must reject.
  contentCase.filterIgnoreMask = 0x1;  // case
  // The last case uses "is not": the empty title of an unknown ID differs from "Report", so the
  // document is kept.
  const Case cases[] = {{contentCase, id, true},
                        {Make(5, 0, "numbers"), id, false},
                        {Make(8, 3, "Report"), id, true},
                        {Make(9, 1, "Ann"), id, true},
                        {Make(6, 0, "Quarterly"), id, false},  // content is not in 1..8
                        {Make(8, 8, "Report"), 9999, true}};  // unknown ID: empty title
  for (const Case& c : cases) {
    filters.SetFilters({c.filter});
    EXPECT_EQ(Filter(filters, Doc{}, engine.get(), c.docID), c.kept)
        << c.filter.filterKind << "/" << c.filter.filterOperator;
  }
  // Closes the index before the engine is deleted and the folder under it removed.
  engine->Close();
}

// A metadata-attribute filter: the expression captures the attribute's value from the stored
// attributes text, which each comparison then tests; one value of a multi-valued attribute
// suffices, a negation needs all of them to fail.
TEST(FiltersState, MetadataAttributesOfARealEngine) {
  testsupport::TempFolder temp;
  const std::string package = temp.Join("Test.qvindex");
  IndexerDocDataCallbacks callbacks;
  std::unique_ptr<Quorval> engine(Quorval::New());
  int major = 3, minor = 0;
  engine->OpenOrCreate(0x51725674, 0x496E6478, &major, &minor, package.c_str(), "Index", 1, 9,
                       -1, &callbacks, &callbacks, true, false, 1, "", 1);
  // Three separators build this text: U+FF1D stands between key and value, U+299A between the
  // values of one attribute, and U+2016 between attributes.
  const std::u16string attributes =
      u"kMDItemAuthors\uFF1DAnn Smith\u299ABob Stone\u2016kMDItemNumberOfPages\uFF1D12\u2016"
      u"kMDItemContentCreationDate\uFF1D2024-03-10 09:30";
  const char16_t* texts[Quorval::kFieldCount] = {u"body", nullptr, nullptr, nullptr, nullptr,
                                                 nullptr, nullptr, nullptr, attributes.c_str()};
  // The array holds a pointer into `attributes`, so that string must stay unchanged until
  // AddDocument has returned.
  int32_t lengths[Quorval::kFieldCount] = {4, 0, 0, 0, 0, 0, 0, 0, int32_t(attributes.size())};
  const int32_t id = engine->AddDocument(texts, lengths);
  ASSERT_GE(id, 0);
  auto attribute = [](const char* key, int op, const char* value) {
    // The optional prefix ending in U+2016 lets the key match only at the start of an attribute,
    // and the group captures up to the next U+2016. For kMDItemNumberOfPages it yields "12"; for
    // kMDItemAuthors it yields both names with U+299A between them. The closing (?#...) is a
    // regular-expression comment that carries the key and matches nothing.
    QVFilter f = Make(50, 4, std::string("^(?:.*\u2016)?") + key + "\uFF1D([^\u2016]*)(?:\u2016.*)?$(?#" + key + ")");
    // The expression only fetches the value; this operator and the text below decide whether the
    // document is kept.
    f.filterRegexResultOperator = op;
    f.filterRegexResultValue = value;
    f.filterIgnoreMask = 0x1;  // case
    return f;
  };
  struct Case {
    QVFilter filter;
    bool kept;
  };
  // The page count 12 lies within "10-20" but below the open range "13-", and it is less than
  // 12.5, so bounds need not be whole numbers. The creation time 09:30 on March 10 lies between
  // the two midnights of case 304.
  const Case cases[] = {
      {attribute("kMDItemAuthors", 0, ""), true},             // exists
      {attribute("kMDItemTitle", 0, ""), false},              // absent
      {attribute("kMDItemAuthors", 1, "smith"), true},        // contains, case ignored
      {attribute("kMDItemAuthors", 2, "bob"), true},          // the second value begins with it
      {attribute("kMDItemAuthors", 4, "Ann"), false},         // is: the whole value
      {attribute("kMDItemAuthors", 5, "stone"), false},       // does not contain: one value does
      {attribute("kMDItemAuthors", 5, "jones"), true},
      {attribute("kMDItemAuthors", 100, "^A.n S"), true},     // matches
      {attribute("kMDItemAuthors", 101, "^Carl"), true},      // does not match
      {attribute("kMDItemNumberOfPages", 200, "12"), true},   // =
      {attribute("kMDItemNumberOfPages", 200, "10-20"), true},
      {attribute("kMDItemNumberOfPages", 200, "13-"), false}, // 13 and above
      {attribute("kMDItemNumberOfPages", 201, "12"), false},  // differs
      {attribute("kMDItemNumberOfPages", 202, "12.5"), true}, // less
      {attribute("kMDItemNumberOfPages", 203, "12"), false},  // more
      {attribute("kMDItemContentCreationDate", 302, "2024-03-11 00:00"), true},  // before
      {attribute("kMDItemContentCreationDate", 303, "2024-03-11 00:00"), false}, // after
      {attribute("kMDItemContentCreationDate", 304, "2024-03-10 00:00|2024-03-11 00:00"), true},
      {attribute("kMDItemContentCreationDate", 305, "2024-03-01 00:00|2024-03-10 00:00"), false},
  };
  IndexerFilters filters;
  for (const Case& c : cases) {
    // One object serves all cases; each call replaces the previous filter, so the cases do not
    // affect each other.
    filters.SetFilters({c.filter});
    EXPECT_EQ(Filter(filters, Doc{}, engine.get(), id), c.kept)
        << c.filter.filterRegexResultOperator << " " << c.filter.filterRegexResultValue << " on "
        << c.filter.filterString;
  }
  // Within the last N days follows the clock.
  filters.SetClock([] { return int64_t(1710063000) + 2 * 86400; });  // 2024-03-12 09:30 UTC
  // The stored date is about 48 hours old by this clock. A zone offset moves that by at most 14
  // hours, to between 34 and 62, so it stays inside three days and outside one in any time zone.
  filters.SetFilters({attribute("kMDItemContentCreationDate", 300, "3")});
  EXPECT_TRUE(Filter(filters, Doc{}, engine.get(), id));
  filters.SetFilters({attribute("kMDItemContentCreationDate", 300, "1")});
  EXPECT_FALSE(Filter(filters, Doc{}, engine.get(), id));
  // Operator 301 is the opposite of 300: the document is kept because its date is not within the
  // last day.
  filters.SetFilters({attribute("kMDItemContentCreationDate", 301, "1")});
  EXPECT_TRUE(Filter(filters, Doc{}, engine.get(), id));
  engine->Close();
}

}  // namespace
