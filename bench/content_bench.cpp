// content_bench: content indexing of a folder through the real QVFileIndexer (with its
// crawler and extractor helpers, an update at launch on a fresh temporary index), against
// recollindex over the same folder with a private configuration. The update's time runs to
// the end of the compaction of the index it built. Prints files/s, MB/s, the peak resident
// size and CPU time of every process, the index size on disk, the latency of word searches
// through the query port, the documents whose text each side extracted, the cores busy over
// each run (on average and step by step), the documents whose body holds a few common words
// on each side (nothing goes missing), and the ratios to recollindex (throughput counted in
// documents with text).
//
// Before the pipeline it measures its two halves in a child process of its own: the
// extraction of every file with the helper's own extraction code, then the indexer's adding
// of those texts (AddToIndex and the session's commit); so a slow run can be put down to
// the part that is slow.
//
//   content_bench [folder] [--extractors N] [--no-recoll] [--no-parts] [--no-pipeline]
//                 [--pdftotext] [--changes N] [--word W]... [--timeout S] [--keep]
// --pdftotext: also times pdftotext over the corpus's PDFs, as many at a time as our helpers.
// --changes: the text documents changed for the small updates (default 100; 0: none; they are
// changed in place, so a corpus of its own, the default copy or a folder made for it, is due).
// folder: default, a copy of the HTML and text files of /usr/share/doc/python3.11/html
// (Debian's python3.11-doc).
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <mxml.h>
#include <xapian.h>

#include "BenchIndexer.h"
#include "BenchRoot.h"
#include "DocCorpus.h"
#include "SmallUpdates.h"
#include "FileContentExtraction.h"
#include "main/Indexer.h"
#include "core/IndexerDocData.h"
#include "pipeline/ExtractorCount.h"
#include "tests/support/IndexerLauncher.h"
#include "core/LocationRecords.h"
#include "tests/support/QuorvalTestClient.h"
#include "bedrock/CFileSpec.h"
#include "bedrock/CLogFile.h"
#include "bedrock/CUTFConverter.h"
#include "quorvalopen/XMLHelper.h"
#include "quorvalopen/XMLTree.h"

extern char** environ;

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using testsupport::IndexerLauncher;
using testsupport::QuorvalTestClient;

namespace {

const char* kDefaultSource = "/usr/share/doc/python3.11/html";
const char* kLoginKey = "content-bench-key";

double Seconds(Clock::time_point since) {
  return std::chrono::duration<double>(Clock::now() - since).count();
}

double ThreadCpuSeconds() {
  timespec t {};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

double At(std::vector<double> v, double q) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[size_t(q * double(v.size() - 1))];
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

int64_t TreeBytes(const std::string& folder) {
  int64_t total = 0;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::end(it);
       it.increment(ec)) {
    struct stat st {};
    if (::lstat(it->path().c_str(), &st) == 0 && S_ISREG(st.st_mode))
      total += int64_t(st.st_blocks) * 512;
  }
  return total;
}

using doccorpus::Corpus;

Corpus ListFiles(const std::string& folder) { return doccorpus::ListFiles(folder, false); }

// ---- process watching ----------------------------------------------------------------

struct ProcFigures {
  std::string name;
  long peakKiB = 0;
  double cpuSeconds = 0;
};

// Reads one /proc/<pid>/stat: the parent and the CPU time; false when gone.
bool ReadStat(pid_t pid, pid_t& parent, double& cpu, std::string& name) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(in, line)) return false;
  const size_t open = line.find('('), close = line.rfind(')');
  if (open == std::string::npos || close == std::string::npos) return false;
  name = line.substr(open + 1, close - open - 1);
  std::istringstream rest(line.substr(close + 2));
  std::string state;
  long long ppid = 0, skip = 0, utime = 0, stime = 0;
  rest >> state >> ppid;
  for (int i = 0; i < 9; ++i) rest >> skip;
  rest >> utime >> stime;
  parent = pid_t(ppid);
  cpu = double(utime + stime) / double(sysconf(_SC_CLK_TCK));
  return true;
}

// The program's file name (the process may have renamed its thread), else its stat name.
std::string ProgramName(pid_t pid, const std::string& statName) {
  char target[4096];
  const ssize_t n = ::readlink(("/proc/" + std::to_string(pid) + "/exe").c_str(), target,
                               sizeof target - 1);
  if (n <= 0) return statName;
  target[n] = 0;
  std::string path = target;
  const size_t deleted = path.rfind(" (deleted)");
  if (deleted != std::string::npos) path.resize(deleted);
  return fs::path(path).filename().string();
}

long ReadPeakKiB(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
  return 0;
}

