// What a real QVFileIndexer writes on its query port in one uncompressed session (greeting,
// login, a search, document records and an excerpt, a suggestion, a badly typed field), compared byte for byte with a recording. The temporary folder and the values of
// the run (the creation date of the file) are replaced.
#include <sys/stat.h>
#include <sys/time.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "tests/support/IndexUpdateRun.h"
#include "testsupport/WireTranscript.h"

using testsupport::IndexUpdateRun;
using testsupport::QuorvalTestClient;
using testsupport::TempFolder;
using testsupport::TestIndexPackage;

namespace {

mxml_node_t* QueryCommand(const char* name, int tag, mxml_node_t*& command) {
  mxml_node_t* root = mxmlNewElement(MXML_NO_PARENT, "QuorvalQuery");
  command = XMLHelper::AddElement(root, name);
  XMLHelper::AddInt(command, "Tag", tag);
  return root;
}

TEST(QueryWire, ASessionIsTheRecordedBytes) {
  TempFolder folder;
  TestIndexPackage index(folder.Join("Wire.qvindex"));
  const std::string docs = folder.Join("docs");
  ::mkdir(docs.c_str(), 0755);
  const std::string zebra = docs + "/zebra.txt";
  std::ofstream(zebra, std::ios::binary)
      << "The zebra grazes at dawn by the river with the antelopes of the plain.\n";
  const struct timeval times[2] = {{1700000000, 0}, {1700000000, 0}};
  ASSERT_EQ(::utimes(zebra.c_str(), times), 0);
  index.WriteLocations({{docs, 0xFFFFFFFF}});
  IndexUpdateRun run(index);
  ASSERT_TRUE(run.Started());
  ASSERT_TRUE(run.WaitForLog("...Done\n", 2, 300)) << run.Log();  // a ceiling: a busy machine is slow

  QuorvalTestClient client;
  client.Connect(run.QueryPort());
  EXPECT_EQ(client.Handshake(), "Welcome to Quorval\n4.2\n");
  testsupport::WireTranscript transcript;
  auto exchange = [&](const char* label, mxml_node_t* root) {
    client.Send(root);
    std::string header, body;
    try {
      ASSERT_TRUE(client.ReadRawDocument(header, body, 120)) << label;
    } catch (const HierarchicalException& e) {
      FAIL() << label << ": " << e.what();
    }
    transcript.Add(label, header, body);
  };
  mxml_node_t* command = nullptr;
  mxml_node_t* root = QueryCommand("Login", 1, command);
  XMLHelper::AddString(command, "LocalLoginKey", "update-run-key");
  exchange("login", root);

  root = QueryCommand("Search", 7, command);
  XMLHelper::AddString(XMLHelper::AddElement(command, "Query"), "String", "antelopes");
  exchange("search", root);

  // The document's ID, as the search answered it.
  const std::string found = transcript.Text();
  const size_t at = found.find("<ID>");
  ASSERT_NE(at, std::string::npos) << found;
  const int id = std::atoi(found.c_str() + at + 4);
  root = QueryCommand("GetDocExcerpt", 11, command);
  XMLHelper::AddInt(command, "ID", id);
  XMLHelper::AddString(XMLHelper::AddElement(command, "Query"), "String", "zebra");
  exchange("excerpt", root);

  root = QueryCommand("GetPartialWordSuggestions", 12, command);
  XMLHelper::AddString(command, "PartialWord", "zeb");
  XMLHelper::AddBool(command, "WordsStartingWith", true);
  XMLHelper::AddInt(command, "NbSuggestions", 10);
  exchange("suggestions", root);

  root = QueryCommand("GetDocExcerpt", 13, command);
  XMLHelper::AddString(command, "ID", "not a number");
  exchange("badly typed field", root);

  transcript.Replace(folder.Path(), "@TMP@");
  transcript.MaskElement("DateCreated", "@NOW@");
  testsupport::ExpectMatchesRecording(transcript.Text(),
                                      std::string(QUORVAL_WIRE_DIR) + "/query.wire");
  client.Close();
  EXPECT_EQ(run.Stop(), 0);
}

}  // namespace
