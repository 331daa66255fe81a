// searchcenter_bench: a search through the search-center engine against the bare protocol,
// over one in-process indexer serving a generated index on loopback. For each one-word query,
// in turn: the bare round trip of "Search" with the indexer's test client (what query_bench
// measures), and through the engine QVPerformSearch to the search's first results callback
// (as the engine's thread makes it) and to the main thread's QVCountMatches once woken. Then,
// on a search of 5,000 results, the categories computed afresh and walked, and
// QVGetMatchInfos with flag 0 per row.
//   searchcenter_bench [--docs N] [--queries N] [--max-results N]
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "BenchWordCorpus.h"
#include "main/Indexer.h"
#include "tests/support/IndexerActionLoop.h"
#include "service/QuorvalCommandReceiver.h"
#include "service/QuorvalListener.h"
#include "tests/support/QuorvalTestClient.h"
#include "bedrock/CFileSpec.h"
#include "bedrock/CLogFile.h"
#include "bedrock/StMutexLocker.h"
#include "quorvalopen/XMLHelper.h"
#include "searchcenter/QVSearchCenterEngine.h"

using Clock = std::chrono::steady_clock;
using testsupport::QuorvalTestClient;

namespace {

double Micros(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

// The vector is taken by value, so sorting it leaves the caller's samples in order. The index is q
// times (size - 1), cut down to a whole number: of 200 samples, 0.5 picks index 99 and 0.95 picks
// index 189. An empty vector gives 0, and q has to lie between 0 and 1.
double At(std::vector<double> v, double q) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[size_t(q * double(v.size() - 1))];
}

// The search callback: counts the signals and wakes the waiting main thread.
struct Signal {
  std::mutex mutex;
  std::condition_variable changed;
  // Grows over all searches and is never reset, so a waiter compares it with the value it read
  // before its own search. The mutex guards it together with `last`.
  int count = 0;
  Clock::time_point last;  // when the latest callback ran
  static void Callback(void*, void*, void* context) {
    // The clock is read before the lock is taken, so time spent waiting for the mutex does not
    // count as search time.
    const Clock::time_point now = Clock::now();
    auto* s = static_cast<Signal*>(context);
    std::lock_guard<std::mutex> lock(s->mutex);
    ++s->count;
    s->last = now;
    s->changed.notify_all();
  }
  // Returns at once if the callback ran before the wait began: with `seen` 7 and `count` already 8
  // the condition holds without any notification. False means that the time ran out.
  bool WaitBeyond(int seen, double seconds) {
    std::unique_lock<std::mutex> lock(mutex);
    return changed.wait_for(lock, std::chrono::duration<double>(seconds),
                            [&] { return count > seen; });
  }
  int Count() {
    std::lock_guard<std::mutex> lock(mutex);
    return count;
  }
  Clock::time_point Last() {
    std::lock_guard<std::mutex> lock(mutex);
    return last;
  }
};

// Does nothing because main calls QVIdle itself in a polling loop. Events can be empty for the
// same reason: the loop asks for source changes with QVGetSourceChange.
void Idle(void*, void*) {}

void Events(void*, void*) {}

// Fields and MaxResults match what EngineSearch passes to the engine (0xFFFF and the caller's
// limit), so the two timings compare the same request.
mxml_node_t* SearchCommand(int tag, const std::string& word, int maxResults) {
  mxml_node_t* root = mxmlNewElement(MXML_NO_PARENT, "QuorvalQuery");
  mxml_node_t* search = XMLHelper::AddElement(root, "Search");
  XMLHelper::AddInt(search, "Tag", tag);
  XMLHelper::AddInt(search, "MaxResults", maxResults);
  mxml_node_t* query = XMLHelper::AddElement(search, "Query");
  XMLHelper::AddString(query, "String", word);
  XMLHelper::AddInt(query, "Fields", 0xFFFF);
  XMLHelper::AddInt(query, "SearchOperator", 0);
  return root;
}

// Collects the indexer's connection threads. The result is empty while there is no listener or no
// accepted connection, and main polls on that. The pointers are borrowed and are used after the
// locks are gone, so the connections must stay open meanwhile.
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

// Runs one engine search of `word` and waits for its end; the micros to the first signal and
// to QVCountMatches after it.
bool EngineSearch(QVSearchRef search, QVSourceRef source, Signal& signal, const std::string& word,
                  int maxResults, double* toSignal, double* toCount, int32_t* listed) {
  // One search object serves all queries, so it is reset and given its source and string again
  // each time. This happens before the clock starts and is not part of either figure.
  QVResetSearch(search);
  QVSearchAddSource(search, source);
  QVSetSimpleSearchString(search, word.c_str(), 0xFFFF);
  // Has to be read before QVPerformSearch. Read afterwards, it could already include this search's
  // callback, and the wait would then run into its 30 second limit.
  const int seen = signal.Count();
  const auto start = Clock::now();
  QVPerformSearch(search, false, uint32_t(maxResults), 0.0);
  if (!signal.WaitBeyond(seen, 30)) return false;
  // Taken from the callback's own clock reading, so waking this thread is left out of `toSignal`.
  // `toCount` ends later and includes the wake-up and the QVCountMatches call.
  const auto signalled = signal.Last();  // the callback itself, on the engine's thread
  uint8_t finished = 0;
  QVCountMatches(search, listed, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &finished,
                 nullptr, nullptr);
  const auto counted = Clock::now();
  *toSignal = Micros(signalled - start);
  *toCount = Micros(counted - start);
  // The search must be finished by the time its first signal has been handled. If the matches
  // counted then are only partial, this returns false and main gives up, as it does on a timeout.
  return finished == 1;
}

}  // namespace

