/*
 * Answers a client's document commands: record data, excerpts, stored content, attributes and
 * spelling suggestions. HandleDocumentQuery finds the command in a table, checks its typed fields,
 * reads them with defaults and upper limits, and calls the method for that command, which asks the
 * engine and sends an XML tree through ClientRegistry. Replies carry the command's tag, and those
 * for a list of IDs keep its order and length, with empty elements where there is no result.
 * GetDocContent may instead pass the file to the host for extraction and send nothing itself.
 */
#include "service/DocumentCommands.h"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include <mxml.h>

#include "service/ClientRegistry.h"
#include "service/CommandFields.h"
#include "core/IndexerDocDataCallbacks.h"
#include "service/QuorvalCommandReceiver.h"
#include "service/SearchService.h"
#include "service/ServiceHost.h"
#include "bedrock/CFileSpec.h"
#include "bedrock/CUTFConverter.h"
#include "common/QuorvalProtocol.h"
#include "lexon/Quorval.h"
#include "searchcodec/SearchCommandCodec.h"
#include "quorvalopen/XMLHelper.h"
#include "quorvalopen/XMLTree.h"
#include "toolbelt/HierarchicalException.h"

namespace QP = QuorvalProtocol;

namespace {

// A reply tree "QuorvalQueryResult"/`name` with its "Tag"; `element` receives the inner one.
XMLTree NewQueryReply(const char* name, int32_t tag, mxml_node_t*& element) {
  // `root` owns the tree and `element` merely points into it, so `element` must not be used once
  // the tree has been moved into PutClientReply.
  XMLTree root(mxmlNewElement(MXML_NO_PARENT, QP::quorvalQueryResult));
  element = XMLHelper::AddElement(root.get(), name);
  XMLHelper::AddInt(element, QP::tag, tag);
  return root;
}

// Accepts a text that is one decimal number within 32 bits from its start to its end: "42" gives
// 42, while "", "42x" and "3000000000" return false and leave `value` as it was.
bool ParseInt(const std::string& text, int32_t& value) {
  if (text.empty()) return false;
  // strtol sets errno on overflow but does not clear it on success, so an older error would make a
  // good number fail.
  errno = 0;
  char* end = nullptr;
  const long parsed = std::strtol(text.c_str(), &end, 10);
  if (errno != 0 || end == text.c_str() || *end != '\0' || parsed < INT32_MIN ||
      parsed > INT32_MAX) {
    return false;
  }
  value = int32_t(parsed);
  return true;
}

// The "ID" and "Path" children of a command, each list in document order; an "ID" that is
// no integer is skipped.
void ReadIDsAndPaths(mxml_node_t* command, std::vector<int>& ids, std::vector<std::string>* paths) {
  // Duplicates are kept. IDs and paths go to separate lists, so how the two kinds were interleaved
  // in the command is lost.
  for (mxml_node_t* child = mxmlGetFirstChild(command); child; child = mxmlGetNextSibling(child)) {
    // Text between the elements, such as a line break, is a node of its own and has no element
    // name to compare.
    if (mxmlGetType(child) != MXML_ELEMENT) continue;
    const char* name = mxmlGetElement(child);
    if (!name) continue;
    const std::string childName = name;
    if (childName == QP::id) {
      int32_t id = 0;
      if (ParseInt(XMLHelper::GetOwnText(child), id)) ids.push_back(id);
    } else if (paths && childName == QP::path) {
      paths->push_back(XMLHelper::GetOwnText(child));
    }
  }
}

// The document commands: their reply element and typed fields ("ID" children are read one
// by one, and one that is no integer is skipped).
struct DocumentCommand {
  const char* name;
  const char* replyName;
  // A field that HandleDocumentQuery reads but that is not listed here gets no type check, so a
  // new typed field has to be added in both places.
  std::vector<CommandFields::Field> fields;
};

// The table is built on the first call and lives until the program ends, so the returned pointer
// stays valid. The name must match exactly; null means that it is not a document command.
const DocumentCommand* FindDocumentCommand(const std::string& name) {
  using T = CommandFields::Type;
  static const std::vector<DocumentCommand> sCommands = {
      {QP::getDocData, QP::documentsData, {{QP::tag, T::kInt}}},
      {QP::getDocExcerpt, QP::documentsExcerpt,
       {{QP::tag, T::kInt}, {QP::orOperator, T::kBool}, {QP::excerptsLengthInWords, T::kInt}}},
      {QP::getDocMultipleExcerpts, QP::documentsMultipleExcerpts,
       {{QP::tag, T::kInt}, {QP::orOperator, T::kBool}, {QP::excerptsLengthInWords, T::kInt},
        {QP::maxNumberOfExcerptsPerDoc, T::kInt}, {QP::sortExcerptsByRank, T::kBool},
        {QP::excerptsOptions, T::kInt}}},
      {QP::getDocSpotlightAttributes, QP::documentsSpotlightAttributes, {{QP::tag, T::kInt}}},
      {QP::getDocContent, QP::documentContent,
       {{QP::tag, T::kInt}, {QP::id, T::kInt}, {QP::extractIfOutdated, T::kBool},
        {QP::skipMainContent, T::kBool}}},
      {QP::getMultipleDocsContent, QP::multipleDocumentsContent, {{QP::tag, T::kInt}}},
      {QP::getPartialWordSuggestions, QP::partialWordSuggestions,
       {{QP::tag, T::kInt}, {QP::wordsStartingWith, T::kBool},
        {QP::wordsWithMaxEditDistance, T::kInt}, {QP::distanceRankFactor, T::kFloat},
        {QP::nbSuggestions, T::kInt}}},
      {QP::getQuerySuggestion, QP::querySuggestion,
       {{QP::tag, T::kInt}, {QP::wordsWithMaxEditDistance, T::kInt},
        {QP::distanceRankFactor, T::kFloat}}},
  };
  for (const DocumentCommand& command : sCommands) {
    if (name == command.name) return &command;
  }
  return nullptr;
}

// Bounds on what one command may ask of the engine: far above what a client shows, low
// enough that a hostile value cannot make the indexer thread work or allocate for long.
constexpr int32_t kMaxExcerptWords = 10000;
constexpr int32_t kMaxExcerptsPerDocument = 1000;
constexpr int32_t kMaxSuggestions = 1000;
constexpr int32_t kMaxEditDistance = 4;

// Lowers a value above the limit to the limit: with 10000 excerpt words allowed, 20000 becomes
// 10000 and 50 stays 50.
int32_t Bounded(int32_t value, int32_t limit) { return value > limit ? limit : value; }

}  // namespace

