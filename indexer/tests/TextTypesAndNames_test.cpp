// A real QVFileIndexer with the real crawler and extractor over a location with the kinds a
// new location gets: JSON values are found (JSON is text), a text file under a name the
// shared MIME database gives to a binary type is read, a real binary one under that name is
// not, and a file whose name holds a carriage return is found and listed with it.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/IndexUpdateRun.h"

using testsupport::IndexUpdateRun;
using testsupport::TempFolder;
using testsupport::TestIndexPackage;

namespace {

// The kinds a new location gets: all but XML and logs.
constexpr uint32_t kNewLocationKinds = 0xFFF9FFFF;

}  // namespace

TEST(TextTypesAndNames, JsonValuesTextUnderBinaryNamesAndNamesWithACarriageReturnAreFound) {
  TempFolder folder;
  TestIndexPackage index(folder.Join("Texts.qvindex"));
  const std::string docs = folder.Join("docs");
  ::mkdir(docs.c_str(), 0755);
  index.WriteLocations({{docs, kNewLocationKinds}});
  folder.WriteFile("docs/data.json", "{\"name\": \"package\", \"notes\": [\"jsonvalueword\", 2]}\n");
  folder.WriteFile("docs/ChangeLog.ips", "2024-01-02  Ann Author\n\t* reader.c: ipstextword fixed.\n");
  folder.WriteFile("docs/game.ips", std::string("PATCH\0\0\x05\0\x02\xFF\0", 12) + "ipsbinaryword" + "EOF");
  const std::string carriage = "report\rdraft.txt";
  folder.WriteFile("docs/" + carriage, "crnameword in the body\n");

  IndexUpdateRun run(index);
  ASSERT_TRUE(run.Started());
  ASSERT_TRUE(run.WaitForLog("...Done\n", 2, 120)) << run.Log();
  struct Found {
    const char* query;
    std::vector<std::string> files;
  };
  const Found found[] = {
      {"jsonvalueword", {"data.json"}},
      {"ipstextword", {"ChangeLog.ips"}},
      {"ipsbinaryword", {}},
      // The name with its carriage return, as the client received it (no line feed in its place).
      {"crnameword", {carriage}},
      {"draft", {carriage}},
  };
  for (const Found& f : found) {
    std::vector<std::string> expected;
    for (const std::string& file : f.files) expected.push_back(docs + "/" + file);
    EXPECT_EQ(run.Search(f.query), expected) << f.query << "\n" << run.Log();
  }
  EXPECT_EQ(run.Stop(), 0);
}
