/*
 * Checks line reading from a file with mixed line endings, and the joining of UTF-16 strings with
 * a separator.
 */
#include "quorvalopen/TextHelpers.h"

#include <gtest/gtest.h>

#include "testsupport/TempFolder.h"

namespace {

TEST(TextHelpers, FReadLineSplitsLinesOfAnyEnding) {
  testsupport::TempFolder folder;
  // The last line has no line feed and must still be returned; the blank one counts as a line.
  std::string path = folder.WriteFile("lines.txt", "one\ntwo\r\n\nlast");
  FILE* file = std::fopen(path.c_str(), "r");
  ASSERT_NE(file, nullptr);
  std::vector<std::string> lines;
  std::string line;
  while (FReadLine(file, line)) lines.push_back(line);
  std::fclose(file);
  EXPECT_EQ(lines, (std::vector<std::string>{"one", "two", "", "last"}));
}

TEST(TextHelpers, AppendWithSeparatorString) {
  std::u16string out;
  AppendWithSeparatorString(u"a", out);
  EXPECT_TRUE(out == u"a");
  AppendWithSeparatorString(u"b", out);
  EXPECT_TRUE(out == u"a\u2016\u2182\u2016b");
  // A null string adds nothing, not even a separator.
  AppendWithSeparatorString(nullptr, out);
  EXPECT_TRUE(out == u"a\u2016\u2182\u2016b");
}

}  // namespace
