/*
 * Checks how an Extractor turns a file into a meta type and an item type. Aliases are read from
 * the shared preferences by the constructor, so each test stores its preferences first, builds the
 * Extractor second and then inspects the alias maps or asks for the type of a file in a temporary
 * folder. An alias is found by type identifier or by extension and may also demand certain first
 * bytes. The free functions that parse type notations and hex text are tested by tables, and the
 * last tests follow IsExtractable through the list of extractors.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "ExtractorTestSupport.h"
#include "gleaners/FileSpecCachedInfo.h"
#include "testsupport/TempFolder.h"

namespace {

using namespace extractortest;
using PL = CPropertyList;

// The length is passed along with the bytes, so a header may contain NUL bytes.
PL Data(const std::string& bytes) { return PL::MakeData(bytes.data(), bytes.size()); }

class ExtractorFileTypesTest : public ::testing::Test {
protected:
  // Preferences outlive an Extractor, so they are cleared on both sides of a test: aliases left by
  // another test would change the result here, and ours would change the next one.
  void SetUp() override { ClearPreferences(); }
  void TearDown() override { ClearPreferences(); }

  // Returns the type after aliasing. It comes back empty when the alias that matched has an empty
  // result.
  BasicExtractor::MetaType MetaTypeOf(Extractor& extractor, const std::string& path) {
    FileSpecCachedInfo info{CFileSpec(path)};
    BasicExtractor::MetaType mt;
    extractor.GetMetaType(info, mt);
    return mt;
  }
  testsupport::TempFolder mFolder;
};

TEST_F(ExtractorFileTypesTest, DefaultAliasIsWrittenOnFirstUse) {
  Extractor extractor;
  // The copy has to come after the constructor, which stores the default list when the shared
  // domain holds none.
  std::optional<PL> stored = Shared().Copy("Aliases");
  ASSERT_TRUE(stored.has_value());
  PL::Dictionary entry;
  entry["type"] = PL::String("pch");
  entry["as"] = PL::String("");
  entry["headers"] = PL::MakeArray({Data("\x43\x50\x43\x48"), Data("\xce\xfa\xed\xfe"), Data("\xcf\xfa\xed\xfe"),
                                    Data("\xfe\xed\xfa\xce"), Data("\xfe\xed\xfa\xcf"), Data("\xca\xfe\xba\xbe")});
  EXPECT_TRUE(*stored == PL::MakeArray({PL::MakeDictionary(entry)}));
  // This must stop the test on failure: operator[] below would insert an empty list for a missing
  // key, and index 0 of that list would be out of range.
  ASSERT_EQ(extractor.mAliasesByExtension.count(u"pch"), 1u);
  EXPECT_EQ(extractor.mAliasesByExtension[u"pch"].size(), 1u);
  EXPECT_EQ(extractor.mAliasesByExtension[u"pch"][0].headers.size(), 6u);
  EXPECT_TRUE(extractor.mAliasesByExtension[u"pch"][0].as.IsEmpty());
  EXPECT_TRUE(extractor.mAliasesByUTI.empty());
  EXPECT_TRUE(extractor.mAliasesByType.empty());
}

TEST_F(ExtractorFileTypesTest, PchAliasEmptiesBinariesOnly) {
  Extractor extractor;
  // The explicit length 8 keeps the NUL bytes; without it the string would end after the fifth
  // byte, 07. The first four bytes, cf fa ed fe, are one of the six default headers.
  std::string binary = mFolder.WriteFile("x.pch", std::string("\xcf\xfa\xed\xfe\x07\x00\x00\x01", 8));
  // The upper-case extension still reaches the alias stored under "pch", but the text begins with
  // "#inc", which is none of the headers, so the type is left as it was.
  std::string text = mFolder.WriteFile("y.PCH", "#include <stdio.h>\n");
  // Two bytes are fewer than the four of "CPCH", so a comparison that stopped at the end of the
  // file would wrongly match.
  std::string shortFile = mFolder.WriteFile("z.pch", "CP");
  EXPECT_TRUE(MetaTypeOf(extractor, binary).IsEmpty());
  BasicExtractor::MetaType mt = MetaTypeOf(extractor, text);
  EXPECT_EQ(mt.extension, u"PCH");
  EXPECT_EQ(mt.lowerExtension, u"pch");
  EXPECT_FALSE(mt.uti.empty());
  EXPECT_FALSE(MetaTypeOf(extractor, shortFile).IsEmpty());  // the rest of the buffer is spaces
}

TEST_F(ExtractorFileTypesTest, UnreadableFileMatchesNoHeader) {
  Extractor extractor;
  // A folder and a dangling link with the aliased extension cannot be read as files.
  std::string folder = mFolder.Join("dir.pch");
  ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
  std::string dangling = mFolder.Join("gone.pch");
  // Creating the link succeeds although its target does not exist; the failure comes when the file
  // is opened for its header.
  ASSERT_EQ(symlink(mFolder.Join("missing").c_str(), dangling.c_str()), 0);
  for (const std::string& path : {folder, dangling}) {
    SCOPED_TRACE(path);
    BasicExtractor::MetaType mt;
    EXPECT_NO_THROW(mt = MetaTypeOf(extractor, path));
    // The extension survives because the alias was not applied. Had it matched, the whole type
    // would be empty, as for x.pch in the test above.
    EXPECT_EQ(mt.lowerExtension, u"pch");
  }
  EXPECT_FALSE(extractor.MatchesHeader(CFileSpec(mFolder.Join("missing.pch")), {"CPCH"}));
  // An empty header list means that no header is demanded, so the answer is true even for a file
  // that does not exist.
  EXPECT_TRUE(extractor.MatchesHeader(CFileSpec(mFolder.Join("missing.pch")), {}));
}

// An eight-byte header 43 50 43 48 01 0c 00 00 in stored aliases is cut to its first four bytes,
// "CPCH". The second header and the rest of the entry stay as they are, and the result is written
// back to the shared preferences.
TEST_F(ExtractorFileTypesTest, OldDefaultHeaderIsRewritten) {
  PL::Dictionary entry;
  entry["type"] = PL::String("pch");
  entry["as"] = PL::String("");
  entry["headers"] = PL::MakeArray({Data(std::string("\x43\x50\x43\x48\x01\x0c\x00\x00", 8)), Data("\xca\xfe\xba\xbe")});
  ASSERT_TRUE(Shared().Set("Aliases", PL::MakeArray({PL::MakeDictionary(entry)})));
  Extractor extractor;
  // The entry is reused with just its headers replaced, so the comparison also proves that the
  // type and the result were kept.
  entry["headers"] = PL::MakeArray({Data("\x43\x50\x43\x48"), Data("\xca\xfe\xba\xbe")});
  EXPECT_TRUE(*Shared().Copy("Aliases") == PL::MakeArray({PL::MakeDictionary(entry)}));
  EXPECT_EQ(extractor.mAliasesByExtension[u"pch"][0].headers[0], "CPCH");
}

TEST_F(ExtractorFileTypesTest, AliasesMoveFromTheApplicationDomain) {
  PL::Dictionary entry;
  entry["type"] = PL::String("public.c-header");
  entry["as"] = PL::String("'TEXT'");
  PL aliases = PL::MakeArray({PL::MakeDictionary(entry)});
  CPreferences application("com.hvnsoft.Quorval");
  ASSERT_TRUE(application.Set("Aliases", aliases));
  Extractor extractor;
  // It is a move and not a copy: the application domain loses the key once the shared domain has
  // it.
  EXPECT_FALSE(application.Copy("Aliases").has_value());
  EXPECT_TRUE(*Shared().Copy("Aliases") == aliases);
  ASSERT_EQ(extractor.mAliasesByUTI.count("public.c-header"), 1u);
  // Type codes are packed with the first character in the highest byte: T, E, X, T are 54, 45, 58,
  // 54, giving 0x54455854.
  EXPECT_EQ(extractor.mAliasesByUTI["public.c-header"][0].as.type, 0x54455854u);
  // Its rule applies at once: every header file (no signature given) becomes type 'TEXT'.
  BasicExtractor::MetaType mt = MetaTypeOf(extractor, mFolder.WriteFile("a.h", "int a;\n"));
  EXPECT_EQ(mt.type, 0x54455854u);
  // The result of an alias replaces the whole type instead of being merged into it, so the
  // identifier that led to the alias is gone.
  EXPECT_TRUE(mt.uti.empty());
}

// The identifier alias stands second in the list, between two extension aliases, so taking the
// list purely in order would give 'BBBB' for both files.
TEST_F(ExtractorFileTypesTest, IdentifierAliasesComeFirstThenListOrder) {
  auto alias = [](const char* type, std::optional<std::string> header, const char* as) {
    PL::Dictionary entry;
    entry["type"] = PL::String(type);
    // A missing header leaves the key out altogether. One that is given is stored as plain data
    // and not as an array; both forms are accepted.
    if (header) entry["headers"] = Data(*header);
    entry["as"] = PL::String(as);
    return PL::MakeDictionary(entry);
  };
  ASSERT_TRUE(Shared().Set("Aliases", PL::MakeArray({alias("h", std::nullopt, "'BBBB'"),
                                                     alias("public.c-header", "int", "'AAAA'"),
                                                     alias("h", std::string("x"), "'CCCC'")})));
  Extractor extractor;
  // "int a;" satisfies the header "int" of the identifier alias, hence 'AAAA', which is 0x41 four
  // times. In b.h below that header fails, and 'BBBB' wins over 'CCCC', whose header "x" would
  // match too, because it stands earlier.
  EXPECT_EQ(MetaTypeOf(extractor, mFolder.WriteFile("a.h", "int a;")).type, 0x41414141u);
  // No identifier alias matches: the first extension alias (no headers) applies, and its
  // result is not aliased again.
  EXPECT_EQ(MetaTypeOf(extractor, mFolder.WriteFile("b.h", "x = 1;")).type, 0x42424242u);
}

TEST_F(ExtractorFileTypesTest, MalformedAliasesAreSkipped) {
  PL::Dictionary good, noType, badAs, dotOnly;
  // The leading dot is dropped and the rest lower-cased, so the alias is filed under "log".
  good["type"] = PL::String(".LOG");
  good["headers"] = Data("ERR");
  good["as"] = PL::String("txt");
  noType["as"] = PL::String("txt");
  badAs["type"] = PL::String("md");
  // The literal is split because a, b and c are hex digits: written together, they would be read
  // as part of the \x80 escape.
  badAs["as"] = PL::String("'\xE4\xB8\x80" "abc'");  // a type code outside Mac OS Roman
  dotOnly["type"] = PL::String(".");
  ASSERT_TRUE(Shared().Set("Aliases", PL::MakeArray({PL::MakeDictionary(good), PL::MakeDictionary(noType),
                                                     PL::String("junk"), PL::MakeDictionary(badAs),
                                                     PL::MakeDictionary(dotOnly)})));
  Extractor extractor;
  ASSERT_EQ(extractor.mAliasesByExtension.count(u"log"), 1u);
  EXPECT_EQ(extractor.mAliasesByExtension[u"log"][0].headers, std::vector<std::string>{"ERR"});
  EXPECT_EQ(extractor.mAliasesByExtension[u"log"][0].as.lowerExtension, u"txt");
  EXPECT_EQ(extractor.mAliasesByExtension.count(u"md"), 0u);
  // Bad entries are dropped one by one, and the good entry in the same list still takes effect.
  EXPECT_EQ(extractor.mAliasesByExtension.size(), 1u);

  ClearPreferences();
  PL::Dictionary notAnArray;
  notAnArray["type"] = PL::String("pch");
  // A value of the wrong type yields no aliases, yet it counts as present: the default list is not
  // stored over it.
  ASSERT_TRUE(Shared().Set("Aliases", PL::MakeDictionary(notAnArray)));
  Extractor none;
  EXPECT_TRUE(none.mAliasesByExtension.empty());
  EXPECT_TRUE(*Shared().Copy("Aliases") == PL::MakeDictionary(notAnArray));  // nothing written
}

// The form of the text decides what it becomes. Six characters in quotes or angle brackets are a
// type code, a dot inside the text makes an identifier, and other text is an extension, with one
// leading dot removed. The extension keeps its case while the second copy is lower-cased: ".PCH"
// gives "PCH" and "pch".
TEST(GenericToMetaTypeTest, Notations) {
  struct Case {
    const char16_t* text;
    bool allowEmpty;
    bool result;
    uint32_t type;
    const char16_t* extension;
    const char16_t* lowerExtension;
    const char* uti;
  };
  const Case cases[] = {
      {u"pch", false, true, 0, u"pch", u"pch", ""},
      {u".pch", false, true, 0, u"pch", u"pch", ""},
      {u".PCH", false, true, 0, u"PCH", u"pch", ""},
      {u"public.source-code", false, true, 0, u"", u"", "public.source-code"},
      {u"'TEXT'", false, true, 0x54455854, u"", u"", ""},
      {u"<TEXT>", false, true, 0x54455854, u"", u"", ""},
      {u"'8BPS'", false, true, 0x38425053, u"", u"", ""},
      {u"'TEX'", false, true, 0, u"'TEX'", u"'tex'", ""},  // five characters: an extension
      {u"'\u4E00abc'", false, false, 0, u"", u"", ""},     // not Mac OS Roman
      {u".", false, false, 0, u"", u"", ""},
      {u"", false, false, 0, u"", u"", ""},
      {u"", true, true, 0, u"", u"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.uti) + " / " + std::to_string(c.type));
    // A fresh value for each row, so that a refused text can be seen to leave the type empty.
    BasicExtractor::MetaType mt;
    EXPECT_EQ(GenericToMetaType(c.text, mt, c.allowEmpty), c.result);
    EXPECT_EQ(mt.type, c.type);
    EXPECT_EQ(mt.extension, c.extension);
    EXPECT_EQ(mt.lowerExtension, c.lowerExtension);
    EXPECT_EQ(mt.uti, c.uti);
  }
}

// Spaces between digits are skipped, and an odd digit at the end is dropped: "abc" gives the
// single byte ab. A pair that is not hex still produces a byte, so "zz01" gives 00 01. Text
// without digits gives no data at all.
TEST(NSDataFromHexTest, Conversions) {
  const std::pair<const char16_t*, std::optional<std::string>> cases[] = {
      {u"43 50 43 48", std::string("CPCH")},
      {u"abc", std::string("\xab")},
      {u"CAFEBABE", std::string("\xca\xfe\xba\xbe")},
      {u"zz01", std::string("\x00\x01", 2)},
      {u" ", std::nullopt},
      {u"", std::nullopt},
  };
  for (const auto& [hex, expected] : cases) EXPECT_EQ(NSDataFromHex(hex), expected);
}

TEST_F(ExtractorFileTypesTest, IsExtractableAsksEveryPosition) {
  ProbeRecord record;
  Extractor extractor(ProbeFactory(&record));
  std::string file = mFolder.WriteFile("notes.txt", "hello");
  FileSpecCachedInfo fileInfo{CFileSpec(file)};
  FileSpecCachedInfo folderInfo{CFileSpec(mFolder.Path())};
  BasicExtractor::MetaType mt;
  // Starts with a value that neither call below should return, which shows that the item type is
  // set even when the answer is false.
  QVItemType itemType = kQVItemTypePDF;

  EXPECT_FALSE(extractor.IsExtractable(folderInfo, mt, itemType, nullptr));
  EXPECT_EQ(itemType, kQVItemTypeFolder);
  EXPECT_EQ(record.calls.size(), 13u);  // the second positions too
  EXPECT_FALSE(extractor.IsExtractable(fileInfo, mt, itemType, nullptr));
  EXPECT_EQ(itemType, kQVItemTypeOther);

  record.acceptName = "MailCore2";
  record.acceptItemType = kQVItemTypeMail;
  // The two refused calls have already recorded 13 questions each, so the list is emptied before
  // counting again.
  record.calls.clear();
  EXPECT_TRUE(extractor.IsExtractable(fileInfo, mt, itemType, nullptr));
  EXPECT_EQ(itemType, kQVItemTypeMail);
  EXPECT_EQ(record.calls.back(), "MailCore2.Can");
  // ICal, Corvane, Thunderbird, PDF and Gumbo refuse, and MailCore2 at its first position, index
  // 5, is the sixth to be asked.
  EXPECT_EQ(record.calls.size(), 6u);  // stops at the first that takes it
}

TEST_F(ExtractorFileTypesTest, LibraryExtractorsClassifyByExtension) {
  Extractor extractor;
  struct Case {
    const char* name;
    bool extractable;
    QVItemType itemType;
  };
  const Case cases[] = {
      {"a.txt", true, kQVItemTypePlainText},  {"b.cpp", true, kQVItemTypeSourceCode},
      {"c.json", true, kQVItemTypePlainText},       {"d.log", true, kQVItemTypeLog},
      {"e.pdf", true, kQVItemTypePDF},        {"f.html", true, kQVItemTypeHTML},
      {"g.jpg", true, kQVItemTypeImage},      {"h.bin", false, kQVItemTypeOther},
      {"i.ics", true, kQVItemTypeCalendar},   {"j.VCF", true, kQVItemTypeContact},
      {"k.rtf", true, kQVItemTypeWordProcessing},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A name nobody knows is read when its first bytes are text: this one's are not.
    const bool unknownName = std::string(c.name) == "h.bin";
    // One "x" is enough for the known names, since the extension decides; a JPEG or PDF needs no
    // real content here. The length 4 keeps the leading NUL, without which the file would be
    // empty.
    std::string path = mFolder.WriteFile(c.name, unknownName ? std::string("\0\x01\x02\x03", 4) : "x");
    FileSpecCachedInfo info{CFileSpec(path)};
    BasicExtractor::MetaType mt;
    extractor.GetMetaType(info, mt);
    // Left unset because IsExtractable fills it in on both answers; the row for h.bin relies on
    // that.
    QVItemType itemType;
    EXPECT_EQ(extractor.IsExtractable(info, mt, itemType, nullptr), c.extractable);
    EXPECT_EQ(itemType, c.itemType);
  }
}

}  // namespace
