#include "gleaners/FileTypeExtractor.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>

#include "bedrock/CPreferences.h"
#include "gleaners/FileSpecCachedInfo.h"
#include "gleaners/UniformTypes.h"
#include "toolbelt/UTF16Helpers.h"
#include "testsupport/DocumentFixtures.h"
#include "testsupport/TempFolder.h"

namespace {

// What the crawler gives the extractor for a file: its extension and the type that names it.
BasicExtractor::MetaType MetaTypeByName(FileSpecCachedInfo& info) {
  BasicExtractor::MetaType mt;
  mt.extension = mt.lowerExtension = info.GetExtension();
  ConvToLower(mt.lowerExtension);
  mt.uti = GetUTIForAttributes(mt.lowerExtension, 0, 0, false);
  return mt;
}

using testsupport::GzipOf;
using Settings = FileTypeExtractor::Settings;

struct Extraction {
  bool ok = false;
  std::u16string content;
};

Extraction Extract(FileTypeExtractor& extractor, const std::string& path,
                   const BasicExtractor::MetaType& mt = {}) {
  FileSpecCachedInfo info{CFileSpec(path)};
  std::u16string content = u"", title, people, keywords, other, spotlight, tags, displayName;
  long date = 0;
  bool relaunch = false;
  std::string reason;
  Extraction result;
  result.ok = extractor.ExtractDocument(info, mt, content, title, people, keywords, other, spotlight, tags,
                                        date, displayName, relaunch, reason);
  result.content = content;
  EXPECT_FALSE(relaunch);
  return result;
}

struct DecodeCase {
  const char* name;
  std::string bytes;
  std::vector<std::string> preferred;
  bool ok;
  std::u16string text;
};

void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.name; }

