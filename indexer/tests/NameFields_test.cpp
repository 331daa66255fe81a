// File name and container name fields: the split, the extra words, Hangul recomposition and
// the three container-name modes.
#include <gtest/gtest.h>

#include <string>

#include "main/Indexer.h"
#include "pipeline/NameFields.h"

namespace {

// Keeps ASCII as it is and spells any other UTF-16 unit as its code, so that a failed comparison
// stays readable and jamo can be told from the syllable they look like: U+AC00 prints as
// "<U+AC00>", its two jamo as "<U+1100><U+1161>".
std::string Show(const std::u16string& text) {
  std::string out;
  for (char16_t c : text) {
    if (c < 0x80) {
      out.push_back(char(c));
    } else {
      // The longest text, such as "<U+FFFF>", takes 8 characters and the closing null, so 12 bytes
      // are enough.
      char buffer[12];
      std::snprintf(buffer, sizeof buffer, "<U+%04X>", unsigned(c));
      out += buffer;
    }
  }
  return out;
}

// Stands between the name as given and the extra words. A name without extra words has no
// separator after it, as "report.pdf" shows.
const std::u16string kSep = sMetadataSeparator;

struct SplitCase {
  const char* label;
  std::u16string path;
  std::u16string fileName;
  std::u16string containerName;
};

class NameFieldsSplit : public ::testing::TestWithParam<SplitCase> {};

TEST_P(NameFieldsSplit, FileNameWithExtraWordsAndFolderName) {
  const SplitCase& c = GetParam();
  std::u16string fileName, containerName;
  // The separator is taken from the path itself. With both kinds present the backslash wins:
  // a\b/c\d.txt is cut into "a", "b/c" and "d.txt", so the folder name keeps its slash.
  NameFields::ExtractFileNameAndContainerName(c.path, fileName, containerName,
                                           NameFields::PathSeparatorOf(c.path));
  EXPECT_EQ(Show(fileName), Show(c.fileName));
  EXPECT_EQ(Show(containerName), Show(c.containerName));
}

// Extra words come only from words with an inner boundary, and the extension is left out: "plain
// fooBar" adds "foo Bar" but not "plain". In a run of capitals the last one starts the next word,
// hence "XML Parser". The é ends a word without being a boundary, so "caf" and "Bar" add nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, NameFieldsSplit,
    ::testing::Values(
        SplitCase{"camel_and_digits", u"/d/myReport2021.pdf",
                  u"myReport2021.pdf" + kSep + u"my Report 2021", u"d"},
        SplitCase{"upper_run_then_word", u"/d/XMLParser.txt",
                  u"XMLParser.txt" + kSep + u"XML Parser", u"d"},
        SplitCase{"plain_lower", u"/d/report.pdf", u"report.pdf", u"d"},
        SplitCase{"all_caps", u"/d/ALLCAPS.TXT", u"ALLCAPS.TXT", u"d"},
        SplitCase{"no_separator", u"lowercase", u"lowercase", u""},
        SplitCase{"two_words_with_digits", u"/x/a1 b2", u"a1 b2" + kSep + u"a 1 b 2", u"x"},
        SplitCase{"only_boundary_words_are_extra", u"/x/plain fooBar", 
                  u"plain fooBar" + kSep + u"foo Bar", u"x"},
        SplitCase{"non_ascii_breaks_words", u"/x/caf\u00e9Bar", u"caf\u00e9Bar", u"x"},
        SplitCase{"deep_path", u"a/b/c.txt", u"c.txt", u"b"},
        SplitCase{"root_file", u"/c.txt", u"c.txt", u""},
        SplitCase{"relative_path", u"b/c.txt", u"c.txt", u"b"},
        SplitCase{"backslashes", u"C:\\dir\\file.txt", u"file.txt", u"dir"},
        SplitCase{"backslash_before_slash", u"a\\b/c\\d.txt", u"d.txt", u"b/c"},
        SplitCase{"hangul_in_both", u"/\u1100\u1161/\u1100\u1161\u11A8", u"\uAC01", u"\uAC00"}),
    [](const auto& info) { return std::string(info.param.label); });

