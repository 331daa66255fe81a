// An index made with a secret keeps no document text readable on disk, reads everything back
// as before; archives restore into a new package with the
// same results, sealed or not.
#include "QuorvalTestRecords.h"
#include "QuorvalTestSearch.h"

#include "lexon/Quorval.h"
#include "testsupport/TempFolder.h"
#include "toolbelt/HierarchicalException.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using namespace quorvaltest;
namespace fs = std::filesystem;

namespace {

const std::string kSentence = "Marmalade Clockwork Quietly Reassembled Seventeen Violins";
const std::u16string kSentence16(kSentence.begin(), kSentence.end());
const std::string kTitle = "Confidential Harbour Schedule";
const std::string kFileCopy = "stored copy: " + std::string(3000, 'q') + " Lighthouse Keeper Ledger";

// Every file below `folder` that holds `needle`, byte for byte.
std::vector<std::string> FilesHolding(const std::string& folder, const std::string& needle) {
  std::vector<std::string> hits;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    if (testsupport::ReadWholeFile(entry.path().string()).find(needle) != std::string::npos)
      hits.push_back(entry.path().string());
  }
  return hits;
}

class SealedIndex : public ::testing::TestWithParam<const char*> {
protected:
  // Ten documents, one with the sentence, its title and a stored file copy.
  void Build(const std::string& package) {
    mEngine.reset(Quorval::New());
    Open(*mEngine, package, mComparator, true, GetParam());
    const std::string file = mTemp.WriteFile("copy.bin", kFileCopy);
    for (int i = 0; i < 10; ++i) {
      Texts t;
      t.field[Quorval::kContent] = i == 3 ? kSentence16 : u"filler words number " + std::u16string(1, char16_t(u'a' + i));
      if (i == 3) t.field[Quorval::kTitle] = std::u16string(kTitle.begin(), kTitle.end());
      const int32_t id = Add(*mEngine, t);
      ASSERT_GT(id, 0);
      const std::string r = Record("/docs/private-" + std::to_string(i) + ".txt", i == 3 ? kTitle : "");
      ASSERT_TRUE(mEngine->SetDocData(id, r.data(), int32_t(r.size())));
      if (i == 3) {
        mSentenceID = id;
        ASSERT_TRUE(mEngine->StoreDocumentFile(id, 4, file.c_str()));
      }
    }
    mEngine->Commit();
  }
  void ExpectReadsBack(Quorval& engine) {
    EXPECT_EQ(SearchIDs(engine, u"clockwork violins"), std::vector<int32_t>{mSentenceID});
    EXPECT_EQ(engine.GetStoredFields({mSentenceID}, Quorval::kContent, Quorval::kContent)[0], kSentence16);
    std::string bytes;
    ASSERT_TRUE(engine.GetDocumentFile(mSentenceID, bytes));
    EXPECT_EQ(bytes, kFileCopy);
    const int32_t size = engine.GetDocDataSize(mSentenceID);
    ASSERT_GT(size, 0);
    std::string record(size_t(size), '\0');
    ASSERT_TRUE(engine.GetDocData(mSentenceID, record.data()));
    EXPECT_EQ(record, Record("/docs/private-3.txt", kTitle));
    const std::string key = Record("/docs/private-7.txt");
    int32_t found = -1;
    EXPECT_TRUE(engine.FindDocument(key.data(), int32_t(key.size()), &found));
    EXPECT_EQ(found, mSentenceID + 4);
    // The record that comes with the find is the opened one, as GetDocData gives it.
    const std::string sentenceKey = Record("/docs/private-3.txt");
    std::string foundRecord;
    EXPECT_TRUE(engine.FindDocument(sentenceKey.data(), int32_t(sentenceKey.size()), &found,
                                    &foundRecord));
    EXPECT_EQ(found, mSentenceID);
    EXPECT_EQ(foundRecord, record);
  }
  bool Sealed() const { return *GetParam() != '\0'; }

