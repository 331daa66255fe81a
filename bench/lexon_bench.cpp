// lexon_bench: indexing throughput, index size, memory, commit and statistics-call times of
// the Quorval engine, against a bare Xapian TermGenerator loop over the same texts.
//
//   lexon_bench [folder] [--stats-docs N] [--keep]
// folder: every text file below it becomes one document (default /usr/share/doc; files that
// hold NUL bytes in their first 4 KB are taken for binary and skipped; at most 1 MB each).
// Each measurement runs in a child process of its own, so that peak memory is its own.
#include "lexon/Quorval.h"

#include "bedrock/CUTFConverter.h"

#include <xapian.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// One document, held in both encodings because the engine is fed UTF-16 and Xapian's generator
// UTF-8. The texts are loaded once in the parent, and each measuring child inherits them through
// fork.
struct Text {
  std::string path;
  std::string utf8;
  std::u16string utf16, name;
};

// The results of one measurement. InChild sends this struct through a pipe as raw bytes, so its
// members must stay plain values: a std::string or a pointer would arrive meaningless in the
// parent.
struct Figures {
  double seconds = 0;         // adding and committing (wall clock)
  double cpuSeconds = 0;      // the same in CPU time of the process (less hit by other load)
  double commitSeconds = 0;   // all commits
  double maxCommitSeconds = 0;
  int64_t indexBytes = 0;
  int64_t peakRssKB = 0;
  double statsNanoseconds = 0;
  int64_t documents = 0;
  int64_t storedBytes = 0;
  // The dictionary exported at the end (for the run "as after a rebuild").
  int64_t dictionaryLength = 0;
  // Held inline so that it crosses the pipe with the rest. Only the first dictionaryLength bytes
  // carry data.
  char dictionary[112640];
};

// Both indexing loops commit at this interval, which keeps their commit costs comparable. With
// 25000 documents there are commits after 10000 and 20000, then a final one for the remaining
// 5000.
constexpr size_t kCommitEvery = 10000;
constexpr size_t kMaxFileBytes = 1 << 20;

// Folders fail the regular-file test but are still descended into by the iterator. If the folder
// can't be opened the loop doesn't run, and main stops on the empty result.
std::vector<Text> LoadTexts(const std::string& folder) {
  std::vector<Text> texts;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(folder, fs::directory_options::skip_permission_denied, ec);
       it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (ec || !it->is_regular_file(ec) || it->path().extension() == ".gz") continue;
    std::ifstream in(it->path(), std::ios::binary);
    std::string bytes;
    // The buffer is made as large as the limit and then trimmed to what was read, so a longer file
    // is cut rather than left out.
    bytes.resize(kMaxFileBytes);
    in.read(bytes.data(), std::streamsize(bytes.size()));
    bytes.resize(size_t(in.gcount()));
    // A file that could not be opened has read 0 bytes, so the minimum length drops it here too.
    if (bytes.size() < 16 || std::memchr(bytes.data(), 0, std::min<size_t>(bytes.size(), 4096))) continue;
    Text t;
    t.path = it->path().string();
    CUTFConverter::ConvertUTF8toUTF16(bytes, t.utf16);
    CUTFConverter::ConvertUTF16toUTF8(t.utf16, t.utf8);  // the same (repaired) text for both
    t.name = CUTFConverter::ToUTF16(it->path().filename().string());
    texts.push_back(std::move(t));
  }
  return texts;
}

int64_t FolderBytes(const std::string& folder) {
  int64_t total = 0;
  std::error_code ec;
  for (const auto& e : fs::recursive_directory_iterator(folder, ec))
    if (e.is_regular_file(ec)) total += int64_t(e.file_size(ec));
  return total;
}

// Builds the stored record: ten zero bytes, a byte of value 2, the path, three zero bytes. The
// path "/a/b" gives 11 + 4 + 3 = 18 bytes. The zeros make the explicit size necessary wherever a
// record is passed on.
std::string Record(const std::string& path) {
  std::string r(11, '\0');
  r[10] = 2;
  r += path;
  r.append(3, '\0');
  return r;
}

