// Single-file extraction in-process, with scripted extractors: the order of offers, what a
// failing or throwing extractor leaves, the length item, the language and the log lines.
#include <gtest/gtest.h>

#include "ExtractorTestSupport.h"
#include "ScriptedExtractors.h"
#include "bedrock/CFileSpec.h"
#include "bedrock/CLogFile.h"
#include "gleaners/FileSpecCachedInfo.h"
#include "testsupport/TempFolder.h"
#include "bedrock/LogOptions.h"

namespace {

using namespace extractortest;
using Names = std::vector<std::string>;

const std::string kEquals = "\xEF\xBC\x9D";

// These names are the keys of Stage::scripts. The order here has no bearing on the order of
// offers.
const Names kEveryName = {"ICal",     "Corvane",    "Thunderbird", "Antiword", "PDF",
                          "Gumbo",    "MailCore2",  "FileType",    "MDImporter",
                          "AttributedString"};

// Each call of Extract makes a new Extractor, which reads the preferences while it is constructed,
// so a test must set its preferences and scripts first. The folder is declared before the log and
// so outlives it.
class ExtractorContentTest : public ::testing::Test {
protected:
  // Preferences are stored outside the fixture, so they are cleared on both sides: values left
  // behind by an earlier run would change the order of offers.
  void SetUp() override {
    ClearPreferences();
    mLog.OpenLogFile(CFileSpec(mFolder.Join("files.log")));
    mLog.SetOptions(LogOptions::kStartupOptions);
  }
  void TearDown() override { ClearPreferences(); }

  // Every extractor takes the file and fails, but those of `succeeding`.
  void EveryoneTakes(const Names& succeeding = {}) {
    // A default Script takes the file and fails. A name without a script takes no file, which is
    // why tests that script one or two extractors see only those in mStage.extracted.
    for (const std::string& name : kEveryName) mStage.scripts[name] = Script{};
    for (const std::string& name : succeeding) mStage.scripts[name].succeeds = true;
  }
  // Runs one file through a fresh extractor and returns the filled record. The default content is
  // a single byte, hence the logical size of 1 in the expectations below.
  Extractor::ExtractionRecord Extract(const std::string& fileName, const std::string& bytes = "x") {
    Extractor extractor(ScriptedFactory(&mStage));
    // One log serves as both the general log and the files log, so exception reports and path
    // lines can be read from the same text.
    extractor.SetLog(&mLog, &mLog, false);
    Extractor::ExtractionRecord record;
    FileSpecCachedInfo file{CFileSpec(mFolder.WriteFile(fileName, bytes))};
    extractor.ExtractFile(file, record, "test exception:");
    return record;
  }
  std::string LogText() { return testsupport::ReadWholeFile(mFolder.Join("files.log")); }

