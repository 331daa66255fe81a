// Hostile files through the whole content pipeline: a real QVFileIndexer with the real
// crawler and QVFileExtractor helpers updates a folder of damaged, huge, hostile, empty,
// vanishing and unreadable files beside one normal note. No helper and no indexer may crash
// or stop the session, every file is still found by its name, the note by its word, and the
// processes' memory stays bounded.
#include <dirent.h>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <poll.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/IndexUpdateRun.h"
#include "testsupport/PdfFixture.h"

using testsupport::CountOf;
using testsupport::IndexUpdateRun;
using testsupport::ReadWholeFile;
using testsupport::TempFolder;
using testsupport::TestIndexPackage;

namespace {

// ---- fixtures -------------------------------------------------------------------------

using testsupport::PdfOf;

std::string Stream(const std::string& data, const std::string& dictionary = "") {
  return "<< /Length " + std::to_string(data.size()) + " " + dictionary + ">>\nstream\n" + data +
         "\nendstream";
}

const char* const kHelvetica = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>";

std::string PageOf(const std::string& parent, const std::string& contents,
                   const std::string& font) {
  return "<< /Type /Page /Parent " + parent + " /MediaBox [0 0 612 792] /Contents " + contents +
         " /Resources << /Font << /F1 " + font + " >> >> >>";
}

// A one-page PDF showing `word`, objects 1-5; `extra` objects follow as 6, 7, ….
std::string OnePagePdf(const std::string& word, const std::string& catalogExtra = "",
                       const std::string& font = kHelvetica,
                       const std::vector<std::string>& extra = {}) {
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R " + catalogExtra + ">>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>", PageOf("2 0 R", "4 0 R", "5 0 R"),
      Stream("BT /F1 12 Tf 72 720 Td (" + word + ") Tj ET"), font};
  objects.insert(objects.end(), extra.begin(), extra.end());
  return PdfOf(objects);
}

// A page tree `depth` levels of /Pages deep above its one page.
std::string DeepPageTreePdf(int depth) {
  std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>"};
  for (int k = 0; k < depth; ++k) {
    const int number = 2 + k;
    std::string node = "<< /Type /Pages /Kids [" + std::to_string(number + 1) + " 0 R] /Count 1";
    if (k > 0) node += " /Parent " + std::to_string(number - 1) + " 0 R";
    objects.push_back(node + " >>");
  }
  const int page = 2 + depth;
  objects.push_back(PageOf(std::to_string(page - 1) + " 0 R", std::to_string(page + 1) + " 0 R",
                           std::to_string(page + 2) + " 0 R"));
  objects.push_back(Stream("BT /F1 12 Tf 72 720 Td (deep) Tj ET"));
  objects.push_back(kHelvetica);
  return PdfOf(objects);
}

// Writes bits least significant first, as deflate wants them.
struct BitWriter {
  std::string out;
  uint32_t bits = 0;
  int count = 0;
  void Put(uint32_t value, int n) {
    bits |= value << count;
    count += n;
    while (count >= 8) {
      out += char(bits & 0xFF);
      bits >>= 8;
      count -= 8;
    }
  }
  // A Huffman code goes most significant bit first.
  void PutCode(uint32_t code, int n) {
    for (int i = n - 1; i >= 0; --i) Put((code >> i) & 1, 1);
  }
  void Flush() {
    if (count > 0) out += char(bits & 0xFF);
    bits = 0;
    count = 0;
  }
};

// A zlib stream that inflates to `prefix` followed by `fill` repeated up to about `size`
// bytes: one fixed-code block of copies of length 258 at distance 1 (13 bits each).
std::string DeflateBomb(const std::string& prefix, char fill, uint64_t size) {
  BitWriter w;
  w.out = "\x78\x01";
  w.Put(1, 1);  // the last block
  w.Put(1, 2);  // fixed codes
  auto literal = [&](unsigned char c) {
    if (c < 144) w.PutCode(0x30 + c, 8);
    else w.PutCode(0x190 + (c - 144), 9);
  };
  uint32_t a = 1, b = 0;  // Adler-32 of what inflates
  // `c` added `t` times: a grows by t*c, b by t*a + c*t*(t+1)/2.
  auto adler = [&](unsigned char c, uint64_t t) {
    const unsigned __int128 triangle = (unsigned __int128)t * (t + 1) / 2;
    b = uint32_t((b + (unsigned __int128)t * a + triangle * c) % 65521);
    a = uint32_t((a + (unsigned __int128)t * c) % 65521);
  };
  for (unsigned char c : prefix) literal(c), adler(c, 1);
  literal(static_cast<unsigned char>(fill));
  uint64_t produced = prefix.size() + 1;
  const uint64_t copies = (size - produced) / 258;
  for (uint64_t i = 0; i < copies; ++i) {
    w.PutCode(0xC5, 8);  // length code 285: 258 bytes
    w.PutCode(0, 5);     // distance code 0: distance 1
  }
  produced += copies * 258;
  adler(static_cast<unsigned char>(fill), produced - prefix.size());
  w.PutCode(0, 7);  // end of block
  w.Flush();
  for (int shift : {24, 16, 8, 0}) w.out += char((((b << 16) | a) >> shift) & 0xFF);
  return w.out;
}

