// What searches send and how answers become counts and statuses, against scripted peers that
// answer "Search" as told.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "EngineTestSupport.h"
#include "ScriptedServer.h"
#include "common/QuorvalProtocol.h"
#include "quorvalopen/XMLHelper.h"

namespace QP = QuorvalProtocol;
using enginetest::Engine;
using enginetest::SourceEvent;

namespace {

// A peer that serves one index and hands each "Search" to `answer`; every query command it
// gets is kept as text.
struct Peer {
  using Answer = std::function<void(CNetConnection&, mxml_node_t* search, int32_t tag)>;
  // `server` is initialised last, as it is declared last: Serve can start as soon as it exists and
  // uses the other members.
  explicit Peer(Answer a)
      : answer(std::move(a)), server([this](CNetConnection& c) { Serve(c); }) {}

  // Runs one connection from greeting to close. The index info has to be answered first, because
  // the engine announces the index, and the tests get their source, only after that. From then on
  // it reads documents until ReadDocument gives an empty tree.
  void Serve(CNetConnection& c) {
    ScriptedServer::Greet(c);
    mxml_node_t* command = nullptr;
    // `command` points into the tree that `info` owns, so `info` must live while the tag is read.
    XMLTree info = ScriptedServer::ReadQuery(c, QP::getIndexInfo, &command);
    int32_t tag = 0;
    XMLHelper::GetInt(command, QP::tag, tag);
    ScriptedServer::AnswerIndexInfo(c, tag, 3, "challenge");
    while (XMLTree document = ScriptedServer::ReadDocument(c)) {
      // One document may carry several commands, and text nodes may stand between them, so each
      // child is looked at and only elements count.
      for (mxml_node_t* child = mxmlGetFirstChild(document.get()); child;
           child = mxmlGetNextSibling(child)) {
        if (mxmlGetType(child) != MXML_ELEMENT) continue;
        const std::string name = mxmlGetElement(child);
        int32_t childTag = 0;
        XMLHelper::GetInt(child, QP::tag, childTag);
        {
          // Held only while recording. An answer may sleep or wait for the test, and Names() would
          // hang with it if the lock were still taken.
          std::lock_guard<std::mutex> lock(mutex);
          commands.push_back(XMLHelper::SaveXMLText(child, false));
          names.push_back(name);
          // The abort names the search to stop in a field of its own, apart from its own tag; the
          // reply below has to carry that search's tag.
          if (name == QP::abortSearch) XMLHelper::GetInt(child, QP::abortSearchTag, abortTag);
          if (name == QP::search) searchTag = childTag;
        }
        if (name == QP::search && answer) answer(c, child, childTag);
        // An aborted search is closed with an empty result: no documents and no error, so the
        // status 202 the test expects is the engine's own doing.
        if (name == QP::abortSearch) {
          XMLTree reply = AdoptXMLTree(XMLHelper::AddElement(nullptr, QP::quorvalQueryResult));
          mxml_node_t* found = XMLHelper::AddElement(reply.get(), QP::foundDocuments);
          XMLHelper::AddInt(found, QP::tag, abortTag);
          ScriptedServer::SendDocument(c, std::move(reply));
        }
      }
    }
  }
  // Gives a copy, so the caller can go through the names while Serve adds more.
  std::vector<std::string> Names() {
    std::lock_guard<std::mutex> lock(mutex);
    return names;
  }

