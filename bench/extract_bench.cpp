// extract_bench: the helper's extraction alone (FileContentExtraction, as QVFileExtractor and
// the crawler's "Extract" run it), over the files of a folder, on one thread. Prints the CPU
// time per file of the whole pass and of its fastest repetition, and files/s.
//
// With --dump FILE it writes every record (path, content, title, metadata, language) to FILE,
// so that two builds can be compared byte for byte (cmp) over the same folder.
//
// With --thread the passes run on a thread of their own, as in the helper (its session thread),
// where malloc serves them from an arena of that thread.
//
//   extract_bench [folder] [--repeat N] [--dump FILE] [--thread]
// folder: default, the HTML and text files of /usr/share/doc/python3.11/html (Debian's
// python3.11-doc), read where they are.
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "DocCorpus.h"
#include "FileContentExtraction.h"
#include "bedrock/CFileSpec.h"
#include "bedrock/CLogFile.h"
#include "bedrock/CUTFConverter.h"

namespace fs = std::filesystem;

namespace {

double CpuSeconds() {
  timespec ts {};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

double WallSeconds() {
  timespec ts {};
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

void DumpText(FILE* out, const char* name, const std::u16string& text) {
  std::string utf8;
  CUTFConverter::ConvertUTF16toUTF8(text, utf8, 1);
  std::fprintf(out, "%s %zu\n", name, text.size());
  std::fwrite(utf8.data(), 1, utf8.size(), out);
  std::fputc('\n', out);
}

void Dump(FILE* out, const FileContentRecord& r) {
  std::fprintf(out, "== %s\n", r.path.c_str());
  DumpText(out, "content", r.content);
  DumpText(out, "title", r.title);
  DumpText(out, "people", r.people);
  DumpText(out, "keywords", r.keywords);
  DumpText(out, "otherMetadata", r.otherMetadata);
  DumpText(out, "spotlightAttributes", r.spotlightAttributes);
  DumpText(out, "tags", r.tags);
  DumpText(out, "displayName", r.displayName);
  std::fprintf(out, "date %ld\nlanguage %s\nrelaunch %d %s\n", r.date, r.language.c_str(),
               int(r.relaunchRequested), r.relaunchReason.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  std::string folder = "/usr/share/doc/python3.11/html";
  bool defaultFolder = true;
  std::string dumpPath;
  int repeat = 1;
  bool ownThread = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--repeat" && i + 1 < argc) repeat = std::max(1, std::atoi(argv[++i]));
    else if (a == "--dump" && i + 1 < argc) dumpPath = argv[++i];
    else if (a == "--thread") ownThread = true;
    else if (!a.empty() && a[0] != '-') folder = a, defaultFolder = false;
    else {
      std::fprintf(stderr, "usage: extract_bench [folder] [--repeat N] [--dump FILE] [--thread]\n");
      return 2;
    }
  }
  const doccorpus::Corpus corpus = doccorpus::ListFiles(folder, defaultFolder);
  const std::vector<std::string>& files = corpus.files;
  const int64_t bytes = corpus.bytes;
  if (files.empty()) {
    std::fprintf(stderr, "extract_bench: no files in %s\n", folder.c_str());
    return 1;
  }
  FILE* dump = nullptr;
  if (!dumpPath.empty() && !(dump = std::fopen(dumpPath.c_str(), "wb"))) {
    std::perror(dumpPath.c_str());
    return 1;
  }
  const std::string logPath = fs::temp_directory_path() / "extract_bench.log";
  CLogFile log;
  log.OpenLogFile(CFileSpec(logPath));
  FileContentExtraction extraction(&log, nullptr);

  std::printf("corpus: %s: %zu files, %.1f MB\n", folder.c_str(), files.size(), double(bytes) / 1e6);
  double totalCpu = 0, bestCpu = 1e300, totalWall = 0;
  int64_t units = 0;
  auto passes = [&] {
    for (int pass = 0; pass < repeat; ++pass) {
      const double cpu0 = CpuSeconds(), wall0 = WallSeconds();
      units = 0;
      for (const std::string& path : files) {
        FileContentRecord record;
        extraction.Extract(path, record);
        units += int64_t(record.content.size());
        if (dump && pass == 0) Dump(dump, record);
      }
      const double cpu = CpuSeconds() - cpu0;
      totalCpu += cpu;
      totalWall += WallSeconds() - wall0;
      bestCpu = std::min(bestCpu, cpu);
    }
  };
  if (ownThread)
    std::thread(passes).join();
  else
    passes();
  if (dump) std::fclose(dump);
  const double n = double(files.size());
  std::printf("extraction: %d pass(es), %.1f M text units a pass; CPU %.3f ms/file (fastest pass "
              "%.3f ms/file); %.0f files/s by the wall clock\n",
              repeat, double(units) / 1e6, 1000.0 * totalCpu / (n * repeat),
              1000.0 * bestCpu / n, n * repeat / totalWall);
  return 0;
}
