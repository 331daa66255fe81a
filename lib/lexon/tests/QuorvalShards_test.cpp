// A new index is Xapian shards (as many as the machine's processors call for) behind one
// combined handle: it answers exactly as an index of one database (which is what earlier
// builds made, and still opens and grows as before);
// compaction and archives keep the shards; a shard that committed without shard 0 is brought
// back to shard 0's commit when the index opens. Wildcards and regular expressions, which walk
// the shards' word lists, find the same documents with the same hits as over one database.
#include "QuorvalTestRecords.h"
#include "QuorvalTestSearch.h"

#include "bedrock/CUTFConverter.h"
#include "lexon/Quorval.h"
#include "lexon/QuorvalQuery.h"
#include "lexon/QuorvalSearcher.h"
#include "testsupport/ShardFixtures.h"
#include "testsupport/TempFolder.h"
#include "toolbelt/HierarchicalException.h"

#include <gtest/gtest.h>
#include <xapian.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using namespace quorvaltest;
namespace fs = std::filesystem;

namespace {

int32_t Find(Quorval& engine, const std::string& path) {
  const std::string key = Record(path);
  int32_t id = -1;
  return engine.FindDocument(key.data(), int32_t(key.size()), &id) ? id : -1;
}

std::u16string Text(int i) {
  static const char16_t* const kWords[] = {u"amber", u"basalt", u"cobalt", u"dune", u"ember",
                                           u"fjord", u"granite", u"heath", u"isle", u"jade"};
  std::u16string text;
  for (int w = 0; w < 12; ++w) text += std::u16string(kWords[(i * 3 + w * w) % 10]) + u" ";
  return text + u"number" + std::u16string(1, char16_t(u'a' + i % 26));
}

// Everything a caller can see of an index, for comparing two of them.
struct Answers {
  std::vector<std::vector<int32_t>> searches;
  std::vector<int32_t> deleted, found;
  std::vector<std::u16string> contents;
  int32_t documents = 0, deletedCount = 0;
  int64_t stored = 0;
  bool operator==(const Answers&) const = default;
};

const std::u16string kQueries[] = {u"amber", u"cobalt heath", u"\"ember fjord\"", u"jade OR dune",
                                   u"numberc", u"basalt -granite", u"isle*"};

Answers Ask(Quorval& engine, int count) {
  Answers a;
  for (const std::u16string& q : kQueries) a.searches.push_back(SearchIDs(engine, q));
  a.deleted = engine.GetDeletedDocIDs();
  std::vector<int32_t> ids;
  for (int i = 0; i < count; ++i) {
    a.found.push_back(Find(engine, "/s/" + std::to_string(i)));
    ids.push_back(i + 1);
  }
  a.contents = engine.GetStoredFields(ids, Quorval::kContent, Quorval::kContent);
  QuorvalStatistics s;
  engine.GetStatistics(s);
  a.documents = s.documents;
  a.deletedCount = s.deletedDocuments;
  a.stored = s.storedContentsSize;
  return a;
}

// Adds `count` documents, removes every third (some before, some after a commit), and
// changes the records of a few.
void Script(Quorval& engine, int count) {
  for (int i = 0; i < count; ++i) ASSERT_EQ(AddWithRecord(engine, "/s/" + std::to_string(i), Text(i)), i + 1);
  for (int i = 0; i < count / 2; i += 3) engine.RemoveDocument(i + 1);
  engine.Commit();
  for (int i = count / 2; i < count; i += 3) engine.RemoveDocument(i + 1);
  const std::string moved = Record("/s/moved");
  ASSERT_TRUE(engine.SetDocData(5, moved.data(), int32_t(moved.size())));
}

// The documents a search finds after the stages its words need (as the indexer runs them), in
// order, each with the hits of its excerpt (position and length, as the application marks
// them).
struct Found {
  int32_t id;
  std::vector<std::pair<int32_t, int32_t>> hits;
  bool operator==(const Found&) const = default;
};

std::vector<Found> SearchWithHits(Quorval& engine, const std::u16string& text) {
  QuorvalQuery q;
  EXPECT_TRUE(QuorvalQueryText::ParseSearchString(text.c_str(), q.words));
  Quorval::ResultList results;
  bool ranked = true, excerpts = true;
  engine.Searcher().Search({q}, false, true, false, nullptr, results, ranked, excerpts);
  bool regExp = false;
  for (const QuorvalSearchWord& w : q.words) regExp = regExp || !w.regExp.empty();
  if (regExp) engine.Searcher().RegExpStage({q}, results, 0);
  std::vector<Found> found;
  for (const Quorval::Result& r : results) {
    const std::u16string excerpt = engine.Searcher().GetExcerpts({q}, false, {r.docID}, 20).at(0);
    std::vector<QuorvalFoundWord> words;
    QuorvalQueryText::SearchOneDoc(excerpt.data(), int32_t(excerpt.size()), q.words, words);
    Found f{r.docID, {}};
    for (const QuorvalFoundWord& w : words) f.hits.emplace_back(w.position, w.length);
    found.push_back(std::move(f));
  }
  return found;
}

// An index of one glass database, as earlier builds made it.
void MakeOneDatabaseIndex(const std::string& package) {
  fs::create_directories(package);
  Xapian::WritableDatabase(package + "/Index", Xapian::DB_CREATE | Xapian::DB_BACKEND_GLASS).close();
}

class QuorvalShards : public ::testing::Test {
protected:
  // A new index gets `shards` shards (the machine's own count would vary the figures).
  std::unique_ptr<Quorval> OpenEngine(const std::string& package, int shards = 2) {
    std::unique_ptr<Quorval> engine(Quorval::New());
    engine->SetShardCountForNewIndex(shards);
    Open(*engine, package, mComparator);
    return engine;
  }

