// Pruning at the end of an update, on a real index: a whole-index update removes what it
// did not see; a path update removes only unseen documents at and below its paths.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "main/Indexer.h"
#include "lexon/Quorval.h"
#include "testsupport/TempFolder.h"

using testsupport::TempFolder;

namespace {

const char* const kStored[] = {"/docs/a.txt", "/docs/sub/b.txt", "/docs/sub/c.txt",
                               "/other/d.txt"};

struct PruneCase {
  const char* name;
  std::vector<std::u16string> prunePaths;  // none: whole index
  std::vector<std::string> seen;           // may repeat
  std::vector<std::string> remaining;      // sorted
};

const PruneCase kCases[] = {
    {"WholeIndexKeepsSeen", {}, {"/docs/a.txt", "/docs/sub/c.txt", "/docs/a.txt"},
     {"/docs/a.txt", "/docs/sub/c.txt"}},
    {"WholeIndexNothingSeenEmptiesIt", {}, {}, {}},
    {"OnePathLeavesOthersAlone", {u"/docs/sub"}, {"/docs/sub/b.txt"},
     {"/docs/a.txt", "/docs/sub/b.txt", "/other/d.txt"}},
    {"OnePathAllSeen", {u"/docs"}, {"/docs/a.txt", "/docs/sub/b.txt", "/docs/sub/c.txt"},
     {"/docs/a.txt", "/docs/sub/b.txt", "/docs/sub/c.txt", "/other/d.txt"}},
    // Merged path updates: each path pruned, a path inside another counted once.
    {"SeveralPathsEachPruned", {u"/docs/sub/c.txt", u"/other", u"/docs/sub"},
     {"/docs/sub/b.txt"}, {"/docs/a.txt", "/docs/sub/b.txt"}},
};

class PruneTest : public ::testing::TestWithParam<PruneCase> {};

TEST_P(PruneTest, RemovesOnlyUnseen) {
  const PruneCase& c = GetParam();
  TempFolder folder;
  Indexer indexer("QVFileIndexer", {});
  indexer.Parts().launch.IndexPath = folder.Join("Prune.qvindex");
  indexer.OpenIndex(indexer.Parts().launch.IndexPath);
  Quorval* engine = indexer.Parts().package.Engine();
  std::map<std::string, int32_t> ids;
  for (const char* path : kStored) {
    const std::u16string name(path, path + std::char_traits<char>::length(path));
    const char16_t* texts[Quorval::kFieldCount] = {};
    int32_t lengths[Quorval::kFieldCount] = {};
    texts[1] = name.c_str();
    lengths[1] = int32_t(name.size());
    const int32_t id = engine->AddDocument(texts, lengths);
    ASSERT_GE(id, 0);
    IndexerDocData::Fields f;
    f.Path = path;
    IndexerDocData::Record r;
    IndexerDocData::Alloc(3, 0, f, r);
    ASSERT_TRUE(engine->SetDocData(id, r.Bytes, r.Size));
    IndexerDocData::Dealloc(r);
    ids[path] = id;
  }
  // A document seen and then removed during the update must not count as kept.
  const char16_t* texts[Quorval::kFieldCount] = {};
  int32_t lengths[Quorval::kFieldCount] = {};
  const int32_t gone = engine->AddDocument(texts, lengths);
  ASSERT_GE(gone, 0);
  engine->RemoveDocument(gone);
  indexer.Commit();

  auto& seen = indexer.Parts().queue.SeenDocumentsForTest();
  seen.push_back(gone);  // seen, then deleted
  for (const auto& path : c.seen) seen.push_back(ids.at(path));
  indexer.Parts().sessionEnd.PruneOrphanDocuments(c.prunePaths);
  indexer.Commit();

  std::vector<std::string> remaining;
  for (const auto& [path, id] : ids) {
    if (engine->GetDocDataSize(id) > 0) remaining.push_back(path);
  }
  EXPECT_EQ(remaining, c.remaining);
  indexer.CloseIndex();
}

INSTANTIATE_TEST_SUITE_P(Cases, PruneTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
