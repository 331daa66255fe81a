// query_bench: "Search" latency through the indexer's real query port (in process, loopback,
// the indexer's test client), by kind of search operator, over an engine filled directly
// with generated texts; the replies plain and zstd compressed; and, for the same queries,
// the engine's own time (query translation, Search, the stored-text stages, the limit).
// Prints p50/p95 latency and reply bytes per kind, the round trip less the client's own parse
// of the reply (the server's share), and the protocol/engine ratio at p50; then the round trip
// of a command the receiver thread answers itself (the transport's floor); the process's
// CPU time per plain search (what waiting threads that watch instead of sleeping cost); and
// the same searches cold: each right after the engine's cached records were dropped, as
// reopening the index drops them (a change of a document drops its own).
//   query_bench [--docs N] [--queries N] [--max-results N] [--kind TEXT] [--no-engine]
// --kind runs only the kinds whose name contains TEXT (for profiling one kind);
// --one-database makes the index one glass database, as earlier builds did, instead of shards
// (to compare the two in one build).
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <xapian.h>

#include "BenchWordCorpus.h"
#include "main/Indexer.h"
#include "tests/support/IndexerActionLoop.h"
#include "core/IndexerDocData.h"
#include "service/IndexerQueryTerms.h"
#include "service/QuorvalCommandReceiver.h"
#include "service/QuorvalListener.h"
#include "tests/support/QuorvalTestClient.h"
#include "bedrock/CFileSpec.h"
#include "bedrock/CLogFile.h"
#include "bedrock/CUTFConverter.h"
#include "bedrock/StMutexLocker.h"
#include "lexon/Quorval.h"
#include "quorvalopen/XMLHelper.h"

using Clock = std::chrono::steady_clock;
using benchcorpus::AddDocument;
using benchcorpus::Corpus;
using testsupport::QuorvalTestClient;

namespace {

double Micros(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

// User and system time of the whole process (every thread), in microseconds.
double ProcessCPUMicros() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e6 +
         double(u.ru_utime.tv_usec + u.ru_stime.tv_usec);
}

double At(std::vector<double> v, double q) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[size_t(q * double(v.size() - 1))];
}

struct Kind {
  const char* name;
  int op;
  std::vector<QVQuery> queries;  // one "Query" each
};

// 'count' queries of every kind, drawn from the corpus so that each finds something.
std::vector<Kind> MakeKinds(const Corpus& corpus, int count, std::mt19937& rng) {
  std::vector<Kind> kinds = {{"one word", 0, {}},       {"all words", 0, {}},
                             {"any word", 1, {}},       {"phrase", 2, {}},
                             {"proximity", 6, {}},      {"trailing wildcard", 4, {}},
                             {"regular expression", 8, {}}, {"anchored exact string", 7, {}},
                             {"exact string", 10, {}}};
  std::uniform_int_distribution<size_t> anyDoc(0, corpus.docs.size() - 1);
  for (Kind& kind : kinds) {
    for (int i = 0; i < count; ++i) {
      const auto& doc = corpus.docs[anyDoc(rng)];
      std::uniform_int_distribution<size_t> at(0, doc.size() - 4);
      const size_t p = at(rng);
      const std::string& a = corpus.words[size_t(doc[p])];
      const std::string& b = corpus.words[size_t(doc[p + 1])];
      const std::string& far = corpus.words[size_t(doc[p + 3])];
      std::string s;
      switch (kind.op) {
        case 0: s = kind.name[0] == 'o' ? a : a + " " + far; break;
        case 1: s = a + " " + far; break;
        case 2: s = a + " " + b; break;
        case 6: s = a + " " + far; break;
        case 4: s = a.substr(0, std::min<size_t>(a.size(), 5)) + "*"; break;
        case 8: s = a.substr(0, 3) + "[a-z]* " + b.substr(0, 4); break;
        default: s = a + " " + b; break;
      }
      QVQuery q;
      q.searchString = s;
      q.searchFields = 0xFFFFFFFFu;  // every field, as an absent "Fields" reads
      q.queryOperator = uint32_t(kind.op);
      q.proximity = kind.op == 6 ? 5 : 0;
      kind.queries.push_back(std::move(q));
    }
  }
  return kinds;
}