  testsupport::TempFolder mTemp;
  PathComparator mComparator;
};

TEST_F(QuorvalShards, ShardedIndexAnswersAsOneDatabaseBeforeAndAfterReopening) {
  for (const int shards : {2, 5}) {
    SCOPED_TRACE(std::to_string(shards) + " shards");
    const std::string tag = std::to_string(shards);
    const std::string sharded = mTemp.Join("Sharded" + tag + ".qvindex");
    const std::string single = mTemp.Join("Single" + tag + ".qvindex");
    MakeOneDatabaseIndex(single);
    constexpr int kCount = 90;
    auto a = OpenEngine(sharded, shards), b = OpenEngine(single, shards);
    EXPECT_TRUE(fs::exists(sharded + "/Index/XAPIANDB"));
    EXPECT_FALSE(fs::exists(single + "/Index/XAPIANDB"));
    Script(*a, kCount);
    Script(*b, kCount);
    const Answers before = Ask(*a, kCount);
    EXPECT_EQ(before, Ask(*b, kCount));
    EXPECT_FALSE(before.searches[0].empty());
    EXPECT_EQ(before.found[4], -1);  // moved away
    a->Commit();
    b->Commit();
    a->Close();
    b->Close();

    // Every shard holds documents: the IDs go round the shards.
    for (int k = 0; k < shards; ++k) {
      const std::string shard = sharded + "/Index/shard" + std::to_string(k);
      ASSERT_TRUE(fs::exists(shard + "/iamglass")) << shard;
      EXPECT_GT(Xapian::Database(shard).get_doccount(), unsigned(kCount / shards / 2)) << shard;
    }
    EXPECT_FALSE(fs::exists(sharded + "/Index/shard" + tag));
    EXPECT_EQ(Xapian::Database(sharded + "/Index").get_doccount(),
              Xapian::Database(single + "/Index").get_doccount());

    a = OpenEngine(sharded);  // an index keeps its shards, whatever a new one would get
    b = OpenEngine(single);
    EXPECT_EQ(Ask(*a, kCount), before);
    EXPECT_EQ(Ask(*b, kCount), before);
    // Growing after the reopen: the same IDs on both sides.
    EXPECT_EQ(AddWithRecord(*a, "/s/later", u"amber later"), kCount + 1);
    EXPECT_EQ(AddWithRecord(*b, "/s/later", u"amber later"), kCount + 1);
    EXPECT_EQ(SearchIDs(*a, u"amber"), SearchIDs(*b, u"amber"));
    a->Close();
    EXPECT_EQ(Xapian::Database(sharded + "/Index").size(), size_t(shards));
  }
}

TEST(QuorvalShardCount, OneWriterForEveryThreeProcessorsWithinTheBounds) {
  const std::pair<int, int32_t> cases[] = {{1, 2},  {4, 2},  {6, 2}, {9, 3},
                                           {15, 5}, {24, 8}, {64, 8}};
  for (const auto& [processors, shards] : cases)
    EXPECT_EQ(Quorval::ShardCountForProcessors(processors), shards) << processors;
}

TEST_F(QuorvalShards, OneDatabaseIndexReopensGrowsAndArchivesAsBefore) {
  const std::string package = mTemp.Join("Old.qvindex");
  MakeOneDatabaseIndex(package);
  auto engine = OpenEngine(package);
  for (int i = 0; i < 20; ++i) AddWithRecord(*engine, "/o/" + std::to_string(i), Text(i));
  engine->Close();
  engine = OpenEngine(package);
  EXPECT_EQ(AddWithRecord(*engine, "/o/new", u"cobalt newcomer"), 21);
  engine->Commit();
  EXPECT_FALSE(fs::exists(package + "/Index/XAPIANDB")) << "an old index stays one database";
  EXPECT_EQ(Find(*engine, "/o/7"), 8);
  EXPECT_EQ(SearchIDs(*engine, u"newcomer"), std::vector<int32_t>{21});

  const std::string archive = mTemp.Join("Old.qvarchive");
  engine->Archives().Archive(archive.c_str());
  engine->Archives().WaitForArchive();
  EXPECT_EQ(Xapian::Database(archive).get_doccount(), 21u) << "one database file, as before";
  EXPECT_EQ(QuorvalArchives::ArchiveDocumentCount(archive.c_str()), 21);
  const std::vector<int32_t> cobalt = SearchIDs(*engine, u"cobalt");
  engine->Close();
  const std::string restored = mTemp.Join("Restored.qvindex");
  QuorvalArchives::RestoreArchive(archive.c_str(), restored.c_str(), "Index");
  EXPECT_FALSE(fs::exists(restored + "/Index/XAPIANDB"));
  engine = OpenEngine(restored);
  EXPECT_EQ(SearchIDs(*engine, u"cobalt"), cobalt);
}

TEST_F(QuorvalShards, CompactionAndArchiveKeepTheShardsAndTheIDs) {
  // The shards compact side by side: each must come back whole, whatever their number.
  for (const int shards : {2, 5}) {
    SCOPED_TRACE(std::to_string(shards) + " shards");
    const std::string tag = std::to_string(shards);
    const std::string package = mTemp.Join("Compact" + tag + ".qvindex");
    auto engine = OpenEngine(package, shards);
    constexpr int kCount = 300;
    for (int i = 0; i < kCount; ++i) AddWithRecord(*engine, "/s/" + std::to_string(i), Text(i));
    engine->Commit();
    std::vector<int32_t> keep;
    for (int id = 1; id <= kCount; id += 3) keep.push_back(id);
    engine->RemoveAllDocumentsBut(keep);
    engine->Commit();
    const Answers before = Ask(*engine, kCount);
    engine->Compact();
    QuorvalStatistics s;
    engine->GetStatistics(s);
    EXPECT_EQ(s.compactStatus, QuorvalStatistics::kDone);
    EXPECT_TRUE(fs::exists(package + "/Index/XAPIANDB"));
    for (int k = 0; k < shards; ++k)
      EXPECT_TRUE(fs::exists(package + "/Index/shard" + std::to_string(k) + "/iamglass")) << k;
    EXPECT_FALSE(fs::exists(package + "/Index.compact"));
    EXPECT_EQ(Ask(*engine, kCount), before);

    const std::string archive = mTemp.Join("Compact" + tag + ".qvarchive");
    engine->Archives().Archive(archive.c_str());
    engine->Archives().WaitForArchive();
    ASSERT_TRUE(fs::is_regular_file(archive));
    engine->GetStatistics(s);
    EXPECT_EQ(s.archiveStatus, QuorvalStatistics::kDone);
    EXPECT_EQ(s.currentArchiveSize, int64_t(fs::file_size(archive)));
    EXPECT_EQ(QuorvalArchives::ArchiveDocumentCount(archive.c_str()), int64_t(keep.size()));
    engine->Close();

    const std::string restored = mTemp.Join("Restored" + tag + ".qvindex");
    QuorvalArchives::RestoreArchive(archive.c_str(), restored.c_str(), "Index");
    EXPECT_TRUE(fs::exists(restored + "/Index/shard" + std::to_string(shards - 1) + "/iamglass"));
    engine = OpenEngine(restored);
    EXPECT_EQ(Ask(*engine, kCount), before);
    EXPECT_EQ(AddWithRecord(*engine, "/s/after", u"after the restore"), kCount + 1);
    engine->Commit();
    EXPECT_EQ(Find(*engine, "/s/after"), kCount + 1);
  }
}

// The writer stopped after shard 1's commit and before shard 0's: shard 1 holds a document
// that shard 0's counters never heard of. At open it goes, and the statistics say so; what both
// shards committed stays.
TEST_F(QuorvalShards, AShardAheadOfShardZeroLosesWhatShardZeroNeverCommitted) {
  const std::string package = mTemp.Join("Apart.qvindex");
  auto engine = OpenEngine(package);
  for (int i = 0; i < 10; ++i) AddWithRecord(*engine, "/s/" + std::to_string(i), Text(i));
  engine->Commit();
  engine->Close();
  engine.reset();
  // What shard 1 looks like when only it finished the next commit (IDs 11 and 12: shard 0
  // got 11, shard 1 got 12).
  ASSERT_TRUE(testsupport::CommitInShardOneOnly(package + "/Index", "ghostword"));
  ASSERT_EQ(Xapian::Database(package + "/Index").get_doccount(), 11u);

  engine = OpenEngine(package);
  QuorvalStatistics s;
  engine->GetStatistics(s);
  EXPECT_TRUE(s.sanityFlags & QuorvalStatistics::kSanityShardsReconciled);
  EXPECT_EQ(s.documentsDroppedAtOpen, 1);
  EXPECT_TRUE(SearchIDs(*engine, u"ghostword").empty());
  EXPECT_EQ(s.documents - s.deletedDocuments, 10);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(Find(*engine, "/s/" + std::to_string(i)), i + 1);
  // Growing goes on past every ID a shard ever used.
  EXPECT_GT(AddWithRecord(*engine, "/s/next", u"amber next"), 10);
  engine->Commit();
  engine->Close();

  engine = OpenEngine(package);
  engine->GetStatistics(s);
  EXPECT_FALSE(s.sanityFlags & QuorvalStatistics::kSanityShardsReconciled) << "they agree again";
  EXPECT_EQ(s.documentsDroppedAtOpen, 0);
  EXPECT_GT(Find(*engine, "/s/next"), 10);
}


// A commit writes only the shards that changed (and shard 0, which holds the counters): a
// small update costs one shard's sync, not every shard's. A shard left behind that way is
// no fault at the next open, and archives and restores as the others.
TEST_F(QuorvalShards, ACommitWritesOnlyTheShardsThatChanged) {
  const std::string package = mTemp.Join("Lagging.qvindex");
  auto shardCommit = [&](int k) {
    return Xapian::Database(package + "/Index/shard" + std::to_string(k))
        .get_metadata("qv.shardcommit");
  };
  auto engine = OpenEngine(package, 4);
  for (int i = 0; i < 8; ++i) AddWithRecord(*engine, "/s/" + std::to_string(i), Text(i));
  engine->Commit();
  const std::string all = shardCommit(0);
  for (int k = 1; k < 4; ++k) EXPECT_EQ(shardCommit(k), all) << k;

  // Document 9 is shard 0's, 10 shard 1's: shards 2 and 3 are left alone.
  EXPECT_EQ(AddWithRecord(*engine, "/s/8", u"amber lagoon"), 9);
  EXPECT_EQ(AddWithRecord(*engine, "/s/9", u"basalt lagoon"), 10);
  engine->Commit();
  EXPECT_NE(shardCommit(0), all);
  EXPECT_EQ(shardCommit(1), shardCommit(0));
  EXPECT_EQ(shardCommit(2), all);
  EXPECT_EQ(shardCommit(3), all);
  // A removal is a change of its shard too.
  engine->RemoveDocument(4);
  engine->Commit();
  EXPECT_EQ(shardCommit(3), shardCommit(0));
  EXPECT_EQ(shardCommit(2), all);
  engine->Close();

  engine = OpenEngine(package);
  QuorvalStatistics s;
  engine->GetStatistics(s);
  EXPECT_FALSE(s.sanityFlags & QuorvalStatistics::kSanityShardsReconciled);
  EXPECT_EQ(s.documents - s.deletedDocuments, 9);
  EXPECT_EQ(SearchIDs(*engine, u"lagoon"), (std::vector<int32_t>{9, 10}));
  const std::string archive = mTemp.Join("Lagging.qvarchive");
  engine->Archives().Archive(archive.c_str());
  engine->Archives().WaitForArchive();
  engine->GetStatistics(s);
  EXPECT_EQ(s.archiveStatus, QuorvalStatistics::kDone);
  engine->Close();
  const std::string restored = mTemp.Join("LaggingRestored.qvindex");
  QuorvalArchives::RestoreArchive(archive.c_str(), restored.c_str(), "Index");
  engine = OpenEngine(restored);
  EXPECT_EQ(SearchIDs(*engine, u"lagoon"), (std::vector<int32_t>{9, 10}));
  EXPECT_EQ(Find(*engine, "/s/3"), -1);
  EXPECT_EQ(Find(*engine, "/s/7"), 8);
}

TEST_F(QuorvalShards, WildcardsAndRegularExpressionsFindAsOverOneDatabase) {
  const std::string sharded = mTemp.Join("Sharded.qvindex"), single = mTemp.Join("Single.qvindex");
  MakeOneDatabaseIndex(single);
  auto a = OpenEngine(sharded), b = OpenEngine(single);
  // Document i goes to shard i % 2: "tallowodd" is a word of shard 1 only, "tallowevenN" of
  // shard 0 only, the words of Text in both; "latecomer" arrives after the commit, uncommitted.
  auto text = [](int i) {
    return Text(i) + (i % 2 ? u" tallowodd" : u" talloweven" + std::u16string(1, char16_t(u'0' + i % 10)));
  };
  for (Quorval* engine : {a.get(), b.get()}) {
    for (int i = 0; i < 40; ++i) AddWithRecord(*engine, "/w/" + std::to_string(i), text(i));
    engine->Commit();
    for (int i = 40; i < 46; ++i)
      AddWithRecord(*engine, "/w/" + std::to_string(i), text(i) + u" latecomer" + (i % 2 ? u"x" : u"y"));
  }
  const std::u16string R(1, QuorvalQueryText::sRegExpSearchStringDelimiter);
  // The order of a wildcard over several words may differ: Xapian weighs their synonym by
  // each shard's own statistics.
  struct Row {
    std::u16string query;
    size_t atLeast;  // documents it must find
    bool anyOrder = false;
  } rows[] = {
      {R + u"allow(odd|even[0-4])" + R, 30},         // a literal inside words: the whole vocabulary
      {R + u"\\btallowe[a-z]*[5-9]" + R, 8},        // a literal at a word start: its words only
      {R + u"gran[a-z]+e\\s+[a-z]+" + R, 10},       // words of both shards
      {R + u"latecomer[xy]" + R, 6},                 // words not committed yet
      {u"amber " + R + u"[hj][a-z]+e" + R, 10},     // no literal: every document is a candidate
      {u"*allowodd", 20}, {u"*allowe*", 20, true}, {u"*comer*", 6, true}, {u"tallo*", 46, true},
      {u"*ber", 10},
  };
  for (const Row& row : rows) {
    std::vector<Found> found = SearchWithHits(*a, row.query), expected = SearchWithHits(*b, row.query);
    if (row.anyOrder) {
      auto byID = [](const Found& x, const Found& y) { return x.id < y.id; };
      std::sort(found.begin(), found.end(), byID);
      std::sort(expected.begin(), expected.end(), byID);
    }
    EXPECT_EQ(found, expected) << CUTFConverter::ToUTF8(row.query);
    EXPECT_GE(found.size(), row.atLeast) << CUTFConverter::ToUTF8(row.query);
    for (const Found& f : found) EXPECT_FALSE(f.hits.empty()) << CUTFConverter::ToUTF8(row.query);
  }
}

}  // namespace