// Keeps references to the four objects, so they must outlive this one.
DocumentCommands::DocumentCommands(ClientRegistry& clients, ServiceHost& host,
                                   SearchService& search, IndexerDocDataCallbacks& docData)
    : mClients(clients), mHost(host), mSearch(search), mDocDataCallbacks(docData) {}

// Returns false for a name that is not in the table, with nothing sent. A known name gives true
// even when its fields are ill-typed, because the client has then been answered with an error.
bool DocumentCommands::HandleDocumentQuery(const std::string& name, int32_t tag,
                                           mxml_node_t* command, QuorvalCommandReceiver* client) {
  const DocumentCommand* known = FindDocumentCommand(name);
  if (!known) return false;
  // Has to come before the reads below: they ignore the results of the Get calls, so a malformed
  // value would go unnoticed there.
  if (!CommandFields::WellTyped(command, known->fields.data(), known->fields.size())) {
    mxml_node_t* element = nullptr;
    XMLTree root = NewQueryReply(known->replyName, tag, element);
    XMLHelper::AddInt(element, QP::error, QP::kSearchErrorOther);
    mClients.PutClientReply(client, std::move(root));
    return true;
  }
  std::vector<int> ids;
  std::vector<std::string> paths;
  bool orOperator = false;
  int32_t lengthInWords = 0;
  XMLHelper::GetBool(command, QP::orOperator, orOperator);
  XMLHelper::GetInt(command, QP::excerptsLengthInWords, lengthInWords);
  // A function rather than a value, so that the queries are parsed just in the branches that use
  // them.
  auto queries = [command] { return SearchCommandCodec::ReadQueries(command); };
  if (name == QP::getDocData) {
    ReadIDsAndPaths(command, ids, nullptr);
    GetDocsData(tag, ids, client);
  } else if (name == QP::getDocExcerpt) {
    ReadIDsAndPaths(command, ids, nullptr);
    GetDocsExcerpt(tag, queries(), orOperator, ids, Bounded(lengthInWords, kMaxExcerptWords),
                   client);
  } else if (name == QP::getDocMultipleExcerpts) {
    ReadIDsAndPaths(command, ids, &paths);
    // Without these fields in the command, a document gives up to 10 excerpts, sorted by rank.
    int32_t maxPerDocument = 10, options = 0;
    bool sortByRank = true;
    XMLHelper::GetInt(command, QP::maxNumberOfExcerptsPerDoc, maxPerDocument);
    XMLHelper::GetBool(command, QP::sortExcerptsByRank, sortByRank);
    XMLHelper::GetInt(command, QP::excerptsOptions, options);
    GetDocsMultipleExcerpt(tag, queries(), orOperator, ids, paths,
                           Bounded(lengthInWords, kMaxExcerptWords),
                           Bounded(maxPerDocument, kMaxExcerptsPerDocument), sortByRank,
                           options, client);
  } else if (name == QP::getDocSpotlightAttributes) {
    ReadIDsAndPaths(command, ids, nullptr);
    GetDocsSpotlightAttributes(tag, ids, client);
  } else if (name == QP::getDocContent) {
    int32_t id = 0;
    // A client that says nothing gets a changed file extracted again and the main content
    // included.
    bool extractIfOutdated = true, skipMainContent = false;
    XMLHelper::GetInt(command, QP::id, id);
    XMLHelper::GetBool(command, QP::extractIfOutdated, extractIfOutdated);
    XMLHelper::GetBool(command, QP::skipMainContent, skipMainContent);
    GetDocContent(tag, id, skipMainContent, extractIfOutdated, client);
  } else if (name == QP::getMultipleDocsContent) {
    ReadIDsAndPaths(command, ids, &paths);
    GetMultipleDocsContent(tag, ids, paths, client);
  } else if (name == QP::getPartialWordSuggestions) {
    std::string partialWord;
    bool startingWith = false;
    int32_t maxEditDistance = 0, count = 0;
    float rankFactor = 0.0f;
    XMLHelper::GetString(command, QP::partialWord, partialWord);
    XMLHelper::GetBool(command, QP::wordsStartingWith, startingWith);
    XMLHelper::GetInt(command, QP::wordsWithMaxEditDistance, maxEditDistance);
    XMLHelper::GetFloat(command, QP::distanceRankFactor, rankFactor);
    XMLHelper::GetInt(command, QP::nbSuggestions, count);
    GetPartialWordSuggestions(tag, partialWord, startingWith,
                              Bounded(maxEditDistance, kMaxEditDistance), rankFactor,
                              Bounded(count, kMaxSuggestions), client);
  } else if (name == QP::getQuerySuggestion) {
    int32_t maxEditDistance = 0;
    float rankFactor = 0.0f;
    XMLHelper::GetInt(command, QP::wordsWithMaxEditDistance, maxEditDistance);
    XMLHelper::GetFloat(command, QP::distanceRankFactor, rankFactor);
    GetQuerySuggestion(tag, queries(), Bounded(maxEditDistance, kMaxEditDistance), rankFactor,
                       client);
  }
  return true;
}

