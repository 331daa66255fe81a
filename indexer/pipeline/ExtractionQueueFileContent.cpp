// One extraction result ("FileContent") on the indexer thread: the queued document is added
// with its content and metadata and replaces its old version; a result nobody queued answers
// a client's waiting content request instead.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include <mxml.h>

#include "pipeline/CrawlQueue.h"
#include "pipeline/DocumentAdder.h"
#include "pipeline/ExtractedContent.h"
#include "pipeline/ExtractionQueue.h"
#include "core/IndexerPort.h"
#include "bedrock/CLogFile.h"
#include "bedrock/CUTFConverter.h"
#include "common/ExtractorProtocol.h"
#include "common/QuorvalProtocol.h"
#include "lexon/Quorval.h"
#include "lexon/QuorvalPreparedDocument.h"
#include "quorvalopen/XMLHelper.h"
#include "bedrock/LogOptions.h"

namespace EP = ExtractorProtocol;

namespace {

constexpr int64_t kSlowExtractionMilliseconds = 10000;

// The extracted text: the copy the extractor thread took over, else the helper's
// shared-memory block. A block that cannot be read leaves the content empty (logged); the
// document still goes in.
void ReadContent(mxml_node_t* fileContent, std::u16string& content, CLogFile* log) {
  std::string error;
  if (ExtractedContent::Take(fileContent, content, &error) || !log) return;
  std::string name;
  XMLHelper::GetString(fileContent, EP::fileContentContentSharedMem, name);
  log->TimedLog("### Cannot read the extracted text of %s (%s)\n", name.c_str(), error.c_str());
}

struct Metadata {
  std::u16string title, people, keywords, otherMetadata, attributes, tags, displayName;
  std::string language;
  void Read(mxml_node_t* e) {
    XMLHelper::GetString(e, EP::fileContentTitle, title);
    XMLHelper::GetString(e, EP::fileContentPeople, people);
    XMLHelper::GetString(e, EP::fileContentKeywords, keywords);
    XMLHelper::GetString(e, EP::fileContentOtherMetadata, otherMetadata);
    XMLHelper::GetString(e, EP::fileContentSpotlightAttributes, attributes);
    XMLHelper::GetString(e, EP::fileContentTags, tags);
    XMLHelper::GetString(e, EP::fileContentLanguage, language);
    XMLHelper::GetString(e, EP::fileContentDisplayName, displayName);
  }
};

}  // namespace