mxml_node_t* SearchCommand(int tag, const QVQuery& q, int maxResults) {
  mxml_node_t* root = mxmlNewElement(MXML_NO_PARENT, "QuorvalQuery");
  mxml_node_t* search = XMLHelper::AddElement(root, "Search");
  XMLHelper::AddInt(search, "Tag", tag);
  XMLHelper::AddInt(search, "MaxResults", maxResults);
  mxml_node_t* query = XMLHelper::AddElement(search, "Query");
  XMLHelper::AddString(query, "String", q.searchString);
  XMLHelper::AddInt(query, "SearchOperator", int32_t(q.queryOperator));
  if (q.proximity) XMLHelper::AddInt(query, "Proximity", int32_t(q.proximity));
  return root;
}

// What the indexer does with a search's terms, without the XML and the records.
// With `records`, the records of the kept results are read too (what a reply needs).
size_t EngineSearch(Quorval& engine, const QVQuery& q, int maxResults,
                    QuorvalDocDataFilter* records = nullptr) {
  std::vector<QuorvalQuery> queries;
  std::string log;
  QuorvalProtocol::Error error = QuorvalProtocol::kNoError;
  IndexerQueryTerms::BuildQVQuery({q}, queries, error, log, false);
  if (error) return 0;
  Quorval::ResultList results;
  bool ranked = true, excerpts = true;
  engine.Searcher().Search(queries, false, true, false, nullptr, results, ranked, excerpts);
  const int32_t limit = ranked ? maxResults : 0;
  bool hasRegex = false, hasUnanchored = false;
  for (const QuorvalQuery& query : queries) {
    for (const QuorvalSearchWord& w : query.words) {
      hasRegex = hasRegex || !w.regExp.empty();
      hasUnanchored = hasUnanchored || (w.HasUnanchoredExactString() && w.text.empty());
    }
  }
  if (hasRegex) engine.Searcher().RegExpStage(queries, results, hasUnanchored ? 0 : limit);
  if (hasUnanchored) engine.Searcher().UnanchoredExactStringStage(queries, results, limit);
  engine.Searcher().FilterStage(records, results, limit);
  return results.size();
}

// Takes every record, as the indexer's filter does with no filter set (the records are read,
// nothing is done with them).
class TakeAll : public QuorvalDocDataFilter {
public:
  void StartFilteringDocData(Quorval*) override {}
  bool FilterDocData(Quorval*, int, float, const char*, int size) override {
    bytes += size_t(size);
    return true;
  }
  void StopFilteringDocData(Quorval*) override {}
  size_t bytes = 0;
};

struct Figures {
  std::vector<double> micros;
  std::vector<double> server;  // the round trip less the client's parse of the reply
  std::vector<double> bytes;
  std::vector<double> hits;
};

// One round trip per query: send "Search", read its "FoundDocuments". With `cold`, the
// engine's cached records are dropped before each search (as reopening the index does).
Figures ProtocolRun(QuorvalTestClient& client, const Kind& kind, int maxResults, int& tag,
                    Quorval* cold = nullptr) {
  Figures f;
  for (const QVQuery& q : kind.queries) {
    // The indexer thread is waiting for its next action: the engine is not in use.
    if (cold) cold->Searcher().ForgetCachedRecords();
    const auto start = Clock::now();
    client.Send(SearchCommand(++tag, q, maxResults));
    XMLTree reply(client.Receive(30));
    f.micros.push_back(Micros(Clock::now() - start));
    f.server.push_back(f.micros.back() - client.LastParseMicros());
    if (!reply) {
      std::fprintf(stderr, "no reply to a %s search\n", kind.name);
      std::exit(1);
    }
    f.bytes.push_back(double(client.LastReceivedBytes()));
    int n = 0;
    mxml_node_t* found = QuorvalTestClient::Find(reply.get(), "FoundDocuments");
    for (mxml_node_t* c = found ? mxmlGetFirstChild(found) : nullptr; c; c = mxmlGetNextSibling(c)) {
      if (mxmlGetType(c) == MXML_ELEMENT && std::strcmp(mxmlGetElement(c), "Document") == 0) ++n;
    }
    f.hits.push_back(n);
  }
  return f;
}

