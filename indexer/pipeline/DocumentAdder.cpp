// Adding one document to the engine: its nine texts, then its packed record, optionally the
// file itself, and the periodic commit of a long session.
#include <string>

#include "pipeline/DocumentAdder.h"
#include "core/IndexerEnv.h"
#include "core/IndexerPort.h"
#include "pipeline/NameFields.h"
#include "pipeline/SessionEnd.h"
#include "bedrock/CLogFile.h"
#include "bedrock/CUTFConverter.h"
#include "lexon/Quorval.h"
#include "bedrock/LogOptions.h"

namespace {

// Turns one document into an engine entry and keeps a long session committed. AddToIndex derives
// the file and container names from the path, passes nine texts to the engine and gets back the ID
// that the later steps need: the seen list, the packed record and the optional raw file. A refused
// document leaves before those steps and before the commit check. The commit comes last, so it
// covers the document together with its record. The crawl state is shared with the rest of the
// indexer and supplies both the queue tests and the next commit time.
constexpr int64_t kPeriodicCommitSeconds = 600;

std::string Utf8(std::u16string_view text) {
  std::string out;
  CUTFConverter::ConvertUTF16toUTF8(text, out);
  return out;
}

// The record keeps the first value of a multi-valued text; the engine gets them all.
std::u16string_view FirstValue(std::u16string_view text) {
  // Without a separator find gives npos and substr returns the whole text; "A", separator, "B"
  // gives "A".
  return text.substr(0, text.find(sMetadataSeparator));
}

bool KeepsNoRawFile(int32_t itemType) {
  switch (itemType) {
    case 11: case 12: case 13: case 14: case 15: case 19: return true;
    default: return false;
  }
}

}  // namespace

// The engine pointer and the version numbers are held by reference, so an index opened later is
// seen without making a new adder.
DocumentAdder::DocumentAdder(IndexerEnv& env, IndexerPort& port, CrawlState& crawl,
                             Quorval*& engine, IndexSettings& settings, NameFields& nameFields,
                             SessionEnd& sessionEnd, const int32_t& indexMajorVersion,
                             const int32_t& indexMinorVersion)
    : mEnv(env),
      mPort(port),
      mCrawl(crawl),
      mQuorval(engine),
      mSettings(settings),
      mNameFields(nameFields),
      mSessionEnd(sessionEnd),
      mIndexMajorVersion(indexMajorVersion),
      mIndexMinorVersion(indexMinorVersion) {}