// The binary-dates setting is state of the shared SearchService, not an argument of PrepareResult,
// so it is set anew for this command before the first result is prepared. A null client counts as
// false.
void DocumentCommands::GetDocsData(int32_t tag, const std::vector<int>& ids,
                                   QuorvalCommandReceiver* client) {
  mxml_node_t* element = nullptr;
  XMLTree reply = NewQueryReply(QP::documentsData, tag, element);
  // Each "Document" carries the record's fields as a search result does (without a rank); an
  // ID that names no live document gives its "ID" alone.
  mSearch.SetBinaryDates(client && client->BinaryDates());
  // May be null: the size below is then -1 for each ID, and the reply still has an entry for it.
  Quorval* engine = mHost.ServedEngine();
  std::vector<char> buffer;
  for (int id : ids) {
    const int32_t size = engine ? engine->GetDocDataSize(id) : -1;
    if (size >= 0) {
      // One zeroed byte more than the record, so that its data is followed by a terminator: a
      // record of 100 bytes gets a buffer of 101, and PrepareResult is told 100.
      buffer.assign(size_t(size) + 1, 0);
      // A failed read falls through to the call after this block, so the ID is answered as if it
      // had no record.
      if (engine->GetDocData(id, buffer.data())) {
        mSearch.PrepareResult(id, -1.0f, buffer.data(), unsigned(size), element);
        continue;
      }
    }
    mSearch.PrepareResult(id, -1.0f, nullptr, 0, element);
  }
  mClients.PutClientReply(client, std::move(reply));
}

