// What the tests of raw clients share (hostile, oversized or malformed commands sent as bytes):
// RawClientTarget, a real QVFileIndexer over a folder of small text files with its update at
// launch done and its idle memory measured, and the stream framing such a client writes by
// hand. A test helper; owned by one thread.
#pragma once

#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "bedrock/CDataCompressor.h"
#include "tests/support/IndexUpdateRun.h"
#include "tests/support/ProcessMemory.h"
#include "tests/support/QuorvalTestClient.h"

namespace testsupport {

// The header line of a stream document: "QVXML/1 <method> <body bytes> <XML bytes>\n".
inline std::string FrameHeader(int method, size_t body, size_t xml) {
  return "QVXML/1 " + std::to_string(method) + " " + std::to_string(body) + " " + std::to_string(xml) + "\n";
}

// `xml` compressed with `method` (CDataCompressor's methods).
inline std::string CompressedBody(int method, const std::string& xml) {
  std::string body;
  CDataCompressor compressor;
  compressor.Compress(method, xml.data(), xml.size(), body);
  return body;
}

// A whole document as a client sends it: the header line, then `xml`, compressed unless
// `method` is none.
inline std::string FramedDocument(int method, const std::string& xml) {
  const std::string body = method == CDataCompressor::kNone ? xml : CompressedBody(method, xml);
  return FrameHeader(method, body.size(), xml.size()) + body;
}

// A search command for the query string `text`, written by hand (no XML escaping: raw).
inline std::string SearchCommand(const std::string& text, int tag) {
  return "<QuorvalQuery><Search><Tag>" + std::to_string(tag) + "</Tag><Query><String>" + text +
         "</String></Query></Search></QuorvalQuery>";
}

class RawClientTarget {
public:
  using Files = std::vector<std::pair<std::string, std::string>>;  // name, text

  // An index package named `packageName` whose one location holds `files` (contents indexed).
  RawClientTarget(const std::string& packageName, const Files& files)
      : mIndex(mFolder.Join(packageName)), mDocs(mFolder.Join("docs")) {
    ::mkdir(mDocs.c_str(), 0755);
    for (const auto& [name, text] : files) mFolder.WriteFile("docs/" + name, text);
    mIndex.WriteLocations({{mDocs, 0xFFFFFFFF}});
    mRun = std::make_unique<IndexUpdateRun>(mIndex);
  }

  // True once the update at launch ended (names and contents); the idle memory is measured
  // then, and the peak reset.
  bool Ready() {
    if (!mRun->Started() || !mRun->WaitForLog("...Done\n", 2, 120)) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the update's buffers let go
    MeasureIdle();
    return true;
  }
  // Takes the indexer's resident memory now as its idle figure, and resets its peak.
  void MeasureIdle() {
    idleMB = Memory().RssMB();
    ResetPeakMemory(mRun->Pid());
  }

  IndexUpdateRun& Run() { return *mRun; }
  const std::string& Docs() const { return mDocs; }
  uint16_t Port() const { return mRun->QueryPort(); }
  ResidentMemory Memory() const { return MemoryOf(mRun->Pid()); }
  bool Alive() const { return ::kill(mRun->Pid(), 0) == 0 && Memory().rssKB > 0; }

  // Seconds a fresh client needs to be greeted and answered "GetIndexInfo"; -1 without answer.
  double FreshClientSeconds() {
    const auto start = std::chrono::steady_clock::now();
    const auto since = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); };
    QuorvalTestClient client;
    if (!client.Open(Port())) return -1;
    const double greeted = since();
    client.Send(QuorvalTestClient::Command("QuorvalQuery", "GetIndexInfo", {{"Tag", "4"}}));
    ReceivedReply reply(client.Receive(10));
    if (reply.Text("Tag") != "4") return -1;
    std::printf("fresh client greeted in %.1f ms, answered in %.1f ms\n", greeted * 1000, since() * 1000);
    return since();
  }

  double idleMB = 0;  // resident memory when idle, in MB

private:
  TempFolder mFolder;
  TestIndexPackage mIndex;
  std::string mDocs;
  std::unique_ptr<IndexUpdateRun> mRun;
};

}  // namespace testsupport