  testsupport::TempFolder mFolder;
  CLogFile mLog;
  Stage mStage;
};

// `order` is the full list of offers, with every extractor failing, so each of the ten names must
// appear in it once.
struct OrderCase {
  const char* label;
  std::vector<std::pair<std::string, CPropertyList>> shared;
  const char* fileName;
  const char* extractorAttribute;  // "" for none
  Names order;
};
void PrintTo(const OrderCase& c, std::ostream* os) { *os << c.label; }

class ExtractorOfferOrder : public ExtractorContentTest,
                            public ::testing::WithParamInterface<OrderCase> {};

TEST_P(ExtractorOfferOrder, EachObjectIsOfferedTheFileOnce) {
  const OrderCase& c = GetParam();
  CPreferences shared = Shared();
  for (const auto& [key, value] : c.shared) ASSERT_TRUE(shared.Set(key, value));
  EveryoneTakes();
  const std::string path = mFolder.WriteFile(c.fileName, "x");
  // The attribute belongs to the file, so it can be set only after the file exists.
  if (*c.extractorAttribute &&
      !SetAttribute(path, "user.com.hvnsoft.quorval.extractor", c.extractorAttribute))
    GTEST_SKIP() << "no user extended attributes here";
  // Extract writes the same file again; the attribute cases rely on that keeping the attribute set
  // above.
  Extract(c.fileName);
  EXPECT_EQ(c.order, mStage.extracted);
}

// Without preferences the dual extractors come after MDImporter, MailCore2 directly and PDF and
// Gumbo near the end. The attribute cases show that the file's own choice wins over the
// preferences: "xpdf" brings only PDF forward, and "spotlight" gives the default order although
// two preferences ask for the other one.
INSTANTIATE_TEST_SUITE_P(
    Cases, ExtractorOfferOrder,
    ::testing::Values(
        OrderCase{"NoPreference", {}, "a.pdf", "",
                  {"ICal", "Corvane", "Thunderbird", "MDImporter", "MailCore2",
                   "AttributedString", "Antiword", "PDF", "Gumbo", "FileType"}},
        OrderCase{"AllPreferred",
                  {{"PreferXpdf", CPropertyList::Bool(true)},
                   {"PreferGumbo", CPropertyList::Bool(true)},
                   {"PreferMailCore", CPropertyList::Bool(true)}},
                  "a.pdf", "",
                  {"ICal", "Corvane", "Thunderbird", "PDF", "Gumbo", "MailCore2", "MDImporter",
                   "AttributedString", "Antiword", "FileType"}},
        OrderCase{"XpdfByAttribute", {}, "b.pdf", "xpdf",
                  {"ICal", "Corvane", "Thunderbird", "PDF", "MDImporter", "MailCore2",
                   "AttributedString", "Antiword", "Gumbo", "FileType"}},
        OrderCase{"SpotlightByAttribute",
                  {{"PreferXpdf", CPropertyList::Bool(true)}, {"PreferGumbo", CPropertyList::Bool(true)}},
                  "c.pdf", "spotlight",
                  {"ICal", "Corvane", "Thunderbird", "MDImporter", "MailCore2",
                   "AttributedString", "Antiword", "PDF", "Gumbo", "FileType"}}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(ExtractorContentTest, TheFirstSuccessEndsTheOffersAndIsTimed) {
  EveryoneTakes({"MDImporter", "FileType"});
  mStage.scripts["MDImporter"].content = u"imported text";
  // Only the extraction that succeeded is timed, not the attempts before it.
  mStage.scripts["Corvane"].millis = 400;
  mStage.scripts["MDImporter"].millis = 20;
  Extractor::ExtractionRecord record = Extract("a.txt");
  // FileType would succeed too, but it stands after MDImporter and is never reached.
  EXPECT_EQ((Names{"ICal", "Corvane", "Thunderbird", "MDImporter"}), mStage.extracted);
  EXPECT_EQ(u"imported text", record.content);
  // The lower bound is the importer's own 20 ms; the upper bound is what the failed Corvane
  // attempt takes by itself, so counting that attempt would break it.
  EXPECT_GE(record.extractDuration, 20);
  EXPECT_LT(record.extractDuration, 400);
  // File size first, the extractors' items, then the length of the content.
  const std::u16string expected = u"kMDItemLogicalSize＝1‖kMDItemKind＝probe‖kMDItemKind＝probe‖"
                                  u"kMDItemKind＝probe‖kMDItemKind＝probe‖kMDItemTextContentLength＝13";
  // There are four kMDItemKind items because four extractors were offered the file: what a failed
  // one wrote stays. 13 is the length of "imported text".
  EXPECT_EQ(expected, record.spotlightAttributes);
  // The path is logged once for the file, whatever the number of attempts; a quick
  // extraction has no timing line.
  const std::string log = LogText();
  const std::string path = mFolder.Join("a.txt");
  // Equal first and last positions mean that the path has no second occurrence.
  EXPECT_EQ(log.find(path), log.rfind(path)) << log;
  EXPECT_EQ(std::string::npos, log.find("bytes in")) << log;
}

TEST_F(ExtractorContentTest, EveryAttemptAndTimingWithTheVerboseOption) {
  mLog.SetOptions(LogOptions::kEveryAttemptLines);
  mStage.scripts["Corvane"] = Script{};
  // The values are, in order: takes the file, succeeds, throws, content. The five units of the
  // content appear in the log as "5 bytes".
  mStage.scripts["FileType"] = Script{true, true, false, u"12345"};
  Extract("a.txt");
  const std::string log = LogText();
  const std::string path = mFolder.Join("a.txt");
  // With this option each attempt has its own line, the failed one included.
  EXPECT_NE(std::string::npos, log.find(path + " : Corvane\n")) << log;
  EXPECT_NE(std::string::npos, log.find(path + " : FileType\n")) << log;
  // Only the start of the time is compared, because the exact duration varies from run to run.
  EXPECT_NE(std::string::npos, log.find("\t5 bytes in 0.0")) << log;
}

TEST_F(ExtractorContentTest, AThrowingExtractorIsLoggedAndTheNextOneGetsTheFile) {
  // This script would succeed, but it throws first, so the exception has to count as a failure for
  // Gumbo to get its turn.
  mStage.scripts["ICal"] = Script{true, true, true};
  mStage.scripts["Gumbo"] = Script{true, true, false, u"second"};
  Extractor::ExtractionRecord record = Extract("a.html");
  EXPECT_EQ((Names{"ICal", "Gumbo"}), mStage.extracted);
  EXPECT_EQ(u"second", record.content);
  const std::string log = LogText();
  const size_t heading = log.find("Extractor::ExtractContent exception:");
  ASSERT_NE(std::string::npos, heading) << log;
  // The search begins at the heading, so the marker must come after it.
  EXPECT_NE(std::string::npos, log.find("### HIERARCHICAL EXCEPTION CAUGHT ###", heading));
  EXPECT_NE(std::string::npos, log.find("class=std , what=7, when=100, err=0, name=scripted failure"))
      << log;
}

TEST_F(ExtractorContentTest, WithoutSuccessTheReplyHasTheLengthOfWhatWasLeft) {
  EveryoneTakes();
  // Content from a failed attempt stays in the record when no later extractor writes any, and its
  // length is what gets reported.
  mStage.scripts["Thunderbird"].content = u"left";
  mStage.scripts["Thunderbird"].relaunchReason = "importer hung";
  Extractor::ExtractionRecord record = Extract("a.txt");
  EXPECT_EQ(10u, mStage.extracted.size()) << "a request for a new process stops no offer";
  EXPECT_EQ(u"left", record.content);
  EXPECT_EQ(0, record.extractDuration);
  EXPECT_TRUE(record.relaunchRequested);
  EXPECT_EQ("importer hung", record.relaunchReason);
  const std::u16string& attributes = record.spotlightAttributes;
  // The item is 27 units long: the separator, 24 for the key, the equals sign and one digit. Found
  // at size minus 27, it is the last item of the text.
  EXPECT_EQ(attributes.size() - 27, attributes.rfind(u"‖kMDItemTextContentLength＝4"));
}

// With no script set, every extractor declines. The size and length items are still written, since
// they do not come from an extractor.
TEST_F(ExtractorContentTest, NoExtractorTakesTheFile) {
  Extractor::ExtractionRecord record = Extract("a.xyz", "1234");
  EXPECT_TRUE(mStage.extracted.empty());
  EXPECT_EQ(u"kMDItemLogicalSize＝4‖kMDItemTextContentLength＝0", record.spotlightAttributes);
  EXPECT_EQ(std::string::npos, LogText().find(mFolder.Join("a.xyz"))) << "no attempt, no line";
}

TEST_F(ExtractorContentTest, SkipFinderCommentsLeavesOnlyWhatTheExtractorWrote) {
  // Must precede Extract. The setting removes both the size item before the extractor's text and
  // the length item after it.
  ASSERT_TRUE(Shared().Set("SkipFinderComments", CPropertyList::Bool(true)));
  mStage.scripts["FileType"] = Script{true, true, false, u"text"};
  Extractor::ExtractionRecord record = Extract("a.txt");
  EXPECT_EQ(u"kMDItemKind＝probe", record.spotlightAttributes);
}

TEST_F(ExtractorContentTest, ControlCharactersAreReplacedButLineEndsStay) {
  // A run of nine units repeated, so that each falls at every place of the blocks in which
  // long texts are cleaned.
  std::u16string content, expected;
  // 9 and 16 have no common factor, so after 16 repeats each unit has stood at every place of a
  // 16-unit block. With the six units put in front, the text has 366 units: 22 full blocks and a
  // rest of 14, so the loop for the rest is tested too.
  for (int i = 0; i < 40; ++i) {
    content += u"ab\x01\t\n\r\x1f\x7f\x80";
    expected += u"ab \t\n\r  \x80";
  }
  // The literal is split after \x01 because the following b would otherwise be read as a further
  // hexadecimal digit. The title is cleaned in the same way, and its tab stays.
  mStage.scripts["FileType"] = Script{true, true, false, u"a\x01" u"b\nc\x7f" + content, u"T\x1bitle\t"};
  Extractor::ExtractionRecord record = Extract("a.txt");
  EXPECT_EQ(u"a b\nc " + expected, record.content);
  EXPECT_EQ(u"T itle\t", record.title);
}

struct LanguageCase {
  const char* label;
  std::u16string content;
  std::u16string title;
  const char* language;
};
void PrintTo(const LanguageCase& c, std::ostream* os) { *os << c.label; }

class ExtractorLanguage : public ExtractorContentTest,
                          public ::testing::WithParamInterface<LanguageCase> {};

const std::u16string kEnglish =
    u"The quick brown fox jumps over the lazy dog while the children are playing in the garden "
    u"and their parents are watching them from the kitchen window. ";
const std::u16string kGerman =
    u"Der schnelle braune Fuchs springt über den faulen Hund, während die Kinder im Garten "
    u"spielen und ihre Eltern sie vom Küchenfenster aus beobachten. ";

// Repeats `text` and cuts the result to exactly `units` code units, possibly inside a word. `text`
// must not be empty, or the loop would not end.
std::u16string Repeat(const std::u16string& text, size_t units) {
  std::u16string out;
  while (out.size() < units) out += text;
  out.resize(units);
  return out;
}

TEST_P(ExtractorLanguage, IsToldFromTheRightSample) {
  mStage.scripts["FileType"] = Script{true, true, false, GetParam().content, GetParam().title};
  EXPECT_EQ(GetParam().language, Extract("a.txt").language);
}

// In LongTextIsCut, 10,240 English units are followed by 30,000 German ones, so a sample of the
// whole text would be mostly German. With neither content nor title the language stays empty.
INSTANTIATE_TEST_SUITE_P(
    Samples, ExtractorLanguage,
    ::testing::Values(
        // A short text: its title is part of the sample and outweighs two words.
        LanguageCase{"ShortTextWithTitle", u"Guten Tag", kEnglish, "en"},
        LanguageCase{"TitleAlone", u"", kGerman, "de"},
        // A long text: only its first 10,240 code units count.
        LanguageCase{"LongTextIsCut", Repeat(kEnglish, 10240) + Repeat(kGerman, 30000), u"", "en"},
        LanguageCase{"Nothing", u"", u"", ""}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(ExtractorContentTest, AnEmptyRestrictionTurnsIdentificationOff) {
  ASSERT_TRUE(Shared().Set("RestrictLanguageIdentification", CPropertyList::String("")));
  // The same English text is told as "en" when it serves as a title above, so the empty result
  // comes from the setting and not from the sample.
  mStage.scripts["FileType"] = Script{true, true, false, kEnglish};
  EXPECT_EQ("", Extract("a.txt").language);
}

}  // namespace
