// The small updates of content_bench: a few files of the indexed corpus change (each gets a
// word of its own for the round), and the time until every one of them is found is measured,
// after an "UpdatePath" per changed file and after a whole "UpdateIndex"; recollindex -i on
// the same files is the comparison.
#pragma once

#include <sys/time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <mxml.h>

#include "DocCorpus.h"
#include "tests/support/QuorvalTestClient.h"
#include "quorvalopen/XMLHelper.h"

namespace smallupdates {

using Clock = std::chrono::steady_clock;
constexpr std::chrono::milliseconds kPollInterval(50);

// Up to `count` text documents spread through the corpus.
inline std::vector<std::string> PickFiles(const doccorpus::Corpus& corpus, size_t count) {
  std::vector<std::string> documents;
  for (const std::string& file : corpus.files)
    if (doccorpus::IsDocument(file)) documents.push_back(file);
  std::vector<std::string> picked;
  const size_t step = documents.size() / std::max<size_t>(1, count) + 1;
  for (size_t i = 0; i < documents.size() && picked.size() < count; i += step)
    picked.push_back(documents[i]);
  return picked;
}

// The rounds there are words for.
constexpr int kRounds = 26 * 26;

// The word the file `index` gets in round `round` (0 to kRounds - 1), of letters only
// ("zqrbaxaah": a number in it could be a word of its own); RoundPattern finds them all.
inline std::string RoundLetters(int round) {
  const char letters[] = {char('a' + round % 26), char('a' + round / 26 % 26), 0};
  return std::string("zqr") + letters + "x";
}
inline std::string RoundWord(int round, size_t index) {
  std::string word = RoundLetters(round);
  for (int digit = 0; digit < 3; ++digit, index /= 26) word += char('a' + index % 26);
  return word;
}
inline std::string RoundPattern(int round) { return RoundLetters(round) + "*"; }

// Appends the round's word to every file and moves its modification time a few seconds on,
// past the time the last update saw.
inline void ChangeFiles(const std::vector<std::string>& files, int round) {
  const long when = long(std::time(nullptr)) + 5 * (round + 1);
  for (size_t i = 0; i < files.size(); ++i) {
    std::ofstream(files[i], std::ios::app) << "\n" << RoundWord(round, i) << "\n";
    const struct timeval times[2] = {{when, 0}, {when, 0}};
    ::utimes(files[i].c_str(), times);
  }
}

// Documents a search finds; -1 without an answer. The replies to other commands (the
// updates' "Result"s) are passed over.
inline long Found(testsupport::QuorvalTestClient& client, const std::string& query, int tag) {
  mxml_node_t* root = mxmlNewElement(MXML_NO_PARENT, "QuorvalQuery");
  mxml_node_t* search = XMLHelper::AddElement(root, "Search");
  XMLHelper::AddInt(search, "Tag", tag);
  XMLHelper::AddString(XMLHelper::AddElement(search, "Query"), "String", query);
  client.Send(root);
  for (;;) {
    testsupport::ReceivedReply reply(client.Receive(30));
    if (!reply.tree) return -1;
    if (reply.Find("FoundDocuments") && reply.Text("Tag") == std::to_string(tag))
      return reply.CountChildren("FoundDocuments", "Document");
  }
}

// The first round from `from` on whose words the index does not hold yet (a folder changed by
// an earlier run holds that run's), -1 when none is left.
inline int FreeRound(testsupport::QuorvalTestClient& client, int from) {
  for (int round = from, tag = 900; round < kRounds; ++round, ++tag)
    if (Found(client, RoundPattern(round), tag) == 0) return round;
  return -1;
}

// Seconds from now until a search for the round's words finds all `count` files, -1 after
// `limit` seconds. Polled every 50 ms, as a client showing results to a person would (well
// under what the eye notices); the figure's resolution is that interval. A tighter loop
// measured its own searches: every 5 ms they took about a third of the indexer thread.
// `trace`: each search's time and count go to stderr (how the changed files come in).
inline double UntilAllFound(testsupport::QuorvalTestClient& client, int round, long count,
                            Clock::time_point since, double limit, bool trace = false) {
  for (int tag = 1000;; ++tag) {
    const double elapsed = std::chrono::duration<double>(Clock::now() - since).count();
    const long found = Found(client, RoundPattern(round), tag);
    if (trace)
      std::fprintf(stderr, "  %.3f s: %ld found (answered at %.3f s)\n", elapsed, found,
                   std::chrono::duration<double>(Clock::now() - since).count());
    if (found >= count) {
      return std::chrono::duration<double>(Clock::now() - since).count();
    }
    if (elapsed > limit) return -1;
    std::this_thread::sleep_for(kPollInterval);
  }
}

// The administrator's commands: one "UpdatePath" per file, or one "UpdateIndex".
inline mxml_node_t* UpdatePaths(const std::vector<std::string>& files) {
  mxml_node_t* root = mxmlNewElement(MXML_NO_PARENT, "QuorvalAdmin");
  int tag = 500;
  for (const std::string& file : files) {
    mxml_node_t* update = XMLHelper::AddElement(root, "UpdatePath");
    XMLHelper::AddInt(update, "Tag", ++tag);
    XMLHelper::AddString(update, "Path", file);
  }
  return root;
}
inline mxml_node_t* UpdateIndex() {
  return testsupport::QuorvalTestClient::Command("QuorvalAdmin", "UpdateIndex", {{"Tag", "600"}});
}

}  // namespace smallupdates
