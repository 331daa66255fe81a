// Helpers of the walk tests: fixture trees on disk, "StartCrawling" documents, and the
// results of one request read back from the real crawler.
#pragma once

#include <gtest/gtest.h>
#include <mxml.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "CrawlerTestClient.h"
#include "bedrock/CNetConnection.h"
#include "quorvalopen/XMLHelper.h"
#include "toolbelt/HierarchicalException.h"

namespace walktest {

using crawlertest::CommandDocument;
using crawlertest::CrawlerTestClient;

// One result: its element name, its "Path" and the names of its fields in order.
struct Result {
  std::string kind;
  std::string path;
  std::vector<std::string> fields;
  bool Has(const std::string& field) const {
    for (const std::string& f : fields)
      if (f == field) return true;
    return false;
  }
};

// Makes `entries` below `root`: a name ending in "/" is a folder, anything else a small file.
inline void MakeTree(const std::string& root, const std::vector<std::string>& entries) {
  mkdir(root.c_str(), 0755);
  for (const std::string& entry : entries) {
    std::string path = root + "/" + entry;
    for (size_t at = root.size() + 1; (at = path.find('/', at)) != std::string::npos; ++at)
      mkdir(path.substr(0, at).c_str(), 0755);
    if (entry.back() != '/') std::ofstream(path) << "text of " << entry << "\n";
  }
}

struct Request {
  std::string path;
  int pathFlags = -1;  // -1: not sent
  int pauseAfter = -1;
  int invisibleFlags = -1;
  bool onlyExtractable = false;
  std::string resumeAt{};
  std::vector<std::string> ignoreFolders{}, insidePatterns{}, filePatterns{};
};

inline void SendStart(CrawlerTestClient& client, const Request& r) {
  CommandDocument doc;
  mxml_node_t* start = doc.AddWithPath("StartCrawling", r.path);
  if (r.pathFlags >= 0) XMLHelper::AddInt(start, "PathFlags", r.pathFlags);
  if (r.pauseAfter >= 0) XMLHelper::AddInt(start, "PauseAfterNbItems", r.pauseAfter);
  if (r.invisibleFlags >= 0) XMLHelper::AddInt(start, "IndexInvisibleFlags", r.invisibleFlags);
  XMLHelper::AddBool(start, "OnlyExtractable", r.onlyExtractable);
  if (!r.resumeAt.empty()) XMLHelper::AddString(start, "ResumeAtPath", r.resumeAt);
  for (const std::string& f : r.ignoreFolders) XMLHelper::AddString(start, "IgnoreFolder", f);
  for (const std::string& p : r.insidePatterns)
    XMLHelper::AddString(start, "OnlyIndexInsideFolderPattern", p);
  for (const std::string& p : r.filePatterns)
    XMLHelper::AddString(start, "OnlyIndexFilePattern", p);
  client.Send(doc);
}

inline void SendCommand(CrawlerTestClient& client, const char* name) {
  CommandDocument doc;
  doc.Add(name);
  client.Send(doc);
}

// The next result; kind "" when the connection ended.
inline Result ReadResult(CrawlerTestClient& client, int timeoutSeconds = 30) {
  Result result;
  crawlertest::Tree element = client.ReadResult(timeoutSeconds);
  if (!element) return result;
  result.kind = mxmlGetElement(element.get());
  XMLHelper::GetString(element.get(), "Path", result.path);
  for (mxml_node_t* f = mxmlGetFirstChild(element.get()); f; f = mxmlGetNextSibling(f))
    if (mxmlGetType(f) == MXML_ELEMENT) result.fields.emplace_back(mxmlGetElement(f));
  return result;
}

// Every result up to and including "CrawlingDone" (or the end of the connection).
inline std::vector<Result> ReadUntilDone(CrawlerTestClient& client) {
  std::vector<Result> results;
  for (;;) {
    Result r = ReadResult(client);
    if (r.kind.empty()) break;
    results.push_back(r);
    if (r.kind == "CrawlingDone") break;
  }
  return results;
}

// The reported paths, relative to `root` ("." for the root itself).
inline std::set<std::string> Reported(const std::vector<Result>& results,
                                      const std::string& root) {
  std::set<std::string> paths;
  for (const Result& r : results) {
    if (r.kind != "FileReference") continue;
    if (r.path == root) paths.insert(".");
    else if (r.path.rfind(root + "/", 0) == 0) paths.insert(r.path.substr(root.size() + 1));
    else paths.insert(r.path);
  }
  return paths;
}

// True when no result is unread and nothing arrives within `seconds` (the read times out).
inline bool NothingWithin(CrawlerTestClient& client, int seconds) {
  if (client.HasUnreadResults()) return false;
  try {
    std::optional<std::string> line = client.ReadLine(seconds);
    return false;
  } catch (const HierarchicalException&) {
    return true;
  }
}

}  // namespace walktest