int32_t DocumentAdder::AddToIndex(const DocumentToAdd& document, long& commitSeconds) {
  // Set first, so that a refusal or a pass without a commit reports 0.
  commitSeconds = 0;
  CLogFile* const log = mPort.GetLog();
  const std::string pathUtf8(document.Path);
  std::u16string path;
  CUTFConverter::ConvertUTF8toUTF16(pathUtf8, path);
  const char16_t separator = NameFields::PathSeparatorOf(path);
  std::u16string fileName, containerName;
  NameFields::ExtractFileNameAndContainerName(path, fileName, containerName, separator);
  mNameFields.ContainerNameForPath(path, std::u16string(document.LocationPath), separator,
                                   containerName);

  // The conversions, that of the whole content included, run only when the option is on. The
  // content size logged is in UTF-8 bytes, not UTF-16 units: a lone "é" counts as 2.
  if (log && log->HasOption(LogOptions::kAddLines)) {
    log->Log("Adding:\n    content=%d bytes\n    title=%s\n    container=%s\n    people=%s\n"
              "    keywords=%s\n    other metadata=%s\n    spotlight metadata=%s\n    tags=%s\n",
              int(Utf8(document.Content).size()), Utf8(document.Title).c_str(),
              Utf8(containerName).c_str(), Utf8(document.People).c_str(),
              Utf8(document.Keywords).c_str(), Utf8(document.OtherMetadata).c_str(),
              Utf8(document.SpotlightAttributes).c_str(), Utf8(document.Tags).c_str());
  }

  // Position alone tells the engine which field a text belongs to, so a changed order would index
  // texts under the wrong field. The views borrow from the document and from the two local names,
  // which must live through AddDocument.
  const std::u16string_view ordered[Quorval::kFieldCount] = {
      document.Content,  fileName,      containerName, document.People,
      document.Keywords, document.OtherMetadata, document.Title, document.Tags,
      document.SpotlightAttributes};
  const char16_t* texts[Quorval::kFieldCount];
  int32_t lengths[Quorval::kFieldCount];
  for (int i = 0; i < Quorval::kFieldCount; ++i) {
    texts[i] = ordered[i].data();
    // Views need not end in a null character, and an empty one may have a null pointer, so the
    // length decides.
    lengths[i] = int32_t(ordered[i].size());
  }
  int32_t id = 0;
  try {
    id = mQuorval->AddDocument(texts, lengths, document.PreparedWords);
  } catch (const HierarchicalException& e) {
    // An early commit of the engine's batch met a full disk: noted, then thrown on.
    mSessionEnd.NoteDiskFullWhileWriting(e);
    throw;
  }
  if (id == -1) return -1;  // refused by the garbage filter: the index stays as it was

  // The same test as in RecordSeenDocument; the two must stay in step. The empty check has to
  // precede front(), and standing after the refusal check keeps -1 out of the list.
  if (mCrawl.CollectSeenDocuments && !mCrawl.PruningUnsafe && !mCrawl.Queue.empty() &&
      mCrawl.Queue.front().Kind == 1 && mCrawl.Queue.front().Phase == kPhaseUpdate) {
    mCrawl.SeenDocuments.push_back(id);
  }

  IndexerDocData::Fields given;
  IndexerDocData::Extract(mIndexMajorVersion, mIndexMinorVersion, *document.Record, given);
  // These strings are named locals because the c_str() pointers taken below must stay valid until
  // Alloc has packed them. Title and people are cut to their first value, tags are kept whole.
  const std::string titleUtf8 = Utf8(FirstValue(document.Title));
  const std::string peopleUtf8 = Utf8(FirstValue(document.People));
  const std::string tagsUtf8 = Utf8(document.Tags), nameUtf8 = Utf8(document.DisplayName);
  const std::string languageUtf8(document.Language);
  // Starts from the record's own fields, so whatever is not overwritten below, such as the item
  // type, carries over.
  IndexerDocData::Fields fields = given;
  fields.Path = pathUtf8.c_str();
  fields.Title = titleUtf8.c_str();
  fields.Author = peopleUtf8.c_str();
  fields.ContentIndexed = document.ContentIndexed;
  fields.Language = languageUtf8.c_str();
  fields.Tags = tagsUtf8.c_str();
  fields.DisplayName = nameUtf8.c_str();
  IndexerDocData::Record record;
  IndexerDocData::Alloc(mIndexMajorVersion, mIndexMinorVersion, fields, record);
  mQuorval->SetDocData(id, record.Bytes, record.Size);
  IndexerDocData::Dealloc(record);

  // Needs the document's wish, the index setting and an item type outside the excluded ones; the
  // type comes from the given record.
  if (document.StoreRawFile && mSettings.StoreRawFiles && !KeepsNoRawFile(given.ItemType)) {
    mQuorval->StoreDocumentFile(id, 4, pathUtf8.c_str());
  }

  // Checked only after a document was added, so no commit starts from here while none arrive.
  if (mEnv.Now() >= mCrawl.NextPeriodicCommitTime) {
    const bool phaseLines = log && log->HasOption(LogOptions::kPhaseLines);
    const int64_t t0 = mEnv.Now();
    if (phaseLines) log->TimedLog("Periodic commit started...\n");
    mSessionEnd.Commit();
    commitSeconds = long(mEnv.Now() - t0);
    if (phaseLines) log->TimedLog("...Periodic commit done in %d seconds!\n", int(commitSeconds));
    // Counted from the end of the commit: one that starts at 1000 and takes 50 seconds makes the
    // next due at 1650. If Commit throws, the old time stays and the next added document tries
    // again.
    mCrawl.NextPeriodicCommitTime = mEnv.Now() + kPeriodicCommitSeconds;
  }
  return id;
}

void DocumentAdder::RecordSeenDocument(int32_t docID) {
  // Outside a collecting update the call does nothing. The ID is appended as given, without a
  // check for duplicates.
  if (mCrawl.CollectSeenDocuments && !mCrawl.PruningUnsafe && !mCrawl.Queue.empty() &&
      mCrawl.Queue.front().Kind == 1 && mCrawl.Queue.front().Phase == kPhaseUpdate) {
    mCrawl.SeenDocuments.push_back(docID);
  }
}
