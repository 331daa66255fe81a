// Adding one document to the engine: its nine texts, then its packed record, optionally the
// file itself, and the periodic commit of a long session.
#include <string>

#include "Indexer.h"
#include "NameFields.h"
#include "bedrock/CLogFile.h"
#include "bedrock/CUTFConverter.h"
#include "lexon/Quorval.h"
#include "bedrock/LogOptions.h"

namespace {

// Counted from the end of one periodic commit to the earliest start of the next, in the unit of
// Now().
constexpr int64_t kPeriodicCommitSeconds = 600;

std::string Utf8(const std::u16string& text) {
  std::string out;
  CUTFConverter::ConvertUTF16toUTF8(text, out);
  return out;
}

// The record keeps the first value of a multi-valued text; the engine gets them all.
std::u16string FirstValue(const std::u16string& text) {
  // A text without a separator comes back whole; one that starts with a separator gives an empty
  // value.
  const size_t at = text.find(sMetadataSeparator);
  return at == std::u16string::npos ? text : text.substr(0, at);
}

// These item types never get their raw file stored, even when both the caller and the settings ask
// for it.
bool KeepsNoRawFile(int32_t itemType) {
  switch (itemType) {
    case 11: case 12: case 13: case 14: case 15: case 19: return true;
    default: return false;
  }
}

}  // namespace

// Returns the engine's id for the new document, or -1 when the engine refused it. The location
// path is filled in either case; commitSeconds stays 0 unless this call ran the periodic commit.
int32_t Indexer::AddToIndex(const std::string& pathUtf8, bool contentIndexed,
                            const std::u16string& title, const std::u16string& content,
                            const std::u16string& people, const std::u16string& keywords,
                            const std::u16string& otherMetadata,
                            const std::u16string& spotlightAttributes,
                            const std::string& languageUtf8, const std::u16string& tags,
                            const std::u16string& displayName, const DocData& docData,
                            bool storeRawFile, long& commitSeconds,
                            std::u16string& locationPath) {
  commitSeconds = 0;
  std::u16string path;
  CUTFConverter::ConvertUTF8toUTF16(pathUtf8, path);
  const char16_t separator = NameFields::PathSeparatorOf(path);
  std::u16string fileName, containerName;
  NameFields::ExtractFileNameAndContainerName(path, fileName, containerName, separator);
  mNameFields.ContainerNameForPath(path, locationPath, separator, containerName);

  if (mLog && mLog->HasOption(LogOptions::kAddLines)) {
    mLog->Log("Adding:\n    content=%d bytes\n    title=%s\n    container=%s\n    people=%s\n"
              "    keywords=%s\n    other metadata=%s\n    spotlight metadata=%s\n    tags=%s\n",
              int(Utf8(content).size()), Utf8(title).c_str(), Utf8(containerName).c_str(),
              Utf8(people).c_str(), Utf8(keywords).c_str(), Utf8(otherMetadata).c_str(),
              Utf8(spotlightAttributes).c_str(), Utf8(tags).c_str());
  }

  // The engine tells the texts apart by position alone, so this order must not follow the
  // parameter list: title comes first there but seventh here. A list shorter than kFieldCount
  // would leave null pointers for the loop below to dereference.
  const std::u16string* ordered[Quorval::kFieldCount] = {
      &content, &fileName, &containerName, &people, &keywords,
      &otherMetadata, &title, &tags, &spotlightAttributes};
  const char16_t* texts[Quorval::kFieldCount];
  int32_t lengths[Quorval::kFieldCount];
  for (int i = 0; i < Quorval::kFieldCount; ++i) {
    // The pointers borrow from the caller's strings and the local names, which must stay unchanged
    // until AddDocument returns. Lengths count UTF-16 units, not bytes.
    texts[i] = ordered[i]->c_str();
    lengths[i] = int32_t(ordered[i]->size());
  }
  int32_t id = 0;
  try {
    id = mQuorval->AddDocument(texts, lengths, 1, 4, 10000, -1, 0, 0, 0);
  } catch (const HierarchicalException& e) {
    // An early commit of the engine's batch met a full disk: noted, then thrown on.
    NoteDiskFullWhileWriting(e);
    throw;
  }
  if (id == -1) return -1;  // refused by the garbage filter: the index stays as it was

  // Only a front session in the update phase collects ids. PruneOrphanDocuments builds its keep
  // set from them, so a document added now is not taken for an orphan at the end of the update.
  if (mCrawl.CollectSeenDocuments && !mCrawl.PruningUnsafe && !mCrawl.Queue.empty() &&
      mCrawl.Queue.front().Kind == 1 && mCrawl.Queue.front().Phase == kPhaseUpdate) {
    mCrawl.SeenDocuments.push_back(id);
  }

  IndexerDocData::Fields given;
  // The caller's record supplies the defaults; the assignments below replace only what this method
  // knows better. The fields hold bare pointers, so the UTF-8 strings must live until Alloc has
  // built the record. Tags go in whole, unlike title and people.
  IndexerDocData::Extract(mIndexMajorVersion, mIndexMinorVersion, docData, given);
  const std::string titleUtf8 = Utf8(FirstValue(title)), peopleUtf8 = Utf8(FirstValue(people));
  const std::string tagsUtf8 = Utf8(tags), nameUtf8 = Utf8(displayName);
  IndexerDocData::Fields fields = given;
  fields.Path = pathUtf8.c_str();
  fields.Title = titleUtf8.c_str();
  fields.Author = peopleUtf8.c_str();
  fields.ContentIndexed = contentIndexed;
  fields.Language = languageUtf8.c_str();
  fields.Tags = tagsUtf8.c_str();
  fields.DisplayName = nameUtf8.c_str();
  DocData record;
  IndexerDocData::Alloc(mIndexMajorVersion, mIndexMinorVersion, fields, record);
  mQuorval->SetDocData(id, record.Bytes, record.Size);
  IndexerDocData::Dealloc(record);

  if (storeRawFile && Settings().StoreRawFiles && !KeepsNoRawFile(given.ItemType)) {
    mQuorval->StoreDocumentFile(id, 4, pathUtf8.c_str());
  }

  // Comes last so that the commit covers the document together with its record and raw file.
  if (Now() >= mCrawl.NextPeriodicCommitTime) {
    const bool phaseLines = mLog && mLog->HasOption(LogOptions::kPhaseLines);
    const int64_t t0 = Now();
    if (phaseLines) mLog->TimedLog("Periodic commit started...\n");
    Commit();
    commitSeconds = long(Now() - t0);
    if (phaseLines) mLog->TimedLog("...Periodic commit done in %d seconds!\n", int(commitSeconds));
    // Taken from a fresh Now(), so a slow commit does not eat into the interval: started at 1000
    // and taking 20, it puts the next one at 1620.
    mCrawl.NextPeriodicCommitTime = Now() + kPeriodicCommitSeconds;
  }
  return id;
}
