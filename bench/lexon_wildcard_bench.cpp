// lexon_wildcard_bench: wildcard searches of the Quorval engine over an index whose file names
// are all distinct words ("doc0.txt" … "doc14999.txt" in folders "d0" … "d14"), the shape of a
// folder of numbered files. Prints, per query, the time to the answer (results or the error of
// a search bound) and what it was.
//
//   lexon_wildcard_bench [--docs N] [--runs N]
#include "lexon/Quorval.h"

#include "toolbelt/HierarchicalException.h"

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

class PathOnly : public QuorvalDocDataComparator {
public:
  // Orders records by their bytes, using the lengths passed in, so no terminating null is needed.
  int CompareDocData(Quorval*, void* a, int sa, void* b, int sb) override {
    const std::string x(static_cast<char*>(a), size_t(sa)), y(static_cast<char*>(b), size_t(sb));
    return x < y ? -1 : (x > y ? 1 : 0);
  }
};

// Widens each char to one UTF-16 unit without decoding, which is right for ASCII only; the callers
// pass nothing else.
std::u16string U16(const std::string& text) { return std::u16string(text.begin(), text.end()); }

}  // namespace

int main(int argc, char** argv) {
  int documents = 15000, runs = 3;
  // Options are read in pairs: a last option without a value is ignored, as is a pair with an
  // unknown name.
  for (int i = 1; i + 1 < argc; i += 2) {
    // atoi gives 0 for text that is no number, and max lifts that to 1, so there is at least one
    // document and one run.
    if (!std::strcmp(argv[i], "--docs")) documents = std::max(1, std::atoi(argv[i + 1]));
    else if (!std::strcmp(argv[i], "--runs")) runs = std::max(1, std::atoi(argv[i + 1]));
  }
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  char tmpl[] = "/tmp/lexon_wildcard_bench.XXXXXX";
  if (!mkdtemp(tmpl)) return 1;
  // mkdtemp has replaced the X's in tmpl in place, so the copy has to come after it.
  const std::string root = tmpl;

  // Declared before the engine, so that it is destroyed after the engine that was given its
  // address.
  PathOnly comparator;
  std::unique_ptr<Quorval> engine(Quorval::New());
  int major = 3, minor = 0;
  engine->OpenOrCreate(0x51725674, 0x496E6478, &major, &minor, (root + "/Bench.qvindex").c_str(),
                       "Index", 1, 9, -1, &comparator, nullptr, true, false, 1, "", 1);
  const auto indexStart = Clock::now();
  for (int i = 0; i < documents; ++i) {
    const std::u16string content = U16("document " + std::to_string(i) + " harbour lighthouse");
    const std::u16string name = U16("doc" + std::to_string(i) + ".txt");
    const std::u16string container = U16("d" + std::to_string(i / 1000));
    // Zeroed, so that fields not set below stay null with length 0. The pointers set refer to this
    // pass's strings, which outlive the AddDocument call.
    const char16_t* texts[Quorval::kFieldCount] = {};
    int32_t lengths[Quorval::kFieldCount] = {};
    texts[Quorval::kContent] = content.data();
    lengths[Quorval::kContent] = int32_t(content.size());
    texts[Quorval::kFileName] = name.data();
    lengths[Quorval::kFileName] = int32_t(name.size());
    texts[Quorval::kContainer] = container.data();
    lengths[Quorval::kContainer] = int32_t(container.size());
    const int32_t id = engine->AddDocument(texts, lengths);
    const std::string record = "/docs/d" + std::to_string(i / 1000) + "/doc" + std::to_string(i) + ".txt";
    if (id > 0) engine->SetDocData(id, record.data(), int32_t(record.size()));
  }
  engine->Commit(false);
  std::printf("index: %d documents named docN, built in %.1f s\n", documents,
              std::chrono::duration<double>(Clock::now() - indexStart).count());

  // With 15,000 documents, doc149* fits 1 + 10 + 100 = 111 file names (149, 1490 to 1499, 14900 to
  // 14999), while docu* and harb* fit words found in every content.
  const char16_t* const queries[] = {u"doc*",  u"doc1*",    u"doc14*", u"doc149*", u"*oc1",
                                     u"*c149*", u"docu*",   u"doc12345", u"d1*",   u"harb*"};
  for (const char16_t* text : queries) {
    QuorvalQuery query;
    if (!QuorvalQueryText::ParseSearchString(text, query.words)) continue;
    std::vector<double> times;
    std::string outcome;
    for (int run = 0; run < runs; ++run) {
      Quorval::ResultList results;
      bool ranked = true, excerpts = true;
      const auto start = Clock::now();
      try {
        engine->Searcher().Search({query}, false, true, false, nullptr, results, ranked, excerpts);
        outcome = std::to_string(results.size()) + " results";
      } catch (const HierarchicalException& e) {
        outcome = e.FindLevel(Quorval::kErrorClass, Quorval::kErrSearch) ? "over a search bound"
                                                                         : "failed";
      }
      // Taken after the catch, so a run ended by a search error is timed too; outcome keeps what
      // the last run gave.
      times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    const std::string shown(std::string(text, text + std::char_traits<char16_t>::length(text)).c_str());
    // Index size / 2 is the middle of 3 runs, but the upper middle one of an even number: the
    // third of 4.
    std::printf("  %-10s %-24s median %9.2f ms  worst %9.2f ms\n", shown.c_str(), outcome.c_str(),
                times[times.size() / 2], times.back());
  }
  engine->Close();
  std::error_code ec;
  // With ec a failed removal does not throw, and the exit code stays 0.
  fs::remove_all(root, ec);
  return 0;
}
