// An extractor that asks for a new crawler process: the reply leaves first, then the crawler
// stops as on SIGTERM and drops the commands that were waiting.
#include <gtest/gtest.h>
#include <mxml.h>

#include <chrono>
#include <thread>

#include "Crawler.h"
#include "ScriptedExtractors.h"
#include "quorvalopen/XMLHelper.h"
#include "testsupport/TempFolder.h"

namespace {

using namespace extractortest;
using Clock = std::chrono::steady_clock;

mxml_node_t* CommandWithPath(const char* name, const std::string& path) {
  mxml_node_t* command = mxmlNewElement(MXML_NO_PARENT, name);
  XMLHelper::AddString(command, "Path", path.c_str(), true);
  return command;
}

TEST(CrawlerRelaunch, TheReplyLeavesThenTheCrawlerStopsAsOnSigterm) {
  ClearPreferences();
  Stage stage;
  stage.scripts["MDImporter"] = Script{true, false, false, u"", u"", "importer hung"};
  stage.scripts["FileType"] = Script{true, true, false, u"text after all"};
  Crawler crawler("QVFileCrawler", {}, ScriptedFactory(&stage));
  testsupport::TempFolder folder;
  const std::string path = folder.WriteFile("a.txt", "x");
  crawler.GetCommandPipe().Put(CrawlerCommandReceiver::Command{0, XMLTree(CommandWithPath("Extract", path))});
  crawler.GetCommandPipe().Put(
      CrawlerCommandReceiver::Command{0, XMLTree(CommandWithPath("StartCrawling", folder.Path()))});

  // Plays the result sender: takes the reply out of the pipe.
  std::string rootName, content;
  Clock::time_point taken;
  std::thread sender([&] {
    CrawlerResultSender::Result result;
    crawler.GetResultPipe().Get(&result);
    taken = Clock::now();
    rootName = mxmlGetElement(result.root.get());
    XMLHelper::GetString(XMLHelper::GetElement(result.root.get(), "FileContent"), "Content",
                         content);
  });
  crawler.ProcessCommand();
  const Clock::time_point returned = Clock::now();
  sender.join();

  EXPECT_EQ("ExtractorResult", rootName);
  EXPECT_EQ("text after all", content) << "the request stops no offer";
  EXPECT_GE(returned - taken, std::chrono::milliseconds(5900));
  EXPECT_TRUE(crawler.IsTerminatedForTest());
  // The waiting "StartCrawling" is gone; what is left is the quit command.
  ASSERT_EQ(1, crawler.GetCommandPipe().Count());
  crawler.ProcessCommand();
  EXPECT_TRUE(crawler.IsDoneForTest());
  EXPECT_EQ(0u, crawler.CountQueuedRequestsForTest());
  EXPECT_EQ(0, crawler.GetResultPipe().Count());
  ClearPreferences();
}

}  // namespace
