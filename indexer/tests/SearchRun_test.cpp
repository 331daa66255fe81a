// A search over a real engine filled directly (records and texts), answered through the real
// listener to the test client: the reply, the log line, a long search stopped by time-out or
// abort while the receivers stay responsive; and the progress callback's rules.
#include <mxml.h>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <regex>
#include <string>
#include <thread>

#include "core/IndexerDocData.h"
#include "tests/support/QuorvalTestClient.h"
#include "tests/support/QuorvalTestService.h"
#include "lexon/Quorval.h"
#include "quorvalopen/XMLHelper.h"

using testsupport::QuorvalTestClient;
using testsupport::QuorvalTestService;
using testsupport::WaitUntil;

namespace {

// A "FoundDocuments" reply; Count counts its "Document" (or other) children.
struct Reply : testsupport::ReceivedReply {
  using ReceivedReply::ReceivedReply;
  int Count(const char* name) const { return CountChildren("FoundDocuments", name); }
};

struct SearchHarness {
  QuorvalTestService service;
  testsupport::TempFolder temp;
  std::unique_ptr<Quorval> engine;
  QuorvalTestClient client;

  // slowTexts: that many more documents whose stored text makes a nested-quantifier pattern
  // backtrack to the engine's match limit, so a regular-expression search over them is long.
  explicit SearchHarness(int slowTexts = 0) {
    engine.reset(Quorval::New());
    int major = 3, minor = 0;
    const std::string package = temp.Join("Test.qvindex");
    engine->OpenOrCreate(0x51725674, 0x496E6478, &major, &minor, package.c_str(), "Index", 1, 9,
                         -1, &service.indexer.Parts().package.DocDataCallbacks(),
                         &service.indexer.Parts().package.DocDataCallbacks(), true, false, 1, "", 1);
    Add("/docs/a.txt", u"alpha beta", 1700000000);
    Add("/docs/b.txt", u"alpha gamma", 1700000500);
    Add("/docs/c.txt", u"delta", 1700000900);
    const std::u16string slow = std::u16string(40, u'a') + u"!";
    for (int i = 0; i < slowTexts; ++i) {
      Add(("/docs/slow/" + std::to_string(i) + ".txt").c_str(), slow, 1700001000);
    }
    engine->Commit();
    service.indexer.Parts().package.SetEngineForTest(engine.get());
    Indexer::IndexedLocation location;
    location.Enabled = true;
    location.Path = u"/docs";
    service.indexer.Settings().IndexedLocations.push_back(location);
    EXPECT_TRUE(client.Open(service.Port()));
    EXPECT_TRUE(WaitUntil([&] { return service.Clients().size() == 1; }));
    service.Clients().front()->SetLoggedIn(true);
  }
  ~SearchHarness() {
    service.indexer.Parts().package.SetEngineForTest(nullptr);
    engine->Close();
  }
  void Add(const char* path, const std::u16string& content, int32_t date) {
    const char16_t* texts[Quorval::kFieldCount] = {content.c_str()};
    int32_t lengths[Quorval::kFieldCount] = {int32_t(content.size())};
    const int32_t id = engine->AddDocument(texts, lengths);
    IndexerDocData::Fields f;
    f.Path = path;
    f.ModifDate = date;
    f.CreationDate = date - 100;
    f.Size = 42;
    f.ItemType = 3;
    f.Language = "en";
    IndexerDocData::Record r;
    IndexerDocData::Alloc(3, 0, f, r);
    engine->SetDocData(id, r.Bytes, r.Size);
    IndexerDocData::Dealloc(r);
  }
  // A "Search" document with one query of the given operator; timeout < 0: none.
  static mxml_node_t* SearchCommand(int tag, const char* string, int op, double timeout) {
    mxml_node_t* root = mxmlNewElement(MXML_NO_PARENT, "QuorvalQuery");
    mxml_node_t* search = XMLHelper::AddElement(root, "Search");
    XMLHelper::AddInt(search, "Tag", tag);
    if (timeout >= 0) XMLHelper::AddFloat(search, "Timeout", float(timeout));
    mxml_node_t* query = XMLHelper::AddElement(search, "Query");
    XMLHelper::AddString(query, "String", string);
    XMLHelper::AddInt(query, "SearchOperator", op);
    return root;
  }
  // Round trip of "GetSearchProgress" (answered by the receiver itself): everything sent
  // before it has been read and queued. Returns the reply's "SearchProgressAction" ("none"
  // when the next reply is another one).
  std::string Sync(QuorvalTestClient& c) {
    mxml_node_t* sync = mxmlNewElement(MXML_NO_PARENT, "QuorvalQuery");
    XMLHelper::AddElement(sync, "GetSearchProgress");
    c.Send(sync);
    Reply answered(c.Receive(10));
    if (!QuorvalTestClient::Find(answered.tree, "SearchProgress")) return "none";
    return answered.Text("SearchProgressAction");
  }
  // op < 0: the query's default operator.
  mxml_node_t* Search(const char* string, mxml_node_t* filter = nullptr, int op = -1) {
    mxml_node_t* root = mxmlNewElement(MXML_NO_PARENT, "QuorvalQuery");
    mxml_node_t* search = XMLHelper::AddElement(root, "Search");
    XMLHelper::AddInt(search, "Tag", 5);
    mxml_node_t* query = XMLHelper::AddElement(search, "Query");
    XMLHelper::AddString(query, "String", string);
    if (op >= 0) XMLHelper::AddInt(query, "SearchOperator", op);
    if (filter) mxmlAdd(search, MXML_ADD_AFTER, nullptr, filter);
    client.Send(root);
    Sync(client);
    service.DrainActions();
    return client.Receive(10);
  }
};

TEST(SearchRun, FoundDocumentsDescribeEachHit) {
  SearchHarness h;
  Reply reply(h.Search("alpha"));
  ASSERT_NE(QuorvalTestClient::Find(reply.tree, "FoundDocuments"), nullptr);
  EXPECT_EQ(reply.Text("Tag"), "5");
  EXPECT_EQ(reply.Text("Error"), "");
  EXPECT_EQ(reply.Text("LocationType"), "!QVCategoryKind!Location!Files!");
  EXPECT_EQ(reply.Count("Document"), 2);
  mxml_node_t* doc = QuorvalTestClient::Find(reply.tree, "Document");
  for (const char* child : {"ID", "Rank", "Path", "DateModified", "DateCreated", "Language",
                            "Tags", "Size", "ItemType"}) {
    EXPECT_NE(QuorvalTestClient::Find(doc, child), nullptr) << child;
  }
  EXPECT_EQ(QuorvalTestClient::Text(doc, "Size"), "42");
  EXPECT_EQ(QuorvalTestClient::Text(doc, "ItemType"), "3");
  EXPECT_EQ(QuorvalTestClient::Text(doc, "Language"), "en");
}

// The reply's "Document" elements are written as text, not as nodes: they must read exactly
// as the XML adders would have written them, in the same order, awkward values included.
TEST(SearchRun, DocumentsReadAsTheAddersWouldWriteThem) {
  SearchHarness h;
  const std::u16string content = u"omega";
  const char16_t* texts[Quorval::kFieldCount] = {content.c_str()};
  int32_t lengths[Quorval::kFieldCount] = {int32_t(content.size())};
  const int32_t id = h.engine->AddDocument(texts, lengths);
  IndexerDocData::Fields f;
  f.Path = "/docs/R&D <\"q\"> caf\xC3\xA9\x01.txt";
  f.Title = "Title & more";
  f.Author = "A. Author";
  f.ModifDate = 1700000000;
  f.ContentDate = 1600000000;
  f.CreationDate = -86400;
  f.Size = 5368709120LL;  // 5 GiB: above 2 GiB the record keeps whole mebibytes
  f.ItemType = 7;
  f.Visible = false;
  f.Language = "";
  f.Tags = "red\tblue";
  f.Label = 5;
  f.DisplayName = "Shown name";
  IndexerDocData::Record r;
  IndexerDocData::Alloc(3, 0, f, r);
  h.engine->SetDocData(id, r.Bytes, r.Size);
  IndexerDocData::Dealloc(r);
  h.engine->Commit();
  Reply reply(h.Search("omega"));
  mxml_node_t* doc = QuorvalTestClient::Find(reply.tree, "Document");
  ASSERT_NE(doc, nullptr);
  mxml_node_t* expected = mxmlNewElement(MXML_NO_PARENT, "Document");
  XMLHelper::AddString(expected, "ID", QuorvalTestClient::Text(doc, "ID"));
  XMLHelper::AddString(expected, "Rank", QuorvalTestClient::Text(doc, "Rank"));
  XMLHelper::AddString(expected, "Path", f.Path);
  XMLHelper::AddString(expected, "Title", f.Title);
  XMLHelper::AddString(expected, "Author", f.Author);
  XMLHelper::AddDateTime(expected, "DateModified", f.ContentDate);
  XMLHelper::AddDateTime(expected, "DateCreated", f.CreationDate);
  XMLHelper::AddBool(expected, "Visible", false);
  XMLHelper::AddString(expected, "Language", f.Language);
  XMLHelper::AddString(expected, "Tags", f.Tags);
  XMLHelper::AddInt64(expected, "Size", f.Size);
  XMLHelper::AddInt(expected, "ItemType", f.ItemType);
  XMLHelper::AddInt(expected, "Label", int32_t(f.Label));
  XMLHelper::AddString(expected, "DisplayName", f.DisplayName);
  EXPECT_EQ(XMLHelper::SaveXMLText(doc, false), XMLHelper::SaveXMLText(expected, false));
  mxmlDelete(expected);
}

TEST(SearchRun, BinaryDatesAreSeconds) {
  SearchHarness h;
  Reply text(h.Search("delta"));
  EXPECT_NE(text.Text("DateModified"), "1700000900");
  h.client.Send(mxmlNewElement(MXML_NO_PARENT, "EnableBinaryDates"));
  Reply binary(h.Search("delta"));
  EXPECT_EQ(binary.Text("DateModified"), "1700000900");
  EXPECT_EQ(binary.Text("DateCreated"), "1700000800");
}

TEST(SearchRun, FiltersNarrowTheHits) {
  SearchHarness h;
  mxml_node_t* filter = mxmlNewElement(MXML_NO_PARENT, "Filter");
  XMLHelper::AddInt(filter, "FilterKind", 1);
  XMLHelper::AddInt(filter, "FilterOperator", 3);
  XMLHelper::AddString(filter, "FilterString", "b.txt");
  Reply reply(h.Search("alpha", filter));
  ASSERT_EQ(reply.Count("Document"), 1);
  EXPECT_EQ(reply.Text("Path"), "/docs/b.txt");
}

// A long search, queued by the client and run by a thread that plays the indexer thread;
// the test's own thread stays free to talk to the receivers meanwhile.
struct LongSearch {
  SearchHarness& h;
  std::thread indexerThread;
  std::chrono::steady_clock::time_point started;

