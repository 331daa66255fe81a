// What the real QVFileCrawler writes on the wire in one conversation (a walk of a small
// folder, an extraction, an unknown command, a walk of a missing folder), compared byte for
// byte with a recording. Modification times, sizes and names of the files are fixed; the
// temporary folder and the times a file cannot be given are replaced.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>

#include <string>

#include "CrawlerTestClient.h"
#include "testsupport/WireTranscript.h"

namespace {

using crawlertest::CommandDocument;
using crawlertest::CrawlerTestClient;

void SetTimes(const std::string& path) {
  const struct timeval times[2] = {{1700000000, 0}, {1700000000, 0}};
  ASSERT_EQ(::utimes(path.c_str(), times), 0) << path;
}

// Reads documents until one holds "CrawlingDone" (or the connection ends), adding each.
void ReadUntilDone(CrawlerTestClient& client, testsupport::WireTranscript& transcript,
                   const std::string& label) {
  for (int i = 0; i < 50; ++i) {
    std::string header, body;
    if (!client.ReadRawDocument(header, body)) {
      ADD_FAILURE() << "connection ended during " << label;
      return;
    }
    transcript.Add(label, header, body);
    if (body.find("<CrawlingDone") != std::string::npos) return;
  }
  ADD_FAILURE() << "no CrawlingDone for " << label;
}

TEST(CrawlerWire, AConversationIsTheRecordedBytes) {
  CrawlerTestClient client;
  const std::string root = client.Folder().Join("walk");
  // One report a folder, so that the order of a folder's entries plays no part.
  client.Folder().WriteFile("walk/beta.html", "<html><body>beta</body></html>\n");
  client.Folder().WriteFile("walk/skip.bin", std::string(64, '\1'));
  client.Folder().WriteFile("deep/inner/gamma.txt", "gamma\n");
  for (const char* p : {"walk/beta.html", "walk/skip.bin", "deep/inner/gamma.txt", "walk"}) {
    SetTimes(client.Folder().Join(p));
  }
  client.StartAndGreet();
  testsupport::WireTranscript transcript;

  CommandDocument walk;
  walk.AddWithPath("StartCrawling", root);
  client.Send(walk);
  ReadUntilDone(client, transcript, "walk");

  CommandDocument deep;
  deep.AddWithPath("StartCrawling", client.Folder().Join("deep"));
  client.Send(deep);
  ReadUntilDone(client, transcript, "walk into a folder");

  CommandDocument odd;
  odd.Add("Foo");
  odd.AddWithPath("StartCrawling", root + "/missing");
  client.Send(odd);
  ReadUntilDone(client, transcript, "unknown command, missing folder");

  transcript.Replace(client.Folder().Path(), "@TMP@");
  // The status-change and creation times are the file's own making.
  transcript.MaskElement("AttribDate", "@NOW@");
  transcript.MaskElement("CreationDate", "@NOW@");
  testsupport::ExpectMatchesRecording(transcript.Text(),
                                      std::string(QUORVAL_WIRE_DIR) + "/crawler.wire");
  client.CloseConnection();
}

}  // namespace