// Compares whole records bytewise by their given sizes, so embedded zeros don't end the
// comparison. Record starts each one with the same 11 bytes, which leaves the path to decide the
// order.
class PathOnly : public QuorvalDocDataComparator {
public:
  int CompareDocData(Quorval*, void* a, int sa, void* b, int sb) override {
    std::string_view x(static_cast<char*>(a), size_t(sa)), y(static_cast<char*>(b), size_t(sb));
    return x < y ? -1 : (x > y ? 1 : 0);
  }
};

// Linux gives ru_maxrss in KiB. It is a high-water mark that doesn't fall when memory is freed,
// hence one process per measurement.
int64_t PeakRssKB() {
  struct rusage u;
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

double Since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

// The process clock adds up the time of all threads, so work an indexer hands to a thread of its
// own is counted as well.
double CpuNow() {
  struct timespec t;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// Indexes all texts `repeat` times into a new package and measures adding, commits, statistics
// calls and size. It is meant to run inside InChild, since the peak memory it reports belongs to
// the whole process.
Figures RunEngine(const std::vector<Text>& texts, const std::string& package, size_t repeat,
                  const std::string& dictionary = "", const char* secret = "") {
  Figures f;
  // Declared before the engine, which receives its address, so that it is destroyed after the
  // engine.
  PathOnly comparator;
  std::unique_ptr<Quorval> engine(Quorval::New());
  engine->SetContentCompression(5, dictionary.data(), int64_t(dictionary.size()));
  int major = 3, minor = 0;
  engine->OpenOrCreate(0x51725674, 0x496E6478, &major, &minor, package.c_str(), "Index", 1, 9, -1,
                       &comparator, nullptr, true, false, 1, secret, 1);
  Clock::time_point start = Clock::now();
  double cpuStart = CpuNow();
  size_t added = 0;
  for (size_t r = 0; r < repeat; ++r) {
    for (const Text& t : texts) {
      // The slots without an initializer become null pointers with length 0; only the text and the
      // file name are filled.
      const char16_t* p[9] = {t.utf16.data(), t.name.data()};
      int32_t n[9] = {int32_t(t.utf16.size()), int32_t(t.name.size())};
      int32_t id = engine->AddDocument(p, n);
      std::string path = t.path;
      // Later rounds add the same texts under other paths, so records stay distinct: round 0
      // stores "/a/b", round 2 "/a/b#2".
      if (r) path.append("#").append(std::to_string(r));
      std::string record = Record(path);
      engine->SetDocData(id, record.data(), int32_t(record.size()));
      if (++added % kCommitEvery == 0) {
        Clock::time_point c = Clock::now();
        engine->Commit();
        double s = Since(c);
        f.commitSeconds += s;
        f.maxCommitSeconds = std::max(f.maxCommitSeconds, s);
      }
    }
  }
  // Commits what the last full batch left over. It belongs to the timed span, so documents still
  // pending can't flatter the throughput.
  Clock::time_point c = Clock::now();
  engine->Commit();
  f.commitSeconds += Since(c);
  f.maxCommitSeconds = std::max(f.maxCommitSeconds, Since(c));
  // The clocks stop here, which keeps the statistics calls, the dictionary export and the close
  // out of the indexing time.
  f.seconds = Since(start);
  f.cpuSeconds = CpuNow() - cpuStart;
  f.documents = int64_t(added);
  // One call is too short to time, so the average of a million is taken: 0.05 s in total means 50
  // ns a call. The last call's result also supplies storedBytes below.
  constexpr int kCalls = 1000000;
  QuorvalStatistics s;
  Clock::time_point st = Clock::now();
  for (int i = 0; i < kCalls; ++i) engine->GetStatistics(s);
  f.statsNanoseconds = Since(st) * 1e9 / kCalls;
  f.indexBytes = FolderBytes(package + "/Index");
  f.storedBytes = s.storedContentsSize;
  // Goes in as the buffer's capacity and comes back as the length used. A failed export sets it to
  // 0, which makes main skip the run with a dictionary.
  f.dictionaryLength = int64_t(sizeof f.dictionary);
  if (!engine->ExportContentDictionary(1000, 100, f.dictionary, &f.dictionaryLength))
    f.dictionaryLength = 0;
  engine->Close();
  f.peakRssKB = PeakRssKB();
  return f;
}

// The baseline: terms of the text alone, without file name or stored record, committed at the same
// interval as the engine.
Figures RunBareXapian(const std::vector<Text>& texts, const std::string& folder) {
  Figures f;
  Xapian::WritableDatabase db(folder, Xapian::DB_CREATE_OR_OVERWRITE | Xapian::DB_BACKEND_GLASS);
  Xapian::TermGenerator generator;
  Clock::time_point start = Clock::now();
  double cpuStart = CpuNow();
  size_t added = 0;
  for (const Text& t : texts) {
    // A fresh document each time; reusing one would pile up the terms of earlier texts.
    Xapian::Document doc;
    generator.set_document(doc);
    generator.index_text(t.utf8);
    db.add_document(doc);
    if (++added % kCommitEvery == 0) {
      Clock::time_point c = Clock::now();
      db.commit();
      double s = Since(c);
      f.commitSeconds += s;
      f.maxCommitSeconds = std::max(f.maxCommitSeconds, s);
    }
  }
  Clock::time_point c = Clock::now();
  db.commit();
  f.commitSeconds += Since(c);
  f.maxCommitSeconds = std::max(f.maxCommitSeconds, Since(c));
  f.seconds = Since(start);
  f.cpuSeconds = CpuNow() - cpuStart;
  f.documents = int64_t(added);
  db.close();
  f.indexBytes = FolderBytes(folder);
  f.peakRssKB = PeakRssKB();
  return f;
}

// Runs a measurement in a child process (its own peak memory) and returns its figures.
template <class F>
Figures InChild(F&& measure) {
  int fds[2];
  if (pipe(fds) != 0) return {};
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    Figures f;
    try {
      f = measure();
    } catch (const std::exception& e) {
      // The figures keep their initial zeros and are still sent, so the parent carries on with an
      // empty result.
      std::fprintf(stderr, "measurement failed: %s\n", e.what());
    }
    const char* p = reinterpret_cast<const char*>(&f);
    for (size_t done = 0; done < sizeof f;) {
      ssize_t n = write(fds[1], p + done, sizeof f - done);
      if (n <= 0) break;
      done += size_t(n);
    }
    // Leaves without flushing stdio or running exit handlers. Output the parent had buffered
    // before the fork would otherwise be printed a second time.
    _exit(0);
  }
  // The parent must drop its own write end, or read would never report end of file if the child
  // died early.
  close(fds[1]);
  Figures f;
  char* p = reinterpret_cast<char*>(&f);
  size_t done = 0;
  // Read before waiting: the struct is larger than a default Linux pipe buffer (64 KiB), so the
  // child blocks in write until the parent drains it. Calling waitpid first would hang both.
  while (done < sizeof f) {
    ssize_t n = read(fds[0], p + done, sizeof f - done);
    if (n <= 0) break;
    done += size_t(n);
  }
  // A partly received struct is discarded whole rather than mixed with defaults.
  if (done != sizeof f) f = Figures();
  close(fds[0]);
  waitpid(pid, nullptr, 0);
  return f;
}

// Rates use CPU time. B/B is index bytes per byte of UTF-8 text: a 30 MB index over 20 MB of text
// prints 1.50.
void Print(const char* name, const Figures& f, double megabytes, int64_t textBytes) {
  std::printf("%-14s %6lld docs %7.2f s (CPU %6.2f s) %6.0f docs/s %6.2f MB/s (CPU time)  index %8.1f MB (%.2f B/B)  "
              "peak RSS %7.1f MB  commits %.2f s (max %.3f s)\n",
              name, (long long)f.documents, f.seconds, f.cpuSeconds, f.documents / f.cpuSeconds,
              megabytes / f.cpuSeconds,
              f.indexBytes / 1e6, double(f.indexBytes) / double(textBytes), f.peakRssKB / 1024.0,
              f.commitSeconds, f.maxCommitSeconds);
}

}  // namespace

