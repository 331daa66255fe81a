// One found file ("FileReference") compared with the index: left alone, its dates updated in
// place, added by name, or queued for the extraction of its content. Which of these is the decision table's (FileRefDecision.h).
#include <algorithm>
#include <ctime>
#include <string>
#include <utility>

#include <mxml.h>

#include "pipeline/CrawlQueue.h"
#include "pipeline/DocumentAdder.h"
#include "pipeline/ExtractionQueue.h"
#include "pipeline/FileRefDecision.h"
#include "pipeline/FoundFiles.h"
#include "core/IndexerPort.h"
#include "core/IndexerSettingsStore.h"
#include "bedrock/CLogFile.h"
#include "bedrock/CUTFConverter.h"
#include "lexon/Quorval.h"
#include "quorvalopen/XMLHelper.h"
#include "bedrock/LogOptions.h"
#include "common/CrawlerProtocol.h"

namespace {

// Owns one packed record for the length of a scope.
struct OwnedRecord {
  IndexerDocData::Record record;
  ~OwnedRecord() { IndexerDocData::Dealloc(record); }
};

// True when `path` is `root` or lies inside it.
bool Holds(const std::u16string& root, const std::u16string& path) {
  if (path.compare(0, root.size(), root) != 0) return false;
  return path.size() == root.size() || (!root.empty() && root.back() == u'/') ||
         path[root.size()] == u'/';
}

// The path of the walk that found `path`: the location's, or, in merged path updates, the
// longest of their paths that holds it (so that names are as each update alone gives them).
const std::u16string& WalkRootOf(const CrawlerQueueElem& session, const std::u16string& path) {
  const std::u16string* root = &session.Location.Path;
  bool held = Holds(*root, path);
  for (const std::u16string& more : session.MorePaths) {
    if (Holds(more, path) && (!held || more.size() > root->size())) {
      root = &more;
      held = true;
    }
  }
  return *root;
}

}  // namespace

FoundFiles::FoundFiles(IndexerPort& port, CrawlState& crawl, Quorval*& engine,
                       IndexerSettingsStore& settingsStore, CrawlQueue& queue,
                       ExtractionQueue& extraction, DocumentAdder& adder,
                       const int32_t& indexMajorVersion, const int32_t& indexMinorVersion,
                       std::function<void()> writeConfig)
    : mPort(port),
      mCrawl(crawl),
      mQuorval(engine),
      mSettingsStore(settingsStore),
      mQueue(queue),
      mExtraction(extraction),
      mAdder(adder),
      mIndexMajorVersion(indexMajorVersion),
      mIndexMinorVersion(indexMinorVersion),
      mWriteConfig(std::move(writeConfig)) {}