  int tag;

  LongSearch(SearchHarness& harness, int searchTag, double timeout)
      : h(harness), tag(searchTag) {
    // Every nested-quantifier match over the slow texts runs to the match limit.
    h.client.Send(SearchHarness::SearchCommand(tag, "^(a|aa)+$", 8, timeout));
    h.Sync(h.client);
    started = std::chrono::steady_clock::now();
    indexerThread = std::thread([this] { h.service.DrainActions(); });
    EXPECT_TRUE(WaitUntil(
        [this] { return h.service.indexer.Parts().service.Search().SearchProgressAction() != 0; }));
  }
  ~LongSearch() {
    h.service.indexer.Parts().service.Search().AbortSearch(tag);  // never left running
    indexerThread.join();
  }
  double Seconds() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  }
  // The search's reply, skipping progress replies.
  mxml_node_t* Found() {
    for (;;) {
      mxml_node_t* reply = h.client.Receive(30);
      if (!reply || QuorvalTestClient::Find(reply, "FoundDocuments")) return reply;
      mxmlDelete(reply);
    }
  }
};

constexpr int kSlowTexts = 600;

TEST(SearchStops, TimeoutEndsALongSearch) {
  SearchHarness h(kSlowTexts);
  LongSearch search(h, 21, 0.5);
  Reply reply(search.Found());
  const double seconds = search.Seconds();
  ASSERT_NE(QuorvalTestClient::Find(reply.tree, "FoundDocuments"), nullptr);
  EXPECT_EQ(reply.Text("Tag"), "21");
  EXPECT_EQ(reply.Text("Error"), "3");
  EXPECT_GE(seconds, 0.4);
  EXPECT_LT(seconds, 3.0);
}

