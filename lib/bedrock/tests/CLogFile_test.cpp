/*
 * Tests the log file's promises: lines stay whole under concurrent writers, the size limit holds,
 * and text that no longer fits moves the current file to ".old". The stress test makes each line
 * verifiable from its own content, so a torn or mixed line can be recognised after the threads are
 * done. The other tests compare the file's exact text, including line feeds, time stamps and cut
 * lines.
 */
#include "bedrock/CLogFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <regex>
#include <sstream>
#include <thread>
#include <vector>

#include "testsupport/TempFolder.h"
#include "toolbelt/HierarchicalException.h"
#include "bedrock/LogOptions.h"

namespace {

// A line that proves itself whole: "<thread> <seq> <payload> <length of the payload>".
std::string Payload(int thread, int seq) {
  // Between 20 and 319 characters, one letter per thread. Thread 1 with seq 2 gives 20 + (131 +
  // 34) % 300 = 185 times 'b'.
  return std::string(size_t(20 + (thread * 131 + seq * 17) % 300), char('a' + thread));
}

bool IsWholeLine(const std::string& line) {
  std::istringstream in(line);
  int thread = -1, seq = -1;
  std::string payload;
  size_t length = 0;
  if (!(in >> thread >> seq >> payload >> length)) return false;
  // Anything after the length means that two lines ran together.
  std::string rest;
  if (in >> rest) return false;
  // The payload is computed afresh from the two numbers, so a byte from another thread or a
  // missing piece shows.
  return thread >= 0 && thread < 26 && payload == Payload(thread, seq) && length == payload.size();
}

TEST(CLogFile, StaysUnderItsLimitWithWholeLinesFromManyThreads) {
  testsupport::TempFolder folder;
  CLogFile log;
  const long long limit = 8388608;
  log.OpenLogFile(CFileSpec(folder.Join("QuorvalIndexer.log")), limit);
  const int threads = 8;
  // More than the two files of 8 MiB can hold together, so the log has to roll over while the
  // threads are writing.
  const long long perThread = 20LL * 1000 * 1000 / threads;  // 20 MB in all
  std::vector<std::thread> writers;
  for (int t = 0; t < threads; ++t) {
    writers.emplace_back([&log, t, perThread, limit] {
      long long written = 0;
      for (int seq = 0; written < perThread; ++seq) {
        std::string payload = Payload(t, seq);
        // Odd lines take the formatting path and even ones go straight to the underlying file, so
        // the two ways in are mixed within each thread.
        if (seq % 2) {
          log.Log("%d %d %s %zu\n", t, seq, payload.c_str(), payload.size());
        } else {
          log.GetFile()->Write(std::to_string(t) + " " + std::to_string(seq) + " " + payload + " " +
                               std::to_string(payload.size()) + "\n");
        }
        // The 12 stands roughly for the numbers, spaces and line feed around the payload; the
        // total need not be exact.
        written += (long long)payload.size() + 12;
        if (seq % 4096 == 0) {
          EXPECT_LE(log.GetSize(), limit);
        }
      }
    });
  }
  for (std::thread& w : writers) w.join();
  log.Close();

  for (const std::string& name : {std::string("QuorvalIndexer.log"), std::string("QuorvalIndexer.log.old")}) {
    std::string text = testsupport::ReadWholeFile(folder.Join(name));
    EXPECT_GT(text.size(), 0u) << name;
    EXPECT_LE((long long)text.size(), limit) << name;
    ASSERT_EQ(text.back(), '\n') << name;
    std::istringstream lines(text);
    std::string line;
    long count = 0;
    while (std::getline(lines, line)) {
      ASSERT_TRUE(IsWholeLine(line)) << name << ": torn line: " << line.substr(0, 80);
      ++count;
    }
    EXPECT_GT(count, 1000) << name;
  }
  // Lines dropped with an older ".old" file do not count as lost.
  EXPECT_EQ(log.GetLostLines(), 0);
}

TEST(CLogFile, LinesAndTimeStamps) {
  testsupport::TempFolder folder;
  CLogFile log;
  log.OpenLogFile(CFileSpec(folder.Join("a.log")), CLogFile::kDefaultLimit);
  EXPECT_EQ(log.GetOptions(), 0u);
  log.SetOptions(LogOptions::kStartupOptions);
  EXPECT_TRUE(log.HasOption(0x80));
  EXPECT_FALSE(log.HasOption(0x02));
  log.Log("plain %d", 1);              // line feed added
  // A line feed already in the format is not doubled.
  log.TimedLog("SIGTERM (pid=%d)\n", 42);
  // The leading 3 asks for three decimals of a second in the stamp.
  log.TimedLog(3, "fine %s\n", "grained");
  // Even an empty text makes a line, the bare line feed at the end of the pattern.
  log.Log("%s", "");
  log.Close();
  log.Log("after close\n");            // lost, not a crash
  EXPECT_EQ(log.GetLostLines(), 1);

  std::string text = testsupport::ReadWholeFile(folder.Join("a.log"));
  std::regex expected(
      "plain 1\n"
      "\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d SIGTERM \\(pid=42\\)\n"
      "\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3} fine grained\n"
      "\n");
  EXPECT_TRUE(std::regex_match(text, expected)) << text;
  struct stat st;
  ASSERT_EQ(stat(folder.Join("a.log").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(CLogFile, ReopeningAppendsAndAnOverlongLineIsCut) {
  testsupport::TempFolder folder;
  CFileSpec spec(folder.Join("small.log"));
  {
    CLogFile log;
    // The log is closed at the end of this block, so the next open meets an existing file and must
    // append to it.
    log.OpenLogFile(spec, 100);
    log.Log("first");
  }
  CLogFile log;
  log.OpenLogFile(spec, 100);
  log.Log("second");
  EXPECT_EQ(testsupport::ReadWholeFile(spec.GetFullPath()), "first\nsecond\n");
  // The 13 bytes already there move to ".old" first. The new line is then cut to the limit of 100:
  // 99 times 'x' and the line feed, which is kept so that the file still ends in a whole line.
  log.Log("%s", std::string(250, 'x').c_str());
  std::string text = testsupport::ReadWholeFile(spec.GetFullPath());
  EXPECT_EQ(text, std::string(99, 'x') + "\n");
  EXPECT_EQ(testsupport::ReadWholeFile(spec.GetFullPath() + ".old"), "first\nsecond\n");
  EXPECT_THROW(log.OpenLogFile(CFileSpec(folder.Join("no/folder/x.log")), 100), HierarchicalException);
  // The failed open has also closed the log that was open before.
  EXPECT_FALSE(log.IsOpen());
}

}  // namespace