void DocumentCommands::GetDocsExcerpt(int32_t tag, std::vector<QVQuery> queries,
                                      bool orOperator, const std::vector<int>& ids,
                                      int32_t lengthInWords, QuorvalCommandReceiver* client) {
  std::vector<QuorvalQuery> engineQueries;
  QuorvalProtocol::Error error = QuorvalProtocol::kNoError;
  std::string description;
  IndexerQueryTerms::BuildQVQuery(queries, engineQueries, error, description, false);
  // Without IDs the engine is not opened, and the reply holds the tag with no documents.
  const std::vector<std::u16string> excerpts =
      ids.empty() ? std::vector<std::u16string>()
                  : mHost.OpenEngine().Searcher().GetExcerpts(engineQueries, orOperator, ids,
                                                              lengthInWords);
  mxml_node_t* element = nullptr;
  XMLTree reply = NewQueryReply(QP::documentsExcerpt, tag, element);
  // Runs over the IDs asked for, not over the results, and pairs the two by position: with 3 IDs
  // and 2 excerpts, the third document gets an empty excerpt.
  for (size_t i = 0; i < ids.size(); ++i) {
    mxml_node_t* document = XMLHelper::AddElement(element, QP::document);
    XMLHelper::AddInt(document, QP::documentID, ids[i]);
    XMLHelper::AddString(document, QP::documentExcerpt,
                         i < excerpts.size() ? excerpts[i] : std::u16string());
  }
  mClients.PutClientReply(client, std::move(reply));
}

void DocumentCommands::GetDocsMultipleExcerpt(int32_t tag, std::vector<QVQuery> queries,
                                              bool orOperator, const std::vector<int>& ids,
                                              const std::vector<std::string>& paths,
                                              int32_t lengthInWords, int32_t maxPerDocument,
                                              bool sortByRank, int32_t options,
                                              QuorvalCommandReceiver* client) {
  // Opened even when there are no IDs, unlike in GetDocsExcerpt, because the ID update below needs
  // the engine.
  Quorval& engine = mHost.OpenEngine();
  // The engine is asked with this copy, while the reply repeats the IDs that the client sent and
  // knows. Pairing them by position needs the updated list to keep the order of `ids`.
  std::vector<int> updated = ids;
  mDocDataCallbacks.GetUpdatedDocIDs(&engine, updated, paths);
  std::vector<QuorvalQuery> engineQueries;
  QuorvalProtocol::Error error = QuorvalProtocol::kNoError;
  std::string description;
  IndexerQueryTerms::BuildQVQuery(queries, engineQueries, error, description, false);
  const std::vector<std::vector<std::u16string>> lists =
      updated.empty()
          ? std::vector<std::vector<std::u16string>>()
          : engine.Searcher().GetMultipleExcerpts(engineQueries, orOperator, updated, lengthInWords,
                                                  maxPerDocument, sortByRank, options);
  mxml_node_t* element = nullptr;
  XMLTree reply = NewQueryReply(QP::documentsMultipleExcerpts, tag, element);
  for (size_t i = 0; i < ids.size(); ++i) {
    mxml_node_t* document = XMLHelper::AddElement(element, QP::document);
    XMLHelper::AddInt(document, QP::documentID, ids[i]);
    mxml_node_t* list = XMLHelper::AddElement(document, QP::documentExcerptList);
    // The document then keeps its empty excerpt list, so the client still finds an entry for that
    // ID.
    if (i >= lists.size()) continue;
    for (const std::u16string& excerpt : lists[i]) {
      XMLHelper::AddString(list, QP::documentExcerpt, excerpt);
    }
  }
  mClients.PutClientReply(client, std::move(reply));
}

// Texts are matched to IDs by position, as in GetDocsExcerpt: an ID beyond the end of the returned
// list gets an empty text, and an empty ID list does not open the engine.
void DocumentCommands::GetDocsSpotlightAttributes(int32_t tag, const std::vector<int>& ids,
                                                  QuorvalCommandReceiver* client) {
  const std::vector<std::u16string> texts =
      ids.empty()
          ? std::vector<std::u16string>()
          : mHost.OpenEngine().GetStoredFields(ids, Quorval::kAttributes, Quorval::kAttributes);
  mxml_node_t* element = nullptr;
  XMLTree reply = NewQueryReply(QP::documentsSpotlightAttributes, tag, element);
  for (size_t i = 0; i < ids.size(); ++i) {
    mxml_node_t* document = XMLHelper::AddElement(element, QP::document);
    XMLHelper::AddInt(document, QP::documentID, ids[i]);
    XMLHelper::AddString(document, QP::documentSpotlightAttributes,
                         i < texts.size() ? texts[i] : std::u16string());
  }
  mClients.PutClientReply(client, std::move(reply));
}