// Samples a process and all its descendants; the figures of a process stay after it ended
// (as last seen: VmHWM only grows, the CPU time nearly so; a short-lived process between two
// samples is missed).
class ProcessWatch {
public:
  explicit ProcessWatch(pid_t root) : mRoot(root) {}
  // Walks the tree through /proc/<pid>/task/<tid>/children (cheap: no scan of /proc).
  void Sample() {
    std::vector<pid_t> todo{mRoot};
    while (!todo.empty()) {
      const pid_t pid = todo.back();
      todo.pop_back();
      pid_t parent = 0;
      double cpu = 0;
      std::string name;
      if (!ReadStat(pid, parent, cpu, name)) continue;
      ProcFigures& f = mFigures[pid];
      if (f.name.empty()) f.name = ProgramName(pid, name);
      f.cpuSeconds = std::max(f.cpuSeconds, cpu);
      f.peakKiB = std::max(f.peakKiB, ReadPeakKiB(pid));
      const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
      if (DIR* dir = ::opendir(tasks.c_str())) {
        while (dirent* entry = ::readdir(dir)) {
          if (entry->d_name[0] == '.') continue;
          std::ifstream children(tasks + "/" + entry->d_name + "/children");
          for (long child; children >> child;) todo.push_back(pid_t(child));
        }
        ::closedir(dir);
      }
    }
    double total = 0;
    for (const auto& [pid, f] : mFigures) total += f.cpuSeconds;
    mTimeline.emplace_back(Seconds(mStart), total);
  }
  // The cores the tree kept busy in each `step` seconds since the watch began: the CPU time
  // its processes used in the step, over the step.
  std::vector<double> CoresBusy(double step) const {
    std::vector<double> busy;
    size_t from = 0;
    for (double end = step; from + 1 < mTimeline.size(); end += step) {
      size_t to = from;
      while (to + 1 < mTimeline.size() && mTimeline[to + 1].first <= end) ++to;
      if (to == from) to = from + 1;
      const double seconds = mTimeline[to].first - mTimeline[from].first;
      busy.push_back(seconds > 0 ? (mTimeline[to].second - mTimeline[from].second) / seconds : 0);
      from = to;
    }
    return busy;
  }
  // One line of the cores busy over the watch, in steps that keep it to about 60 figures.
  void PrintCoresBusy(const char* indent) const {
    const double length = mTimeline.empty() ? 0 : mTimeline.back().first;
    const double step = std::max(1.0, std::ceil(length / 60));
    std::printf("%scores busy every %.0f s:", indent, step);
    for (double cores : CoresBusy(step)) std::printf(" %.1f", cores);
    std::printf("\n");
  }
  const std::map<pid_t, ProcFigures>& Figures() const { return mFigures; }
  // Peak of the largest process named `prefix`*, CPU of all of them, and how many ran.
  void Summary(const std::string& prefix, long& peak, double& cpu, int& count) const {
    peak = 0, cpu = 0, count = 0;
    for (const auto& [pid, f] : mFigures) {
      if (f.name.rfind(prefix, 0) != 0) continue;
      peak = std::max(peak, f.peakKiB);
      cpu += f.cpuSeconds;
      ++count;
    }
  }

private:
  pid_t mRoot;
  std::map<pid_t, ProcFigures> mFigures;
  Clock::time_point mStart = Clock::now();
  std::vector<std::pair<double, double>> mTimeline;  // seconds since the start, CPU seconds
};

// ---- the two halves alone ----------------------------------------------------------

struct PartFigures {
  double extractSeconds = 0, addSeconds = 0, commitSeconds = 0;
  double addCpuSeconds = 0;  // the adding thread's CPU time (less hit by other load)
  int64_t extractedUnits = 0;  // UTF-16 code units of content
  long files = 0, failed = 0;
  long peakKiB = 0;
  int64_t indexBytes = 0;
};

