// A search over a real engine filled directly (records and texts), answered through the real
// listener to the test client; and the progress callback's time-out and abort rules.
#include <mxml.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "IndexerDocData.h"
#include "QuorvalTestClient.h"
#include "QuorvalTestService.h"
#include "lexon/Quorval.h"
#include "quorvalopen/XMLHelper.h"

using testsupport::QuorvalTestClient;
using testsupport::QuorvalTestService;
using testsupport::WaitUntil;

namespace {

struct Reply {
  mxml_node_t* tree = nullptr;
  explicit Reply(mxml_node_t* t) : tree(t) {}
  ~Reply() {
    if (tree) mxmlDelete(tree);
  }
  std::string Text(const char* name) const { return QuorvalTestClient::Text(tree, name); }
  int Count(const char* name) const {
    int n = 0;
    mxml_node_t* found = QuorvalTestClient::Find(tree, "FoundDocuments");
    for (mxml_node_t* c = found ? mxmlGetFirstChild(found) : nullptr; c; c = mxmlGetNextSibling(c)) {
      if (mxmlGetType(c) == MXML_ELEMENT && std::string(mxmlGetElement(c)) == name) ++n;
    }
    return n;
  }
};

struct SearchHarness {
  QuorvalTestService service;
  testsupport::TempFolder temp;
  std::unique_ptr<Quorval> engine;
  QuorvalTestClient client;

  SearchHarness() {
    engine.reset(Quorval::New());
    int major = 3, minor = 0;
    const std::string package = temp.Join("Test.qvindex");
    engine->OpenOrCreate(0x51725674, 0x496E6478, &major, &minor, package.c_str(), "Index", 1, 9,
                         -1, &service.indexer.DocDataCallbacks(), &service.indexer.DocDataCallbacks(),
                         true, false, 1, "", 1);
    Add("/docs/a.txt", u"alpha beta", 1700000000);
    Add("/docs/b.txt", u"alpha gamma", 1700000500);
    Add("/docs/c.txt", u"delta", 1700000900);
    engine->Commit();
    service.indexer.SetEngineForTest(engine.get());
    Indexer::IndexedLocation location;
    location.Enabled = true;
    location.Path = u"/docs";
    service.indexer.Settings().IndexedLocations.push_back(location);
    EXPECT_TRUE(client.Open(service.Port()));
    EXPECT_TRUE(WaitUntil([&] { return service.Clients().size() == 1; }));
    service.Clients().front()->SetLoggedIn(true);
  }
  ~SearchHarness() {
    service.indexer.SetEngineForTest(nullptr);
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
  mxml_node_t* Search(const char* string, mxml_node_t* filter = nullptr) {
    mxml_node_t* root = mxmlNewElement(MXML_NO_PARENT, "QuorvalQuery");
    mxml_node_t* search = XMLHelper::AddElement(root, "Search");
    XMLHelper::AddInt(search, "Tag", 5);
    XMLHelper::AddString(XMLHelper::AddElement(search, "Query"), "String", string);
    if (filter) mxmlAdd(search, MXML_ADD_AFTER, nullptr, filter);
    client.Send(root);
    mxml_node_t* sync = mxmlNewElement(MXML_NO_PARENT, "QuorvalQuery");
    XMLHelper::AddElement(sync, "GetSearchProgress");
    client.Send(sync);
    if (mxml_node_t* answered = client.Receive(10)) mxmlDelete(answered);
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

TEST(SearchProgressRules, TimeoutAndAbortTag) {
  QuorvalTestService service;
  Indexer& indexer = service.indexer;
  // No search has set a time-out: progress goes on.
  EXPECT_TRUE(indexer.SearchProgress(4, 0.5f));
  indexer.AbortSearch(99);  // another search's tag (the running one is tag 0 here)
  EXPECT_TRUE(indexer.SearchProgress(4, 0.5f));
  indexer.AbortSearch(0);
  EXPECT_FALSE(indexer.SearchProgress(4, 0.5f));
  EXPECT_EQ(indexer.SearchProgressAction(), 2);
}

}  // namespace