  // Serve writes the two lists and both tags under this lock.
  std::mutex mutex;
  std::vector<std::string> commands, names;
  int32_t abortTag = 0, searchTag = 0;
  Answer answer;
  // Must stay the last member: it is then built after everything Serve uses and destroyed before
  // it.
  ScriptedServer server;
};

// Wraps whatever `fill` adds in the envelope of a search answer. The tag must be that of the
// "Search" being answered, since the engine tells its searches apart by it. The tree is handed
// over to SendDocument.
void Reply(CNetConnection& c, int32_t tag, const std::function<void(mxml_node_t*)>& fill) {
  XMLTree reply = AdoptXMLTree(XMLHelper::AddElement(nullptr, QP::quorvalQueryResult));
  mxml_node_t* found = XMLHelper::AddElement(reply.get(), QP::foundDocuments);
  XMLHelper::AddInt(found, QP::tag, tag);
  fill(found);
  ScriptedServer::SendDocument(c, std::move(reply));
}

// The rank goes out as the indexer writes it, from 0 to 1, and the dates as seconds in 64 bits.
// The size is the same for each document, as no test here looks at it.
void AddDocument(mxml_node_t* found, int32_t id, float rank, const std::string& path,
                 int64_t modified = 1000, int64_t created = 500) {
  mxml_node_t* doc = XMLHelper::AddElement(found, QP::document);
  XMLHelper::AddInt(doc, QP::documentID, id);
  XMLHelper::AddFloat(doc, QP::documentRank, rank);
  XMLHelper::AddString(doc, QP::documentPath, path);
  XMLHelper::AddInt64(doc, QP::documentDateModified, modified);
  XMLHelper::AddInt64(doc, QP::documentDateCreated, created);
  XMLHelper::AddInt64(doc, QP::documentSize, 10);
}

// Adding a source names only an address; the index behind it becomes known later through an event.
// The result is taken from that event and stays null if none comes in time, which callers must
// check.
QVSourceRef ConnectIndex(Engine& engine, uint16_t port) {
  QVAddSource(engine.center, "127.0.0.1", port, false, true, nullptr);
  QVSourceRef index = nullptr;
  engine.WaitForEvent([&](const SourceEvent& e) {
    // Both conditions are needed: events also come for sources of other kinds, and an index can be
    // announced before it can be searched.
    if (e.kind == kQVSourceKindIndex && e.availability == kQVAvailabilityAvailable) index = e.source;
    return index != nullptr;
  });
  return index;
}

// Starts from 9, neither of the two real values, so an output that was never written cannot pass
// for 0 or 1.
uint8_t Finished(QVSearchRef s) {
  uint8_t finished = 9;
  QVCountMatches(s, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &finished,
                 nullptr, nullptr);
  return finished;
}

}  // namespace

TEST(SearchWire, QueriesAndFiltersGoOutAsGivenAndAnAbortNamesTheSearch) {
  // An empty Answer: Serve records the "Search" and skips the call.
  Peer peer(nullptr);  // never answers: the search stays running
  Engine engine;
  QVSourceRef index = ConnectIndex(engine, peer.server.Port());
  ASSERT_TRUE(index);
  QVSearchRef search = QVNewSearch(engine.center, 0, true, 0, nullptr, nullptr);
  QVSearchAddSource(search, index);
  // The arguments are fields, operator, proximity, ignore mask and text, checked one by one below.
  // The text holds characters that XML must escape, so it also tests the way out and back.
  QVAddComplexSearchString(search, 0x21, 6, 3, 5, "near <words> & \"quoted\"");
  QVAddTextFilter(search, 5, 4, 2, 1, 3, "value", "filter text", ";");
  QVAddDateFilter(search, 101, 2, 3600, 1700000000, 1600000000, 1800000000);
  QVAddFileTypeFilter(search, 0x42);
  QVSetSearchFilterByPath(search, "/some/folder");
  QVPerformSearch(search, true, 250, 2.5);
  ASSERT_TRUE(engine.WaitFor([&] { return peer.searchTag != 0; }));
  std::string command;
  {
    std::lock_guard<std::mutex> lock(peer.mutex);
    // searchTag is set in the same locked block that stores the command, after it, so the text is
    // complete once the lock is free.
    command = peer.commands.back();
  }
  XMLTree tree = AdoptXMLTree(XMLHelper::LoadXMLText(command));
  mxml_node_t* root = XMLHelper::GetRootElement(tree.get());
  ASSERT_TRUE(root);
  mxml_node_t* query = XMLHelper::GetElement(root, QP::query);
  ASSERT_TRUE(query);
  std::string text;
  int32_t v = 0;
  XMLHelper::GetString(query, QP::queryString, text);
  EXPECT_EQ(text, "near <words> & \"quoted\"");
  const std::pair<const char*, int32_t> ints[] = {{QP::queryFields, 0x21},
                                                  {QP::querySearchOperator, 6},
                                                  {QP::queryProximity, 3},
                                                  {QP::queryExactStringIgnoreMask, 5}};
  for (const auto& [name, value] : ints) {
    ASSERT_TRUE(XMLHelper::GetInt(query, name, v)) << name;
    EXPECT_EQ(v, value) << name;
  }
  int filters = 0;
  for (mxml_node_t* f = XMLHelper::GetElement(root, QP::filter); f; f = XMLHelper::GetNextTwinElement(f)) {
    int children = 0;
    // Adds 1 for each element and 0 for other nodes. Text, date and file type filters all send the
    // same 13 fields, whichever of them they use.
    for (mxml_node_t* c = mxmlGetFirstChild(f); c; c = mxmlGetNextSibling(c)) children += mxmlGetType(c) == MXML_ELEMENT;
    EXPECT_EQ(children, 13);
    ++filters;
  }
  EXPECT_EQ(filters, 3);
  // The filters go out in the order they were added: the text filter first, its twin after it the
  // date filter.
  mxml_node_t* text0 = XMLHelper::GetElement(root, QP::filter);
  XMLHelper::GetString(text0, QP::filterRegexResultValue, text);
  EXPECT_EQ(text, "value");
  XMLHelper::GetString(text0, QP::filterTokenSeparator, text);
  EXPECT_EQ(text, ";");
  mxml_node_t* date = XMLHelper::GetNextTwinElement(text0);
  int64_t wide = 0;
  XMLHelper::GetInt64(date, QP::filterDateRangeEnd, wide);
  EXPECT_EQ(wide, 1800000000);
  XMLHelper::GetString(root, QP::filterByPath, text);
  EXPECT_EQ(text, "/some/folder");
  XMLHelper::GetInt(root, QP::maxResults, v);
  EXPECT_EQ(v, 250);
  bool any = false;
  XMLHelper::GetBool(root, QP::orOperator, any);
  EXPECT_TRUE(any);
  // With the peer silent the search is still open, so the end awaited below is caused by the
  // abort.
  EXPECT_EQ(Finished(search), 0);

  QVAbortSearch(search);
  ASSERT_TRUE(engine.WaitFor([&] { return Finished(search) == 1; }));
  EXPECT_EQ(peer.abortTag, peer.searchTag);
  int32_t status = 0;
  QVCountMatches(search, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                 &status, nullptr);
  EXPECT_EQ(status, 202);
  QVReleaseSearch(search);
}

