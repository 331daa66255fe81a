// QueueIndexer: an Indexer on a fresh index in a temporary folder, driven through its action
// handler as the crawler and the extractor threads drive it, inside a running update of one
// location. A test helper of the extraction queue and "FileContent" tests.
#pragma once

#include <mxml.h>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "main/Indexer.h"
#include "core/LocationRecords.h"
#include "tests/TestIndexerEnv.h"
#include "bedrock/CFileSpec.h"
#include "bedrock/CLogFile.h"
#include "bedrock/CUTFConverter.h"
#include "lexon/Quorval.h"
#include "quorvalopen/XMLHelper.h"
#include "testsupport/TempFolder.h"
#include "bedrock/LogOptions.h"
#include "common/QuorvalProtocol.h"

namespace queuetest {

using testsupport::ReadWholeFile;
using testsupport::TempFolder;

inline constexpr const char* kDocs = "/home/u/docs";
inline constexpr int64_t kModified = 1'700'000'000;

// An indexer on a fresh index in a temporary folder, with a phase-0 session of kDocs at the
// front of its crawl queue. Extract commands and crawler commands are collected.
struct QueueIndexer {
  TempFolder folder;
  CLogFile log;
  TestIndexerEnv env;
  Indexer indexer{"/opt/q/QVFileIndexer", {}, env};
  std::vector<std::pair<std::string, int>> extracts;
  std::vector<std::string> crawlerCommands;
  uint64_t freeBytes = UINT64_MAX;
  int64_t now = 1'800'000'000;

  QueueIndexer() {
    log.OpenLogFile(CFileSpec(folder.Join("indexer.log")));
    log.SetOptions(LogOptions::kExtractionLines | LogOptions::kFileLines | LogOptions::kPhaseLines | LogOptions::kIncidentLines);
    indexer.SetLogForTest(&log);
    indexer.Parts().launch.IndexPath = folder.Join("Queue.qvindex");
    indexer.Parts().settingsStore.Definitions().SetQVDefFoldersForTest({});
    env.SetNow([this] { return now; });
    env.SetFreeBytes([this] { return freeBytes; });
    indexer.Parts().launch.ExtractorCount = 1;
    indexer.Parts().extraction.SetExtractionTimeoutsForTest(30, 300, 60);
    indexer.Parts().extractors.SetCommandSink(
        [this](const std::string& path, int timeout) { extracts.emplace_back(path, timeout); });
    indexer.Parts().link.SetCommandSink(
        [this](XMLTree c) { crawlerCommands.push_back(mxmlGetElement(c.get())); });
    indexer.Parts().link.SetStarter([] { return true; });
    indexer.OpenIndex(indexer.Parts().launch.IndexPath);
    StartUpdate();
  }
  // A whole-index update of kDocs: start marker, one phase-0 session, end marker; the
  // session is started ("StartCrawling" goes to the collected commands).
  void StartUpdate() {
    Indexer::CrawlerQueueElem start, session, end;
    start.Kind = 0;
    end.Kind = 2;
    LocationRecords::LocationForPath(u"/home/u/docs", 0xFFFFF, 2, false, session.Location);
    session.Location.Enabled = true;
    session.Phase = Indexer::kPhaseUpdate;
    session.FirstOfUpdate = true;
    indexer.Parts().queue.CrawlerQueue().push_back(start);
    indexer.Parts().queue.CrawlerQueue().push_back(session);
    indexer.Parts().queue.CrawlerQueue().push_back(end);
    indexer.CheckCrawlerQueue(true);
    EXPECT_EQ(indexer.Parts().queue.StatusCode(), QuorvalProtocol::StatusKind::kUpdating);
    EXPECT_TRUE(indexer.Parts().queue.CollectSeenDocuments());
  }
  // "CrawlingDone": the session ends (and the update prunes) once the queue is empty.
  void WalkDone() { Result(mxmlNewElement(MXML_NO_PARENT, "CrawlingDone")); }
  bool SessionRuns() { return !indexer.Parts().queue.CrawlerQueue().empty(); }
  ~QueueIndexer() {
    indexer.SetLogForTest(nullptr);
    indexer.CloseIndex();
  }
  Quorval* Engine() { return indexer.Parts().package.Engine(); }
  std::string Log() { return ReadWholeFile(folder.Join("indexer.log")); }