void FoundFiles::HandleFileRef(mxml_node_t* fileRef, std::string& label) {
  if (!mQueue.CheckAvailbleDiskSpace(false, false) || mCrawl.AbortRequested) return;

  std::string path;
  int64_t modifDate = 0, creationDate = 0, attribDate = 0, size = 0;
  int32_t itemType = 0;
  if (!XMLHelper::GetString(fileRef, CrawlerProtocol::fileRefPath, path) ||
      !XMLHelper::GetDateTime(fileRef, CrawlerProtocol::fileRefModifDate, modifDate) ||
      !XMLHelper::GetDateTime(fileRef, CrawlerProtocol::fileRefCreationDate, creationDate) ||
      !XMLHelper::GetDateTime(fileRef, CrawlerProtocol::fileRefAttribDate, attribDate) ||
      !XMLHelper::GetInt64(fileRef, CrawlerProtocol::fileRefSize, size) ||
      !XMLHelper::GetInt(fileRef, CrawlerProtocol::fileRefItemType, itemType)) {
    return;  // an incomplete reference cannot be compared with the index
  }

  // The running session is read in place: a copy per file (its location's lists, the merged
  // paths of a burst of path updates) cost more than the comparison with the index.
  static const CrawlerQueueElem kNoSession = [] {
    CrawlerQueueElem none;
    none.Location.FileTypes = none.Location.LastIndexedFileTypes = 0xFFFFFFFF;
    none.Location.IndexInvisibleFlags = 2;
    none.Phase = 0;
    return none;
  }();
  CLogFile* const log = mPort.GetLog();
  const bool sessionAtFront = !mCrawl.Queue.empty() && mCrawl.Queue.front().Kind == 1;
  const CrawlerQueueElem& session = sessionAtFront ? mCrawl.Queue.front() : kNoSession;
  const int32_t sessionPhase = session.Phase;
  const bool fileTypesUnchanged =
      session.Location.FileTypes == session.Location.LastIndexedFileTypes;

  bool visible = true, extractable = true;
  int32_t labelValue = 0;
  std::u16string keywords, tags, otherMetadata, attributes;
  XMLHelper::GetBool(fileRef, CrawlerProtocol::fileRefVisible, visible);
  XMLHelper::GetInt(fileRef, CrawlerProtocol::fileRefLabel, labelValue);
  XMLHelper::GetBool(fileRef, CrawlerProtocol::fileRefExtractable, extractable);
  XMLHelper::GetString(fileRef, CrawlerProtocol::fileRefKeywords, keywords);
  XMLHelper::GetString(fileRef, CrawlerProtocol::fileRefTags, tags);
  XMLHelper::GetString(fileRef, CrawlerProtocol::fileRefOtherMetadata, otherMetadata);
  XMLHelper::GetString(fileRef, CrawlerProtocol::fileRefSpotlightAttributes, attributes);
  std::u16string path16;
  CUTFConverter::ConvertUTF8toUTF16(path, path16);
  // A copy: adding the document below may change the crawl queue.
  const std::u16string walkRoot = WalkRootOf(session, path16);

  if (extractable) {
    const auto& ignored = mSettingsStore.Settings().IgnoredFiles;
    const auto& manual = mSettingsStore.Settings().ManualIgnoredFiles;
    if (std::find(ignored.begin(), ignored.end(), path16) != ignored.end() ||
        std::find(manual.begin(), manual.end(), path16) != manual.end()) {
      extractable = false;
    }
  }
  ++mCrawl.ItemsSeen;
  if (extractable) ++mCrawl.ExtractableItemsSeen;

  const bool fileLines = log && log->HasOption(LogOptions::kFileLines);
  if (fileLines) {
    const time_t t = time_t(modifDate);
    struct tm u {};
    gmtime_r(&t, &u);
    log->Log("%s, modified on %02d/%02d/%04d at %02d:%02d:%02d UTC\n", path.c_str(), u.tm_mday,
              u.tm_mon + 1, u.tm_year + 1900, u.tm_hour, u.tm_min, u.tm_sec);
  }

  IndexerDocData::Fields fields;
  fields.Path = path.c_str();
  fields.ModifDate = int32_t(modifDate);
  fields.CreationDate = int32_t(creationDate);
  fields.AttribDate = int32_t(attribDate);
  fields.Size = size;
  fields.ItemType = itemType;
  fields.Visible = visible;
  fields.Label = uint32_t(labelValue);
  OwnedRecord fresh;
  IndexerDocData::Alloc(mIndexMajorVersion, mIndexMinorVersion, fields, fresh.record);

  int32_t docID = 0;
  std::string stored;
  const bool found =
      mQuorval->FindDocument(fresh.record.Bytes, fresh.record.Size, &docID, &stored);

  FileRefFacts facts;
  facts.found = found;
  facts.extractable = extractable;
  facts.sessionAtFront = sessionAtFront;
  facts.phase = sessionPhase;
  facts.fileTypesUnchanged = fileTypesUnchanged;
  if (found) {
    IndexerDocData::Fields old;
    IndexerDocData::Extract(mIndexMajorVersion, mIndexMinorVersion, stored.data(),
                            int32_t(stored.size()), old);
    const bool compareAttrib =
        CompareAttributeDate(uint32_t(mIndexMajorVersion), uint32_t(mIndexMinorVersion),
                             mSettingsStore.Options().IgnoreAttributesModificationDate);
    facts.changed = int64_t(old.ModifDate) != modifDate || old.Size != size ||
                    (compareAttrib && int64_t(old.AttribDate) != attribDate);
    facts.contentIndexed = old.ContentIndexed;
  }
  const FileRefDecision decision = DecideFileRef(facts);
  auto writeLines = [&] {
    if (!fileLines) return;
    for (const char* line : decision.lines) log->Log("%s", line);
  };
  writeLines();

  bool stillIndexed = decision.stillIndexed;
  bool removeOld = false, addByName = false;
  switch (decision.outcome) {
    case FileRefOutcome::Nothing:
      break;
    case FileRefOutcome::AddByName:
      addByName = true;
      break;
    case FileRefOutcome::RemoveAndAddByName:
      removeOld = addByName = true;
      break;
    case FileRefOutcome::DateOnlyUpdate: {
      // Everything stored stays but the dates and the size; a record that would change
      // length is not patched: the document is added again by name instead.
      IndexerDocData::Fields kept;
      IndexerDocData::Extract(mIndexMajorVersion, mIndexMinorVersion, stored.data(),
                              int32_t(stored.size()), kept);
      kept.ModifDate = int32_t(modifDate);
      kept.CreationDate = int32_t(creationDate);
      kept.AttribDate = int32_t(attribDate);
      kept.Size = size;
      OwnedRecord patched;
      IndexerDocData::Alloc(mIndexMajorVersion, mIndexMinorVersion, kept, patched.record);
      if (size_t(patched.record.Size) == stored.size() &&
          mQuorval->SetDocData(docID, patched.record.Bytes, patched.record.Size)) {
        stillIndexed = true;
      } else {
        stillIndexed = false;
        removeOld = addByName = true;
      }
      break;
    }
    case FileRefOutcome::QueueExtraction:
      // An existing document stays until its content arrives; it counts as seen then
      // (ExtractionQueueFileContent.cpp), under the ID of the version that replaced it.
      mExtraction.QueueDocExtraction(path, size, found, docID, fresh.record, walkRoot);
      break;
  }

  if (addByName) {
    long commitSeconds = 0;
    DocumentToAdd document;
    document.Path = path;
    document.Keywords = keywords;
    document.OtherMetadata = otherMetadata;
    document.SpotlightAttributes = attributes;
    document.Tags = tags;
    document.Record = &fresh.record;
    document.StoreRawFile = decision.storeRawFile;
    document.LocationPath = walkRoot;
    const int32_t newID = mAdder.AddToIndex(document, commitSeconds);
    // The old version goes only once the new one is in: a refused add keeps it.
    if (removeOld && found) {
      if (newID >= 0) {
        mQuorval->RemoveDocument(docID);
      } else {
        stillIndexed = true;
      }
    }
    if (commitSeconds > 0) label.insert(0, "(commit " + std::to_string(commitSeconds) + " s) ");
  }
  if (decision.countsForNextPhase) ++mCrawl.ItemsNextPhase;

  if (mCrawl.CollectSeenDocuments && !mCrawl.PruningUnsafe && found && stillIndexed && sessionAtFront &&
      mCrawl.Queue.front().Phase == kPhaseUpdate) {
    mCrawl.SeenDocuments.push_back(docID);
  }
  if (mCrawl.StatusCode == QuorvalProtocol::StatusKind::kCrawling || mCrawl.StatusCode == QuorvalProtocol::StatusKind::kUpdating) ++mCrawl.ItemsDone;
  mCrawl.LastCrawledPath = path16;
}

void FoundFiles::HandlePrivilegeError(mxml_node_t* error) {
  std::string path;
  if (!XMLHelper::GetString(error, CrawlerProtocol::fileRefPath, path)) return;
  // The system's own temporary folders refuse every reader; they are not the user's files.
  if (path.rfind("/private/var/", 0) == 0) return;
  std::vector<std::string>& paths = mSettingsStore.State().PathsHavingPrivilegeError;
  if (std::find(paths.begin(), paths.end(), path) != paths.end()) return;
  paths.push_back(path);
  mWriteConfig();
}