void DocumentCommands::GetMultipleDocsContent(int32_t tag, const std::vector<int>& ids,
                                              const std::vector<std::string>& paths,
                                              QuorvalCommandReceiver* client) {
  Quorval& engine = mHost.OpenEngine();
  // As for multiple excerpts, the lookup uses the updated copy and the reply shows the IDs as the
  // client sent them.
  std::vector<int> updated = ids;
  mDocDataCallbacks.GetUpdatedDocIDs(&engine, updated, paths);
  const std::vector<std::u16string> texts =
      updated.empty() ? std::vector<std::u16string>()
                      : engine.GetStoredFields(updated, Quorval::kContent, Quorval::kContent);
  mxml_node_t* element = nullptr;
  XMLTree reply = NewQueryReply(QP::multipleDocumentsContent, tag, element);
  // The count comes from the client's IDs: entries that the updated list may have beyond them do
  // not appear in the reply.
  for (size_t i = 0; i < ids.size(); ++i) {
    mxml_node_t* document = XMLHelper::AddElement(element, QP::document);
    XMLHelper::AddInt(document, QP::documentID, ids[i]);
    XMLHelper::AddString(document, QP::contentContent,
                         i < texts.size() ? texts[i] : std::u16string());
  }
  mClients.PutClientReply(client, std::move(reply));
}

// Ends in one of three ways, unless an exception leaves it: the stored fields are sent, the path
// is sent with an empty text, or the file goes to the host for extraction. Extraction is chosen
// when the file can be read and the stored text is outdated, missing or empty.
void DocumentCommands::GetDocContent(int32_t tag, int32_t id, bool skipMainContent,
                                     bool extractIfOutdated, QuorvalCommandReceiver* client) {
  std::vector<char> buffer;
  IndexerDocData::Fields record;
  const bool known = mHost.ReadDocData(id, buffer, record);
  const std::string path = record.Path;

  // Used for an unknown ID, and for a document that has neither stored fields nor a file to
  // extract.
  auto shortReply = [&] {
    mxml_node_t* element = nullptr;
    XMLTree root = NewQueryReply(QP::documentContent, tag, element);
    XMLHelper::AddString(element, QP::contentPath, path);
    XMLHelper::AddString(element, QP::contentContent, "");
    mClients.PutClientReply(client, std::move(root));
  };
  // An ID that names no live document: an empty answer, so the client never waits in vain.
  if (!known) {
    shortReply();
    return;
  }

  // Both stay false when the file is gone, which leads to the stored fields.
  bool available = false, outdated = false;
  try {
    const CFileSpec file(path);
    if (file.Exists()) {
      // A different date is enough, also an earlier one, as when an old copy was put back. When
      // the client does not want outdated files extracted, the date is not even read.
      outdated = extractIfOutdated && file.GetModificationDate() != int64_t(record.ModifDate);
      // A file we could extract: a readable regular file (not a folder, not a dangling link).
      available = file.IsFile() && ::access(path.c_str(), R_OK) == 0;
    }
  } catch (...) {
    available = false;  // a file we cannot look at is not extracted
  }

  // The client and the tag go along because this method sends no reply of its own after an
  // extraction.
  auto extract = [&] { mHost.ExtractForClient(path, record.Size, client, tag); };
  // Both are needed: a file that has changed but cannot be read is answered from the older stored
  // fields below.
  if (available && outdated) {
    extract();
    return;
  }

  std::vector<std::u16string> fields;
  try {
    fields = mHost.OpenEngine().GetAllStoredFields(id, skipMainContent);
  } catch (...) {
    const HierarchicalException e = HierarchicalException::FromCurrentException();
    // Missing stored fields are a normal case with an answer of its own; other errors go on to the
    // caller.
    if (!e.FindLevel(Quorval::kErrorClass, Quorval::kErrNoStoredFields)) throw e;
    // Does not look at extractIfOutdated: that choice is about text that is old, and here there is
    // none.
    if (available) {
      extract();
    } else {
      shortReply();
    }
    return;
  }
  // Fills a shorter list up with empty strings, so that the field indexes used below stay in
  // range.
  fields.resize(Quorval::kFieldCount);
  // Empty content is taken as a text still to be extracted, except when the client asked to skip
  // it, since its absence then says nothing about the file.
  if (available && !skipMainContent && fields[Quorval::kContent].empty()) {
    extract();
    return;
  }

  mxml_node_t* element = nullptr;
  XMLTree reply = NewQueryReply(QP::documentContent, tag, element);
  XMLHelper::AddString(element, QP::contentPath, path);
  XMLHelper::AddString(element, QP::contentContent, fields[Quorval::kContent]);
  XMLHelper::AddString(element, QP::contentTitle, fields[Quorval::kTitle]);
  XMLHelper::AddString(element, QP::contentPeople, fields[Quorval::kPeople]);
  XMLHelper::AddString(element, QP::contentKeywords, fields[Quorval::kKeywords]);
  XMLHelper::AddString(element, QP::contentOtherMetadata, fields[Quorval::kOtherMetadata]);
  XMLHelper::AddString(element, QP::contentSpotlightAttributes, fields[Quorval::kAttributes]);
  // The language and the display name come from the document's record; the other texts of this
  // reply, apart from the path, come from the stored fields.
  XMLHelper::AddString(element, QP::contentLanguage, record.Language);
  XMLHelper::AddString(element, QP::contentTags, fields[Quorval::kTags]);
  XMLHelper::AddString(element, QP::contentDisplayName, record.DisplayName);
  mClients.PutClientReply(client, std::move(reply));
}