std::vector<QuorvalCommandReceiver*> Receivers(Indexer& indexer) {
  std::vector<QuorvalCommandReceiver*> out;
  StMutexLocker lock(indexer.Parts().service.Clients().ListenerMutex());
  QuorvalListener* listener = *indexer.Parts().service.Clients().ListenerSlot();
  if (!listener) return out;
  StMutexLocker listLock(static_cast<CMutex*>(nullptr));
  for (CThread* thread : *listener->GetConnectionThreadList(listLock)) {
    out.push_back(dynamic_cast<QuorvalCommandReceiver*>(thread));
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  int docCount = 10000, queryCount = 200, maxResults = 100;
  std::string kindFilter;
  bool engineRun = true, oneDatabase = false;
  for (int i = 1; i < argc; ++i) {
    const std::string flag = argv[i];
    if (flag == "--no-engine") {
      engineRun = false;
      continue;
    }
    if (flag == "--one-database") {
      oneDatabase = true;
      continue;
    }
    if (i + 1 >= argc) break;
    const std::string text = argv[++i];
    const int value = std::atoi(text.c_str());
    if (flag == "--docs") docCount = std::max(100, value);
    else if (flag == "--queries") queryCount = std::max(1, value);
    else if (flag == "--max-results") maxResults = std::max(0, value);
    else if (flag == "--kind") kindFilter = text;
  }
  char folder[] = "/tmp/qvquerybench.XXXXXX";
  if (!mkdtemp(folder)) return 1;
  CLogFile log;
  log.OpenLogFile(CFileSpec(std::string(folder) + "/service.log"));
  // Left alive to the end: client threads that might still be finishing use it.
  Indexer& indexer = *new Indexer("/opt/quorval/bin/QVFileIndexer", {});
  indexer.SetLogForTest(&log);

  std::mt19937 rng(14);
  const auto fillStart = Clock::now();
  Corpus corpus(docCount, rng);
  std::unique_ptr<Quorval> engine(Quorval::New());
  int major = 3, minor = 0;
  const std::string package = std::string(folder) + "/Bench.qvindex";
  if (oneDatabase) {  // the engine opens an existing database of the folder as one shard
    ::mkdir(package.c_str(), 0700);
    Xapian::WritableDatabase(package + "/Index", Xapian::DB_CREATE | Xapian::DB_BACKEND_GLASS).close();
  }
  engine->OpenOrCreate(0x51725674, 0x496E6478, &major, &minor, package.c_str(), "Index", 1, 9, -1,
                       &indexer.Parts().package.DocDataCallbacks(), &indexer.Parts().package.DocDataCallbacks(),
                       true, false, 1, "", 1);
  for (size_t i = 0; i < corpus.docs.size(); ++i) {
    AddDocument(*engine, "/docs/" + std::to_string(i / 100) + "/" + std::to_string(i) + ".txt",
                corpus.Text(i));
  }
  engine->Commit();
  std::printf("index: %d documents%s, filled in %.1f s; %d queries per kind, MaxResults %d\n",
              docCount, oneDatabase ? " in one database" : "", Micros(Clock::now() - fillStart) / 1e6,
              queryCount, maxResults);

  indexer.Parts().package.SetEngineForTest(engine.get());
  Indexer::IndexedLocation location;
  location.Enabled = true;
  location.Path = u"/docs";
  indexer.Settings().IndexedLocations.push_back(location);
  indexer.Parts().service.StartQueryListener();

  // The indexer thread, as its loop runs it (it answers logins and searches).
  testsupport::IndexerActionLoop indexerLoop(indexer);

  QuorvalTestClient plain, packed;
  if (!plain.Open(indexer.Parts().service.QueryPort()) || !packed.Open(indexer.Parts().service.QueryPort())) {
    std::fprintf(stderr, "the query port did not answer\n");
    return 1;
  }
  for (int i = 0; i < 500 && Receivers(indexer).size() < 2; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  for (QuorvalCommandReceiver* receiver : Receivers(indexer)) receiver->SetLoggedIn(true);
  mxml_node_t* compression = mxmlNewElement(MXML_NO_PARENT, "EnableCompression");
  XMLHelper::AddString(compression, "Method", "zstd");
  packed.Send(compression);

  const std::vector<Kind> kinds = MakeKinds(corpus, queryCount, rng);
  std::printf("\n%-22s %5s | %8s %8s %8s %8s | %8s %8s %8s | %8s %8s %8s | %6s %6s %6s | %6s | "
              "%8s %8s | %6s %6s\n",
              "kind", "hits", "plain50", "p95", "server50", "bytes", "zstd50", "server50", "bytes",
              "engine50", "p95", "+records", "ratio", "server", "zstd", "cpu/q", "cold50",
              "+records", "srv/+r", "cold");
  int tag = 0;
  const auto runStart = Clock::now();
  for (const Kind& kind : kinds) {
    if (!kindFilter.empty() && std::strstr(kind.name, kindFilter.c_str()) == nullptr) continue;
    Kind warm{kind.name, kind.op, {kind.queries.begin(), kind.queries.begin() + std::min<size_t>(kind.queries.size(), 20)}};
    ProtocolRun(plain, warm, maxResults, tag);  // warm the caches
    const double cpuStart = ProcessCPUMicros();
    const Figures p = ProtocolRun(plain, kind, maxResults, tag);
    const double cpuPerSearch = (ProcessCPUMicros() - cpuStart) / double(kind.queries.size());
    const Figures z = ProtocolRun(packed, kind, maxResults, tag);
    std::vector<double> engineMicros, recordMicros, coldRecordMicros;
    TakeAll takeAll;
    for (const QVQuery& q : kind.queries) {
      if (!engineRun) break;
      auto start = Clock::now();
      EngineSearch(*engine, q, maxResults);
      engineMicros.push_back(Micros(Clock::now() - start));
      start = Clock::now();
      EngineSearch(*engine, q, maxResults, &takeAll);
      recordMicros.push_back(Micros(Clock::now() - start));
    }
    // Cold last: dropping the records drops those of every query.
    for (const QVQuery& q : kind.queries) {
      if (!engineRun) break;
      engine->Searcher().ForgetCachedRecords();
      const auto start = Clock::now();
      EngineSearch(*engine, q, maxResults, &takeAll);
      coldRecordMicros.push_back(Micros(Clock::now() - start));
    }
    const Figures c = ProtocolRun(plain, kind, maxResults, tag, engine.get());
    const double e50 = std::max(At(engineMicros, 0.5), 1.0);
    const double r50 = std::max(At(recordMicros, 0.5), 1.0);
    const double rc50 = std::max(At(coldRecordMicros, 0.5), 1.0);
    std::printf("%-22s %5.0f | %8.0f %8.0f %8.0f %8.0f | %8.0f %8.0f %8.0f | %8.0f %8.0f %8.0f | "
                "%5.2fx %5.2fx %5.2fx | %6.0f | %8.0f %8.0f | %5.2fx %5.2fx\n",
                kind.name, At(p.hits, 0.5), At(p.micros, 0.5), At(p.micros, 0.95),
                At(p.server, 0.5), At(p.bytes, 0.5), At(z.micros, 0.5), At(z.server, 0.5),
                At(z.bytes, 0.5), At(engineMicros, 0.5), At(engineMicros, 0.95),
                At(recordMicros, 0.5), At(p.micros, 0.5) / e50, At(p.server, 0.5) / e50,
                At(z.micros, 0.5) / e50, cpuPerSearch, At(c.server, 0.5), At(coldRecordMicros, 0.5),
                At(p.server, 0.5) / r50, At(c.server, 0.5) / rc50);
    std::fflush(stdout);
  }
  // The transport's floor: a command the receiver thread answers itself (no indexer thread).
  std::vector<double> ping;
  for (int i = 0; i < queryCount; ++i) {
    mxml_node_t* root = mxmlNewElement(MXML_NO_PARENT, "QuorvalQuery");
    XMLHelper::AddInt(XMLHelper::AddElement(root, "GetSearchProgress"), "Tag", ++tag);
    const auto start = Clock::now();
    plain.Send(root);
    XMLTree reply(plain.Receive(30));
    ping.push_back(Micros(Clock::now() - start));
  }
  std::printf("%-22s %5s | %8.0f %8.0f   (GetSearchProgress round trip)\n", "ping", "-",
              At(ping, 0.5), At(ping, 0.95));
  std::printf("\nhits: median documents per reply; server: the round trip less the client's\n"
              "parse of the reply; plain: each query's first run (records cached by earlier\n"
              "searches where they overlap), zstd: the same queries again;\n"
              "engine: query translation, Search, the stored-text stages, the limit (no record);\n"
              "+records: the engine with the kept results' records read (the second run of the\n"
              "query in a row; its records cached by the protocol runs);\n"
              "ratio: protocol p50 / engine p50 (target < 2x); server: its server50 / engine p50\n"
              "cpu/q: the process's CPU time (client and server threads) per plain search\n"
              "cold: each search after the engine's cached records were dropped (as reopening\n"
              "the index does): plain server50, +records; srv/+r: server50 / +records p50,\n"
              "plain and cold\n"
              "searches ran in %.1f s\n", Micros(Clock::now() - runStart) / 1e6);

  plain.Close();
  packed.Close();
  indexerLoop.Stop();
  indexer.Parts().service.AbortQueryListener();
  while (QuorvalCommandReceiver::LiveCount() > 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  indexer.Parts().package.SetEngineForTest(nullptr);
  engine->Close();
  indexer.SetLogForTest(nullptr);
  std::string command = std::string("rm -rf '") + folder + "'";
  return std::system(command.c_str()) == 0 ? 0 : 1;
}