TEST(SearchWire, IndexerErrorsBecomeStatuses) {
  const struct {
    int32_t error;
    int32_t status;
  } cases[] = {{QP::kSearchErrorSyntax, 200},        {QP::kSearchErrorNoLocation, 201},
               {QP::kSearchErrorRefused, 200},       {QP::kSearchErrorNoStoredTexts, 204},
               {QP::kSearchErrorOther, 204},         {4242, 204}};  // a code of another server
  // Each case gets a new peer and engine. The engine is declared second and so destroyed first,
  // and the peer outlives the connection.
  for (const auto& c : cases) {
    Peer peer([&](CNetConnection& conn, mxml_node_t*, int32_t tag) {
      Reply(conn, tag, [&](mxml_node_t* found) { XMLHelper::AddInt(found, QP::error, c.error); });
    });
    Engine engine;
    QVSourceRef index = ConnectIndex(engine, peer.server.Port());
    ASSERT_TRUE(index);
    QVSearchRef search = QVNewSearch(engine.center, 0, true, 0, nullptr, nullptr);
    QVSearchAddSource(search, index);
    QVSetSimpleSearchString(search, "word", 0xFFFF);
    QVPerformSearch(search, false, 100, 0);
    ASSERT_TRUE(engine.WaitFor([&] { return Finished(search) == 1; }));
    int32_t status = 0;
    const char* name = "";
    QVCountMatches(search, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                   &status, &name);
    EXPECT_EQ(status, c.status) << c.error;
    // Only 201 is about one particular index, so only there is the name checked.
    if (c.status == 201) { EXPECT_STREQ(name, engine.Infos(index).name); }
    QVReleaseSearch(search);
  }
}

TEST(SearchWire, ASearchTheIndexerStoppedAtItsTimeOutEndsAborted) {
  // The indexer answers kSearchErrorRefused once the search's time-out (0.2 s) has passed.
  Peer peer([&](CNetConnection& conn, mxml_node_t*, int32_t tag) {
    // 400 ms is well past the 0.2 s the search is given. The same error means status 200 in the
    // table above, where the time-out is 0; here the elapsed time turns it into 202.
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    Reply(conn, tag,
          [&](mxml_node_t* found) { XMLHelper::AddInt(found, QP::error, QP::kSearchErrorRefused); });
  });
  Engine engine;
  QVSourceRef index = ConnectIndex(engine, peer.server.Port());
  ASSERT_TRUE(index);
  QVSearchRef search = QVNewSearch(engine.center, 0, true, 0, nullptr, nullptr);
  QVSearchAddSource(search, index);
  QVSetSimpleSearchString(search, "word", 0xFFFF);
  QVPerformSearch(search, false, 100, 0.2);
  ASSERT_TRUE(engine.WaitFor([&] { return Finished(search) == 1; }));
  int32_t status = 0;
  QVCountMatches(search, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                 &status, nullptr);
  EXPECT_EQ(status, 202);
  QVReleaseSearch(search);
}

