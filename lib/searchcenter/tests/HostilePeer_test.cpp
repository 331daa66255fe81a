// The engine as a client of an indexer it does not trust: a hostile peer (the real greeting
// and framing) answers with decompression bombs, millions of rows, silence or answers to
// nothing asked, beside a real QVFileIndexer. Every search ends with the hostile source
// failed, the real index lists all its rows each time, and the process's memory stays near
// where it was (figures printed).
#include <gtest/gtest.h>

#include <zstd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

#include "EngineTestSupport.h"
#include "FolderIndexer.h"
#include "ScriptedServer.h"
#include "common/QuorvalProtocol.h"
#include "quorvalopen/XMLHelper.h"

namespace QP = QuorvalProtocol;
using enginetest::Engine;
using enginetest::FolderIndexer;
using enginetest::SourceEvent;

namespace {

constexpr size_t kMiB = 1024 * 1024;

// The process's resident memory now and at its peak since the last ResetPeak (kB).
size_t StatusKB(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(field, 0) == 0) return size_t(std::stoull(line.substr(std::strlen(field))));
  }
  return 0;
}
void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

// One zstd frame of prefix + count × unit + suffix, made piece by piece so that the peer never
// holds the text it announces (240 MB of "<b/>" fit in about 23 KB).
std::string CompressedRepeat(const std::string& prefix, const std::string& unit, size_t count,
                             const std::string& suffix, size_t* length) {
  ZSTD_CCtx* cctx = ZSTD_createCCtx();
  ZSTD_CCtx_setParameter(cctx, ZSTD_c_compressionLevel, 3);
  ZSTD_CCtx_setParameter(cctx, ZSTD_c_checksumFlag, 1);
  std::string out, piece(1 << 16, '\0');
  auto feed = [&](const std::string& in, ZSTD_EndDirective end) {
    ZSTD_inBuffer src{in.data(), in.size(), 0};
    for (;;) {
      ZSTD_outBuffer dst{piece.data(), piece.size(), 0};
      const size_t left = ZSTD_compressStream2(cctx, &dst, &src, end);
      out.append(piece.data(), dst.pos);
      if (end == ZSTD_e_end ? left == 0 : src.pos == src.size) break;
    }
  };
  std::string block;
  const size_t perBlock = kMiB / unit.size();
  for (size_t i = 0; i < perBlock; ++i) block += unit;
  feed(prefix, ZSTD_e_continue);
  size_t done = 0;
  for (; done + perBlock <= count; done += perBlock) feed(block, ZSTD_e_continue);
  std::string rest;
  for (; done < count; ++done) rest += unit;
  feed(rest + suffix, ZSTD_e_end);
  ZSTD_freeCCtx(cctx);
  *length = prefix.size() + count * unit.size() + suffix.size();
  return out;
}

// The framing of the transport, written by hand for a body made elsewhere.
void SendCompressed(CNetConnection& c, const std::string& body, size_t xmlLength) {
  c.Write(
      "QVXML/1 2 " + std::to_string(body.size()) + " " + std::to_string(xmlLength) + "\n" + body,
      20);
}

enum class Hostile {
  kIndexInfoBomb,     // 240 MB of "<b/>" as the answer to "GetIndexInfo"
  kFoundBomb,         // the same inside "FoundDocuments"
  kTinyRows,          // 3.4 million "<Document/>" in a ranked answer
  kTinyRowsUnranked,  // the same, said to be unranked (the indexer then sends every match)
  kSilent,            // answers nothing after the index info
  kHeaderThenSilent,  // a header announcing a document, then nothing
  kUnasked,           // answers only with tags never asked
};

struct Case {
  const char* name;
  Hostile hostile;
  bool failed;  // the hostile source ends failed (else it stays, its rows cut)
};

const char* const kRowsBombPrefix = "<QuorvalQueryResult><FoundDocuments><Tag>";

