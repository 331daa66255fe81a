// What the real QVFileExtractor writes on the wire in one conversation (a text file, a web
// page, a missing file, a command it does not know), compared byte for byte with a
// recording. The temporary folder, the names of the shared-memory blocks and the durations
// are replaced.
#include <gtest/gtest.h>
#include <mxml.h>
#include <sys/time.h>

#include <string>

#include "ExtractorTestClient.h"
#include "quorvalopen/XMLHelper.h"
#include "testsupport/WireTranscript.h"

namespace {

using extractortest::ExtractorTestClient;

TEST(ExtractorWire, AConversationIsTheRecordedBytes) {
  ExtractorTestClient client;
  const std::string text = client.Folder().WriteFile("docs/alpha.txt", "alpha text, twice alpha\n");
  const std::string page =
      client.Folder().WriteFile("docs/beta.html", "<html><head><title>Beta</title></head>"
                                                  "<body><p>beta body</p></body></html>\n");
  for (const std::string& p : {text, page}) {
    const struct timeval times[2] = {{1700000000, 0}, {1700000000, 0}};
    ASSERT_EQ(::utimes(p.c_str(), times), 0);
  }
  client.StartAndGreet();
  testsupport::WireTranscript transcript;
  auto exchange = [&](const char* label) {
    std::string header, body;
    ASSERT_TRUE(client.ReadRawDocument(header, body)) << label;
    transcript.Add(label, header, body);
  };

  client.SendExtract({text});
  exchange("text file");
  client.SendExtract({page, client.Folder().Join("docs/missing.txt")});
  exchange("web page and a missing file");
  mxml_node_t* odd = mxmlNewElement(MXML_NO_PARENT, "ExtractorCommand");
  mxmlNewElement(odd, "Foo");
  client.Send(odd);
  mxmlDelete(odd);
  exchange("unknown command");

  transcript.Replace(client.Folder().Path(), "@TMP@");
  transcript.MaskElement("ContentSharedMem", "@SHM@");
  transcript.MaskElement("ExtractDuration", "@MS@");
  testsupport::ExpectMatchesRecording(transcript.Text(),
                                      std::string(QUORVAL_WIRE_DIR) + "/extractor.wire");
  client.CloseConnection();
}

}  // namespace