int main(int argc, char** argv) {
  std::string folder = "/usr/share/doc";
  size_t statsDocs = 100000;
  bool keep = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--stats-docs" && i + 1 < argc) statsDocs = size_t(std::stoll(argv[++i]));
    else if (a == "--keep") keep = true;
    else folder = a;
  }
  std::vector<Text> texts = LoadTexts(folder);
  int64_t textBytes = 0;
  // Counts the text after cutting and repair, which is what gets indexed, not the file sizes on
  // disk.
  for (const Text& t : texts) textBytes += int64_t(t.utf8.size());
  if (texts.empty()) {
    std::fprintf(stderr, "no text files below %s\n", folder.c_str());
    return 1;
  }
  double megabytes = textBytes / 1e6;
  std::printf("%zu text files, %.1f MB of UTF-8 text, from %s; commit every %zu documents\n",
              texts.size(), megabytes, folder.c_str(), kCommitEvery);

  std::string work = (fs::temp_directory_path() / ("lexon_bench." + std::to_string(getpid()))).string();
  fs::create_directories(work);
  // InChild returns only after its child has ended, so the measurements run one after another and
  // don't compete for the machine.
  Figures bare = InChild([&] { return RunBareXapian(texts, work + "/bare"); });
  Figures ours = InChild([&] { return RunEngine(texts, work + "/Engine.qvindex", 1); });
  Print("bare Xapian", bare, megabytes, textBytes);
  Print("Quorval", ours, megabytes, textBytes);
  // Both runs index the same texts, so the throughput ratio is the inverse ratio of times: 8 s
  // bare against 10 s here gives 0.80.
  std::printf("throughput ratio Quorval / bare Xapian: %.2f in CPU time, %.2f in wall-clock time "
              "(target >= 0.8)\n",
              bare.cpuSeconds / ours.cpuSeconds, bare.seconds / ours.seconds);
  std::printf("index size ratio Quorval / bare Xapian: %.2f (target <= 1.3; Quorval also stores "
              "the compressed texts, records and path terms)\n",
              double(ours.indexBytes) / double(bare.indexBytes));
  std::printf("statistics call on %lld documents: %.0f ns\n", (long long)ours.documents, ours.statsNanoseconds);

  // An index made with a secret seals its stored texts and records.
  Figures sealed = InChild([&] { return RunEngine(texts, work + "/Sealed.qvindex", 1, "", "bench secret"); });
  Print("Quorval+secret", sealed, megabytes, textBytes);
  std::printf("with a secret: throughput %.2f of the unsealed engine's (CPU time), index size %.2f of it\n",
              ours.cpuSeconds / sealed.cpuSeconds, double(sealed.indexBytes) / double(ours.indexBytes));

  // The next rebuild compresses with the dictionary exported at close.
  if (ours.dictionaryLength > 0) {
    // Built with an explicit length, as binary data may contain zero bytes.
    std::string dictionary(ours.dictionary, size_t(ours.dictionaryLength));
    Figures again = InChild([&] { return RunEngine(texts, work + "/Rebuilt.qvindex", 1, dictionary); });
    Print("Quorval+dict", again, megabytes, textBytes);
    std::printf("stored texts: %.1f MB without, %.1f MB with a %lld-byte dictionary\n",
                ours.storedBytes / 1e6, again.storedBytes / 1e6, (long long)ours.dictionaryLength);
    std::printf("with dictionary: throughput ratio %.2f (CPU time), index size ratio %.2f\n",
                bare.cpuSeconds / again.cpuSeconds, double(again.indexBytes) / double(bare.indexBytes));
  }

  if (statsDocs > 0) {
    // The statistics call on a large index: small documents, many of them.
    std::vector<Text> small;
    for (const Text& t : texts) {
      Text s = t;
      // Only the UTF-16 text is shortened, because RunEngine doesn't read the UTF-8 copy.
      s.utf16 = t.utf16.substr(0, 200);
      small.push_back(std::move(s));
    }
    // Rounds up to whole passes, so at least statsDocs documents are added: 100000 wanted from
    // 3000 texts gives 34 passes, or 102000 documents.
    size_t repeat = (statsDocs + small.size() - 1) / small.size();
    Figures big = InChild([&] { return RunEngine(small, work + "/Big.qvindex", repeat); });
    std::printf("statistics call on %lld documents: %.0f ns (adding them: %.0f docs/s of CPU time)\n",
                (long long)big.documents, big.statsNanoseconds, big.documents / big.cpuSeconds);
  }
  if (!keep) fs::remove_all(work);
  return 0;
}