TEST(SearchStops, AbortSearchStopsOnlyItsOwnTag) {
  SearchHarness h(kSlowTexts);
  LongSearch search(h, 22, -1);
  mxml_node_t* other = mxmlNewElement(MXML_NO_PARENT, "QuorvalQuery");
  XMLHelper::AddInt(XMLHelper::AddElement(other, "AbortSearch"), "AbortSearchTag", 99);
  h.client.Send(other);
  h.Sync(h.client);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // many progress checks later
  // Still in the regular-expression stage (progress action 3).
  EXPECT_EQ(h.Sync(h.client), "3") << "another tag's abort stopped the search";

  mxml_node_t* own = mxmlNewElement(MXML_NO_PARENT, "QuorvalQuery");
  XMLHelper::AddInt(XMLHelper::AddElement(own, "AbortSearch"), "AbortSearchTag", 22);
  const auto sent = std::chrono::steady_clock::now();
  h.client.Send(own);
  Reply reply(search.Found());
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - sent).count();
  ASSERT_NE(QuorvalTestClient::Find(reply.tree, "FoundDocuments"), nullptr);
  EXPECT_EQ(reply.Text("Tag"), "22");
  EXPECT_EQ(reply.Text("Error"), "3");
  EXPECT_LT(seconds, 3.0);
}