void ExtractionQueue::HandleFileContent(mxml_node_t* fileContent, std::string& label) {
  CLogFile* const log = mPort.GetLog();
  const bool spaceOK = mQueue.CheckAvailbleDiskSpace(false, false);
  std::string path;
  if (!XMLHelper::GetString(fileContent, EP::fileContentPath, path)) return;
  label += " " + path;
  mCrawl.LastContentPath = path;
  const bool skip = !spaceOK || mCrawl.AbortRequested;

  int position = 0;
  long long queuedSize = 0;
  std::u16string locationPath;
  if (!SearchInExtractionQueue(path, position, queuedSize, locationPath)) {
    AnswerContentQuery(path, fileContent);
    return;
  }
  if (log && log->HasOption(LogOptions::kAddingLines)) log->Log("  adding to index %s\n", path.c_str());
  if (log && log->HasOption(LogOptions::kQueueLines)) {
    log->TimedLog("  processing document extraction %s (position %d, size remaining=%d)\n",
                   path.c_str(), position, int(mExtractionQueue.size()));
  }
  // Off the queue before anything can throw: a failed add must not leave the session waiting
  // for a result that has come.
  DocExtraction queued = std::move(mExtractionQueue[size_t(position)]);
  mExtractionQueue.erase(mExtractionQueue.begin() + position);
  auto logUnqueued = [&] {
    if (!log) return;
    const char* format = "  unqueuing document extraction %s (position %d, size remaining=%d)\n";
    const int remaining = int(mExtractionQueue.size());
    if (log->HasOption(LogOptions::kFileLines)) {
      log->Log(format, path.c_str(), position, remaining);
    } else if (log->HasOption(LogOptions::kQueueLines)) {
      log->TimedLog(format, path.c_str(), position, remaining);
    }
  };

  std::u16string content;
  long commitSeconds = 0;
  if (!skip) {
    ReadContent(fileContent, content, log);
    // The words an extractor thread tokenized already; without them the engine does it.
    const std::unique_ptr<QuorvalPreparedDocument> preparedWords =
        ExtractedContent::TakePrepared(fileContent);
    Metadata m;
    m.Read(fileContent);
    int64_t contentDate = 0;
    if (XMLHelper::GetDateTime(fileContent, EP::fileContentDate, contentDate) && contentDate != 0) {
      IndexerDocData::Fields fields;
      IndexerDocData::Extract(mIndexMajorVersion, mIndexMinorVersion, queued.Data, fields);
      fields.ContentDate = int32_t(contentDate);
      IndexerDocData::Record dated;
      IndexerDocData::Alloc(mIndexMajorVersion, mIndexMinorVersion, fields, dated);
      if (dated.Size == queued.Data.Size) std::memcpy(queued.Data.Bytes, dated.Bytes, size_t(dated.Size));
      IndexerDocData::Dealloc(dated);
    }
    int64_t duration = 0;
    XMLHelper::GetInt64(fileContent, EP::fileContentExtractDurationMillisecs, duration);
    if (duration > kSlowExtractionMilliseconds && log && log->HasOption(LogOptions::kExtractionLines)) {
      log->TimedLog("### Crawler used %01.3f s to extract %d KB from %d KB file %s\n",
                     double(duration) / 1000.0, int(content.size() / 1000),
                     int(queuedSize / 1000), path.c_str());
    }

    int32_t newID = -1;
    try {
      DocumentToAdd document;
      document.Path = path;
      document.ContentIndexed = true;
      document.Title = m.title;
      document.Content = content;
      document.People = m.people;
      document.Keywords = m.keywords;
      document.OtherMetadata = m.otherMetadata;
      document.SpotlightAttributes = m.attributes;
      document.Language = m.language;
      document.Tags = m.tags;
      document.DisplayName = m.displayName;
      document.Record = &queued.Data;
      document.StoreRawFile = true;
      document.LocationPath = queued.LocationPath;
      document.PreparedWords = preparedWords.get();
      newID = mAdder.AddToIndex(document, commitSeconds);
      // Complete: to its writer now, so that a large text's share of the bounds goes back
      // once it is written, whether or not another document follows.
      if (newID >= 0) mQuorval->WriteAddedDocument();
    } catch (...) {
      // The engine failed (its error goes on to the loop): the old version stays and must
      // not be pruned as unseen.
      if (queued.Existing) mAdder.RecordSeenDocument(queued.DocID);
      throw;
    }
    if (newID >= 0) {
      if (queued.Existing) mQuorval->RemoveDocument(queued.DocID);
      // A second wait for the same path now replaces this new version, not a gone one; a
      // new document asked for twice must not go in twice.
      for (DocExtraction& other : mExtractionQueue) {
        if (IndexerDocData::PathOf(mIndexMajorVersion, mIndexMinorVersion, other.Data.Bytes,
                                   other.Data.Size) != path) {
          continue;
        }
        if (!other.Existing || other.DocID == queued.DocID) {
          other.Existing = true;
          other.DocID = newID;
        }
      }
    } else if (queued.Existing) {
      // Refused by the engine: the old version is all the index has of the file; it stays,
      // and the update must not prune it as unseen.
      mAdder.RecordSeenDocument(queued.DocID);
    }
    if (mCrawl.StatusCode == QuorvalProtocol::StatusKind::kIndexing) ++mCrawl.ItemsDone;
  }
  logUnqueued();

  char sizes[64];
  std::snprintf(sizes, sizeof sizes, " %lld kB -> %ld kB", queuedSize / 1000,
                long(content.size() / 1000));
  label += sizes;
  if (commitSeconds > 0) {
    char commit[48];
    std::snprintf(commit, sizeof commit, "(commit %ld s) ", commitSeconds);
    label.insert(0, commit);
  }
}

bool ExtractionQueue::AnswerContentQuery(const std::string& pathUtf8,
                                         mxml_node_t* fileContent) {
  auto query = std::find_if(mContentQueries.begin(), mContentQueries.end(),
                            [&](const ContentQuery& q) { return q.Path == pathUtf8; });
  if (query == mContentQueries.end()) return false;
  const ContentQuery waiting = *query;
  mContentQueries.erase(query);

  namespace QP = QuorvalProtocol;
  std::u16string content;
  ReadContent(fileContent, content, mPort.GetLog());
  Metadata m;
  m.Read(fileContent);
  XMLTree root(mxmlNewElement(MXML_NO_PARENT, QP::quorvalQueryResult));
  mxml_node_t* reply = XMLHelper::AddElement(root.get(), QP::documentContent);
  XMLHelper::AddInt(reply, QP::tag, waiting.Tag);
  XMLHelper::AddString(reply, QP::contentPath, pathUtf8, false);
  XMLHelper::AddString(reply, QP::contentContent, content, false);
  XMLHelper::AddString(reply, QP::contentTitle, m.title, false);
  XMLHelper::AddString(reply, QP::contentPeople, m.people, false);
  XMLHelper::AddString(reply, QP::contentKeywords, m.keywords, false);
  XMLHelper::AddString(reply, QP::contentOtherMetadata, m.otherMetadata, false);
  XMLHelper::AddString(reply, QP::contentSpotlightAttributes, m.attributes, false);
  XMLHelper::AddString(reply, QP::contentLanguage, m.language, false);
  XMLHelper::AddString(reply, QP::contentTags, m.tags, false);
  XMLHelper::AddString(reply, QP::contentDisplayName, m.displayName, false);
  // Delivered only while the client is still connected; dropped otherwise.
  mHooks.putClientReply(waiting.Receiver, std::move(root));
  return true;
}