// In a child: extracts every file with the helper's code, then adds them all as the indexer
// does and commits once. Figures come back through a pipe.
void MeasureParts(const Corpus& corpus, const std::string& root) {
  int fds[2];
  if (::pipe(fds) != 0) return;
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(fds[0]);
    PartFigures f;
    std::vector<FileContentRecord> records(corpus.files.size());
    {
      CLogFile log;
      log.OpenLogFile(CFileSpec(root + "/parts-extract.log"));
      FileContentExtraction extraction(&log, nullptr);
      const auto start = Clock::now();
      for (size_t i = 0; i < corpus.files.size(); ++i) {
        extraction.Extract(corpus.files[i], records[i]);
        f.extractedUnits += int64_t(records[i].content.size());
        if (records[i].content.empty()) ++f.failed;
      }
      f.extractSeconds = Seconds(start);
    }
    {
      CLogFile log;
      log.OpenLogFile(CFileSpec(root + "/parts-index.log"));
      const std::string package = root + "/Parts.qvindex";
      fs::create_directories(package);
      Indexer indexer("/opt/quorval/bin/QVFileIndexer", {});
      indexer.SetLogForTest(&log);
      indexer.Parts().launch.IndexPath = package;
      indexer.OpenIndex(package);
      const auto start = Clock::now();
      const double cpuStart = ThreadCpuSeconds();
      for (size_t i = 0; i < records.size(); ++i) {
        const FileContentRecord& r = records[i];
        struct stat st {};
        ::stat(r.path.c_str(), &st);
        IndexerDocData::Fields given;
        given.Path = r.path.c_str();
        given.ModifDate = int32_t(st.st_mtime);
        given.CreationDate = int32_t(st.st_mtime);
        given.Size = int64_t(st.st_size);
        given.ItemType = 3;
        IndexerDocData::Record docData;
        IndexerDocData::Alloc(3, 0, given, docData);
        long commitSeconds = 0;
        DocumentToAdd document;
        document.Path = r.path;
        document.ContentIndexed = true;
        document.Title = r.title;
        document.Content = r.content;
        document.People = r.people;
        document.Keywords = r.keywords;
        document.OtherMetadata = r.otherMetadata;
        document.SpotlightAttributes = r.spotlightAttributes;
        document.Language = r.language;
        document.Tags = r.tags;
        document.DisplayName = r.displayName;
        document.Record = &docData;
        indexer.AddToIndex(document, commitSeconds);
        IndexerDocData::Dealloc(docData);
        ++f.files;
      }
      f.addSeconds = Seconds(start);
      f.addCpuSeconds = ThreadCpuSeconds() - cpuStart;
      const auto commitStart = Clock::now();
      indexer.Commit();
      f.commitSeconds = Seconds(commitStart);
      indexer.CloseIndex();
      indexer.SetLogForTest(nullptr);
      f.indexBytes = TreeBytes(package + "/Index");
    }
    rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    f.peakKiB = usage.ru_maxrss;
    (void)!::write(fds[1], &f, sizeof f);
    ::_exit(0);
  }
  ::close(fds[1]);
  PartFigures f;
  const bool got = ::read(fds[0], &f, sizeof f) == ssize_t(sizeof f);
  ::close(fds[0]);
  ::waitpid(child, nullptr, 0);
  if (!got) {
    std::printf("parts: the measuring child failed\n");
    return;
  }
  const double mb = double(corpus.bytes) / 1e6;
  std::printf("parts, one thread each (in-process):\n");
  std::printf("  extraction: %zu files (%ld without text) in %.2f s = %.0f files/s, %.1f MB/s; "
              "%.1f M text units\n",
              corpus.files.size(), f.failed, f.extractSeconds,
              double(corpus.files.size()) / f.extractSeconds, mb / f.extractSeconds,
              double(f.extractedUnits) / 1e6);
  std::printf("  adding:     %ld documents in %.2f s = %.0f docs/s, %.1f MB/s of files "
              "(%.2f ms/doc, CPU %.2f ms/doc); commit %.2f s\n",
              f.files, f.addSeconds, double(f.files) / f.addSeconds, mb / f.addSeconds,
              1000.0 * f.addSeconds / double(std::max(1L, f.files)),
              1000.0 * f.addCpuSeconds / double(std::max(1L, f.files)), f.commitSeconds);
  std::printf("  index %.1f MB, peak RSS %ld KiB (texts of all files held at once)\n\n",
              double(f.indexBytes) / 1e6, f.peakKiB);
}

// ---- the real pipeline --------------------------------------------------------------

struct PipelineFigures {
  bool done = false;
  // The whole update, its compaction included; the end of its content phase.
  double seconds = 0, contentsSeconds = 0, commitSeconds = 0;
  bool compacted = false;
  // Until every changed file is found: after one "UpdatePath" per file, after "UpdateIndex"
  // (-1: not all found; 0: not measured).
  double updatePathSeconds = 0, updateIndexSeconds = 0;
  // When the "UpdatePath" update had ended, its commit included.
  double updatePathEndSeconds = 0;
  int64_t indexBytesAfterChanges = 0;
  long indexerPeak = 0, crawlerPeak = 0, helperPeak = 0;
  double indexerCpu = 0, crawlerCpu = 0, helperCpu = 0;  // by the end of the update
  double indexerCpuTotal = 0;  // with the queries and the closing (dictionary export)
  int helpers = 0;
  int64_t indexBytes = 0;
  long documents = 0;
  long withText = 0;  // documents whose text was extracted
  std::vector<long> wordDocuments;  // documents whose body holds each common word
};

// Documents of our index that hold at least one term of document text: the body is kept as
// unprefixed terms and every other field (names, paths, titles) under an upper-case prefix,
// so a file indexed by its name only does not count.
long OurDocumentsWithText(const std::string& database) {
  try {
    Xapian::Database db(database);
    std::vector<bool> seen(size_t(db.get_lastdocid()) + 1);
    long count = 0;
    auto mark = [&](const std::string& term) {
      for (auto p = db.postlist_begin(term); p != db.postlist_end(term); ++p) {
        if (!seen[*p]) {
          seen[*p] = true;
          ++count;
        }
      }
    };
    auto t = db.allterms_begin();
    for (; t != db.allterms_end() && (*t)[0] < 'A'; ++t) mark(*t);
    for (t.skip_to("["); t != db.allterms_end(); ++t) mark(*t);
    return count;
  } catch (const Xapian::Error& e) {
    std::printf("  cannot read %s: %s\n", database.c_str(), e.get_description().c_str());
    return -1;
  }
}