class PlainTextDecodingTest : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(PlainTextDecodingTest, Decodes) {
  const DecodeCase& c = GetParam();
  testsupport::TempFolder folder;
  Settings settings;
  settings.preferredEncodings = c.preferred;
  FileTypeExtractor extractor(settings);
  Extraction result = Extract(extractor, folder.WriteFile("f.txt", c.bytes));
  EXPECT_EQ(result.ok, c.ok);
  EXPECT_EQ(result.content, c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Encodings, PlainTextDecodingTest,
    ::testing::Values(
        DecodeCase{"utf8", "Gr\xC3\xBC\xC3\x9F" "e aus K\xC3\xB6ln\n", {}, true, u"Grüße aus Köln\n"},
        DecodeCase{"utf8 bom", "\xEF\xBB\xBF" "abc", {}, true, u"abc"},
        DecodeCase{"utf16le bom", std::string("\xFF\xFE" "a\0\xE9\0", 6), {}, true, u"aé"},
        DecodeCase{"utf16be bom", std::string("\xFE\xFF\0a\0\xE9", 6), {}, true, u"aé"},
        DecodeCase{"latin1 preferred", "caf\xE9 cr\xE8me br\xFBl\xE9" "e", {"ISO-8859-1"}, true, u"café crème brûlée"},
        DecodeCase{"first preferred that decodes", "\x81" "A", {"UTF-8", " windows-1252 ", "ISO-8859-1"}, true, u"\u0081A"},
        DecodeCase{"macintosh preferred", "caf\x8E", {"macintosh"}, true, u"café"},
        DecodeCase{"latin1 detected",
                   "Le fran\xE7" "ais est une langue romane. Les \xE9l\xE8ves \xE9tudient \xE0 l'\xE9" "cole "
                   "et apprennent \xE0 \xE9" "crire des r\xE9" "cits tr\xE8s d\xE9taill\xE9s.",
                   {}, true,
                   u"Le français est une langue romane. Les élèves étudient à l'école et apprennent à "
                   u"écrire des récits très détaillés."},
        DecodeCase{"binary", std::string("\x7F" "ELF\x02\x01\x01\0\0\0\0\0", 12), {}, false, u""},
        DecodeCase{"control characters", std::string(40, '\x01') + "text", {}, false, u""},
        // Binary from one NUL anywhere, or past one control character in twenty (5 and 6 in
        // 100 bytes).
        DecodeCase{"late nul", std::string(13, 'a') + std::string(1, '\0') + "\xC3\xA9tail", {}, false, u""},
        DecodeCase{"one control in twenty",
                   "ab\x01" "defghijklmnopq\x02stuvwxyz0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmn"
                   "\x03pqrstuvwxyz0123\x04" "56789\x05z",
                   {}, true,
                   u"ab\x01" "defghijklmnopq\x02stuvwxyz0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmn"
                   u"\x03pqrstuvwxyz0123\x04" "56789\x05z"},
        DecodeCase{"more than one control in twenty",
                   "ab\x01" "defghijklmnopq\x02stuvwxyz0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmn"
                   "\x03pqrstuvwxyz0123\x04" "567\x06" "9\x05z",
                   {}, false, u""},
        DecodeCase{"empty", "", {}, true, u""}),
    [](const ::testing::TestParamInfo<DecodeCase>& info) {
      std::string name = info.param.name;
      for (char& ch : name)
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return name;
    });

TEST(FileTypeExtractorTest, LimitCapsWhatIsRead) {
  testsupport::TempFolder folder;
  // 1 MiB limit, a 1.5 MiB file whose cut falls inside a two-byte character.
  std::string text(1024 * 1024 - 1, 'a');
  text += "\xC3\xA9";
  text += std::string(512 * 1024, 'b');
  std::string path = folder.WriteFile("big.log", text);
  Settings settings = FileTypeExtractor::SettingsFromPreferences(CPropertyList::Integer(1), std::nullopt);
  FileTypeExtractor extractor(settings);
  Extraction result = Extract(extractor, path);
  EXPECT_TRUE(result.ok);
  EXPECT_EQ(result.content, std::u16string(1024 * 1024 - 1, u'a'));
}

TEST(FileTypeExtractorTest, SettingsFromPreferenceValues) {
  using PL = CPropertyList;
  struct Case {
    std::optional<PL> limit;
    std::optional<PL> encodings;
    int64_t bytes;
    std::vector<std::string> names;
  };
  const int64_t MiB = 1024 * 1024;
  const Case cases[] = {
      {std::nullopt, std::nullopt, 10 * MiB, {}},
      {PL::Integer(2), PL::String("utf-8, windows-1252,,macintosh"), 2 * MiB, {"utf-8", "windows-1252", "macintosh"}},
      {PL::String("0.5"), PL::MakeArray({PL::String("latin1"), PL::Integer(3)}), MiB / 2, {"latin1"}},
      {PL::Integer(0), PL::Bool(true), 10 * MiB, {}},
      {PL::Integer(-4), std::nullopt, 10 * MiB, {}},
      {PL::String("lots"), std::nullopt, 10 * MiB, {}},
      {PL::Bool(true), std::nullopt, 10 * MiB, {}},
  };
  for (const Case& c : cases) {
    Settings settings = FileTypeExtractor::SettingsFromPreferences(c.limit, c.encodings);
    EXPECT_EQ(settings.byteLimit, c.bytes);
    EXPECT_EQ(settings.preferredEncodings, c.names);
  }
}

TEST(FileTypeExtractorTest, ReadsTheSharedPreferences) {
  CPreferences shared(CPreferences::kSharedDomain);
  shared.SetString("PlainTextPreferredEncodings", "ISO-8859-1");
  shared.SetInteger("PlainTextFileLimitMB", 3);
  FileTypeExtractor extractor;
  shared.Remove("PlainTextPreferredEncodings");
  shared.Remove("PlainTextFileLimitMB");
  EXPECT_EQ(extractor.GetSettings().byteLimit, 3 * 1024 * 1024);
  EXPECT_EQ(extractor.GetSettings().preferredEncodings, std::vector<std::string>{"ISO-8859-1"});
  testsupport::TempFolder folder;
  Extraction result = Extract(extractor, folder.WriteFile("l.txt", "d\xE9j\xE0 vu"));
  EXPECT_TRUE(result.ok);
  EXPECT_EQ(result.content, u"déjà vu");
}

TEST(FileTypeExtractorTest, TakesTextKindsOnly) {
  testsupport::TempFolder folder;
  FileTypeExtractor extractor(Settings{});
  struct Case {
    const char* name;
    const char* uti;
    bool takes;
    QVItemType itemType;
  };
  const Case cases[] = {
      {"a.txt", "public.plain-text", true, kQVItemTypePlainText},
      {"b.py", "public.python-script", true, kQVItemTypeSourceCode},
      {"c.csv", "public.comma-separated-values-text", true, kQVItemTypeSpreadsheet},
      {"d.xml", "public.xml", true, kQVItemTypeXML},
      {"e.log", "com.apple.log", true, kQVItemTypeLog},
      {"f.pdf", "com.adobe.pdf", false, kQVItemTypeOther},
      {"g.html", "public.html", false, kQVItemTypeOther},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FileSpecCachedInfo info{CFileSpec(folder.WriteFile(c.name, "x"))};
    BasicExtractor::MetaType mt;
    mt.extension = mt.lowerExtension = info.GetExtension();
    mt.uti = c.uti;
    QVItemType itemType = kQVItemTypeOther;
    EXPECT_EQ(extractor.CanExtract(info, mt, itemType, nullptr), c.takes);
    EXPECT_EQ(itemType, c.itemType);
  }
  // Without an extension the first bytes decide.
  const std::pair<std::string, bool> unnamed[] = {
      {"Build with make.\n", true}, {std::string("\x7F" "ELF\x02\0\0", 7), false}, {"", false}};
  int n = 0;
  for (const auto& [bytes, takes] : unnamed) {
    std::string name = "README" + std::to_string(n++);
    FileSpecCachedInfo info{CFileSpec(folder.WriteFile(name, bytes))};
    BasicExtractor::MetaType mt;
    mt.uti = GetUTIForAttributes(u"", 0, 0, false);
    QVItemType itemType = kQVItemTypeOther;
    EXPECT_EQ(extractor.CanExtract(info, mt, itemType, nullptr), takes) << name;
    EXPECT_EQ(itemType, takes ? kQVItemTypePlainText : kQVItemTypeOther);
  }
  FileSpecCachedInfo folderInfo{CFileSpec(folder.Path())};
  BasicExtractor::MetaType textFolder;
  textFolder.uti = "public.plain-text";
  QVItemType itemType = kQVItemTypeOther;
  EXPECT_FALSE(extractor.CanExtract(folderInfo, textFolder, itemType, nullptr));
}

// The shared MIME database decides which names are text; a name nobody knows, or one of
// several types, is read when its first bytes are text; a binary file is refused even under
// a text name.
TEST(FileTypeExtractorTest, TextByTheSharedMimeDatabaseAndByContent) {
  testsupport::TempFolder folder;
  FileTypeExtractor extractor(Settings{});
  const std::string binary("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x01", 20);
  struct Case {
    const char* name;
    std::string bytes;
    bool takes;      // CanExtract
    bool extracts;   // ExtractDocument
  };
  const Case cases[] = {
      {"guide.rst", "Section\n=======\nrstword here\n", true, true},
      {"conf.yaml", "key: yamlword\n", true, true},
      {"logo.svg", "<svg><title>svgword</title></svg>", true, true},
      {"app.js", "const jsword = 1;\n", true, true},
      {"notes.qzx", "plain words in a file of an unknown kind\n", true, true},
      {"blob.qzx", binary, false, false},
      {"lib.so", std::string("\x7F" "ELF\x02\x01\x01\0\0\0", 10), false, false},
      {"fake.txt", binary, true, false},
      // ".dot" is a Word template by its name alone and a Graphviz graph by the database's
      // second guess: the first bytes decide.
      {"graph.dot", "digraph G { dotword -> other; }\n", true, true},
      {"letter.dot", std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1\0\0\0\0", 12), false, false},
      // JSON is text by the database's sub-class tree, of the plain text kind.
      {"data.json", "{\"key\": \"jsonword\", \"list\": [1, 2]}\n", true, true},
      // ".ips" is an IPS patch by its name alone: a text under that name is read all the same,
      // a real patch is not.
      {"ChangeLog.ips", "2024-01-02  Ann Author\n\t* reader.c: ipsword fixed.\n", true, true},
      {"game.ips", std::string("PATCH\0\0\x05\0\x02\xFF\x00EOF", 14), false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = folder.WriteFile(c.name, c.bytes);
    FileSpecCachedInfo info{CFileSpec(path)};
    BasicExtractor::MetaType mt = MetaTypeByName(info);
    QVItemType itemType = kQVItemTypeOther;
    EXPECT_EQ(extractor.CanExtract(info, mt, itemType, nullptr), c.takes) << mt.uti;
    if (!c.takes) continue;
    if (std::string(c.name) == "data.json") { EXPECT_EQ(itemType, kQVItemTypePlainText); }
    Extraction result = Extract(extractor, path);
    EXPECT_EQ(result.ok, c.extracts);
    if (c.extracts) EXPECT_FALSE(result.content.empty());
    else EXPECT_TRUE(result.content.empty());
  }
}

// A ".gz" file is read as the file it holds: its text kind by the name inside, or its
// inflated start when that name says nothing; concatenated members are all read, a member
// cut short keeps its start, and what it inflates to is bounded by the byte limit. Archives
// of several files, compressed documents of other kinds and compressed binaries are not
// read as text.
TEST(FileTypeExtractorTest, GzipFilesAreReadAsTheFileTheyHold) {
  testsupport::TempFolder folder;
  Settings settings;
  settings.byteLimit = 64 * 1024;
  FileTypeExtractor extractor(settings);
  const std::string changelog = "quorval (1.2-1) unstable; urgency=medium\n  * gzchangelogword\n";
  const std::string twoMembers = GzipOf("first member gzfirstword\n") + GzipOf("second gzsecondword\n");
  std::string lines = "gzcutword\n";
  for (int i = 0; i < 4000; ++i) lines += "line " + std::to_string(i * 7919 % 100003) + "\n";
  const std::string whole = GzipOf(lines);
  struct Case {
    const char* name;
    std::string bytes;
    bool takes;
    QVItemType itemType;
    std::u16string contains;  // empty: not read
  };
  const Case cases[] = {
      {"changelog.Debian.gz", GzipOf(changelog), true, kQVItemTypePlainText, u"gzchangelogword"},
      {"NEWS.gz", GzipOf("Version 2\n  gznewsword\n"), true, kQVItemTypePlainText, u"gznewsword"},
      {"notes.md.gz", GzipOf("# Notes\ngzmarkdownword\n"), true, kQVItemTypeSourceCode, u"gzmarkdownword"},
      {"data.json.gz", GzipOf("{\"k\": \"gzjsonword\"}"), true, kQVItemTypePlainText, u"gzjsonword"},
      {"feed.xml.gz", GzipOf("<a>gzxmlword</a>"), true, kQVItemTypeXML, u"gzxmlword"},
      {"README.GZ", GzipOf("gzcapitalword\n"), true, kQVItemTypePlainText, u"gzcapitalword"},
      {"readme403.doc.gz", GzipOf("XyMTeX 4.03 gzdocword\n"), true, kQVItemTypeWordProcessing, u"gzdocword"},
      {"letter.doc.gz", GzipOf(std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1\0\0\0\0", 12)), false,
       kQVItemTypeOther, u""},
      {"members.txt.gz", twoMembers, true, kQVItemTypePlainText, u"gzfirstword\nsecond gzsecondword"},
      {"cut.txt.gz", whole.substr(0, whole.size() / 2), true, kQVItemTypePlainText, u"gzcutword"},
      {"page.html.gz", GzipOf("<p>gzhtmlword</p>"), false, kQVItemTypeOther, u""},
      {"bundle.tar.gz", GzipOf(std::string("notes.txt\0", 10) + std::string(500, '\0')), false,
       kQVItemTypeOther, u""},
      {"tool.gz", GzipOf(std::string("\x7F" "ELF\x02\x01\x01\0\0\0", 10)), false, kQVItemTypeOther, u""},
      {"damaged.gz", std::string("\x1F\x8B\x08\0garbage that inflates to nothing", 35), false,
       kQVItemTypeOther, u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = folder.WriteFile(c.name, c.bytes);
    FileSpecCachedInfo info{CFileSpec(path)};
    BasicExtractor::MetaType mt = MetaTypeByName(info);
    QVItemType itemType = kQVItemTypeOther;
    EXPECT_EQ(extractor.CanExtract(info, mt, itemType, nullptr), c.takes);
    EXPECT_EQ(itemType, c.itemType);
    if (!c.takes) continue;
    Extraction result = Extract(extractor, path, mt);
    EXPECT_TRUE(result.ok);
    EXPECT_NE(result.content.find(c.contains), std::u16string::npos);
  }
  // A small file that inflates far past the limit gives the limit's worth of text.
  const std::string bomb = folder.WriteFile("bomb.txt.gz", GzipOf(std::string(16 * 1024 * 1024, 'a')));
  BasicExtractor::MetaType mt;
  mt.extension = mt.lowerExtension = u"gz";
  Extraction result = Extract(extractor, bomb, mt);
  EXPECT_TRUE(result.ok);
  EXPECT_EQ(result.content.size(), size_t(settings.byteLimit));
  // A text file under a ".gz" name is read as it is.
  Extraction plain = Extract(extractor, folder.WriteFile("plain.gz", "not compressed gzplainword\n"), mt);
  EXPECT_TRUE(plain.ok);
  EXPECT_EQ(plain.content, u"not compressed gzplainword\n");
}

// Old documentation names plain text ".doc": offered once the Word reader refused it, a
// text file under that name is read; a Word file is not read as text.
TEST(FileTypeExtractorTest, TextUnderAWordDocumentName) {
  testsupport::TempFolder folder;
  FileTypeExtractor extractor(Settings{});
  const std::pair<std::string, bool> cases[] = {
      {"This is readme402.doc: docreadmeword.\n", true},
      {std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1\0\0\0\0", 12), false},
  };
  int n = 0;
  for (const auto& [bytes, takes] : cases) {
    const std::string path = folder.WriteFile("readme" + std::to_string(n++) + ".doc", bytes);
    FileSpecCachedInfo info{CFileSpec(path)};
    BasicExtractor::MetaType mt;
    mt.extension = mt.lowerExtension = u"doc";
    mt.uti = GetUTIForAttributes(u"doc", 0, 0, false);
    QVItemType itemType = kQVItemTypeOther;
    EXPECT_EQ(extractor.CanExtract(info, mt, itemType, nullptr), takes) << path;
    EXPECT_EQ(itemType, takes ? kQVItemTypeWordProcessing : kQVItemTypeOther);
  }
}

}  // namespace

// The extractor remembers what a file's start was found to be, for the next walk of the
// tree; a file rewritten under the same size and modification time (what the index compares)
// is judged again by its new content.
TEST(FileTypeExtractorTest, AFilesStartIsJudgedAgainOnceRewritten) {
  testsupport::TempFolder folder;
  FileTypeExtractor extractor(Settings{});
  // The same length, also once compressed: NUL bytes in place of the spaces.
  const std::string text = "plain words of a readme\n";
  std::string binary = text;
  std::replace(binary.begin(), binary.end(), ' ', '\0');
  struct Case {
    const char* name;
    std::string asText, asBinary;
  };
  const Case cases[] = {
      {"README", text, binary},
      {"changelog.Debian.gz", GzipOf(text), GzipOf(binary)},
  };
  auto takes = [&](const std::string& path) {
    FileSpecCachedInfo info{CFileSpec(path)};
    BasicExtractor::MetaType mt = MetaTypeByName(info);
    QVItemType itemType = kQVItemTypeOther;
    return extractor.CanExtract(info, mt, itemType, nullptr);
  };
  auto rewrite = [&](const std::string& name, const std::string& bytes) {
    const std::string path = folder.Join(name);
    struct stat before {};
    stat(path.c_str(), &before);
    folder.WriteFile(name, bytes);
    const struct timespec times[2] = {before.st_atim, before.st_mtim};
    utimensat(AT_FDCWD, path.c_str(), times, 0);
    struct stat after {};
    stat(path.c_str(), &after);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(after.st_size, before.st_size);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(c.asText.size(), c.asBinary.size());
    const std::string path = folder.WriteFile(c.name, c.asText);
    EXPECT_TRUE(takes(path));
    EXPECT_TRUE(takes(path));  // unchanged: the same verdict
    rewrite(c.name, c.asBinary);
    EXPECT_FALSE(takes(path));
    rewrite(c.name, c.asText);
    EXPECT_TRUE(takes(path));
    // A new file in its place.
    std::remove(path.c_str());
    folder.WriteFile(c.name, c.asBinary);
    EXPECT_FALSE(takes(path));
  }
}