TEST(SearchStops, CatastrophicPatternDoesNotDelayIndexStatus) {
  SearchHarness h(kSlowTexts);
  QuorvalTestClient admin;
  ASSERT_TRUE(admin.Open(h.service.Port()));
  ASSERT_TRUE(WaitUntil([&] { return h.service.Clients().size() == 2; }));
  for (QuorvalCommandReceiver* client : h.service.Clients()) client->SetAdmin(true);
  LongSearch search(h, 23, -1);
  const auto sent = std::chrono::steady_clock::now();
  admin.Send(QuorvalTestClient::Command("QuorvalAdmin", "GetIndexStatus", {{"Tag", "4"}}));
  Reply status(admin.Receive(10));
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - sent).count();
  ASSERT_NE(QuorvalTestClient::Find(status.tree, "IndexStatus"), nullptr);
  EXPECT_LT(seconds, 3.0);
  // Answered while the pattern still ran.
  EXPECT_NE(h.service.indexer.Parts().service.Search().SearchProgressAction(), 0);
}

TEST(SearchLog, LogQueryWritesTheWholeLine) {
  SearchHarness h;
  h.service.indexer.Parts().service.Search().SetLogQuery(true);
  Reply reply(h.Search("alpha", nullptr, 0));
  ASSERT_EQ(reply.Count("Document"), 2);
  const std::regex line(
      R"(2 of up to 2 files found for \[-1\] \[includesAllWords\] \[alpha\];  from 127\.0\.0\.1 in [0-9]+\.[0-9]{3} seconds\n)");
  EXPECT_TRUE(std::regex_search(h.service.Log(), line)) << h.service.Log();
}

TEST(SearchProgressRules, TimeoutAndAbortTag) {
  QuorvalTestService service;
  Indexer& indexer = service.indexer;
  // No search has set a time-out: progress goes on.
  EXPECT_TRUE(indexer.Parts().service.Search().SearchProgress(4, 0.5f));
  indexer.Parts().service.Search().AbortSearch(
      99);  // another search's tag (the running one is tag 0 here)
  EXPECT_TRUE(indexer.Parts().service.Search().SearchProgress(4, 0.5f));
  indexer.Parts().service.Search().AbortSearch(0);
  EXPECT_FALSE(indexer.Parts().service.Search().SearchProgress(4, 0.5f));
  EXPECT_EQ(indexer.Parts().service.Search().SearchProgressAction(), 2);
}

}  // namespace