// Sends the same form of reply as the short one in GetDocContent, for a caller that has a path but
// no text to give.
void DocumentCommands::AnswerContentWithoutText(int32_t tag, const std::string& pathUtf8,
                                                QuorvalCommandReceiver* client) {
  mxml_node_t* element = nullptr;
  XMLTree root = NewQueryReply(QP::documentContent, tag, element);
  XMLHelper::AddString(element, QP::contentPath, pathUtf8);
  XMLHelper::AddString(element, QP::contentContent, "");
  mClients.PutClientReply(client, std::move(root));
}

// The typed text is converted from UTF-8 to UTF-16 for the engine, and the suggestions keep the
// order in which the engine returns them. With no suggestion the reply holds its tag alone.
void DocumentCommands::GetPartialWordSuggestions(int32_t tag, const std::string& partialWord,
                                                 bool startingWith, int32_t maxEditDistance,
                                                 float rankFactor, int32_t count,
                                                 QuorvalCommandReceiver* client) {
  const std::vector<std::u16string> words = mHost.OpenEngine().Searcher().GetPartialWordSuggestions(
      CUTFConverter::ToUTF16(partialWord), startingWith, maxEditDistance, count, rankFactor);
  mxml_node_t* element = nullptr;
  XMLTree reply = NewQueryReply(QP::partialWordSuggestions, tag, element);
  for (const std::u16string& word : words) XMLHelper::AddString(element, QP::suggestion, word);
  mClients.PutClientReply(client, std::move(reply));
}

void DocumentCommands::GetQuerySuggestion(int32_t tag, const std::vector<QVQuery>& queries,
                                          int32_t maxEditDistance, float rankFactor,
                                          QuorvalCommandReceiver* client) {
  // A query on the Spotlight attributes alone holds no words to spell.
  std::vector<QVQuery> wordQueries;
  for (const QVQuery& query : queries) {
    // Compares the whole value, so a query that combines 256 with other bits, such as 257, is
    // kept.
    if (query.searchFields != 256) wordQueries.push_back(query);
  }
  std::vector<QuorvalQuery> engineQueries;
  QuorvalProtocol::Error error = QuorvalProtocol::kNoError;
  std::string description;
  IndexerQueryTerms::BuildQVQuery(wordQueries, engineQueries, error, description, false);
  std::u16string badWord, betterWord;
  const bool found = mHost.OpenEngine().Searcher().GetQuerySuggestion(
      engineQueries, maxEditDistance, rankFactor, badWord, betterWord);
  mxml_node_t* element = nullptr;
  XMLTree reply = NewQueryReply(QP::querySuggestion, tag, element);
  // Without a correction both words are left out, but the reply is still sent, so the client is
  // not left waiting.
  if (found) {
    XMLHelper::AddString(element, QP::badWord, badWord);
    XMLHelper::AddString(element, QP::betterWord, betterWord);
  }
  mClients.PutClientReply(client, std::move(reply));
}
