// The documents at and below a path, looked up in a real index through the records'
// prefix comparison: a sibling whose name only begins with the folder's is not inside.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "main/Indexer.h"
#include "lexon/Quorval.h"
#include "testsupport/TempFolder.h"

using testsupport::TempFolder;

namespace {

// "/docs/bc.txt" begins with "/docs/b" but lies beside it, so a plain prefix match would wrongly
// return it. "/docs" itself is not stored, so the Root case looks up a folder that has no document
// of its own.
const char* const kStored[] = {"/docs/b", "/docs/b/c.txt", "/docs/b/d/e.txt", "/docs/bc.txt",
                               "/docs/x.txt"};

struct DocsCase {
  const char* name;
  const char16_t* path;
  std::vector<std::string> expected;  // sorted
};

const DocsCase kCases[] = {
    {"FolderAndEverythingBelow", u"/docs/b", {"/docs/b", "/docs/b/c.txt", "/docs/b/d/e.txt"}},
    {"OneFile", u"/docs/b/c.txt", {"/docs/b/c.txt"}},
    {"Root", u"/docs",
     {"/docs/b", "/docs/b/c.txt", "/docs/b/d/e.txt", "/docs/bc.txt", "/docs/x.txt"}},
    {"Missing", u"/nowhere", {}},
};

class DocsAtPathTest : public ::testing::TestWithParam<DocsCase> {};

TEST_P(DocsAtPathTest, FindsAtAndInside) {
  // Declared before the indexer, so it is destroyed after it.
  TempFolder folder;
  Indexer indexer("QVFileIndexer", {});
  indexer.Parts().launch.IndexPath = folder.Join("Docs.qvindex");
  indexer.OpenIndex(indexer.Parts().launch.IndexPath);
  Quorval* engine = indexer.Parts().package.Engine();
  std::vector<std::pair<int32_t, std::string>> ids;
  for (const char* path : kStored) {
    // Widens each char to one char16_t, which is right only for ASCII paths like those above.
    const std::u16string name(path, path + std::char_traits<char>::length(path));
    // Both arrays start zeroed, so every field but number 1 is passed as null with length 0.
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
    // The record's bytes must last until SetDocData has returned.
    IndexerDocData::Dealloc(r);
    ids.emplace_back(id, path);
  }
  indexer.Commit();

  std::vector<int> docs = {-7};  // appended to, not replaced
  indexer.Parts().sessionEnd.GetDocsAtAndInsidePath(GetParam().path, docs);
  ASSERT_FALSE(docs.empty());
  EXPECT_EQ(docs.front(), -7);
  std::vector<std::string> found;
  for (size_t i = 1; i < docs.size(); ++i) {
    for (const auto& [id, path] : ids) {
      // An ID that matches no stored document adds nothing, so found ends up shorter than the IDs
      // returned. For "/docs/b", docs holds -7 and three IDs, and found must hold 4 - 1 = 3 paths.
      if (id == docs[i]) found.push_back(path);
    }
  }
  EXPECT_EQ(found.size(), docs.size() - 1) << "an ID that is no stored document";
  // The order of the lookup is not part of the test, so the paths are sorted to match the expected
  // lists.
  std::sort(found.begin(), found.end());
  EXPECT_EQ(found, GetParam().expected);
  indexer.CloseIndex();
}

// The names become part of the test names, so they must be unique and hold only letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Cases, DocsAtPathTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