// Documents of recoll's index with text: recoll adds the file name to the body terms, so its
// record's "dbytes" (the size of the extracted text) tells instead.
long RecollDocumentsWithText(const std::string& database) {
  try {
    Xapian::Database db(database);
    long count = 0;
    for (auto p = db.postlist_begin(""); p != db.postlist_end(""); ++p) {
      const std::string data = db.get_document(*p).get_data();
      const size_t at = data.find("\ndbytes=");
      if (at != std::string::npos && std::atol(data.c_str() + at + 8) > 0) ++count;
    }
    return count;
  } catch (const Xapian::Error& e) {
    std::printf("  cannot read %s: %s\n", database.c_str(), e.get_description().c_str());
    return -1;
  }
}

// Documents whose body holds each word: the unprefixed term of the word, lower-cased, on
// both sides (both keep the body's words unprefixed and case-folded). -1 when unreadable.
std::vector<long> BodyDocumentsWithWords(const std::string& database,
                                         const std::vector<std::string>& words) {
  std::vector<long> counts;
  try {
    Xapian::Database db(database);
    for (const std::string& word : words) {
      std::string term = word;
      for (char& c : term) c = char(std::tolower(static_cast<unsigned char>(c)));
      counts.push_back(long(db.get_termfreq(term)));
    }
  } catch (const Xapian::Error& e) {
    std::printf("  cannot read %s: %s\n", database.c_str(), e.get_description().c_str());
    counts.assign(words.size(), -1);
  }
  return counts;
}

size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

bool Login(QuorvalTestClient& client) {
  mxml_node_t* root = mxmlNewElement(MXML_NO_PARENT, "QuorvalQuery");
  mxml_node_t* login = XMLHelper::AddElement(root, "Login");
  XMLHelper::AddInt(login, "Tag", 1);
  XMLHelper::AddString(login, "LocalLoginKey", kLoginKey);
  client.Send(root);
  for (int i = 0; i < 5; ++i) {
    XMLTree reply(client.Receive(10));
    if (!reply.get()) return false;
    if (QuorvalTestClient::Find(reply.get(), "LoginResult")) {
      const std::string error = QuorvalTestClient::Text(reply.get(), "Error");
      return error.empty() || error == "0";
    }
  }
  return false;
}

// One search; the number of documents found, -1 when no answer came.
long Search(QuorvalTestClient& client, const std::string& word, int tag) {
  mxml_node_t* root = mxmlNewElement(MXML_NO_PARENT, "QuorvalQuery");
  mxml_node_t* search = XMLHelper::AddElement(root, "Search");
  XMLHelper::AddInt(search, "Tag", tag);
  XMLHelper::AddInt(search, "MaxResults", 100);
  XMLHelper::AddString(XMLHelper::AddElement(search, "Query"), "String", word);
  client.Send(root);
  for (int i = 0; i < 10; ++i) {
    XMLTree reply(client.Receive(30));
    if (!reply.get()) return -1;
    mxml_node_t* found = QuorvalTestClient::Find(reply.get(), "FoundDocuments");
    if (!found) continue;
    long n = 0;
    for (mxml_node_t* c = mxmlGetFirstChild(found); c; c = mxmlGetNextSibling(c))
      if (mxmlGetType(c) == MXML_ELEMENT && std::strcmp(mxmlGetElement(c), "Document") == 0) ++n;
    return n;
  }
  return -1;
}

bool LoginAsAdministrator(QuorvalTestClient& client) {
  client.Send(QuorvalTestClient::Command(
      "QuorvalQuery", "Login", {{"Tag", "1"}, {"LocalLoginKey", kLoginKey}, {"Admin", "true"}}));
  testsupport::ReceivedReply reply(client.Receive(30));
  return reply.Text("Logged") == "true" && reply.Text("Admin") == "true";
}