int main(int argc, char** argv) {
  int docCount = 10000, queryCount = 200, maxResults = 100;
  // Arguments are read in pairs: an unknown flag is skipped with its value, and a flag at the end
  // without a value is ignored. Text that is no number becomes 0 and is then raised to the
  // minimum, so "--queries x" runs one query.
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string flag = argv[i];
    const int value = std::atoi(argv[i + 1]);
    if (flag == "--docs") docCount = std::max(100, value);
    else if (flag == "--queries") queryCount = std::max(1, value);
    else if (flag == "--max-results") maxResults = std::max(1, value);
  }
  // mkdtemp writes the final name into this array, so it cannot be a string constant.
  char folder[] = "/tmp/qvscbench.XXXXXX";
  if (!mkdtemp(folder)) return 1;
  // Everything the engine and the indexer keep goes to the temporary folder.
  for (const char* name : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME",
                           "XDG_RUNTIME_DIR", "TMPDIR"}) {
    const std::string path = std::string(folder) + "/" + name;
    ::mkdir(path.c_str(), 0700);
    // Set before the indexer, the engine and their threads exist, since changing the environment
    // while another thread reads it is undefined.
    setenv(name, path.c_str(), 1);
  }
  CLogFile log;
  log.OpenLogFile(CFileSpec(std::string(folder) + "/service.log"));
  Indexer& indexer = *new Indexer("/opt/quorval/bin/QVFileIndexer", {});  // kept to the end
  indexer.SetLogForTest(&log);

  // The fixed seed keeps runs with the same options comparable. The same generator picks the query
  // words further down, so another draw added in between would change them.
  std::mt19937 rng(27);
  const auto fillStart = Clock::now();
  benchcorpus::Corpus corpus(docCount, rng);
  std::unique_ptr<Quorval> engine(Quorval::New());
  int major = 3, minor = 0;
  const std::string package = std::string(folder) + "/Bench.qvindex";
  engine->OpenOrCreate(0x51725674, 0x496E6478, &major, &minor, package.c_str(), "Index", 1, 9, -1,
                       &indexer.Parts().package.DocDataCallbacks(), &indexer.Parts().package.DocDataCallbacks(),
                       true, false, 1, "", 1);
  // The paths are only names in the index, no such files are written. A folder holds 100
  // documents: number 250 becomes /docs/2/250.txt. All lie under /docs, the location enabled
  // below.
  for (size_t i = 0; i < corpus.docs.size(); ++i) {
    benchcorpus::AddDocument(*engine, "/docs/" + std::to_string(i / 100) + "/" +
                                          std::to_string(i) + ".txt",
                             corpus.Text(i));
  }
  engine->Commit();
  std::printf("index: %d documents, filled in %.1f s; %d one-word queries, MaxResults %d\n",
              docCount, Micros(Clock::now() - fillStart) / 1e6, queryCount, maxResults);

  // The index and its location are in place before the listener starts, so no connection can meet
  // an indexer without them.
  indexer.Parts().package.SetEngineForTest(engine.get());
  Indexer::IndexedLocation location;
  location.Enabled = true;
  location.Path = u"/docs";
  indexer.Settings().IndexedLocations.push_back(location);
  indexer.Parts().service.StartQueryListener();
  // The indexer thread, as its loop runs it (it answers logins and searches).
  testsupport::IndexerActionLoop indexerLoop(indexer);

  QuorvalTestClient bare;
  if (!bare.Open(indexer.Parts().service.QueryPort())) {
    std::fprintf(stderr, "the query port did not answer\n");
    return 1;
  }
  // The client's connection can be open before the indexer has a receiver thread for it, so this
  // waits up to 500 times 10 ms, about 5 seconds.
  for (int i = 0; i < 500 && Receivers(indexer).empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // Stands in for a Login command on the bare connection. The engine connects only later, so its
  // connection is not covered here.
  for (QuorvalCommandReceiver* receiver : Receivers(indexer)) receiver->SetLoggedIn(true);

  QVSearchCenterRef center = QVInitSearchCenter(&Idle, nullptr, folder, folder, 1);
  QVRegisterSourceNotification(center, &Events, &center);
  QVAddSource(center, "127.0.0.1", indexer.Parts().service.QueryPort(), false, true, nullptr);
  QVSourceRef index = nullptr;
  // Drives the engine from this thread for about 10 seconds at most, until the added index is
  // available.
  for (int i = 0; i < 1000 && !index; ++i) {
    QVIdle(center);
    // Changes come one at a time, and a null source ends the list. A source that is of another
    // kind or not available yet is passed over, and later rounds look again.
    for (;;) {
      QVSourceRef source = nullptr;
      uint8_t removed = 0;
      QVGetSourceChange(center, &center, &source, &removed);
      if (!source) break;
      QVSourceInfos infos;
      QVGetSourceInfos(source, &infos);
      if (infos.kind == kQVSourceKindIndex && infos.availability == kQVAvailabilityAvailable)
        index = source;
    }
    if (!index) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (!index) {
    std::fprintf(stderr, "the engine did not connect\n");
    return 1;
  }

  Signal signal;
  QVSearchRef search = QVNewSearch(center, 0, true, 0, &Signal::Callback, &signal);
  // Both bounds are included, so the corpus must have at least 401 words.
  std::uniform_int_distribution<size_t> pick(0, 400);
  std::vector<std::string> words;
  for (int i = 0; i < queryCount; ++i) words.push_back(corpus.words[pick(rng)]);

  std::vector<double> bareMicros, signalMicros, countMicros;
  int tag = 0;
  double hits = 0;
  for (int round = 0; round < 2; ++round) {  // the first round warms the caches
    for (const std::string& word : words) {
      const auto start = Clock::now();
      bare.Send(SearchCommand(++tag, word, maxResults));
      XMLTree reply(bare.Receive(30));
      const double roundTrip = Micros(Clock::now() - start);
      if (!reply) {
        std::fprintf(stderr, "no reply to a bare search\n");
        return 1;
      }
      double toSignal = 0, toCount = 0;
      int32_t listed = 0;
      if (!EngineSearch(search, index, signal, word, maxResults, &toSignal, &toCount, &listed)) {
        std::fprintf(stderr, "an engine search did not end\n");
        return 1;
      }
      // Both rounds run the same words, but only the second is recorded: 200 queries make 400
      // pairs of searches and 200 samples in each vector.
      if (round == 1) {
        bareMicros.push_back(roundTrip);
        signalMicros.push_back(toSignal);
        countMicros.push_back(toCount);
        hits += listed;
      }
    }
  }
  // At least 1 us, so the ratios below never divide by zero. A bare median of 800 us and an engine
  // median of 920 us print as 1.15x.
  const double bare50 = std::max(At(bareMicros, 0.5), 1.0);
  const std::string heading =
      "one-word search (mean rows " + std::to_string(int(hits / double(words.size()))) + ")";
  std::printf("\n%-34s %9s %9s %8s\n", heading.c_str(), "p50 us", "p95 us", "ratio");
  std::printf("%-34s %9.0f %9.0f %8s\n", "bare Search round trip", At(bareMicros, 0.5),
              At(bareMicros, 0.95), "1.00x");
  std::printf("%-34s %9.0f %9.0f %7.2fx\n", "QVPerformSearch to the callback", At(signalMicros, 0.5),
              At(signalMicros, 0.95), At(signalMicros, 0.5) / bare50);
  std::printf("%-34s %9.0f %9.0f %7.2fx   (target <= 1.2x)\n", "  ... main thread's QVCountMatches",
              At(countMicros, 0.5), At(countMicros, 0.95), At(countMicros, 0.5) / bare50);

  // ---- 5,000 results: categories and match infos
  const int bigResults = 5000;
  double toSignal = 0, toCount = 0;
  int32_t listed = 0;
  if (!EngineSearch(search, index, signal, corpus.words[0], bigResults, &toSignal, &toCount, &listed)) {
    std::fprintf(stderr, "the large search did not end\n");
    return 1;
  }
  std::vector<double> categoryMicros;
  int nodes = 0;
  for (int i = 0; i < 30; ++i) {
    const auto start = Clock::now();
    QVRefineSearch(search, 0, true, 0);  // the categories are computed afresh
    // Reset in each pass, so the number printed is the size of one tree and not the sum of 30
    // walks.
    nodes = 0;
    const int32_t roots = QVCountRootCategories(search);
    std::vector<QVCategoryRef> stack;
    for (int32_t r = 0; r < roots; ++r) stack.push_back(QVGetRootCategory(search, r));
    // Walks the tree with a stack of its own instead of recursion. Each node is counted when
    // popped and then pushes its children: 3 roots with 2 children each give 9.
    while (!stack.empty()) {
      QVCategoryRef c = stack.back();
      stack.pop_back();
      ++nodes;
      const int32_t n = QVCountSubCategories(c, nullptr);
      for (int32_t k = 0; k < n; ++k) stack.push_back(QVGetSubcategory(c, k));
    }
    categoryMicros.push_back(Micros(Clock::now() - start));
  }
  std::vector<double> rowMicros;
  for (int pass = 0; pass < 20; ++pass) {
    const auto start = Clock::now();
    int got = 0;
    for (int32_t row = 0; row < listed; ++row) {
      int32_t rank = 0, date = 0, kind = 0, label = 0;
      const char *path = nullptr, *title = nullptr, *name = nullptr, *author = nullptr,
                 *tags = nullptr;
      uint64_t size = 0, id = 0;
      QVSourceRef source = nullptr;
      // The return values are added up as 1 per row delivered, so any total other than `listed`
      // ends the run as missing rows.
      got += QVGetMatchInfos(search, row, 0, &rank, &path, &title, &name, &author, &date, &size,
                             &kind, &source, &id, nullptr, nullptr, &tags, &label);
    }
    if (got != listed) {
      std::fprintf(stderr, "rows missing\n");
      return 1;
    }
    // Each sample is the mean of a whole pass, 5,000 rows in 6 ms giving 1.2 us, so the
    // percentiles compare 20 passes and not single rows. The lower limit of 1 covers a search
    // without rows.
    rowMicros.push_back(Micros(Clock::now() - start) / std::max(1, listed));
  }
  std::printf("\n%d results (%d category nodes):\n", listed, nodes);
  std::printf("%-34s %9.2f ms p50 %9.2f ms p95   (target <= 10 ms)\n",
              "re-sort and categories, walked", At(categoryMicros, 0.5) / 1000,
              At(categoryMicros, 0.95) / 1000);
  std::printf("%-34s %9.3f us p50 %9.3f us p95   (target <= 2 us)\n",
              "QVGetMatchInfos flag 0, per row", At(rowMicros, 0.5), At(rowMicros, 0.95));

  // The order matters from here on: the clients go first, then the indexer's loop and listener,
  // and the engine is closed only once no receiver thread is left that could still search it.
  QVReleaseSearch(search);
  QVReleaseSearchCenter(center);
  bare.Close();
  indexerLoop.Stop();
  indexer.Parts().service.AbortQueryListener();
  while (QuorvalCommandReceiver::LiveCount() > 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  indexer.Parts().package.SetEngineForTest(nullptr);
  engine->Close();
  // The indexer is never deleted but `log` is a local of main, so the indexer has to let go of it
  // before main returns.
  indexer.SetLogForTest(nullptr);
  const std::string command = std::string("rm -rf '") + folder + "'";
  // The figures are already printed by now: exit code 1 here means only that the temporary folder
  // could not be removed.
  return std::system(command.c_str()) == 0 ? 0 : 1;
}