void ServeHostile(CNetConnection& c, Hostile hostile) {
  ScriptedServer::Greet(c);
  mxml_node_t* command = nullptr;
  XMLTree info = ScriptedServer::ReadQuery(c, QP::getIndexInfo, &command);
  int32_t tag = 0;
  XMLHelper::GetInt(command, QP::tag, tag);
  size_t length = 0;
  if (hostile == Hostile::kIndexInfoBomb) {
    const std::string body =
        CompressedRepeat("<QuorvalQueryResult><IndexInfo><Tag>" + std::to_string(tag) + "</Tag>",
                         "<b/>", 60 * kMiB, "</IndexInfo></QuorvalQueryResult>", &length);
    SendCompressed(c, body, length);
    ScriptedServer::Linger(c, 60);
    return;
  }
  ScriptedServer::AnswerIndexInfo(c, tag, 3, "challenge");
  int32_t unasked = 900000;
  while (XMLTree document = ScriptedServer::ReadDocument(c)) {
    mxml_node_t* search = XMLHelper::GetElement(document.get(), QP::search);
    if (!search) continue;
    XMLHelper::GetInt(search, QP::tag, tag);
    const std::string head = kRowsBombPrefix + std::to_string(tag) + "</Tag>";
    switch (hostile) {
      case Hostile::kFoundBomb: {
        const std::string body = CompressedRepeat(
            head, "<b/>", 60 * kMiB, "</FoundDocuments></QuorvalQueryResult>", &length);
        SendCompressed(c, body, length);
        break;
      }
      case Hostile::kTinyRows:
      case Hostile::kTinyRowsUnranked: {
        const std::string tail = hostile == Hostile::kTinyRows
                                     ? "</FoundDocuments></QuorvalQueryResult>"
                                     : "<ResultsAreRanked>false</ResultsAreRanked>"
                                       "</FoundDocuments></QuorvalQueryResult>";
        const std::string body = CompressedRepeat(head, "<Document/>", 3400000, tail, &length);
        SendCompressed(c, body, length);
        break;
      }
      case Hostile::kHeaderThenSilent:
        c.Write(std::string("QVXML/1 0 5000 5000\n"), 20);
        break;
      case Hostile::kUnasked:
        // Until the engine hangs up (the write then fails and the script ends).
        for (;;) {
          XMLTree reply = AdoptXMLTree(XMLHelper::AddElement(nullptr, QP::quorvalQueryResult));
          mxml_node_t* found = XMLHelper::AddElement(reply.get(), QP::foundDocuments);
          XMLHelper::AddInt(found, QP::tag, unasked++);
          ScriptedServer::SendDocument(c, std::move(reply));
          std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
      default:
        break;  // silent
    }
  }
}

class HostilePeer : public ::testing::TestWithParam<Case> {
 protected:
  static void SetUpTestSuite() {
    sReal = new FolderIndexer(FolderIndexer::Files{
        {"one.txt", "apple orchard"}, {"two.txt", "apple pie"}, {"sub/three.txt", "apple tree"}});
  }
  static void TearDownTestSuite() {
    delete sReal;
    sReal = nullptr;
  }
  static FolderIndexer* sReal;
};
FolderIndexer* HostilePeer::sReal = nullptr;

constexpr int kReplyTimeout = 3;
constexpr uint32_t kMaxResults = 1000;
constexpr int32_t kRealRows = 3;

TEST_P(HostilePeer, TheSearchEndsWithTheHostileSourceFailedAndTheRealIndexListsAll) {
  const Case& c = GetParam();
  ASSERT_GT(sReal->port, 0);
  ScriptedServer hostile([&](CNetConnection& conn) { ServeHostile(conn, c.hostile); });
  Engine engine(kReplyTimeout);
  testsupport::TempFolder logs;
  const std::string logPath = logs.Join("engine.log");
  QVSetLogPath(engine.center, logPath.c_str());
  QVSourceRef real = enginetest::ConnectIndex(engine, sReal->port);
  ASSERT_TRUE(real);
  {
    // The real index is indexed at its launch: its rows are all there before the peer comes.
    QVSearchRef warm = QVNewSearch(engine.center, 0, true, 0, nullptr, nullptr);
    ASSERT_TRUE(enginetest::RunUntil(engine, warm, {real}, "apple", kRealRows));
    QVReleaseSearch(warm);
  }
  const size_t idleKB = StatusKB("VmRSS:");
  ResetPeak();
  const auto start = std::chrono::steady_clock::now();

  QVSourceRef server =
      QVAddSource(engine.center, "127.0.0.1", hostile.Port(), false, true, nullptr);
  QVSourceRef index = nullptr;
  bool serverFailed = false;
  auto watch = [&](const SourceEvent& e) {
    if (e.kind == kQVSourceKindIndex && e.source != real &&
        e.availability == kQVAvailabilityAvailable)
      index = e.source;
    if (e.source == server && e.reason == kQVReasonProtocolError) serverFailed = true;
  };
  ASSERT_TRUE(engine.WaitForEvent(
      [&](const SourceEvent& e) {
        watch(e);
        return index != nullptr || serverFailed;
      },
      60));

  QVSearchRef search = QVNewSearch(engine.center, 0, true, 0, nullptr, nullptr);
  QVSearchAddSource(search, real);
  if (index) QVSearchAddSource(search, index);
  QVSetSimpleSearchString(search, "apple", 0xFFFF);
  QVPerformSearch(search, false, kMaxResults, 0.0);
  ASSERT_TRUE(engine.WaitFor([&] { return enginetest::Counts(search).finished == 1; }, 120));
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (c.failed && !serverFailed) {
    engine.WaitForEvent(
        [&](const SourceEvent& e) {
          watch(e);
          return serverFailed;
        },
        30);
  }
  const size_t peakKB = StatusKB("VmHWM:");

  // Every row of the real index is there; a hostile row list was cut to what was asked.
  int32_t realRows = 0;
  const int32_t listed = enginetest::Counts(search).listed;
  for (int32_t row = 0; row < listed; ++row) {
    const char* path = nullptr;
    QVSourceRef source = nullptr;
    QVGetMatchInfos(search, row, 0, nullptr, &path, nullptr, nullptr, nullptr, nullptr, nullptr,
                    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    realRows += path && std::string(path).find(sReal->folder.Path()) == 0;
    (void)source;
  }
  EXPECT_EQ(realRows, kRealRows);
  const QVSourceInfos infos = engine.Infos(server);
  if (c.failed) {
    EXPECT_TRUE(serverFailed);
    EXPECT_EQ(infos.connectionAttemptState, 2);
    EXPECT_EQ(listed, kRealRows);
  } else {
    EXPECT_EQ(infos.availability, kQVAvailabilityAvailable);
    EXPECT_EQ(listed, kRealRows + int32_t(kMaxResults + kMaxResults / 16 + 16));
  }
  // The engine's log says why the peer was dropped.
  const std::string log = testsupport::ReadWholeFile(logPath);
  const std::string port = ":" + std::to_string(hostile.Port());
  std::string said;
  for (size_t at = log.find(port); at != std::string::npos; at = log.find(port, at + 1)) {
    const size_t end = log.find("\n\n", at);
    said = log.substr(at, end == std::string::npos ? std::string::npos : end - at);
  }
  if (c.failed) { EXPECT_NE(said.find("ended, reason 4"), std::string::npos) << log; }
  std::printf("[ hostile ] %s\n", said.c_str());
  std::printf(
      "[ hostile ] %-18s search ended after %.2f s; RSS idle %zu MB, peak %zu MB (+%zd MB)\n",
      c.name, seconds, idleKB / 1024, peakKB / 1024, (ssize_t(peakKB) - ssize_t(idleKB)) / 1024);
  // The bound: the engine stays within 100 MB of its idle memory.
  EXPECT_LT(peakKB, idleKB + 100 * 1024);
  QVReleaseSearch(search);
}

INSTANTIATE_TEST_SUITE_P(
    Bombs, HostilePeer,
    ::testing::Values(Case{"IndexInfoBomb", Hostile::kIndexInfoBomb, true},
                      Case{"FoundDocumentsBomb", Hostile::kFoundBomb, true},
                      Case{"TinyRows", Hostile::kTinyRows, true},
                      Case{"TinyRowsUnranked", Hostile::kTinyRowsUnranked, false},
                      Case{"Silent", Hostile::kSilent, true},
                      Case{"HeaderThenSilent", Hostile::kHeaderThenSilent, true},
                      Case{"UnaskedTags", Hostile::kUnasked, true}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// A peer that is slow but alive, as a busy indexer is: it answers "GetSearchProgress" at once
// and the search only after three reply time-outs. The session asks for those signs of life
// and keeps it: the search ends with its row, the source stays connected.
TEST(SlowPeer, APeerThatAnswersItsProbesIsKeptThroughALongSearch) {
  constexpr int kTimeout = 2;
  std::atomic<int> probes{0};
  ScriptedServer peer([&](CNetConnection& c) {
    ScriptedServer::Greet(c);
    mxml_node_t* command = nullptr;
    XMLTree info = ScriptedServer::ReadQuery(c, QP::getIndexInfo, &command);
    int32_t tag = 0;
    XMLHelper::GetInt(command, QP::tag, tag);
    ScriptedServer::AnswerIndexInfo(c, tag, 3, "challenge");
    int32_t searchTag = 0;
    auto due = std::chrono::steady_clock::time_point::max();
    for (;;) {
      if (std::chrono::steady_clock::now() >= due) {
        XMLTree reply = AdoptXMLTree(XMLHelper::AddElement(nullptr, QP::quorvalQueryResult));
        mxml_node_t* found = XMLHelper::AddElement(reply.get(), QP::foundDocuments);
        XMLHelper::AddInt(found, QP::tag, searchTag);
        mxml_node_t* doc = XMLHelper::AddElement(found, QP::document);
        XMLHelper::AddInt(doc, QP::documentID, 1);
        XMLHelper::AddString(doc, QP::documentPath, "/slow/answer.txt");
        ScriptedServer::SendDocument(c, std::move(reply));
        due = std::chrono::steady_clock::time_point::max();
      }
      if (!c.WaitReadable(100)) continue;
      XMLTree document = ScriptedServer::ReadDocument(c);
      if (!document) return;
      if (mxml_node_t* search = XMLHelper::GetElement(document.get(), QP::search)) {
        XMLHelper::GetInt(search, QP::tag, searchTag);
        due = std::chrono::steady_clock::now() + std::chrono::seconds(3 * kTimeout);
      }
      if (mxml_node_t* progress = XMLHelper::GetElement(document.get(), QP::getSearchProgress)) {
        ++probes;
        XMLTree reply = AdoptXMLTree(XMLHelper::AddElement(nullptr, QP::quorvalQueryResult));
        mxml_node_t* answer = XMLHelper::AddElement(reply.get(), QP::searchProgress);
        XMLHelper::GetInt(progress, QP::tag, tag);
        XMLHelper::AddInt(answer, QP::tag, tag);
        XMLHelper::AddInt(answer, QP::searchProgressAction, 2);
        ScriptedServer::SendDocument(c, std::move(reply));
      }
    }
  });
  Engine engine(kTimeout);
  QVSourceRef index = enginetest::ConnectIndex(engine, peer.Port());
  ASSERT_TRUE(index);
  QVSearchRef search = QVNewSearch(engine.center, 0, true, 0, nullptr, nullptr);
  QVSearchAddSource(search, index);
  QVSetSimpleSearchString(search, "word", 0xFFFF);
  QVPerformSearch(search, false, 100, 0.0);
  ASSERT_TRUE(engine.WaitFor([&] { return enginetest::Counts(search).finished == 1; }, 60));
  const enginetest::SearchCounts counts = enginetest::Counts(search);
  EXPECT_EQ(counts.listed, 1);
  EXPECT_EQ(counts.status, 0);
  EXPECT_GE(probes.load(), 2);
  EXPECT_EQ(engine.Infos(index).availability, kQVAvailabilityAvailable);
  for (const SourceEvent& e : engine.Drain()) EXPECT_EQ(e.reason, 0);
  QVReleaseSearch(search);
}

}  // namespace
