// lexon_query_bench: search latency of the Quorval engine by kind of query, against ripgrep
// ("rg") finding the same words in the same texts dumped to files.
//
//   lexon_query_bench [folder ...] [--queries N] [--rg-queries N] [--min-docs N] [--max-docs N]
// folders: every text file below them (default /usr/share/doc and /usr/include; files with
// NUL bytes in their first 4 KB are skipped, at most 1 MB each) is cut at line ends into
// documents of at most 8 KB, so that the corpus holds at least --min-docs (10,000)
// documents (and at most --max-docs, 20,000). N queries of each kind (default 200) run through Search and the stages the
// indexer would run; rg runs --rg-queries of them (default 50) per kind over the dump.
// Prints p50/p95 latency and result counts per kind, and the rg/engine ratio at p50.
#include "lexon/Quorval.h"
#include "lexon/Tokenizer.h"

#include "bedrock/CUTFConverter.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr size_t kMaxFileBytes = 1 << 20;
constexpr size_t kMaxDocBytes = 8 << 10;

class PathOnly : public QuorvalDocDataComparator {
public:
  int CompareDocData(Quorval*, void* a, int sa, void* b, int sb) override {
    const std::string x(static_cast<char*>(a), size_t(sa)), y(static_cast<char*>(b), size_t(sb));
    return x < y ? -1 : (x > y ? 1 : 0);
  }
};

std::vector<std::string> LoadDocuments(const std::vector<std::string>& folders, size_t minDocs) {
  std::vector<std::string> files;
  for (const std::string& folder : folders) {
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(folder, fs::directory_options::skip_permission_denied, ec);
         it != fs::recursive_directory_iterator(); it.increment(ec)) {
      if (ec || !it->is_regular_file(ec) || it->path().extension() == ".gz") continue;
      std::ifstream in(it->path(), std::ios::binary);
      std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      if (bytes.empty() || bytes.size() > kMaxFileBytes) continue;
      if (bytes.substr(0, 4096).find('\0') != std::string::npos) continue;
      files.push_back(std::move(bytes));
    }
  }
  std::vector<std::string> docs;
  for (const std::string& f : files) {
    size_t start = 0;
    while (start < f.size()) {
      size_t end = std::min(f.size(), start + kMaxDocBytes);
      if (end < f.size()) {
        const size_t nl = f.rfind('\n', end);
        if (nl != std::string::npos && nl > start) end = nl + 1;
      }
      docs.push_back(f.substr(start, end - start));
      start = end;
    }
  }
  if (docs.size() < minDocs && !docs.empty()) {
    // Too few: repeat the corpus (each copy still a document of its own).
    const size_t n = docs.size();
    for (size_t i = 0; docs.size() < minDocs; ++i) docs.push_back(docs[i % n]);
  }
  return docs;
}

struct Kind {
  std::string name;
  std::vector<std::u16string> queries;  // in the query-string syntax
  std::vector<std::vector<std::string>> rg;  // the rg arguments of each query
};

double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5))];
}

// Runs rg with its output thrown away; returns the seconds it took. {"--and", a, b, dir}
// runs "rg -l a dir | xargs rg -l b" (whole words, ignoring case) through the shell.
double RunRg(const std::vector<std::string>& args) {
  std::vector<std::string> command;
  if (!args.empty() && args[0] == "--and") {
    command = {"/bin/sh", "-c",
               "rg -l -i -w -F '" + args[1] + "' '" + args[3] + "' | xargs -r rg -l -i -w -F '" +
                   args[2] + "'"};
  } else {
    command.push_back("rg");
    command.insert(command.end(), args.begin(), args.end());
  }
  std::vector<char*> argv;
  for (const std::string& a : command) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  const auto t0 = Clock::now();
  pid_t pid = 0;
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
    posix_spawn_file_actions_destroy(&actions);
    return -1;
  }
  int status = 0;
  waitpid(pid, &status, 0);
  posix_spawn_file_actions_destroy(&actions);
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

bool AsciiWord(const std::u16string& w) {
  if (w.size() < 5 || w.size() > 12) return false;
  for (char16_t c : w)
    if (c < u'a' || c > u'z') return false;
  return true;
}

