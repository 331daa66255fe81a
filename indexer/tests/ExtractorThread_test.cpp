// The extractor threads end to end: an Indexer in this process hands files to extract to its
// threads, which drive the real QVFileExtractor, or QVFakeExtractor where the helper has to
// hang, quit or answer nonsense; the results come back as actions.
#include <gtest/gtest.h>

#include <dirent.h>

#include <chrono>
#include <string>
#include <vector>

#include "pipeline/ExtractedContent.h"
#include "tests/ExtractorSupport.h"
#include "pipeline/ExtractorThread.h"
#include "bedrock/CUTFConverter.h"

using namespace extractortest;

namespace {

// Names in the temporary folder that start with `prefix`.
std::vector<std::string> TemporaryFiles(const std::string& prefix) {
  std::vector<std::string> names;
  const std::string folder = CFileSpec::GetContainerPath(CBasicFileSpec::kTemporaryItems);
  if (DIR* dir = opendir(folder.c_str())) {
    while (dirent* entry = readdir(dir)) {
      if (std::string(entry->d_name).rfind(prefix, 0) == 0) names.emplace_back(entry->d_name);
    }
    closedir(dir);
  }
  return names;
}

TEST(ExtractorThreadTest, ExtractsARealFileThroughTheRealHelper) {
  ExtractorFixture f(kRealExtractor);
  const std::string text = "Gr\xC3\xBC\xC3\x9F" "e from zanzibar\nsecond line\n";
  const std::string path = f.File("notes.txt", text);
  const int32_t before = ExtractorThread::sUnprocessedExtractorResults.load();

  f.indexer->SendExtractCommand(path.c_str(), 30);
  Tree result = f.NextResult();
  ASSERT_TRUE(result) << f.Log();
  EXPECT_EQ(ElementName(result.get()), "FileContent");
  EXPECT_EQ(PathOf(result.get()), path);
  // The text was taken out of the helper's block on arrival.
  EXPECT_FALSE(XMLHelper::GetElement(result.get(), "ContentSharedMem"));
  std::u16string content;
  std::string error;
  ASSERT_TRUE(ExtractedContent::Read(result.get(), content, &error)) << error;
  EXPECT_EQ(CUTFConverter::ToUTF8(content), text);
  EXPECT_EQ(ExtractorThread::sUnprocessedExtractorResults.load(), before + 1);
  f.indexer->Parts().extractors.ResultHandled();
  EXPECT_EQ(ExtractorThread::sUnprocessedExtractorResults.load(), before);

  EXPECT_EQ(f.indexer->Parts().extractors.ThreadCount(), 1);
  EXPECT_EQ(f.indexer->Parts().extractors.RunningThreads(), 1);
  EXPECT_TRUE(TemporaryFiles("QuorvalExtractorParams").empty());
  EXPECT_TRUE(TemporaryFiles("QuorvalExtractorResult").empty());
  const std::string log = f.Log();
  EXPECT_NE(log.find("launching extractor 1\n"), std::string::npos) << log;
  const size_t ok = log.find("    extractor 1 OK (pid=");
  ASSERT_NE(ok, std::string::npos) << log;
  const pid_t helper = pid_t(std::atoi(log.c_str() + ok + 24));
  EXPECT_TRUE(Running(helper));

  // Shutdown ends the thread and, with its connection, the helper.
  f.indexer->Parts().extractors.Stop();
  EXPECT_EQ(f.indexer->Parts().extractors.RunningThreads(), 0);
  EXPECT_FALSE(Running(helper));
  EXPECT_EQ(ExtractorThread::sAvailableExtractors.load(), 0);
  // Nothing is started or queued after the stop.
  f.indexer->SendExtractCommand(path.c_str(), 30);
  EXPECT_EQ(f.indexer->Parts().extractors.ThreadCount(), 1);
  EXPECT_EQ(f.indexer->Parts().extractors.Pipe().Count(), 0);
  // The helper has gone with its blocks; the posted text is still whole.
  ASSERT_TRUE(ExtractedContent::Read(result.get(), content, &error)) << error;
  EXPECT_EQ(CUTFConverter::ToUTF8(content), text);
}

TEST(ExtractorThreadTest, AHelperThatHangsTwiceGetsTheFileBlacklisted) {
  ExtractorFixture f(kFakeExtractor, "hang=stuck\n");
  const std::string stuck = f.File("stuck.txt", "x");
  const std::string fine = f.File("fine.txt", "y");
  f.indexer->SendExtractCommand(stuck.c_str(), 1);
  f.indexer->SendExtractCommand(fine.c_str(), 1);

  Tree first = f.NextResult();
  ASSERT_TRUE(first) << f.Log();
  EXPECT_EQ(ElementName(first.get()), "BlacklistFile");
  EXPECT_EQ(PathOf(first.get()), stuck);
  // The relaunched helper takes the next file.
  Tree second = f.NextResult();
  ASSERT_TRUE(second) << f.Log();
  EXPECT_EQ(ElementName(second.get()), "FileContent");
  EXPECT_EQ(PathOf(second.get()), fine);
  f.indexer->Parts().extractors.ResultHandled();
  EXPECT_FALSE(f.NextResult(0.5));  // no "FileContent" for the blacklisted file

  const std::string log = f.Log();
  EXPECT_EQ(Count(log, "### Extractor 1 timed out (1 s)\n"), 2u) << log;
  EXPECT_NE(log.find("### Extractor 1 quit unexpectedly (quit #1) while extracting " + stuck +
                     "; relaunch extractor and retry once\n"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("### Extractor 1 quit unexpectedly (quit #2) while extracting " + stuck +
                     "; blacklist file and relaunch extractor\n"),
            std::string::npos)
      << log;
  // Every hung helper was ended; the third one serves on.
  const std::vector<pid_t> pids = f.FakePids();
  ASSERT_EQ(pids.size(), 3u) << f.Record();
  EXPECT_FALSE(Running(pids[0]));
  EXPECT_FALSE(Running(pids[1]));
  EXPECT_TRUE(Running(pids[2]));
}

TEST(ExtractorThreadTest, AnAnnouncedExitRelaunchesWithoutCountingAnAttempt) {
  ExtractorFixture f(kFakeExtractor, "willexit=file limit reached\n");
  const std::string a = f.File("a.txt", "a"), b = f.File("b.txt", "b");
  const int32_t before = ExtractorThread::sUnprocessedExtractorResults.load();
  f.indexer->SendExtractCommand(a.c_str(), 5);
  Tree first = f.NextResult();
  ASSERT_TRUE(first) << f.Log();
  EXPECT_EQ(PathOf(first.get()), a);
  // "ExtractorWillExit" is not posted; only the "FileContent" counts.
  EXPECT_EQ(ExtractorThread::sUnprocessedExtractorResults.load(), before + 1);
  f.indexer->Parts().extractors.ResultHandled();

  f.indexer->SendExtractCommand(b.c_str(), 5);
  Tree second = f.NextResult();
  ASSERT_TRUE(second) << f.Log();
  EXPECT_EQ(ElementName(second.get()), "FileContent");
  EXPECT_EQ(PathOf(second.get()), b);
  f.indexer->Parts().extractors.ResultHandled();
  EXPECT_FALSE(f.NextResult(0.3));

  const std::string log = f.Log();
  EXPECT_NE(log.find("### Extractor 1 quit voluntarily (file limit reached); relaunch extractor\n"),
            std::string::npos)
      << log;
  EXPECT_EQ(log.find("quit unexpectedly"), std::string::npos) << log;
  // Each helper got its params (index path, number, keep flag), and they were gone by the
  // time it was sent a command.
  const std::string record = f.Record();
  EXPECT_EQ(Count(record, "params " + f.package + "|1|0\n"), 2u) << record;
  EXPECT_NE(record.find("command " + a + " params=0\n"), std::string::npos) << record;
  EXPECT_NE(record.find("command " + b + " params=0\n"), std::string::npos) << record;
}

TEST(ExtractorThreadTest, AnswersThatAreNoDocumentsEndInABlacklistAfterAFewSends) {
  ExtractorFixture f(kFakeExtractor, "garbage=junk\n");
  const std::string junk = f.File("junk.txt", "j");
  f.indexer->SendExtractCommand(junk.c_str(), 5);
  Tree result = f.NextResult();
  ASSERT_TRUE(result) << f.Log();
  EXPECT_EQ(ElementName(result.get()), "BlacklistFile");
  EXPECT_EQ(PathOf(result.get()), junk);
  const int sends = ExtractorThread::kMaxResends + 1;
  EXPECT_NE(f.Log().find("### Extractor 1 got no answer for " + junk + " after " +
                         std::to_string(sends) + " sends; blacklist file\n"),
            std::string::npos)
      << f.Log();
  EXPECT_EQ(Count(f.Record(), "command " + junk + " "), size_t(sends)) << f.Record();
  EXPECT_FALSE(f.NextResult(0.3));
}

TEST(ExtractorThreadTest, WithoutAHelperEveryCommandStillGetsAResult) {
  ExtractorFixture f("");
  const std::string a = f.File("a.txt", "a"), b = f.File("b.txt", "b");
  const int32_t before = ExtractorThread::sUnprocessedExtractorResults.load();
  for (const std::string& path : {a, b}) {
    f.indexer->SendExtractCommand(path.c_str(), 5);
    Tree result = f.NextResult();
    ASSERT_TRUE(result) << f.Log();
    // Only the path: the queued extraction is released, the document has no text.
    EXPECT_EQ(ElementName(result.get()), "FileContent");
    EXPECT_EQ(PathOf(result.get()), path);
    EXPECT_FALSE(XMLHelper::GetElement(result.get(), "ContentSharedMem"));
    EXPECT_EQ(ExtractorThread::sUnprocessedExtractorResults.load(), before + 1);
    f.indexer->Parts().extractors.ResultHandled();
  }
  // One launch at the start and one per command.
  EXPECT_EQ(Count(f.Log(), "invalid extractor 1 path\n"), 3u) << f.Log();
  EXPECT_EQ(f.indexer->Parts().extractors.ThreadCount(), 1);
}

TEST(ExtractorThreadTest, ShutdownEndsABusyThreadAndItsHelperAtOnce) {
  ExtractorFixture f(kFakeExtractor, "hang=stuck\n");
  const std::string stuck = f.File("stuck.txt", "x");
  f.indexer->SendExtractCommand(stuck.c_str(), 300);
  f.indexer->SendExtractCommand(stuck.c_str(), 300);  // still queued at the stop
  ASSERT_TRUE(f.WaitForRecord("command " + stuck)) << f.Log();
  const std::vector<pid_t> pids = f.FakePids();
  ASSERT_EQ(pids.size(), 1u);

  const auto start = std::chrono::steady_clock::now();
  f.indexer->Parts().extractors.Stop();
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_LT(seconds, 10.0);
  EXPECT_EQ(f.indexer->Parts().extractors.RunningThreads(), 0);
  EXPECT_FALSE(Running(pids[0]));
  EXPECT_EQ(ExtractorThread::sAvailableExtractors.load(), 0);
  // Nothing is made up for the files the stop interrupted.
  EXPECT_FALSE(f.NextResult(0.3));
}

}  // namespace