TEST(SearchWire, CountsAddUpAndTheSearchEndsWhenEveryIndexAnswered) {
  // Declared before the peer that waits on it, because the lambda holds a reference to it.
  std::atomic<bool> release{false};
  // Leaves out whether excerpts can be requested, and the slow peer leaves out whether its results
  // are ranked, so the totals also show how a missing field counts.
  Peer fast([&](CNetConnection& c, mxml_node_t*, int32_t tag) {
    Reply(c, tag, [](mxml_node_t* found) {
      AddDocument(found, 1, 0.8f, "/a/one.txt", 3000, 100);
      AddDocument(found, 2, 0.4f, "/a/two.txt", 2000, 900);
      XMLHelper::AddInt(found, QP::lowRelevanceDocumentsCount, 5);
      XMLHelper::AddInt(found, QP::filteredOutByPathDocsCount, 2);
      XMLHelper::AddBool(found, QP::resultsAreRanked, false);
    });
  });
  Peer slow([&](CNetConnection& c, mxml_node_t*, int32_t tag) {
    while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    Reply(c, tag, [](mxml_node_t* found) {
      AddDocument(found, 1, 0.6f, "/b/three.txt", 1000, 50);
      XMLHelper::AddInt(found, QP::lowRelevanceDocumentsCount, 1);
      XMLHelper::AddBool(found, QP::excerptsCanBeRequested, false);
    });
  });
  Engine engine;
  QVSourceRef a = ConnectIndex(engine, fast.server.Port());
  QVSourceRef b = ConnectIndex(engine, slow.server.Port());
  ASSERT_TRUE(a && b);
  QVSearchRef search = QVNewSearch(engine.center, 0, true, 0, nullptr, nullptr);
  QVSearchAddSource(search, a);
  QVSearchAddSource(search, b);
  QVSetSimpleSearchString(search, "word", 0xFFFF);
  QVPerformSearch(search, false, 100, 0);
  int32_t listed = 0;
  // The rows of the fast index are listed at once, without waiting for the slow one.
  ASSERT_TRUE(engine.WaitFor([&] {
    QVCountMatches(search, &listed, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                   nullptr, nullptr);
    return listed == 2;
  }));
  EXPECT_EQ(Finished(search), 0);  // one index has not answered
  release = true;
  ASSERT_TRUE(engine.WaitFor([&] { return Finished(search) == 1; }));
  // Start values that no correct answer has for status, ranked and excerpts, so the 0 expected of
  // each must really have been written.
  int32_t further = 0, outside = 0, status = -1;
  uint8_t ranked = 9, excerpts = 9;
  QVCountMatches(search, &listed, &further, nullptr, &outside, &ranked, &excerpts, nullptr, nullptr,
                 &status, nullptr);
  EXPECT_EQ(listed, 3);
  // 5 from the fast index and 1 from the slow one. The documents outside the path stay at 2, as
  // the slow index sent no such count.
  EXPECT_EQ(further, 6);
  EXPECT_EQ(outside, 2);
  // One index that says no is enough for the whole search: the fast one denies ranking, the slow
  // one excerpts.
  EXPECT_EQ(ranked, 0);
  EXPECT_EQ(excerpts, 0);
  EXPECT_EQ(status, 0);

  // Rank order across the indexes, then the creation date when sorting by it.
  const char* path = nullptr;
  int32_t date = 0, rank = 0;
  QVGetMatchInfos(search, 0, 0, &rank, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                  nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  EXPECT_NEAR(double(rank) / INT32_MAX, 0.8, 1e-6);  // the indexer's 0 to 1, as 0 to INT32_MAX
  QVGetMatchInfos(search, 1, 0, nullptr, &path, nullptr, nullptr, nullptr, &date, nullptr,
                  nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  // The ranks 0.8, 0.6 and 0.4 put the slow index's only file between the two of the fast one, so
  // late rows are sorted in and not appended.
  EXPECT_STREQ(path, "/b/three.txt");
  // Sorted by rank, the row shows its modification date, 1000, and not its creation date, 50.
  EXPECT_EQ(date, 1000);
  // Key 1 with true puts the latest creation date first: 900, 100, 50. By modification date
  // /a/one.txt would lead with 3000, so this tells the two apart. The date given for a row now is
  // the creation date as well.
  QVRefineSearch(search, 1, true, 1);
  QVGetMatchInfos(search, 0, 0, nullptr, &path, nullptr, nullptr, nullptr, &date, nullptr,
                  nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  EXPECT_STREQ(path, "/a/two.txt");
  EXPECT_EQ(date, 900);
  const std::vector<std::string> names = fast.Names();  // sorting sent no new "Search"
  EXPECT_EQ(std::count(names.begin(), names.end(), std::string(QP::search)), 1);
  QVReleaseSearch(search);
}