std::string A8(const std::u16string& w) { return CUTFConverter::ToUTF8(w); }

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> folders;
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  size_t perKind = 200, rgPerKind = 50, minDocs = 10000, maxDocs = 20000;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--queries" && i + 1 < argc) perKind = size_t(std::stoul(argv[++i]));
    else if (a == "--rg-queries" && i + 1 < argc) rgPerKind = size_t(std::stoul(argv[++i]));
    else if (a == "--min-docs" && i + 1 < argc) minDocs = size_t(std::stoul(argv[++i]));
    else if (a == "--max-docs" && i + 1 < argc) maxDocs = size_t(std::stoul(argv[++i]));
    else folders.push_back(a);
  }
  if (folders.empty()) folders = {"/usr/share/doc", "/usr/include"};

  std::vector<std::string> docs = LoadDocuments(folders, minDocs);
  if (docs.size() > maxDocs) docs.resize(maxDocs);
  if (docs.empty()) {
    std::fprintf(stderr, "no texts found\n");
    return 1;
  }
  char tmpl[] = "/tmp/lexon_query_bench.XXXXXX";
  const std::string root = mkdtemp(tmpl) ? tmpl : "/tmp/lexon_query_bench";
  const std::string dump = root + "/dump";
  fs::create_directories(dump);

  // Index the corpus, dump the same texts to files, and count document frequencies.
  PathOnly comparator;
  std::unique_ptr<Quorval> engine(Quorval::New());
  int major = 3, minor = 0;
  engine->OpenOrCreate(0x51725674, 0x496E6478, &major, &minor, (root + "/Bench.qvindex").c_str(),
                       "Index", 1, 9, -1, &comparator, nullptr, true, false, 1, "", 1);
  Tokenizer tokenizer;
  std::map<std::u16string, int> frequency;
  std::vector<std::vector<std::u16string>> docWords;
  size_t bytes = 0;
  const auto indexStart = Clock::now();
  for (size_t i = 0; i < docs.size(); ++i) {
    std::u16string text = CUTFConverter::ToUTF16(docs[i]);
    const char16_t* texts[Quorval::kFieldCount] = {};
    int32_t lengths[Quorval::kFieldCount] = {};
    texts[0] = text.data();
    lengths[0] = int32_t(text.size());
    const int32_t id = engine->AddDocument(texts, lengths);
    const std::string record = "doc" + std::to_string(id);
    if (id > 0) engine->SetDocData(id, record.data(), int32_t(record.size()));
    std::ofstream(dump + "/" + std::to_string(id) + ".txt", std::ios::binary) << docs[i];
    bytes += docs[i].size();
    std::vector<std::u16string> words;
    std::set<std::u16string> seen;
    for (const Tokenizer::Token& t : tokenizer.Tokenize(text)) {
      words.push_back(t.word);
      if (seen.insert(t.word).second) ++frequency[t.word];
    }
    docWords.push_back(std::move(words));
    if ((i + 1) % 10000 == 0) engine->Commit(false);
  }
  engine->Commit(false);
  const double indexSeconds = std::chrono::duration<double>(Clock::now() - indexStart).count();
  std::printf("corpus: %zu documents, %.1f MB, indexed in %.1f s\n", docs.size(),
              double(bytes) / 1e6, indexSeconds);

  // Queries from the corpus itself: words of medium frequency, neighbours in a document.
  std::mt19937 random(42);
  auto usable = [&](const std::u16string& w) {
    auto it = frequency.find(w);
    return AsciiWord(w) && it != frequency.end() && it->second >= 3 && it->second <= 2000;
  };
  const std::u16string R(1, QuorvalQueryText::sRegExpSearchStringDelimiter);
  const std::u16string U(1, QuorvalQueryText::sUnanchoredExactStringSearchStringDelimiter);
  const std::u16string O(1, QuorvalQueryText::sExactStringOptionsSearchStringStartDelimiter);
  const std::u16string C(1, QuorvalQueryText::sExactStringOptionsSearchStringStopDelimiter);
  std::vector<Kind> kinds = {{"one word", {}, {}},         {"two words", {}, {}},
                             {"phrase", {}, {}},           {"proximity 3", {}, {}},
                             {"trailing wildcard", {}, {}}, {"regular expression", {}, {}},
                             {"exact string", {}, {}}};
  size_t attempts = 0;
  while (kinds.back().queries.size() < perKind && ++attempts < 1000000) {
    const auto& words = docWords[random() % docWords.size()];
    if (words.size() < 8) continue;
    const size_t at = random() % (words.size() - 4);
    const std::u16string& a = words[at];
    const std::u16string& b = words[at + 1];
    const std::u16string& c = words[at + 3];
    if (!usable(a) || !usable(b) || !usable(c) || a == b || a == c) continue;
    const std::string a8 = A8(a), b8 = A8(b), c8 = A8(c);
    kinds[0].queries.push_back(a);
    kinds[0].rg.push_back({"-l", "-i", "-w", "-F", a8, dump});
    kinds[1].queries.push_back(a + u" " + c);
    // rg has no "and": list the files of the first word, then look for the second in them.
    kinds[1].rg.push_back({"--and", a8, c8, dump});
    kinds[2].queries.push_back(u"\"" + a + u" " + b + u"\"");
    kinds[2].rg.push_back({"-l", "-i", "-w", a8 + "\\W+" + b8, dump});
    kinds[3].queries.push_back(u"\"{3} " + a + u" " + c + u"\"");
    kinds[3].rg.push_back({"-l", "-i", "-w", a8 + "(\\W+\\w+){0,2}\\W+" + c8, dump});
    kinds[4].queries.push_back(a.substr(0, 5) + u"*");
    kinds[4].rg.push_back({"-l", "-i", "-w", a8.substr(0, 5) + "\\w*", dump});
    kinds[5].queries.push_back(R + u"(?i)\\b" + a + u"[a-z]*\\s+" + b.substr(0, 2) + R);
    kinds[5].rg.push_back({"-l", "-i", "\\b" + a8 + "[a-z]*\\s+" + b8.substr(0, 2), dump});
    kinds[6].queries.push_back(U + O + u"c" + C + a.substr(1) + u" " + b + U);
    kinds[6].rg.push_back({"-l", "-i", "-F", a8.substr(1) + " " + b8, dump});
  }

  std::printf("%-20s %10s %10s %12s %10s %10s %8s\n", "kind", "p50 ms", "p95 ms", "results/q",
              "rg p50 ms", "rg p95 ms", "rg/ours");
  for (const Kind& kind : kinds) {
    std::vector<double> ours, theirs;
    size_t results = 0;
    for (const std::u16string& text : kind.queries) {
      QuorvalQuery query;
      QuorvalQueryText::ParseSearchString(text.c_str(), query.words);
      const auto t0 = Clock::now();
      Quorval::ResultList list;
      bool ranked = true, excerpts = true;
      bool regExp = false, unanchored = false;
      for (const QuorvalSearchWord& w : query.words) {
        regExp = regExp || !w.regExp.empty();
        unanchored = unanchored || (w.HasUnanchoredExactString() && w.text.empty());
      }
      try {
        engine->Searcher().Search({query}, false, true, false, nullptr, list, ranked, excerpts);
        if (regExp) engine->Searcher().RegExpStage({query}, list, 0);
        if (unanchored) engine->Searcher().UnanchoredExactStringStage({query}, list, 0);
      } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", kind.name.c_str(), e.what());
      }
      ours.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
      results += list.size();
    }
    for (size_t i = 0; i < kind.rg.size() && i < rgPerKind; ++i) {
      const double s = RunRg(kind.rg[i]);
      if (s >= 0) theirs.push_back(s * 1000);
    }
    const double p50 = Percentile(ours, 0.5), rg50 = Percentile(theirs, 0.5);
    std::printf("%-20s %10.3f %10.3f %12.1f %10.1f %10.1f %8.1f\n", kind.name.c_str(), p50,
                Percentile(ours, 0.95), kind.queries.empty() ? 0.0 : double(results) / double(kind.queries.size()),
                rg50, Percentile(theirs, 0.95), p50 > 0 ? rg50 / p50 : 0.0);
  }
  engine->Close();
  engine.reset();
  std::error_code ec;
  fs::remove_all(root, ec);
  return 0;
}