  testsupport::TempFolder mTemp;
  PathComparator mComparator;
  std::unique_ptr<Quorval> mEngine;
  int32_t mSentenceID = 0;
};

TEST_P(SealedIndex, NoTextOnDiskYetEverythingReadsBack) {
  const std::string package = mTemp.Join("Sealed.qvindex");
  Build(package);
  ExpectReadsBack(*mEngine);
  mEngine->Close();
  // Texts, records and file copies: nothing of them in any file (paths and single words stay
  // in the term index, which a search needs). Unsealed, the short title is there in clear,
  // which shows that the scan would see it.
  for (const std::string& needle : {kSentence, kTitle, std::string("Lighthouse Keeper Ledger"),
                                    std::string("Quietly Reassembled")}) {
    if (Sealed()) {
      EXPECT_EQ(FilesHolding(package, needle), std::vector<std::string>{}) << needle;
    }
  }
  if (!Sealed()) { EXPECT_FALSE(FilesHolding(package, kTitle).empty()); }
  // Reopened with the secret: the same answers.
  mEngine.reset(Quorval::New());
  Open(*mEngine, package, mComparator, true, GetParam());
  ExpectReadsBack(*mEngine);
  // A sealed index makes no dictionary file of its texts.
  if (Sealed()) { EXPECT_FALSE(mEngine->DictionaryExportPossible()); }
  mEngine->Close();
}

TEST_P(SealedIndex, ArchiveRestoresIntoANewPackageWithTheSameResults) {
  const std::string package = mTemp.Join("Main Index.qvindex");
  Build(package);
  const std::string archive = mTemp.Join("Main Index.qvarchive");
  mEngine->Archives().Archive(archive.c_str());
  mEngine->Archives().WaitForArchive();
  ASSERT_TRUE(fs::is_regular_file(archive));
  struct stat info {};
  ASSERT_EQ(stat(archive.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_EQ(FilesHolding(mTemp.Path(), kTitle).size(), Sealed() ? 0u : 2u);
  const std::vector<int32_t> before = SearchIDs(*mEngine, u"filler OR clockwork");
  mEngine->Close();

  const std::string restored = mTemp.Join("Restored.qvindex");
  QuorvalArchives::RestoreArchive(archive.c_str(), restored.c_str(), "Index");
  ASSERT_EQ(stat((restored + "/Index").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  mEngine.reset(Quorval::New());
  Open(*mEngine, restored, mComparator, true, GetParam());
  ExpectReadsBack(*mEngine);
  EXPECT_EQ(SearchIDs(*mEngine, u"filler OR clockwork"), before);
  // The restored index is writable like any other.
  EXPECT_GT(AddWithRecord(*mEngine, "/docs/new.txt", u"after the restore"), 0);
  mEngine->Commit();
  mEngine->Close();
  if (Sealed()) {
    std::unique_ptr<Quorval> wrong(Quorval::New());
    EXPECT_THROW(Open(*wrong, restored, mComparator, true, "not the secret"), HierarchicalException);
  }

  // Into an index that exists, or from a file that is no archive: refused, nothing left.
  EXPECT_THROW(QuorvalArchives::RestoreArchive(archive.c_str(), restored.c_str(), "Index"),
               HierarchicalException);
  const std::string junk = mTemp.WriteFile("junk.qvarchive", "not an archive at all");
  const std::string other = mTemp.Join("Other.qvindex");
  EXPECT_THROW(QuorvalArchives::RestoreArchive(junk.c_str(), other.c_str(), "Index"),
               HierarchicalException);
  EXPECT_FALSE(fs::exists(other + "/Index"));
  EXPECT_FALSE(fs::exists(other + "/Index.restoring"));
}

INSTANTIATE_TEST_SUITE_P(Secret, SealedIndex, ::testing::Values("", "correct horse battery"),
                         [](const auto& info) { return *info.param ? std::string("WithSecret") : std::string("WithoutSecret"); });

}  // namespace
