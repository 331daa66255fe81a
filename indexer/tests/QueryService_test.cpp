// The document and admin commands through the query port of a real QVFileIndexer (with the
// real crawler and extractor helpers) over a small folder: records, excerpts, attributes,
// contents (also extracted afresh when the file changed), suggestions; new settings, updates
// of everything and of one path, the abort of an update, compaction, garbage documents, the
// privilege-error list; badly typed commands; the end of an indexer started to update at
// launch once its last client left.
#include <sys/stat.h>
#include <sys/time.h>

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "core/IndexSettingsXML.h"
#include "tests/support/IndexUpdateRun.h"
#include "core/LocationRecords.h"
#include "service/StarterSettings.h"
#include "common/QuorvalProtocol.h"

using testsupport::CountOf;
using testsupport::IndexUpdateRun;
using testsupport::QuorvalTestClient;
using testsupport::ReadWholeFile;
using testsupport::ReplyTree;
using testsupport::TempFolder;
using testsupport::TestIndexPackage;
using testsupport::WaitUntil;

namespace {

void Write(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Moves the file's modification time on by `seconds` (a change the index sees at once).
void Touch(const std::string& path, long seconds) {
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  struct timeval times[2] = {{long(st.st_mtime) + seconds, 0}, {long(st.st_mtime) + seconds, 0}};
  ASSERT_EQ(::utimes(path.c_str(), times), 0);
}

std::vector<mxml_node_t*> Children(mxml_node_t* node, const char* name) {
  std::vector<mxml_node_t*> out;
  for (mxml_node_t* c = node ? mxmlGetFirstChild(node) : nullptr; c; c = mxmlGetNextSibling(c)) {
    if (mxmlGetType(c) == MXML_ELEMENT && std::string(mxmlGetElement(c)) == name) {
      out.push_back(c);
    }
  }
  return out;
}

std::vector<std::string> ChildTexts(mxml_node_t* node, const char* name) {
  std::vector<std::string> out;
  for (mxml_node_t* c : Children(node, name)) out.push_back(XMLHelper::GetOwnText(c));
  return out;
}

// <QuorvalQuery><name><Tag>tag</Tag>…</name></QuorvalQuery>; `command` receives the inner
// element to add fields to.
mxml_node_t* QueryCommand(const char* name, int tag, mxml_node_t*& command) {
  mxml_node_t* root = mxmlNewElement(MXML_NO_PARENT, "QuorvalQuery");
  command = XMLHelper::AddElement(root, name);
  XMLHelper::AddInt(command, "Tag", tag);
  return root;
}

void AddWordQuery(mxml_node_t* command, const std::string& word) {
  XMLHelper::AddString(XMLHelper::AddElement(command, "Query"), "String", word);
}

mxml_node_t* AdminCommand(const char* name, mxml_node_t*& command, const char* tag = "9") {
  mxml_node_t* root = mxmlNewElement(MXML_NO_PARENT, "QuorvalAdmin");
  command = XMLHelper::AddElement(root, name);
  if (tag) XMLHelper::AddString(command, "Tag", tag);
  return root;
}

// The "Success" of an admin command ("" when no reply came); its reply goes to *tree.
std::string AdminSuccess(IndexUpdateRun& run, mxml_node_t* root, mxml_node_t** tree = nullptr) {
  mxml_node_t* reply = run.Ask(root, "Result");
  const std::string success = QuorvalTestClient::Text(reply, "Success");
  if (tree) {
    *tree = reply;
  } else if (reply) {
    mxmlDelete(reply);
  }
  return success;
}

// Path -> ID of the documents a search for `word` finds.
std::map<std::string, int> Found(IndexUpdateRun& run, const std::string& word) {
  std::map<std::string, int> found;
  mxml_node_t* command = nullptr;
  mxml_node_t* root = QueryCommand("Search", 7, command);
  AddWordQuery(command, word);
  ReplyTree reply(run.Ask(root, "FoundDocuments"));
  for (mxml_node_t* d : Children(QuorvalTestClient::Find(reply.tree, "FoundDocuments"), "Document")) {
    found[QuorvalTestClient::Text(d, "Path")] = std::stoi(QuorvalTestClient::Text(d, "ID"));
  }
  return found;
}

// The whole "IndexStatus" tree as text.
std::string StatusText(IndexUpdateRun& run) {
  ReplyTree reply(run.Ask(QuorvalTestClient::Command("QuorvalAdmin", "GetIndexStatus"), "IndexStatus"));
  mxml_node_t* status = QuorvalTestClient::Find(reply.tree, "IndexStatus");
  return status ? XMLHelper::SaveXMLText(status, false) : std::string();
}

// An index over `docs` (every file kind), started to update at launch.
struct ServiceIndex {
  TempFolder folder;
  TestIndexPackage index{folder.Join("Service.qvindex")};
  std::string docs = folder.Join("docs");
  std::string more = folder.Join("more");

  ServiceIndex() {
    ::mkdir(docs.c_str(), 0755);
    ::mkdir(more.c_str(), 0755);
    index.WriteLocations({{docs, 0xFFFFFFFF}});
  }
  std::string Config() const { return ReadWholeFile(index.package + "/Config"); }
};

constexpr const char* kZebraText =
    "The zebra grazes at dawn while the indexer keeps its index of the plain. "
    "Long sentences follow so that the passages stay apart from each other in the text. "
    "One two three four five six seven eight nine ten eleven twelve thirteen fourteen. "
    "Later a second zebra comes down to the river to drink with the herd of antelopes. "
    "Fifteen sixteen seventeen eighteen nineteen twenty twenty-one twenty-two twenty-three. "
    "A third zebra stands guard on the ridge and watches the lions in the tall grass. "
    "Twenty-four twenty-five twenty-six twenty-seven twenty-eight twenty-nine thirty. "
    "The fourth zebra sleeps. Thirty-one thirty-two thirty-three thirty-four thirty-five. "
    "Then a fifth zebra runs across the index of the valley and the story ends.\n";

bool WaitForUpdate(IndexUpdateRun& run, size_t sessions) {
  return run.WaitForLog("...Done\n", sessions, 60);
}

}  // namespace

TEST(QueryServiceDocuments, RecordsExcerptsAttributesContentsAndSuggestions) {
  ServiceIndex s;
  const std::string zebra = s.docs + "/zebra.txt";
  const std::string notes = s.docs + "/notes.txt";
  Write(zebra, kZebraText);
  Write(notes, "Independent notes on the index of giraffes and one zebra.\n");
  IndexUpdateRun run(s.index);
  ASSERT_TRUE(run.Started());
  ASSERT_TRUE(WaitForUpdate(run, 2)) << run.Log();
  const std::map<std::string, int> found = Found(run, "antelopes");
  ASSERT_EQ(found.size(), 1u) << run.Log();
  const int id = found.at(zebra);
  const int unknown = 987654;

  {  // one excerpt per ID holding the search word; an unknown ID gets an empty one
    mxml_node_t* command = nullptr;
    mxml_node_t* root = QueryCommand("GetDocExcerpt", 11, command);
    AddWordQuery(command, "antelopes");
    XMLHelper::AddInt(command, "ID", id);
    XMLHelper::AddInt(command, "ID", unknown);
    ReplyTree reply(run.Ask(root, "DocumentsExcerpt"));
    mxml_node_t* element = QuorvalTestClient::Find(reply.tree, "DocumentsExcerpt");
    EXPECT_EQ(QuorvalTestClient::Text(element, "Tag"), "11");
    const auto documents = Children(element, "Document");
    ASSERT_EQ(documents.size(), 2u);
    EXPECT_EQ(QuorvalTestClient::Text(documents[0], "ID"), std::to_string(id));
    EXPECT_NE(QuorvalTestClient::Text(documents[0], "Excerpt").find("antelopes"), std::string::npos);
    EXPECT_EQ(QuorvalTestClient::Text(documents[1], "Excerpt"), "");
  }
  {  // at most three pieces, each about the word, under the ID as sent
    mxml_node_t* command = nullptr;
    mxml_node_t* root = QueryCommand("GetDocMultipleExcerpts", 12, command);
    AddWordQuery(command, "zebra");
    XMLHelper::AddInt(command, "ID", id);
    XMLHelper::AddString(command, "Path", zebra);
    XMLHelper::AddInt(command, "ExcerptsLengthInWords", 8);
    XMLHelper::AddInt(command, "MaxNumberOfExcertpsPerDoc", 3);
    ReplyTree reply(run.Ask(root, "DocumentsMultipleExcerpts"));
    mxml_node_t* list = QuorvalTestClient::Find(reply.tree, "ExcerptList");
    const std::vector<std::string> pieces = ChildTexts(list, "Excerpt");
    EXPECT_GE(pieces.size(), 2u);
    EXPECT_LE(pieces.size(), 3u);
    for (const std::string& piece : pieces) EXPECT_NE(piece.find("zebra"), std::string::npos) << piece;
  }
  {  // records as a search gives them; an unknown ID is named alone
    mxml_node_t* command = nullptr;
    mxml_node_t* root = QueryCommand("GetDocData", 13, command);
    XMLHelper::AddInt(command, "ID", id);
    XMLHelper::AddString(command, "ID", "not a number");  // skipped
    XMLHelper::AddInt(command, "ID", unknown);
    ReplyTree reply(run.Ask(root, "DocumentsData"));
    const auto documents = Children(QuorvalTestClient::Find(reply.tree, "DocumentsData"), "Document");
    ASSERT_EQ(documents.size(), 2u);
    EXPECT_EQ(QuorvalTestClient::Text(documents[0], "ID"), std::to_string(id));
    EXPECT_EQ(QuorvalTestClient::Text(documents[0], "Path"), zebra);
    EXPECT_EQ(QuorvalTestClient::Text(documents[0], "Size"), std::to_string(std::string(kZebraText).size()));
    EXPECT_EQ(QuorvalTestClient::Text(documents[1], "ID"), std::to_string(unknown));
    EXPECT_EQ(mxmlGetFirstChild(documents[1]), QuorvalTestClient::Find(documents[1], "ID"));
    EXPECT_EQ(Children(documents[1], "Path").size(), 0u);
  }
  {  // the attributes text of each ID
    mxml_node_t* command = nullptr;
    mxml_node_t* root = QueryCommand("GetDocSpotlightAttributes", 14, command);
    XMLHelper::AddInt(command, "ID", id);
    XMLHelper::AddInt(command, "ID", unknown);
    ReplyTree reply(run.Ask(root, "DocumentsSpotlightAttributes"));
    const auto documents =
        Children(QuorvalTestClient::Find(reply.tree, "DocumentsSpotlightAttributes"), "Document");
    ASSERT_EQ(documents.size(), 2u);
    EXPECT_NE(QuorvalTestClient::Text(documents[0], "SpotlightAttributes"), "") << run.Log();
    EXPECT_EQ(QuorvalTestClient::Text(documents[1], "SpotlightAttributes"), "");
  }
  {  // contents of several documents, brought up to date by path
    mxml_node_t* command = nullptr;
    mxml_node_t* root = QueryCommand("GetMultipleDocsContent", 15, command);
    XMLHelper::AddInt(command, "ID", unknown);
    XMLHelper::AddString(command, "Path", zebra);  // the ID is stale: the path finds it
    ReplyTree reply(run.Ask(root, "MultipleDocumentsContent"));
    mxml_node_t* document = QuorvalTestClient::Find(reply.tree, "Document");
    EXPECT_EQ(QuorvalTestClient::Text(document, "ID"), std::to_string(unknown));
    EXPECT_NE(QuorvalTestClient::Text(document, "Content").find("fifth zebra"), std::string::npos);
  }
  {  // the stored text and its fields at once
    mxml_node_t* command = nullptr;
    mxml_node_t* root = QueryCommand("GetDocContent", 16, command);
    XMLHelper::AddInt(command, "ID", id);
    ReplyTree reply(run.Ask(root, "DocumentContent"));
    mxml_node_t* content = QuorvalTestClient::Find(reply.tree, "DocumentContent");
    EXPECT_EQ(QuorvalTestClient::Text(content, "Tag"), "16");
    EXPECT_EQ(QuorvalTestClient::Text(content, "Path"), zebra);
    EXPECT_NE(QuorvalTestClient::Text(content, "Content").find("antelopes"), std::string::npos);
    const std::vector<std::string> order = {"Tag", "Path", "Content", "Title", "People",
                                            "Keywords", "OtherMetadata", "SpotlightAttributes",
                                            "Language", "Tags", "DisplayName"};
    std::vector<std::string> names;
    for (mxml_node_t* c = mxmlGetFirstChild(content); c; c = mxmlGetNextSibling(c)) {
      if (mxmlGetType(c) == MXML_ELEMENT) names.push_back(mxmlGetElement(c));
    }
    EXPECT_EQ(names, order);
    EXPECT_NE(QuorvalTestClient::Text(content, "SpotlightAttributes"), "");
  }
  {  // an unknown ID: the path and an empty content, at once
    mxml_node_t* command = nullptr;
    mxml_node_t* root = QueryCommand("GetDocContent", 17, command);
    XMLHelper::AddInt(command, "ID", unknown);
    ReplyTree reply(run.Ask(root, "DocumentContent"));
    EXPECT_EQ(QuorvalTestClient::Text(reply.tree, "Tag"), "17");
    EXPECT_EQ(QuorvalTestClient::Text(reply.tree, "Content"), "");
  }
  {  // completions in rank order: "index" is in both files, the others in one
    mxml_node_t* command = nullptr;
    mxml_node_t* root = QueryCommand("GetPartialWordSuggestions", 18, command);
    XMLHelper::AddString(command, "PartialWord", "inde");
    XMLHelper::AddBool(command, "WordsStartingWith", true);
    XMLHelper::AddInt(command, "NbSuggestions", 10);
    ReplyTree reply(run.Ask(root, "PartialWordSuggestions"));
    const std::vector<std::string> words =
        ChildTexts(QuorvalTestClient::Find(reply.tree, "PartialWordSuggestions"), "Suggestion");
    ASSERT_GE(words.size(), 3u);
    EXPECT_EQ(words[0], "index");
    for (const std::string& word : words) EXPECT_EQ(word.rfind("inde", 0), 0u) << word;
    EXPECT_NE(std::find(words.begin(), words.end(), "independent"), words.end());
    EXPECT_NE(std::find(words.begin(), words.end(), "indexer"), words.end());
  }
  for (const auto& [word, better] : std::vector<std::pair<std::string, std::string>>{
           {"antelops", "antelopes"}, {"zebra", ""}}) {
    mxml_node_t* command = nullptr;
    mxml_node_t* root = QueryCommand("GetQuerySuggestion", 19, command);
    AddWordQuery(command, word);
    ReplyTree reply(run.Ask(root, "QuerySuggestion"));
    mxml_node_t* suggestion = QuorvalTestClient::Find(reply.tree, "QuerySuggestion");
    ASSERT_NE(suggestion, nullptr) << word;
    EXPECT_EQ(QuorvalTestClient::Text(suggestion, "BadWord"), better.empty() ? "" : word);
    EXPECT_EQ(QuorvalTestClient::Text(suggestion, "BetterWord"), better);
    EXPECT_EQ(Children(suggestion, "BadWord").size(), better.empty() ? 0u : 1u);
  }

  // The file changed since it was indexed: the answer comes after a fresh extraction.
  Write(zebra, "Now the page tells of an okapi in the forest.\n");
  Touch(zebra, 100);
  {
    mxml_node_t* command = nullptr;
    mxml_node_t* root = QueryCommand("GetDocContent", 20, command);
    XMLHelper::AddInt(command, "ID", id);
    ReplyTree reply(run.Ask(root, "DocumentContent", 30));
    EXPECT_EQ(QuorvalTestClient::Text(reply.tree, "Tag"), "20");
    EXPECT_EQ(QuorvalTestClient::Text(reply.tree, "Path"), zebra);
    EXPECT_NE(QuorvalTestClient::Text(reply.tree, "Content").find("okapi"), std::string::npos)
        << run.Log();
  }
  {  // without the outdated check the stored text is answered
    mxml_node_t* command = nullptr;
    mxml_node_t* root = QueryCommand("GetDocContent", 21, command);
    XMLHelper::AddInt(command, "ID", id);
    XMLHelper::AddBool(command, "ExtractIfOutdated", false);
    ReplyTree reply(run.Ask(root, "DocumentContent"));
    EXPECT_NE(QuorvalTestClient::Text(reply.tree, "Content").find("antelopes"), std::string::npos);
  }
  EXPECT_EQ(run.Stop(), 0);
}

// Every document command with a field of the wrong type answers its reply with an "Error";
// the indexer goes on answering.
TEST(QueryServiceDocuments, BadlyTypedFieldsAnswerAnErrorReply) {
  ServiceIndex s;
  Write(s.docs + "/a.txt", "A note about the ibex.\n");
  IndexUpdateRun run(s.index);
  ASSERT_TRUE(run.Started());
  ASSERT_TRUE(WaitForUpdate(run, 2)) << run.Log();
  struct Case {
    const char* command;
    const char* field;
    const char* reply;
  };
  const Case cases[] = {
      {"GetDocData", "Tag", "DocumentsData"},
      {"GetDocExcerpt", "ExcerptsLengthInWords", "DocumentsExcerpt"},
      {"GetDocMultipleExcerpts", "MaxNumberOfExcertpsPerDoc", "DocumentsMultipleExcerpts"},
      {"GetDocMultipleExcerpts", "SortExcerptsByRank", "DocumentsMultipleExcerpts"},
      {"GetDocSpotlightAttributes", "Tag", "DocumentsSpotlightAttributes"},
      {"GetDocContent", "ID", "DocumentContent"},
      {"GetDocContent", "ExtractIfOutdated", "DocumentContent"},
      {"GetMultipleDocsContent", "Tag", "MultipleDocumentsContent"},
      {"GetPartialWordSuggestions", "NbSuggestions", "PartialWordSuggestions"},
      {"GetPartialWordSuggestions", "DistanceRankFactor", "PartialWordSuggestions"},
      {"GetQuerySuggestion", "WordsWithMaxEditDistance", "QuerySuggestion"},
  };
  for (const Case& c : cases) {
    mxml_node_t* root = mxmlNewElement(MXML_NO_PARENT, "QuorvalQuery");
    mxml_node_t* command = XMLHelper::AddElement(root, c.command);
    XMLHelper::AddString(command, c.field, "seven and a half");
    ReplyTree reply(run.Ask(root, c.reply));
    ASSERT_NE(reply.tree, nullptr) << c.command << " " << c.field;
    EXPECT_EQ(QuorvalTestClient::Text(reply.tree, "Error"), "5") << c.command << " " << c.field;
  }
  // Hostile sizes are bounded, and nothing of it stopped the indexer.
  mxml_node_t* command = nullptr;
  mxml_node_t* root = QueryCommand("GetPartialWordSuggestions", 3, command);
  XMLHelper::AddString(command, "PartialWord", "i");
  XMLHelper::AddBool(command, "WordsStartingWith", true);
  XMLHelper::AddInt(command, "NbSuggestions", 2000000000);
  XMLHelper::AddInt(command, "WordsWithMaxEditDistance", 2000000000);
  ReplyTree suggestions(run.Ask(root, "PartialWordSuggestions"));
  EXPECT_NE(suggestions.tree, nullptr);
  EXPECT_EQ(Found(run, "ibex").size(), 1u);
  EXPECT_EQ(run.Stop(), 0);
}

TEST(QueryServiceAdmin, SettingsUpdatesCompactionGarbageAndPrivilegeErrors) {
  ServiceIndex s;
  const std::string note = s.docs + "/note.txt";
  Write(note, "The marmot whistles from the rocks.\n");
  IndexUpdateRun run(s.index);
  ASSERT_TRUE(run.Started());
  ASSERT_TRUE(WaitForUpdate(run, 2)) << run.Log();
  ASSERT_EQ(Found(run, "marmot").size(), 1u) << run.Log();
  size_t sessions = 2;

  {  // a client that is not the administrator changes nothing
    const std::string before = s.Config();
    QuorvalTestClient stranger;
    ASSERT_TRUE(stranger.Open(run.QueryPort()));
    stranger.Send(QuorvalTestClient::Command("QuorvalAdmin", "UpdateIndex", {{"Tag", "4"}}));
    ReplyTree refused(stranger.Receive());
    EXPECT_EQ(QuorvalTestClient::Text(refused.tree, "Success"), "false");
    EXPECT_EQ(s.Config(), before);
  }

  // "SetSettings" with a new enabled location: stored, indexed, answered by "GetSettings".
  Write(s.more + "/far.txt", "A note about the pangolin.\n");
  Indexer writer("/opt/q/QVFileIndexer", {});
  writer.Parts().launch.IndexPath = s.index.package;
  writer.ReadConfigFile();
  Indexer::IndexSettings settings = writer.Settings();
  Indexer::IndexedLocation added;
  LocationRecords::LocationForPath(std::u16string(s.more.begin(), s.more.end()), 0xFFFFFFFF, 2,
                                   false, added);
  added.CustomLocationVersion = 1;
  settings.IndexedLocations.push_back(added);
  {
    mxml_node_t* command = nullptr;
    mxml_node_t* root = AdminCommand("SetSettings", command);
    mxmlAdd(command, MXML_ADD_AFTER, MXML_ADD_TO_PARENT,
            IndexSettingsXML::ExportSettings(settings, false).release());
    EXPECT_EQ(AdminSuccess(run, root), "true") << run.Log();
    EXPECT_NE(s.Config().find("/more</Path>"), std::string::npos);  // "~/…" when in the home
    EXPECT_TRUE(WaitUntil([&] { return Found(run, "pangolin").size() == 1; }, 60)) << run.Log();
    EXPECT_EQ(Found(run, "marmot").size(), 1u);  // no full update threw the rest away
    mxml_node_t* got = nullptr;
    EXPECT_EQ(AdminSuccess(run, QuorvalTestClient::Command("QuorvalAdmin", "GetSettings"), &got),
              "true");
    ReplyTree gotTree(got);
    EXPECT_EQ(CountOf(XMLHelper::SaveXMLText(got, false), s.more), 1u);
    ASSERT_TRUE(run.WaitForLog("...Done\n", sessions + 2, 60)) << run.Log();
    sessions += 2;
    // The commit is logged before the session end writes "Config": a reply from the indexer
    // thread, which was still in that session end, comes once it is written.
    EXPECT_EQ(Found(run, "marmot").size(), 1u);
  }
  {  // damaged settings are refused and "Config" stays as it was, byte for byte
    const std::string before = s.Config();
    for (const std::string& damaged :
         {std::string("<IndexSettings><StoreContents>true</StoreContents></IndexSettings>"),
          std::string("<IndexSettings><IndexedLocations><Location><Enabled>true</Enabled>"
                      "</Location></IndexedLocations></IndexSettings>"),
          std::string("<Other/>")}) {
      mxml_node_t* command = nullptr;
      mxml_node_t* root = AdminCommand("SetSettings", command);
      mxml_node_t* tree = XMLHelper::LoadXMLText(damaged);
      XMLHelper::DuplicateTree(XMLHelper::GetRootElement(tree), command);
      EXPECT_EQ(AdminSuccess(run, root), "false") << damaged;
      mxmlDelete(tree);
      EXPECT_EQ(s.Config(), before) << damaged;
    }
    mxml_node_t* got = nullptr;
    AdminSuccess(run, QuorvalTestClient::Command("QuorvalAdmin", "GetSettings"), &got);
    ReplyTree gotTree(got);
    EXPECT_NE(QuorvalTestClient::Find(got, "IndexSettings"), nullptr);
    EXPECT_EQ(CountOf(XMLHelper::SaveXMLText(got, false), s.more), 1u);
  }

  {  // "UpdatePath" re-indexes the one file: its new word is found, its old one not
    Write(note, "The beaver builds a dam.\n");
    Touch(note, 100);
    mxml_node_t* command = nullptr;
    mxml_node_t* root = AdminCommand("UpdatePath", command);
    XMLHelper::AddString(command, "Path", note);
    EXPECT_EQ(AdminSuccess(run, root), "true");
    ASSERT_TRUE(run.WaitForLog("...Done\n", ++sessions, 60)) << run.Log();
    EXPECT_TRUE(WaitUntil([&] { return Found(run, "beaver").size() == 1; }, 30)) << run.Log();
    EXPECT_TRUE(Found(run, "marmot").empty());
    EXPECT_EQ(Found(run, "pangolin").size(), 1u);
  }
  {  // "UpdateIndex" walks every location
    Write(s.docs + "/new.txt", "The lynx hunts at night.\n");
    Write(s.more + "/new.txt", "The heron waits in the reeds.\n");
    mxml_node_t* command = nullptr;
    EXPECT_EQ(AdminSuccess(run, AdminCommand("UpdateIndex", command)), "true");
    EXPECT_TRUE(WaitUntil([&] { return Found(run, "lynx").size() == 1 && Found(run, "heron").size() == 1; }, 60))
        << run.Log();
    ASSERT_TRUE(run.WaitForLog("...done!\n", 2, 60)) << run.Log();
  }
  {  // compaction keeps every answer
    const auto beaver = Found(run, "beaver"), note = Found(run, "note"), the = Found(run, "the");
    mxml_node_t* command = nullptr;
    EXPECT_EQ(AdminSuccess(run, AdminCommand("CompactIndex", command)), "true") << run.Log();
    EXPECT_EQ(Found(run, "beaver"), beaver);
    EXPECT_EQ(Found(run, "note"), note);
    EXPECT_EQ(Found(run, "the"), the);
    EXPECT_GE(the.size(), 4u);
  }
  {  // garbage documents: "Tag", then Path/GarbageFactor pairs
    mxml_node_t* command = nullptr;
    mxml_node_t* root = AdminCommand("FindGarbageDocuments", command);
    XMLHelper::AddInt(command, "UniqueWordsCount", 1);
    mxml_node_t* tree = nullptr;
    EXPECT_EQ(AdminSuccess(run, root, &tree), "true");
    ReplyTree reply(tree);
    mxml_node_t* garbage = QuorvalTestClient::Find(tree, "GarbageDocuments");
    ASSERT_NE(garbage, nullptr);
    EXPECT_EQ(QuorvalTestClient::Text(garbage, "Tag"), "9");
    const std::vector<std::string> paths = ChildTexts(garbage, "Path");
    const std::vector<std::string> factors = ChildTexts(garbage, "GarbageFactor");
    EXPECT_GE(paths.size(), 4u);
    EXPECT_EQ(paths.size(), factors.size());
    for (const std::string& factor : factors) {
      EXPECT_GE(std::stod(factor), 0.0);
      EXPECT_LE(std::stod(factor), 1.0);
    }
  }
  {  // commands that cannot be carried out say so (archives: ArchiveEndToEnd_test.cpp)
    mxml_node_t* command = nullptr;
    EXPECT_EQ(AdminSuccess(run, AdminCommand("NoSuchCommand", command)), "false");
    mxml_node_t* root = AdminCommand("FindGarbageDocuments", command);
    XMLHelper::AddString(command, "UniqueWordsCount", "several");
    EXPECT_EQ(AdminSuccess(run, root), "false");
    root = AdminCommand("UpdateIndex", command, "seven");
    EXPECT_EQ(AdminSuccess(run, root), "false");
    root = AdminCommand("UpdatePath", command);
    XMLHelper::AddString(command, "IndexedFileKinds", "all");
    XMLHelper::AddString(command, "Path", note);
    EXPECT_EQ(AdminSuccess(run, root), "false");
    root = AdminCommand("UpdatePath", command);  // no "Path": nothing to do, and no failure
    EXPECT_EQ(AdminSuccess(run, root), "true");
    root = AdminCommand("UpdateIndex", command, nullptr);  // no "Tag": none in the reply
    mxml_node_t* tree = nullptr;
    EXPECT_EQ(AdminSuccess(run, root, &tree), "true");
    ReplyTree reply(tree);
    EXPECT_EQ(QuorvalTestClient::Find(tree, "Tag"), nullptr);
  }
  EXPECT_EQ(run.Stop(), 0);
}

TEST(QueryServiceAdmin, AbortUpdateKeepsWhatWasCommittedAndPrivilegeErrorsCanBeReset) {
  ServiceIndex s;
  Write(s.docs + "/kept.txt", "The walrus rests on the ice.\n");
  {  // the list of paths the crawler could not read, as an earlier run left it
    IndexUpdateRun first(s.index);
    ASSERT_TRUE(first.Started());
    ASSERT_TRUE(WaitForUpdate(first, 2)) << first.Log();
    EXPECT_EQ(first.Stop(), 0);
  }
  std::string config = s.Config();
  const std::string empty = "<PathsHavingPrivilegeError />";
  const size_t at = config.find(empty);
  ASSERT_NE(at, std::string::npos) << config;
  config.replace(at, empty.size(),
                 "<PathsHavingPrivilegeError><Path>" + s.docs +
                     "/locked</Path></PathsHavingPrivilegeError>");
  Write(s.index.package + "/Config", config);
  for (int i = 0; i < 3000; ++i) {
    Write(s.docs + "/bulk" + std::to_string(i) + ".txt", "bulk text number " + std::to_string(i) + "\n");
  }

  IndexUpdateRun run(s.index, false);
  ASSERT_TRUE(run.Started());
  EXPECT_TRUE(WaitUntil([&] { return StatusText(run).find("/locked") != std::string::npos; }, 10));
  mxml_node_t* command = nullptr;
  EXPECT_EQ(AdminSuccess(run, AdminCommand("ResetPathsHavingPrivilegeError", command)), "true");
  EXPECT_EQ(s.Config().find("/locked"), std::string::npos);
  // The status tree is rebuilt after each turn of the loop.
  EXPECT_TRUE(WaitUntil([&] { return StatusText(run).find("/locked") == std::string::npos; }, 10));

  EXPECT_EQ(AdminSuccess(run, AdminCommand("UpdateIndex", command)), "true");
  ASSERT_TRUE(WaitUntil([&] { return run.Status() >= 200; }, 30)) << run.Log();
  EXPECT_EQ(AdminSuccess(run, AdminCommand("AbortUpdate", command)), "true");
  EXPECT_TRUE(run.WaitForLog("Update aborted; abort indexing\n", 1, 10)) << run.Log();
  EXPECT_TRUE(WaitUntil([&] { return run.Status() == 100; }, 60)) << run.Log();
  EXPECT_EQ(Found(run, "walrus").size(), 1u);
  EXPECT_LT(run.IndexedFiles(), 3002) << run.Log();  // it stopped short of the whole folder
  EXPECT_EQ(run.Stop(), 0);
}

// Started to update at launch: the indexer stays while a client works with it and ends once
// the update is done and its last client has gone.
TEST(QueryServiceLifetime, UpdateAtLaunchEndsAfterTheUpdateOnceTheLastClientLeft) {
  ServiceIndex s;
  Write(s.docs + "/a.txt", "The tapir swims.\n");
  StarterSettings starter;
  starter.ReadStarterSettings();  // the default source, kept for the indexer to read
  ASSERT_FALSE(starter.Sources().empty());
  ASSERT_FALSE(starter.Sources().front().KeepRunning);
  const std::string id = std::to_string(starter.Sources().front().ID);
  IndexUpdateRun run(s.index, true, "2", std::string(QUORVAL_BIN_DIR) + "/QVFileExtractor", id);
  ASSERT_TRUE(run.Started());
  ASSERT_TRUE(run.Login());
  ASSERT_TRUE(WaitForUpdate(run, 2)) << run.Log();
  EXPECT_EQ(Found(run, "tapir").size(), 1u);
  // A client is still there: the indexer waits for it.
  EXPECT_FALSE(run.Launcher().WaitForExit(1).has_value());
  run.CloseClient();
  const auto status = run.Launcher().WaitForExit(30);
  ASSERT_TRUE(status.has_value()) << run.Log();
  EXPECT_EQ(*status, 0);
}

// A location indexed by names only stores no content: "GetDocContent" extracts the file and
// answers late (also without the outdated check), answers at once when the content is
// skipped, and answers with what is stored once the file is gone.
TEST(QueryServiceDocuments, ContentOfANameOnlyDocumentIsExtractedOnRequest) {
  ServiceIndex s;
  s.index.WriteLocations({{s.docs, 0x400}});
  const std::string file = s.docs + "/quagga.txt";
  Write(file, "The quagga was a plains zebra of South Africa.\n");
  IndexUpdateRun run(s.index);
  ASSERT_TRUE(run.Started());
  ASSERT_TRUE(WaitForUpdate(run, 1)) << run.Log();
  const std::map<std::string, int> found = Found(run, "quagga");
  ASSERT_EQ(found.size(), 1u) << run.Log();
  const int id = found.at(file);
  EXPECT_TRUE(Found(run, "plains").empty());  // the content is not indexed

  auto content = [&](int tag, bool extractIfOutdated, bool skipMainContent) {
    mxml_node_t* command = nullptr;
    mxml_node_t* root = QueryCommand("GetDocContent", tag, command);
    XMLHelper::AddInt(command, "ID", id);
    XMLHelper::AddBool(command, "ExtractIfOutdated", extractIfOutdated);
    XMLHelper::AddBool(command, "SkipMainContent", skipMainContent);
    ReplyTree reply(run.Ask(root, "DocumentContent", 30));
    EXPECT_EQ(QuorvalTestClient::Text(reply.tree, "Tag"), std::to_string(tag));
    EXPECT_EQ(QuorvalTestClient::Text(reply.tree, "Path"), file);
    return QuorvalTestClient::Text(reply.tree, "Content");
  };
  EXPECT_NE(content(30, false, false).find("plains zebra"), std::string::npos) << run.Log();
  EXPECT_EQ(content(31, true, true), "");
  ASSERT_EQ(::unlink(file.c_str()), 0);
  EXPECT_EQ(content(32, true, false), "");  // nothing stored, nothing to extract: at once
  EXPECT_EQ(run.Stop(), 0);
}