// The small updates on the running indexer: the files change, then one "UpdatePath" each;
// once that update has ended (its commit too), they change again, then "UpdateIndex". Each
// is timed from an indexer with nothing else to do, as small_updates_bench does.
void MeasureSmallUpdates(uint16_t port, const std::string& logPath,
                         const std::vector<std::string>& changed, PipelineFigures& f) {
  QuorvalTestClient admin;
  if (!admin.Open(port) || !LoginAsAdministrator(admin)) {
    std::printf("  small updates: no administrator login\n");
    return;
  }
  const long count = long(changed.size());
  const int byPaths = smallupdates::FreeRound(admin, 0);
  const int whole = byPaths < 0 ? -1 : smallupdates::FreeRound(admin, byPaths + 1);
  if (whole < 0) {
    std::printf("  small updates: the folder holds the words of every round already\n");
    return;
  }
  const char* kUpdateEnd = "Completed indexing phase (";
  const size_t ended = Count(ReadAll(logPath), kUpdateEnd);
  smallupdates::ChangeFiles(changed, byPaths);
  auto since = Clock::now();
  admin.Send(smallupdates::UpdatePaths(changed));
  f.updatePathSeconds = smallupdates::UntilAllFound(admin, byPaths, count, since, 120);
  while (Count(ReadAll(logPath), kUpdateEnd) == ended && Seconds(since) < 60)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  f.updatePathEndSeconds = Seconds(since);
  smallupdates::ChangeFiles(changed, whole);
  since = Clock::now();
  admin.Send(smallupdates::UpdateIndex());
  f.updateIndexSeconds = smallupdates::UntilAllFound(admin, whole, count, since, 300);
  admin.Close();
}