constexpr uint64_t kBombBytes = uint64_t(1) << 30;

// Content that inflates to a gigabyte of blanks after a few words.
std::string ZipBombPdf() {
  const std::string bomb = DeflateBomb("BT /F1 12 Tf 72 720 Td (bomb) Tj ET\n", ' ', kBombBytes);
  return PdfOf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                PageOf("2 0 R", "4 0 R", "5 0 R"), Stream(bomb, "/Filter /FlateDecode "),
                kHelvetica});
}

// A font whose character map inflates to a gigabyte: a reader that takes the map whole
// holds all of it.
std::string MapBombPdf() {
  const std::string font =
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /ToUnicode 6 0 R >>";
  return OnePagePdf("mapped", "", font,
                    {Stream(DeflateBomb("%", '%', kBombBytes), "/Filter /FlateDecode ")});
}

std::string Repeated(const std::string& part, size_t times) {
  std::string out;
  out.reserve(part.size() * times);
  for (size_t i = 0; i < times; ++i) out += part;
  return out;
}

void Write(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// ---- the cases ------------------------------------------------------------------------

// What happens to the file between the walk and its extraction.
enum class Fate { kStays, kVanishes, kBecomesFolder, kBecomesPipe, kUnreadable };

struct HostileCase {
  const char* name;  // its name word is what a search finds it by
  std::string (*bytes)();
  Fate fate = Fate::kStays;
  // Set for a file the helper refuses: a line of its log names the file and says this.
  const char* refusal = nullptr;
};

const HostileCase kCases[] = {
    {"cutoff.pdf",
     [] {
       const std::string pdf = OnePagePdf("never complete");
       return pdf.substr(0, pdf.size() / 3);
     }},
    {"nestedarrays.pdf",
     [] { return OnePagePdf("nested", "/Nest " + std::string(100000, '[') + std::string(100000, ']') + " "); }},
    {"deeptree.pdf", [] { return DeepPageTreePdf(5000); }},
    {"zipbomb.pdf", ZipBombPdf, Fate::kStays, "inflates to more than"},
    {"mapbomb.pdf", MapBombPdf, Fate::kStays, "inflates to more than"},
    {"longline.html",
     [] {
       return "<!DOCTYPE html><html><head><title>Long</title></head><body>" +
              Repeated("<span class=\"w\">lorem ipsum</span> <b>dolor</b> ", (50u << 20) / 48) +
              "</body></html>";
     }},
    {"oneword.txt", [] { return "kiwifruit " + std::string(size_t(20) << 20, 'k') + "\n"; }},
    {"attributes.html",
     [] {
       std::string page = "<html><body><p";
       for (int i = 0; i < 500000; ++i) page += " a" + std::to_string(i) + "=1";
       return page + ">many</p></body></html>";
     }},
    {"formatting.html", [] { return Repeated("<p><b><i><u><s>x</p>", (8u << 20) / 20); }},
    {"binary.txt",
     [] {
       std::string binary;
       for (int i = 0; i < 65536; ++i) binary += char((i * 7919 + (i >> 8)) & 0xFF);
       return binary;
     }},
    {"deepgroups.rtf",
     [] { return "{\\rtf1\\ansi " + Repeated("{\\b ", 500000) + "never closed"; }},
    {"codepages.rtf",
     [] { return "{\\rtf1\\ansi " + Repeated("{\\ansicpg1251 \\'e0}{\\ansicpg1253 \\'e1}", 200000) + "}"; }},
    {"blankpaper.pdf", [] { return std::string(); }},
    {"blankpage.html", [] { return std::string(); }},
    {"blanknote.txt", [] { return std::string(); }},
    {"blankletter.rtf", [] { return std::string(); }},
    {"blankdiary.ics", [] { return std::string(); }},
    {"vanishing.txt", [] { return std::string("Here a moment ago.\n"); }, Fate::kVanishes, "class=file, what=11, when=5"},
    {"replaced.pdf", [] { return OnePagePdf("replaced"); }, Fate::kBecomesFolder},
    {"piped.txt", [] { return std::string("A pipe takes my place.\n"); }, Fate::kBecomesPipe, "is neither a file nor a folder"},
    {"locked.txt", [] { return std::string("Nobody may read this.\n"); }, Fate::kUnreadable, "class=file"},
};

// ---- observation ----------------------------------------------------------------------

long KilobytesIn(const std::string& status, const char* field) {
  const size_t at = status.find(field);
  return at == std::string::npos ? -1 : std::atol(status.c_str() + at + std::strlen(field));
}

// The peak resident size of every child of `parent`, sampled until stopped.
class PeakSampler {
public:
  explicit PeakSampler(pid_t parent) : mParent(parent), mThread([this] { Loop(); }) {}
  ~PeakSampler() { Stop(); }
  void Stop() {
    mStop = true;
    if (mThread.joinable()) mThread.join();
  }
  // pid -> (name, peak kB)
  const std::map<int, std::pair<std::string, long>>& Peaks() const { return mPeaks; }

private:
  void Loop() {
    while (!mStop) {
      if (DIR* proc = ::opendir("/proc")) {
        while (dirent* entry = ::readdir(proc)) {
          const int pid = std::atoi(entry->d_name);
          if (pid <= 0) continue;
          const std::string status = ReadWholeFile("/proc/" + std::to_string(pid) + "/status");
          if (KilobytesIn(status, "PPid:") != mParent) continue;
          const long peak = KilobytesIn(status, "VmHWM:");
          std::string name = ReadWholeFile("/proc/" + std::to_string(pid) + "/comm");
          while (!name.empty() && name.back() == '\n') name.pop_back();
          auto& slot = mPeaks[pid];
          slot.first = name;
          slot.second = std::max(slot.second, peak);
        }
        ::closedir(proc);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }

  pid_t mParent;
  std::atomic<bool> mStop{false};
  std::map<int, std::pair<std::string, long>> mPeaks;
  std::thread mThread;
};

// Calls `act` once, as soon as the first extractor helper of the package starts: by then
// the crawler has seen every file of the small folder, and no helper has opened any.
class AtFirstHelperStart {
public:
  AtFirstHelperStart(const std::string& package, std::function<void()> act)
      : mFd(::inotify_init1(IN_CLOEXEC | IN_NONBLOCK)), mAct(std::move(act)) {
    if (mFd >= 0) ::inotify_add_watch(mFd, package.c_str(), IN_CREATE);
    mThread = std::thread([this] { Loop(); });
  }
  ~AtFirstHelperStart() {
    mStop = true;
    mThread.join();
    if (mFd >= 0) ::close(mFd);
  }
  bool Acted() const { return mActed; }

private:
  void Loop() {
    alignas(inotify_event) char buffer[4096];
    while (!mStop && !mActed && mFd >= 0) {
      pollfd p{mFd, POLLIN, 0};
      if (::poll(&p, 1, 20) <= 0) continue;
      const ssize_t n = ::read(mFd, buffer, sizeof buffer);
      for (ssize_t at = 0; n > 0 && at < n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        if (event->len > 0 && std::strncmp(event->name, "QuorvalExtractor-", 17) == 0 && !mActed) {
          mAct();
          mActed = true;
        }
        at += ssize_t(sizeof(inotify_event) + event->len);
      }
    }
  }

  int mFd;
  std::function<void()> mAct;
  std::atomic<bool> mStop{false};
  std::atomic<bool> mActed{false};
  std::thread mThread;
};

// Every log of the package's extractor helpers, one after the other.
std::string HelperLogs(const std::string& package, const char* prefix) {
  std::string all;
  if (DIR* dir = ::opendir(package.c_str())) {
    while (dirent* entry = ::readdir(dir)) {
      const std::string file = entry->d_name;
      if (file.rfind(prefix, 0) == 0) all += ReadWholeFile(package + "/" + file);
    }
    ::closedir(dir);
  }
  return all;
}

bool HasLineWith(const std::string& text, const std::string& a, const std::string& b) {
  for (size_t at = text.find(a); at != std::string::npos; at = text.find(a, at + 1)) {
    const size_t begin = text.rfind('\n', at) + 1;  // npos + 1 == 0
    const std::string line = text.substr(begin, text.find('\n', at) - begin);
    if (line.find(b) != std::string::npos) return true;
  }
  return false;
}

TEST(HostileFiles, NeitherCrashNorStopTheSessionAndEveryFileIsStillFoundByName) {
  TempFolder folder;
  TestIndexPackage index{folder.Join("Hostile.qvindex")};
  const std::string docs = folder.Join("docs");
  ASSERT_EQ(::mkdir(docs.c_str(), 0755), 0);
  index.WriteLocations({{docs, 0xFFFFFFFF}});
  for (const HostileCase& c : kCases) Write(docs + "/" + c.name, c.bytes());
  Write(docs + "/goodnote.txt", "A plain note about the kiwi.\n");

  bool unreadable = true;
  for (const HostileCase& c : kCases) {
    if (c.fate != Fate::kUnreadable) continue;
    const std::string path = docs + "/" + c.name;
    ASSERT_EQ(::chmod(path.c_str(), 0), 0);
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd >= 0) {  // as root: the mode does not keep anyone out
      ::close(fd);
      unreadable = false;
      std::printf("[ note ] %s stays readable (running as root): its case is skipped\n", c.name);
    }
  }

  IndexUpdateRun run(index);
  ASSERT_TRUE(run.Started());
  AtFirstHelperStart changeFiles(index.package, [&] {
    for (const HostileCase& c : kCases) {
      const std::string path = docs + "/" + c.name;
      if (c.fate == Fate::kVanishes) ::unlink(path.c_str());
      if (c.fate == Fate::kBecomesFolder) ::unlink(path.c_str()), ::mkdir(path.c_str(), 0755);
      if (c.fate == Fate::kBecomesPipe) ::unlink(path.c_str()), ::mkfifo(path.c_str(), 0644);
    }
  });
  PeakSampler helpers(run.Launcher().Pid());

  // Both sessions of a first update (names, then contents) end.
  ASSERT_TRUE(run.WaitForLog("...Done\n", 2, 90)) << run.Log();
  EXPECT_TRUE(changeFiles.Acted());
  const std::string indexerStatus =
      ReadWholeFile("/proc/" + std::to_string(run.Launcher().Pid()) + "/status");

  EXPECT_EQ(run.Search("kiwi"), std::vector<std::string>{docs + "/goodnote.txt"}) << run.Log();
  for (const HostileCase& c : kCases) {
    if (c.fate == Fate::kUnreadable && !unreadable) continue;
    const std::string word = std::string(c.name).substr(0, std::string(c.name).find('.'));
    EXPECT_EQ(run.Search(word), std::vector<std::string>{docs + "/" + c.name}) << c.name;
  }
  helpers.Stop();
  EXPECT_EQ(run.Stop(), 0);

  const std::string log = run.Log();
  const std::string helperLog = HelperLogs(index.package, "QuorvalExtractor-");
  const std::string filesLog = HelperLogs(index.package, "QuorvalExtractorFiles-");
  // No helper crashed or hung: none had to be relaunched but by its own choice.
  EXPECT_EQ(CountOf(log, "quit unexpectedly"), 0u) << log;
  EXPECT_EQ(CountOf(log, "timed out"), 0u) << log;
  EXPECT_EQ(CountOf(helperLog, "out of memory"), 0u) << helperLog;
  // Nor did any extraction come near the time-outs: both sides name the ones of 10 s or more.
  EXPECT_EQ(CountOf(log, "### Crawler used"), 0u) << log;
  EXPECT_EQ(CountOf(filesLog, " bytes in "), 0u) << filesLog;
  // Every file that reached a helper left its path in the helpers' logs, or the indexer
  // says why it did not.
  for (const HostileCase& c : kCases) {
    if (c.fate == Fate::kUnreadable && !unreadable) continue;
    const std::string path = docs + "/" + c.name;
    EXPECT_TRUE(filesLog.find(path + "\n") != std::string::npos ||
                helperLog.find(path) != std::string::npos || log.find(path) != std::string::npos)
        << c.name << "\n"
        << filesLog;
    if (c.refusal) {
      EXPECT_TRUE(HasLineWith(helperLog, path, c.refusal)) << c.name << "\n" << helperLog;
    }
  }

  struct rusage after {};
  ::getrusage(RUSAGE_CHILDREN, &after);
  const long indexerPeak = KilobytesIn(indexerStatus, "VmHWM:");
  std::printf("[ memory ] indexer peak %ld MB\n", indexerPeak / 1024);
  long helperPeak = 0;
  for (const auto& [pid, peak] : helpers.Peaks()) {
    std::printf("[ memory ] %s (pid %d) peak %ld MB (sampled)\n", peak.first.c_str(), pid,
                peak.second / 1024);
    helperPeak = std::max(helperPeak, peak.second);
  }
  std::printf("[ memory ] largest process of the run %ld MB\n", after.ru_maxrss / 1024);
  // The extractors bound what they keep of one file (markup, text, decoded streams) to a few
  // hundred megabytes at most; a gigabyte means a bomb went off.
  EXPECT_LT(helperPeak, 1024L * 1024);
  EXPECT_LT(indexerPeak, 1024L * 1024);
  EXPECT_LT(after.ru_maxrss, 1024L * 1024);
}

}  // namespace
