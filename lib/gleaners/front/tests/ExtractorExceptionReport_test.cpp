// The crawler's one exception report format, into a given log and into the fallback log.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "extractionfront/Extractor.h"
#include "bedrock/CFileSpec.h"
#include "bedrock/CLogFile.h"
#include "testsupport/TempFolder.h"
#include "toolbelt/HierarchicalException.h"
#include "toolbelt/ErrorClasses.h"

namespace {

// The lines of a log, without their line ends.
std::vector<std::string> Lines(const std::string& text) {
  // A line break at the very end adds no empty line, while an empty line in the middle counts:
  // "a\n\nb" gives "a", "" and "b". This matters because the tests compare the number of lines.
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

bool EndsWith(const std::string& s, const std::string& tail) {
  // The size test must come first: with a shorter `s` the unsigned subtraction would wrap round
  // and compare would throw.
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// Without an exception the test passes a null pointer, which the report calls unknown. Only line
// endings are given, since some lines begin with a time stamp that changes from run to run.
struct ReportCase {
  const char* label;
  const char* where;
  std::optional<HierarchicalException> exception;
  std::vector<std::string> expectedEndings;  // each line of the report, in order
};
void PrintTo(const ReportCase& c, std::ostream* os) { *os << c.label; }

// The arguments are class, what, when, err and name, in the order in which a level line prints
// them. The added level has no name, so its line ends in "name=". The first level is reported
// first.
HierarchicalException WalkedException() {
  HierarchicalException e(kFileErrorClass, 7, 17, -43, "/x/y");
  e.AddLevel(CrawlerErrors::kClass, 100, 1, 0);
  return e;
}

class ExceptionReport : public ::testing::TestWithParam<ReportCase> {};

TEST_P(ExceptionReport, WritesHeadingMarkerAndOneLinePerLevel) {
  const ReportCase& c = GetParam();
  testsupport::TempFolder folder;
  {
    // The inner block destroys the log before the file is read, so that everything written has
    // reached it.
    CLogFile log;
    log.OpenLogFile(CFileSpec(folder.Join("report.log")), 0x800000);
    Extractor::LogException(c.where, &log, c.exception ? &*c.exception : nullptr);
  }
  std::vector<std::string> lines = Lines(testsupport::ReadWholeFile(folder.Join("report.log")));
  // Fatal on purpose: the loop below indexes both lists with the same number.
  ASSERT_EQ(c.expectedEndings.size(), lines.size());
  for (size_t i = 0; i < lines.size(); ++i)
    EXPECT_TRUE(EndsWith(lines[i], c.expectedEndings[i]))
        << "line " << i << ": \"" << lines[i] << "\" should end with \""
        << c.expectedEndings[i] << "\"";
}

// A heading that is empty or null writes no line at all, not even a blank one: NullWhere expects
// the marker alone. TwoLevels expects four lines: heading, marker and one for each level.
INSTANTIATE_TEST_SUITE_P(
    Cases, ExceptionReport,
    ::testing::Values(
        ReportCase{"TwoLevels",
                   "Crawler::ProcessCommand exception:",
                   WalkedException(),
                   {"Crawler::ProcessCommand exception:", "### HIERARCHICAL EXCEPTION CAUGHT ###",
                    "    class=file, what=7, when=17, err=-43, name=/x/y",
                    "    class=Crwl, what=100, when=1, err=0, name="}},
        ReportCase{"Unknown",
                   "CrawlerCommandReceiver::Run exception:",
                   std::nullopt,
                   {"CrawlerCommandReceiver::Run exception:", "### UNKNOWN EXCEPTION CAUGHT ###"}},
        ReportCase{"EmptyWhere",
                   "",
                   HierarchicalException(ConvertedErrors::kStdClass, 12, 100, 0, "range"),
                   {"### HIERARCHICAL EXCEPTION CAUGHT ###",
                    "    class=std , what=12, when=100, err=0, name=range"}},
        ReportCase{"NullWhere", nullptr, std::nullopt, {"### UNKNOWN EXCEPTION CAUGHT ###"}}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(ExceptionReport, HeadingAndMarkerAreTimeStampedLevelLinesAreNot) {
  testsupport::TempFolder folder;
  {
    CLogFile log;
    log.OpenLogFile(CFileSpec(folder.Join("r.log")), 0x800000);
    // Here the exception itself is passed, while the cases above pass a pointer to one; both must
    // give the same report.
    Extractor::LogException("Where:", &log, WalkedException());
  }
  std::vector<std::string> lines = Lines(testsupport::ReadWholeFile(folder.Join("r.log")));
  ASSERT_EQ(4u, lines.size());
  // The line is known to end with the heading from the cases above, so being unequal to it means
  // that something stands in front. The level line is compared whole, which rules out a stamp
  // there.
  EXPECT_NE("Where:", lines[0]) << "the heading carries a time stamp";
  EXPECT_NE("### HIERARCHICAL EXCEPTION CAUGHT ###", lines[1]);
  EXPECT_EQ("    class=file, what=7, when=17, err=-43, name=/x/y", lines[2]);
}

TEST(ExceptionReport, WithoutALogGoesToTheFallbackLogInTheUserQuorvalFolder) {
  const std::string quorval = CFileSpec::GetContainerPath(CBasicFileSpec::kUserAppSupport) +
                              "/Quorval";
  // Starts without the folder, so that LogException has to make it and the line count below covers
  // only these two reports.
  std::filesystem::remove_all(quorval);
  Extractor::LogException("Crawler::ReadParams exception:", nullptr, nullptr);
  // With neither a heading nor a log, the report starts at its marker and goes to the same
  // fallback file.
  Extractor::LogException(nullptr, nullptr, HierarchicalException(CrawlerErrors::kClass, 100, 2, 0));
  std::vector<std::string> lines =
      Lines(testsupport::ReadWholeFile(quorval + "/QuorvalCrawler temp.log"));
  // Two lines from each call: the second report was added after the first and did not replace it.
  ASSERT_EQ(4u, lines.size());
  EXPECT_TRUE(EndsWith(lines[0], "Crawler::ReadParams exception:"));
  EXPECT_TRUE(EndsWith(lines[1], "### UNKNOWN EXCEPTION CAUGHT ###"));
  EXPECT_TRUE(EndsWith(lines[2], "### HIERARCHICAL EXCEPTION CAUGHT ###"));
  EXPECT_EQ("    class=Crwl, what=100, when=2, err=0, name=", lines[3]);
}

TEST(ExceptionReport, AFallbackLogThatCannotBeMadeDropsTheReportQuietly) {
  const std::string quorval = CFileSpec::GetContainerPath(CBasicFileSpec::kUserAppSupport) +
                              "/Quorval";
  std::filesystem::remove_all(quorval);
  // A file where the folder should be: neither folder nor log can be made.
  std::filesystem::create_directories(std::filesystem::path(quorval).parent_path());
  { FILE* f = fopen(quorval.c_str(), "w"); ASSERT_NE(nullptr, f); fclose(f); }
  // The call has to return normally although nothing can be written; an exception leaving it would
  // fail the test.
  Extractor::LogException("Dropped:", nullptr, nullptr);
  EXPECT_TRUE(std::filesystem::is_regular_file(quorval));
  // The file standing in the way must be neither replaced nor written to.
  EXPECT_EQ(0u, std::filesystem::file_size(quorval));
  // Nothing stays broken: once the folder can be made, the next report is written.
  std::filesystem::remove(quorval);
  // The failure must not be remembered: this call tries again to make folder and log. The dropped
  // report is not made up for, as the check on its text shows.
  Extractor::LogException("Written:", nullptr, nullptr);
  std::ifstream in(quorval + "/QuorvalCrawler temp.log");
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(std::string::npos, text.find("Dropped:")) << text;
  EXPECT_NE(std::string::npos, text.find("Written:")) << text;
  // Removes the folder, so that no report is left behind for a later run.
  std::filesystem::remove_all(quorval);
}

}  // namespace