PipelineFigures RunPipeline(const std::string& folder, const std::string& root, int extractors,
                            double timeout, const std::vector<std::string>& words,
                            const std::vector<std::string>& commonWords,
                            const std::vector<std::string>& changed) {
  PipelineFigures f;
  const std::string package = root + "/Content.qvindex";
  const std::string logPath = package + "/QuorvalIndexer.log";
  const auto start = Clock::now();
  IndexerLauncher launcher;
  if (!benchindexer::StartIndexerOver(launcher, folder, package, extractors, kLoginKey)) {
    std::printf("pipeline: QVFileIndexer did not start\n");
    return f;
  }
  const pid_t indexerPid = launcher.Pid();
  ProcessWatch watch(indexerPid);
  auto results = launcher.WaitForResults(30);
  if (!results) {
    std::printf("pipeline: no results file from QVFileIndexer\n%s\n",
                launcher.StandardError().c_str());
    return f;
  }
  // The update ends with the commit of the contents phase (or with the indexer quitting).
  double commitStarted = -1;
  bool exited = false;
  std::string log;
  while (Seconds(start) < timeout) {
    watch.Sample();
    struct stat st {};
    if (::stat(logPath.c_str(), &st) == 0 && size_t(st.st_size) != log.size()) log = ReadAll(logPath);
    const bool contentsDone = log.find("Finished indexing file contents of") != std::string::npos;
    const size_t commits = Count(log, "Committing...\n"), dones = Count(log, "...Done\n");
    if (commits > dones && commitStarted < 0) commitStarted = Seconds(start);
    if (commits == dones && commitStarted >= 0) {
      f.commitSeconds += Seconds(start) - commitStarted;
      commitStarted = -1;
    }
    if (contentsDone && f.contentsSeconds == 0) f.contentsSeconds = Seconds(start);
    // The update ends with the compaction of the index it built (a new index always gets
    // one, the disk permitting), which is part of its cost.
    if (contentsDone && log.find("Index compacted after the update") != std::string::npos) {
      f.done = f.compacted = true;
      break;
    }
    if (launcher.WaitForExit(0)) {
      exited = true;
      f.done = log.find("Finished indexing") != std::string::npos;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  f.seconds = Seconds(start);
  watch.Sample();
  if (!f.done) std::printf("pipeline: the update did not end within %.0f s\n", timeout);
  watch.PrintCoresBusy("  ");
  f.indexBytes = TreeBytes(package + "/Index");  // as the update left it
  // CPU time of the update alone: what the processes used until its end was seen.
  for (const auto& [pid, p] : watch.Figures())
    if (pid == indexerPid) f.indexerCpu = p.cpuSeconds;
  {
    long peak = 0;
    int count = 0;
    watch.Summary("QVFileCrawler", peak, f.crawlerCpu, count);
    watch.Summary("QVFileExtractor", peak, f.helperCpu, f.helpers);
  }

  if (!exited && results->queryPort) {
    QuorvalTestClient client;
    if (client.Open(results->queryPort) && Login(client)) {
      int tag = 10;
      for (const std::string& word : words) {
        std::vector<double> micros;
        long hits = 0;
        for (int i = 0; i < 21; ++i) {
          const auto t = Clock::now();
          hits = Search(client, word, ++tag);
          micros.push_back(1e6 * Seconds(t));
          if (hits < 0) break;
        }
        std::printf("  query \"%s\": %ld documents, p50 %.0f us, max %.0f us (through the port)\n",
                    word.c_str(), hits, At(micros, 0.5), At(micros, 1.0));
      }
      client.Close();
    } else {
      std::printf("  query: no login on port %u\n", unsigned(results->queryPort));
    }
    if (f.done && !changed.empty()) MeasureSmallUpdates(results->queryPort, logPath, changed, f);
    watch.Sample();
    launcher.Terminate();
    if (!launcher.WaitForExit(60)) std::printf("pipeline: QVFileIndexer did not stop\n");
  }
  for (const auto& [pid, p] : watch.Figures()) {
    if (getenv("CONTENT_BENCH_DEBUG")) std::printf("  process %d %s: peak %ld KiB, CPU %.2f s\n", int(pid), p.name.c_str(), p.peakKiB, p.cpuSeconds);
    if (pid == indexerPid) {
      f.indexerPeak = std::max(f.indexerPeak, p.peakKiB);
      f.indexerCpuTotal = std::max(f.indexerCpuTotal, p.cpuSeconds);
    }
  }
  {
    double cpu = 0;
    int count = 0;
    watch.Summary("QVFileCrawler", f.crawlerPeak, cpu, count);
    watch.Summary("QVFileExtractor", f.helperPeak, cpu, count);
  }
  f.indexBytesAfterChanges = TreeBytes(package + "/Index");
  f.withText = OurDocumentsWithText(package + "/Index");
  f.wordDocuments = BodyDocumentsWithWords(package + "/Index", commonWords);
  log = ReadAll(logPath);
  std::printf("  indexer log: %zu lines; last lines:\n", size_t(Count(log, "\n")));
  size_t from = log.size();
  for (int lines = 0; lines < 6 && from > 0; ++lines) from = log.rfind('\n', from - 2) + 1;
  if (from > log.size()) from = 0;
  std::printf("%s", log.substr(from).c_str());
  return f;
}

// ---- recollindex ----------------------------------------------------------------------

struct RecollFigures {
  bool ran = false;
  double changeSeconds = 0;  // recollindex -i on the changed files
  double seconds = 0, cpuSeconds = 0;
  long peakKiB = 0;
  int64_t indexBytes = 0;
  long withText = 0;  // documents whose text was extracted
  std::vector<long> wordDocuments;  // documents whose body holds each common word
};

// Runs `args` with the output into `logPath`; its wait status, -1 when it did not start.
int RunTo(std::vector<std::string> args, const std::string& logPath) {
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                   0600);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, args[0].c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  int status = -1;
  if (rc == 0) ::waitpid(pid, &status, 0);
  return status;
}

RecollFigures RunRecoll(const std::string& folder, const std::string& root,
                        const std::vector<std::string>& commonWords,
                        const std::vector<std::string>& changed) {
  RecollFigures f;
  const std::string conf = root + "/recoll";
  fs::create_directories(conf);
  // Every text file is read by both sides: recollindex reads files of a text type it has no
  // filter for as plain text, asks `file` (not xdg-mime, which is not installed) for files
  // without a known extension, and takes the text formats its own table lacks (YAML, dot)
  // as plain text, as the shared MIME database makes them for ours.
  std::ofstream(conf + "/recoll.conf") << "topdirs = " << folder << "\n"
                                       << "textunknownasplain = 1\n"
                                       << "systemfilecommand = file --mime-type -b\n";
  std::ofstream(conf + "/mimemap") << ".yaml = text/plain\n.yml = text/plain\n.dot = text/plain\n";
  setenv("RECOLL_CONFDIR", conf.c_str(), 1);
  const std::string logPath = root + "/recollindex.log";
  std::vector<std::string> args = {"recollindex", "-c", conf};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t pid = 0;
  const auto start = Clock::now();
  const int rc = posix_spawnp(&pid, "recollindex", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  unsetenv("RECOLL_CONFDIR");
  if (rc != 0) {
    std::printf("recollindex: cannot start it (%s); install recollcmd\n", std::strerror(rc));
    return f;
  }
  ProcessWatch watch(pid);
  int status = 0;
  rusage usage {};
  for (;;) {
    watch.Sample();
    const pid_t done = ::wait4(pid, &status, WNOHANG, &usage);
    if (done == pid) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  f.seconds = Seconds(start);
  watch.PrintCoresBusy("  ");
  f.ran = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  f.peakKiB = usage.ru_maxrss;
  f.cpuSeconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                 double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  // Its helper processes (filters, file, its own forks), summed up by program.
  std::map<std::string, std::pair<int, long>> helpers;
  for (const auto& [child, p] : watch.Figures()) {
    if (child == pid) continue;
    auto& [count, peak] = helpers[p.name];
    ++count;
    peak = std::max(peak, p.peakKiB);
  }
  for (const auto& [name, figures] : helpers)
    std::printf("  recoll helper %s: %d processes, largest peak %ld KiB\n", name.c_str(),
                figures.first, figures.second);
  f.indexBytes = TreeBytes(conf + "/xapiandb");
  f.withText = RecollDocumentsWithText(conf + "/xapiandb");
  f.wordDocuments = BodyDocumentsWithWords(conf + "/xapiandb", commonWords);
  if (!f.ran) std::printf("recollindex failed; see %s\n", logPath.c_str());
  if (f.ran && !changed.empty()) {
    // The same files change once more; recollindex -i returns once they are in its index.
    smallupdates::ChangeFiles(changed, 2);
    setenv("RECOLL_CONFDIR", conf.c_str(), 1);
    std::vector<std::string> update = {"recollindex", "-c", conf, "-i"};
    update.insert(update.end(), changed.begin(), changed.end());
    const auto since = Clock::now();
    const int status = RunTo(update, logPath);
    f.changeSeconds = WIFEXITED(status) && WEXITSTATUS(status) == 0 ? Seconds(since) : -1;
    unsetenv("RECOLL_CONFDIR");
  }
  return f;
}

// ---- pdftotext in parallel -------------------------------------------------------------

// The wall time of pdftotext over every PDF of the corpus, `processes` at a time (the text
// thrown away): the floor of what any indexer that extracts PDFs this way can reach.
double RunPdfToText(const Corpus& corpus, int processes, int& pdfs) {
  std::vector<std::string> files;
  for (const std::string& file : corpus.files)
    if (fs::path(file).extension() == ".pdf") files.push_back(file);
  pdfs = int(files.size());
  const auto start = Clock::now();
  size_t next = 0;
  int running = 0;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  while (next < files.size() || running > 0) {
    while (running < processes && next < files.size()) {
      std::vector<std::string> args = {"pdftotext", "-q", files[next++], "-"};
      std::vector<char*> argv;
      for (auto& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      pid_t pid = 0;
      if (posix_spawnp(&pid, "pdftotext", &actions, nullptr, argv.data(), environ) == 0) ++running;
    }
    int status = 0;
    if (running > 0 && ::wait(&status) > 0) --running;
  }
  posix_spawn_file_actions_destroy(&actions);
  return Seconds(start);
}

}  // namespace

int main(int argc, char** argv) {
  std::string folder;
  int extractors = 0;
  bool recoll = true, parts = true, pipeline = true, keep = false, pdftotext = false;
  int changes = 100;
  double timeout = 900;
  std::vector<std::string> words;
  std::vector<std::string> commonWords = {"the", "function", "return", "example", "kernel",
                                          "python", "value", "lock", "irqsave"};
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--extractors" && i + 1 < argc) extractors = std::atoi(argv[++i]);
    else if (a == "--timeout" && i + 1 < argc) timeout = std::atof(argv[++i]);
    else if (a == "--word" && i + 1 < argc) words.push_back(argv[++i]);
    else if (a == "--no-recoll") recoll = false;
    else if (a == "--no-parts") parts = false;
    else if (a == "--no-pipeline") pipeline = false;
    else if (a == "--keep") keep = true;
    else if (a == "--pdftotext") pdftotext = true;
    else if (a == "--changes" && i + 1 < argc) changes = std::atoi(argv[++i]);
    else if (!a.empty() && a[0] != '-') folder = fs::absolute(a).lexically_normal().string();
    else {
      std::fprintf(stderr, "usage: content_bench [folder] [--extractors N] [--no-recoll] "
                           "[--no-parts] [--no-pipeline] [--pdftotext] [--changes N] [--word W]... "
                           "[--timeout S] [--keep]\n");
      return 2;
    }
  }
  if (words.empty()) words = {"dictionary", "coroutine", "asyncio event loop"};

  // Every program of the run keeps its preferences and temporary files here.
  const std::optional<std::string> made = benchroot::MakePrivateRoot("quorval-contentbench");
  if (!made) return 2;
  const std::string root = *made;

  if (folder.empty()) {
    if (!fs::is_directory(kDefaultSource)) {
      std::fprintf(stderr, "%s is missing: install python3.11-doc (scripts/install-deps.sh) or "
                           "name a folder\n", kDefaultSource);
      return 2;
    }
    folder = root + "/corpus";
    benchroot::CopyDocuments(kDefaultSource, folder);
  }
  const Corpus corpus = ListFiles(folder);
  const std::vector<std::string> changed = smallupdates::PickFiles(corpus, size_t(changes));
  if (corpus.files.empty()) {
    std::fprintf(stderr, "no files in %s\n", folder.c_str());
    return 2;
  }
  ::sync();
  const double mb = double(corpus.bytes) / 1e6;
  std::printf("corpus: %s: %zu files, %.1f MB; %u processors\n\n", folder.c_str(),
              corpus.files.size(), mb, std::thread::hardware_concurrency());
  std::fflush(stdout);

  if (parts) {
    MeasureParts(corpus, root);
    std::fflush(stdout);
  }

  PipelineFigures q;
  if (pipeline) {
    std::printf("pipeline (QVFileIndexer, update at launch on a new index):\n");
    q = RunPipeline(folder, root, extractors, timeout, words, commonWords, changed);
    const double files = double(corpus.files.size());
    std::printf("  %s in %.2f s = %.0f files/s, %.1f MB/s (contents done at %.2f s, then the "
                "commit and compaction; session commits %.2f s)\n",
                q.done ? "indexed and compacted" : "NOT DONE", q.seconds, files / q.seconds,
                mb / q.seconds, q.contentsSeconds, q.commitSeconds);
    std::printf("  indexer  peak RSS %7ld KiB, CPU %.2f s in the update (%.2f ms/file), %.2f s "
                "with the queries and closing\n",
                q.indexerPeak, q.indexerCpu, 1000.0 * q.indexerCpu / files, q.indexerCpuTotal);
    std::printf("  crawler  peak RSS %7ld KiB, CPU %.2f s\n", q.crawlerPeak, q.crawlerCpu);
    std::printf("  helpers  peak RSS %7ld KiB (largest), CPU %.2f s (%.2f ms/file), %d helper "
                "processes\n",
                q.helperPeak, q.helperCpu, 1000.0 * q.helperCpu / files, q.helpers);
    std::printf("  index on disk %.1f MB\n", double(q.indexBytes) / 1e6);
    std::printf("  cores busy over the run: %.2f (CPU of all our processes / wall time)\n",
                (q.indexerCpu + q.crawlerCpu + q.helperCpu) / std::max(1e-9, q.seconds));
    std::printf("  documents with extracted text: %ld of %zu files (%.0f per s)\n\n",
                q.withText, corpus.files.size(), double(q.withText) / q.seconds);
    if (!changed.empty()) {
      std::printf("  %zu changed files all found %.3f s after one UpdatePath each (that update "
                  "ended after %.3f s), %.3f s after UpdateIndex (-1: not all found)\n",
                  changed.size(), q.updatePathSeconds, q.updatePathEndSeconds,
                  q.updateIndexSeconds);
      std::printf("  index on disk after them %.1f MB\n\n", double(q.indexBytesAfterChanges) / 1e6);
    }
    std::fflush(stdout);
  }

  if (pdftotext) {
    // As many processes as the indexer may run helpers.
    const int processes =
        ExtractorCount::Choose(0, extractors, int(std::thread::hardware_concurrency()));
    int pdfs = 0;
    const double seconds = RunPdfToText(corpus, processes, pdfs);
    std::printf("pdftotext over the %d PDFs, %d processes at a time: %.2f s", pdfs, processes,
                seconds);
    if (pipeline && q.done) std::printf("; our update %.2fx of it", q.seconds / seconds);
    std::printf("\n\n");
    std::fflush(stdout);
  }

  if (recoll) {
    std::printf("recollindex (private configuration, topdirs = the folder):\n");
    const RecollFigures r = RunRecoll(folder, root, commonWords, changed);
    if (r.ran) {
      const double files = double(corpus.files.size());
      std::printf("  indexed in %.2f s = %.0f files/s, %.1f MB/s; CPU %.2f s; peak RSS %ld KiB; "
                  "index on disk %.1f MB\n\n",
                  r.seconds, files / r.seconds, mb / r.seconds, r.cpuSeconds, r.peakKiB,
                  double(r.indexBytes) / 1e6);
      std::printf("  cores busy over the run: %.2f\n", r.cpuSeconds / std::max(1e-9, r.seconds));
      std::printf("  documents with extracted text: %ld of %zu files (%.0f per s)\n\n",
                  r.withText, corpus.files.size(), double(r.withText) / r.seconds);
      if (!changed.empty())
        std::printf("  recollindex -i on the %zu changed files: %.3f s\n\n", changed.size(),
                    r.changeSeconds);
      if (pipeline && q.done) {
        std::printf("documents whose body holds a common word (ours / recollindex):\n");
        for (size_t i = 0; i < commonWords.size(); ++i)
          std::printf("  %-12s %6ld / %6ld\n", commonWords[i].c_str(), q.wordDocuments[i],
                      r.wordDocuments[i]);
        std::printf("\n");
      }
      if (pipeline && q.done) {
        // Throughput counts only documents whose text was extracted: a file indexed by its
        // name alone is no work done on its content.
        std::printf("ratios (ours / recollindex):\n");
        std::printf("  throughput  %.2fx  (documents with text per second; target >= 5)\n",
                    (double(q.withText) / q.seconds) /
                        std::max(1e-9, double(r.withText) / r.seconds));
        std::printf("  documents with text %.2fx  (%ld against %ld)\n",
                    double(q.withText) / double(std::max(1L, r.withText)), q.withText, r.withText);
        const double ours = q.indexerCpu + q.crawlerCpu + q.helperCpu;
        std::printf("  CPU time    %.2fx  (all our processes %.2f s, recollindex %.2f s; target <= 0.5)\n",
                    ours / std::max(0.01, r.cpuSeconds), ours, r.cpuSeconds);
        std::printf("  indexer RSS %.2fx  (target <= 0.25)\n",
                    double(q.indexerPeak) / double(std::max(1L, r.peakKiB)));
        std::printf("  index size  %.2fx  (target <= 0.6)\n",
                    double(q.indexBytes) / double(std::max<int64_t>(1, r.indexBytes)));
      }
    }
  }

  if (keep) {
    std::printf("kept: %s\n", root.c_str());
  } else {
    std::error_code ec;
    fs::remove_all(root, ec);
  }
  return 0;
}