struct HangulCase {
  const char* label;
  std::u16string in;
  std::u16string out;
};

class NameFieldsHangul : public ::testing::TestWithParam<HangulCase> {};

TEST_P(NameFieldsHangul, ConjoiningJamoBecomeSyllables) {
  std::u16string text = GetParam().in;
  NameFields::RecomposeKoreanHangulSyllablesFromJamos(text);
  EXPECT_EQ(Show(text), Show(GetParam().out));
}

// A syllable is 0xAC00 + (L * 21 + V) * 28 + T, counted from the first jamo of each kind. For
// "last_l_v_t" that is (18 * 21 + 20) * 28 + 27 = 11171, which gives U+D7A3. A trailing jamo after
// a ready-made syllable is not joined, unlike in Unicode's NFC.
INSTANTIATE_TEST_SUITE_P(
    Cases, NameFieldsHangul,
    ::testing::Values(HangulCase{"lv", u"\u1100\u1161", u"\uAC00"},
                      HangulCase{"lvt", u"\u1100\u1161\u11A8", u"\uAC01"},
                      HangulCase{"precomposed_lv_then_t_stays", u"\uAC00\u11A8", u"\uAC00\u11A8"},
                      HangulCase{"last_l_v_t", u"\u1112\u1175\u11C2", u"\uD7A3"},
                      HangulCase{"two_syllables_in_text", u"x\u1100\u1161y\u1102\u1161\u11AB",
                                 u"x\uAC00y\uB09C"},
                      HangulCase{"lone_l_stays", u"\u1100x", u"\u1100x"},
                      HangulCase{"single_unit", u"\u1100", u"\u1100"},
                      HangulCase{"empty", u"", u""}),
    [](const auto& info) { return std::string(info.param.label); });

struct ModeCase {
  const char* label;
  bool relative;
  bool full;
  std::u16string path;
  std::u16string expected;
};

class NameFieldsContainerMode : public ::testing::TestWithParam<ModeCase> {};

TEST_P(NameFieldsContainerMode, ParentFolderForm) {
  const ModeCase& c = GetParam();
  const std::u16string location = u"/Users/x/Documents";
  std::u16string fileName, containerName;
  // containerName enters the next call already holding the plain folder name, which is the result
  // the name mode expects.
  NameFields::ExtractFileNameAndContainerName(c.path, fileName, containerName, u'/');
  NameFields::ContainerNameForMode(c.path, location, u'/', c.relative, c.full, containerName);
  EXPECT_EQ(Show(containerName), Show(c.expected));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NameFieldsContainerMode,
    ::testing::Values(
        ModeCase{"relative_subfolder", true, false, u"/Users/x/Documents/a/b.txt", u"a"},
        ModeCase{"relative_deeper", true, false, u"/Users/x/Documents/a/c/b.txt", u"a/c"},
        ModeCase{"relative_in_location", true, false, u"/Users/x/Documents/b.txt", u""},
        ModeCase{"relative_location_itself", true, false, u"/Users/x/Documents", u""},
        ModeCase{"relative_wins_over_full", true, true, u"/Users/x/Documents/a/b.txt", u"a"},
        ModeCase{"full_parent_path", false, true, u"/Users/x/Documents/a/b.txt",
                 u"/Users/x/Documents/a"},
        ModeCase{"full_without_separator", false, true, u"b.txt", u"b.txt"},
        ModeCase{"full_keeps_jamo", false, true, u"/\u1100\u1161/b.txt", u"/\u1100\u1161"},
        ModeCase{"name_mode", false, false, u"/Users/x/Documents/a/b.txt", u"a"},
        ModeCase{"name_mode_recomposed", false, false, u"/\u1100\u1161/b.txt", u"\uAC00"}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