  // Hands one result element to the action handler; returns the action's label.
  std::string Result(mxml_node_t* element) {
    IndexerAction::Action action;
    action.kind = IndexerAction::Kind::kActionCrawlerResult;
    action.tree.reset(element);
    std::string label;
    bool goOn = false;
    indexer.HandleAction(action, label, goOn);
    return label;
  }
  std::string FileRef(const std::string& name, int64_t size, int64_t modified = kModified,
                      bool extractable = true) {
    mxml_node_t* e = mxmlNewElement(MXML_NO_PARENT, "FileReference");
    XMLHelper::AddString(e, "Path", Path(name));
    XMLHelper::AddDateTime(e, "ModifDate", modified);
    XMLHelper::AddDateTime(e, "CreationDate", kModified - 100);
    XMLHelper::AddDateTime(e, "AttribDate", modified);
    XMLHelper::AddInt64(e, "Size", size);
    XMLHelper::AddInt(e, "ItemType", 1);
    if (!extractable) XMLHelper::AddBool(e, "Extractable", false);
    return Result(e);
  }
  // A "FileContent" as the extractor threads post it; extra children are added by `more`.
  template <typename More>
  std::string FileContent(const std::string& name, const std::u16string& content, More more) {
    mxml_node_t* e = mxmlNewElement(MXML_NO_PARENT, "FileContent");
    XMLHelper::AddString(e, "Path", Path(name));
    XMLHelper::AddString(e, "Content", content);
    more(e);
    return Result(e);
  }
  std::string FileContent(const std::string& name, const std::u16string& content) {
    return FileContent(name, content, [](mxml_node_t*) {});
  }
  std::string Blacklist(const std::string& name) {
    mxml_node_t* e = mxmlNewElement(MXML_NO_PARENT, "BlacklistFile");
    mxmlNewOpaque(e, Path(name).c_str());
    return Result(e);
  }
  static std::string Path(const std::string& name) { return std::string(kDocs) + "/" + name; }

  // The live documents whose record holds `name`'s path.
  std::vector<int32_t> Documents(const std::string& name) {
    const std::string path = Path(name);
    IndexerDocData::Fields f;
    f.Path = path.c_str();
    IndexerDocData::Record key;
    IndexerDocData::Alloc(indexer.Parts().package.IndexMajorVersion(), 0, f, key);
    std::vector<int32_t> ids = Engine()->FindDocuments(key.Bytes, key.Size);
    IndexerDocData::Dealloc(key);
    return ids;
  }
  int32_t Document(const std::string& name) {
    const auto ids = Documents(name);
    EXPECT_EQ(ids.size(), 1u) << name;
    return ids.empty() ? -1 : ids.front();
  }
  std::u16string Field(int32_t id, int field) {
    return Engine()->GetAllStoredFields(id, false).at(size_t(field));
  }
  // The record's title and content-indexed flag.
  std::pair<std::string, bool> RecordTitle(int32_t id) {
    std::string bytes(size_t(Engine()->GetDocDataSize(id)), '\0');
    EXPECT_TRUE(Engine()->GetDocData(id, bytes.data()));
    IndexerDocData::Fields f;
    IndexerDocData::Extract(indexer.Parts().package.IndexMajorVersion(), 0, bytes.data(),
                            int32_t(bytes.size()), f);
    return {f.Title, f.ContentIndexed};
  }
};

inline std::u16string U16(const char* text) { return CUTFConverter::ToUTF16(text); }

inline std::string XMLHelperText(mxml_node_t* node, const char* name) {
  std::string text;
  XMLHelper::GetString(node, name, text);
  return text;
}

}  // namespace queuetest
