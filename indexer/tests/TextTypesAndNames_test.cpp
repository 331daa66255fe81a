// A real QVFileIndexer with the real crawler and extractor over a location with the kinds a
// new location gets: JSON values are found (JSON is text), a text file under a name the
// shared MIME database gives to a binary type is read, a real binary one under that name is
// not, and a file whose name holds a carriage return is found and listed with it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "quorvalopen/XMLHelper.h"
#include "tests/support/IndexUpdateRun.h"
#include "tests/support/QuorvalTestClient.h"

using testsupport::IndexUpdateRun;
using testsupport::NewLocationPackage;
using testsupport::QuorvalTestClient;
using testsupport::TempFolder;

TEST(TextTypesAndNames, JsonValuesTextUnderBinaryNamesAndNamesWithACarriageReturnAreFound) {
  NewLocationPackage texts("Texts.qvindex");
  const std::string& docs = texts.docs;
  TempFolder& folder = texts.folder;
  folder.WriteFile("docs/data.json", "{\"name\": \"package\", \"notes\": [\"jsonvalueword\", 2]}\n");
  folder.WriteFile("docs/ChangeLog.ips", "2024-01-02  Ann Author\n\t* reader.c: ipstextword fixed.\n");
  folder.WriteFile("docs/game.ips", std::string("PATCH\0\0\x05\0\x02\xFF\0", 12) + "ipsbinaryword" + "EOF");
  const std::string carriage = "report\rdraft.txt";
  folder.WriteFile("docs/" + carriage, "crnameword in the body\n");

  IndexUpdateRun run(texts.index);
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
  // On the wire the carriage return is a character reference, which every XML reader keeps
  // (a raw one is read as a line feed by a reader that follows the XML rules on line ends).
  QuorvalTestClient client;
  ASSERT_TRUE(client.Open(run.QueryPort()));
  client.Send(QuorvalTestClient::Command("QuorvalQuery", "Login",
                                         {{"Tag", "1"}, {"LocalLoginKey", IndexUpdateRun::kLoginKey}}));
  testsupport::ReceivedReply login(client.Receive(10));
  mxml_node_t* search = QuorvalTestClient::Command("QuorvalQuery", "Search", {{"Tag", "8"}});
  XMLHelper::AddString(XMLHelper::AddElement(XMLHelper::GetElement(search, "Search"), "Query"), "String", "crnameword");
  client.Send(search);
  std::string header, body;
  ASSERT_TRUE(client.ReadRawDocument(header, body, 10));
  EXPECT_NE(body.find("report&#13;draft.txt"), std::string::npos) << body;
  EXPECT_EQ(body.find('\r'), std::string::npos) << "a raw carriage return on the wire";
  EXPECT_EQ(run.Stop(), 0);
}
