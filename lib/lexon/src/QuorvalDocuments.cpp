// Quorval: adding, reading, finding and removing documents; stored texts and files.
#include "QuorvalInternal.h"
#include "PreparedTerms.h"

#include "bedrock/CUTFConverter.h"
#include "toolbelt/HierarchicalException.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <fstream>
#include <iterator>
#include <unordered_set>

using namespace quorval_internal;

namespace {

// The values run on from 20, so kWhenTexts is 26, and one inserted in the middle renumbers those
// after it. Rethrow puts the value into the exceptions it makes from Xapian errors, to tell which
// operation failed.
enum When : int32_t {
  kWhenAdd = 20, kWhenSetRecord, kWhenRead, kWhenFind, kWhenRemove, kWhenStoreFile, kWhenTexts,
};

}  // namespace

int32_t Quorval::AddDocument(const char16_t* const texts[kFieldCount],
                             const int32_t lengths[kFieldCount], int32_t, int32_t, int32_t,
                             int32_t, int32_t, int32_t, int32_t) {
  return AddDocument(texts, lengths, nullptr);
}

// Returns the new ID, or -1 when the text is turned away as garbage. The document stays in memory
// as the pending one, so that SetDocData and StoreDocumentFile can still complete it before it
// goes to its shard's writer.
int32_t Quorval::AddDocument(const char16_t* const texts[kFieldCount],
                             const int32_t lengths[kFieldCount],
                             QuorvalPreparedDocument* prepared) {
  Impl& m = *mImpl;
  try {
    m.RequireOpen();
    // There is room for one pending document only: the previous one must be queued before its
    // place is taken below.
    m.QueuePending();
    // The limits are checked before the new document is counted, so a batch may exceed them by its
    // last document. CommitNow sets both counts back to zero.
    if (m.bufferedBytes >= m.maxBufferedBytes || m.bufferedDocs >= m.maxBufferedDocs) {
      m.CommitNow();
      m.sanityFlags |= QuorvalStatistics::kSanityEarlyCommit;
    }
    // IDs are handed out as int32_t, so the last usable one is INT32_MAX.
    if (m.lastID >= uint32_t(INT32_MAX)) Fail(kErrDatabase, kWhenAdd, "no document IDs left");

    QuorvalPreparedDocument own;
    QuorvalPreparedDocument& terms = prepared ? *prepared : own;
    StoredTextCodec::Fields fields;
    size_t textBytes = 0;
    for (int f = 0; f < kFieldCount; ++f) {
      if (!texts || !lengths || !texts[f] || lengths[f] <= 0) continue;
      std::u16string_view text(texts[f], size_t(lengths[f]));
      // Only a view: the caller's text has to stay in place until Encode has read it. A field
      // skipped above keeps its empty view.
      fields[size_t(f)] = text;
      textBytes += text.size() * 2;
      m.preparer.PrepareField(terms, f, text);  // nothing when prepared already
    }
    // The document is taken out and an empty one left behind, so a caller's prepared object does
    // not keep terms already used. Its hold is still needed and moves to the pending document
    // further down.
    Xapian::Document doc = std::move(terms.Get().doc);
    terms.Get().doc = Xapian::Document();
    terms.Get().fields = 0;

    if (m.garbageMaxNewWords > 0 && doc.termlist_count() > m.garbageMaxNewWords) {
      // The words of removed documents are not in the index any more.
      Xapian::WritableDatabase& db = m.Db();
      Xapian::termcount distinct = doc.termlist_count(), fresh = 0;
      for (Xapian::TermIterator it = doc.termlist_begin(); it != doc.termlist_end(); ++it)
        if (!db.term_exists(*it)) ++fresh;
      // Both limits must be passed. With a maximum of 1000 and a fraction of 0.5, a text of 3000
      // distinct terms, 1400 of them new, is kept, since 1400 is below 1500; with 1600 new ones it
      // is refused.
      if (fresh > m.garbageMaxNewWords && double(fresh) >= m.garbageMinFraction * double(distinct))
        return -1;
    }

    int64_t stored = 0;
    if (m.storeContents) {
      std::string data = m.codec.Encode(fields, &terms);
      stored = int64_t(data.size());
      doc.set_data(data);
    }
    // The second size is the stored file's, zero until StoreDocumentFile sets it. Sizes 300 and 0
    // become the three bytes AC 02 00.
    doc.add_value(kSizesSlot, SizesValue(stored, 0));

    // The ID is taken only after the garbage check and the encoding, so a refused text uses up no
    // number.
    m.pendingID = ++m.lastID;
    m.pendingDoc = doc;
    m.pendingHold = std::move(terms.Get().hold);
    m.pendingStored = stored;
    m.hasPending = true;
    m.storedContents += stored;
    ++m.live;
    m.bufferedBytes += textBytes;
    ++m.bufferedDocs;
    return int32_t(m.pendingID);
  } catch (...) {
    // Recovery is asked for: a Xapian error here reopens the index at its last commit, and the
    // changes made since then are lost.
    m.Rethrow(kWhenAdd, true);
  }
}

// Hands the pending document to its shard's writer without waiting for the write and without
// committing. After this, a change to the document has to load it from the database.
void Quorval::WriteAddedDocument() {
  Impl& m = *mImpl;
  try {
    m.RequireOpen();
    m.QueuePending();
  } catch (...) {
    m.Rethrow(kWhenAdd, true);
  }
}

bool Quorval::SetDocData(int32_t docID, const void* record, int32_t size) {
  Impl& m = *mImpl;
  if (size < 0 || (!record && size > 0)) Fail(kErrBadArgument, kWhenSetRecord, "bad record size");
  try {
    m.RequireOpen();
    Xapian::docid id = Xapian::docid(docID);
    // The sign is tested before the IDs are compared, because the cast turns a negative number
    // into a large unsigned one.
    bool pending = m.hasPending && docID > 0 && id == m.pendingID;
    Xapian::Document loaded;
    if (!pending) {
      m.FlushPending();
      if (docID <= 0 || !m.LoadDocument(id, loaded)) return false;
    }
    Xapian::Document& doc = pending ? m.pendingDoc : loaded;
    std::string newRecord(static_cast<const char*>(record), size_t(size));
    std::string oldRecord = m.OpenRecord(doc.get_value(kRecordSlot));
    // Both paths are views into the record strings, so the key terms are changed before the new
    // record is swapped in place.
    std::string_view oldPath = m.RecordPath(oldRecord), newPath = m.RecordPath(newRecord);
    if (oldPath != newPath) {
      m.RemoveKeyTerms(doc, oldPath);
      m.AddKeyTerms(doc, newPath, id);
    }
    // The record is stored in the index's own byte order; ReadRecord swaps it back for the caller.
    if (m.foreignByteOrder && m.swapper && !newRecord.empty())
      m.swapper->SwapDocData(this, newRecord.data(), (long long)newRecord.size());
    doc.add_value(kRecordSlot, m.SealRecord(newRecord));
    // A cached copy would go on giving the old record to later look-ups.
    m.ForgetRecord(id);
    if (!pending) {
      m.RawDb().replace_document(id, doc);
      // CommitShards passes over shards other than the first that are not marked as changed, so a
      // direct write has to mark its shard.
      m.NoteShardChange(id);
    }
    return true;
  } catch (...) {
    m.Rethrow(kWhenSetRecord, true);
  }
}

// Gives -1 for a document that is not there, but 0 for one that has no record.
int32_t Quorval::GetDocDataSize(int32_t docID) {
  Impl& m = *mImpl;
  try {
    // Called for its effects: it throws when no index is open and waits until the writers are
    // idle.
    m.RawDb();
    std::string record;
    if (docID <= 0 || !m.ReadRecord(Xapian::docid(docID), record)) return -1;
    return int32_t(record.size());
  } catch (...) {
    m.Rethrow(kWhenRead, false);
  }
}

// The buffer must have room for the size GetDocDataSize gives. An empty record leaves it untouched
// and still returns true.
bool Quorval::GetDocData(int32_t docID, void* buffer) {
  Impl& m = *mImpl;
  try {
    m.RawDb();
    std::string record;
    if (docID <= 0 || !m.ReadRecord(Xapian::docid(docID), record)) return false;
    if (!record.empty()) std::memcpy(buffer, record.data(), record.size());
    return true;
  } catch (...) {
    m.Rethrow(kWhenRead, false);
  }
}

bool Quorval::IsDocumentLive(int32_t docID) {
  Impl& m = *mImpl;
  try {
    m.RawDb();
    Xapian::Document doc;
    return docID > 0 && m.LoadDocument(Xapian::docid(docID), doc);
  } catch (...) {
    m.Rethrow(kWhenRead, false);
  }
}

bool Quorval::FindDocument(const void* keyRecord, int32_t keySize, int32_t* docID,
                           std::string* foundRecord) {
  Impl& m = *mImpl;
  if (keySize <= 0 || !keyRecord) return false;
  try {
    m.RequireOpen();
    std::string key(static_cast<const char*>(keyRecord), size_t(keySize));
    std::string_view path = m.RecordPath(key);
    if (path.empty()) return false;
    std::string term = PathTerm(path), record;
    // A found document is one of those with the path term, the lowest ID first, as the
    // term's posting list gives them; the directory names them without reading the database.
    // `record` holds the record of `id`.
    auto found = [&](Xapian::docid id) {
      // With a comparator set, equal paths are not enough: a candidate it rejects is passed over
      // and the search goes on with the next.
      if (!m.RecordMatches(key, record)) return false;
      if (docID) *docID = int32_t(id);
      if (foundRecord) *foundRecord = std::move(record);
      return true;
    };
    if (m.pathDirectory.IsComplete() || (m.pathDirectory.MayFill() && m.FillPathDirectory())) {
      const uint64_t hash = QuorvalPathDirectory::Hash(term);
      std::vector<Xapian::docid> candidates;
      m.pathDirectory.Candidates(hash, candidates);
      // The loop runs over its own list of IDs, so forgetting stale entries on the way does not
      // disturb it.
      for (Xapian::docid id : candidates) {
        if (!m.ReadRecordUnchecked(id, record)) {  // gone from the index
          m.pathDirectory.Forget(hash, id);
          continue;
        }
        const std::string itsTerm = PathTerm(m.RecordPath(record));
        if (itsTerm == term) {
          if (found(id)) return true;
        } else if (QuorvalPathDirectory::Hash(itsTerm) != hash) {  // it left this path
          m.pathDirectory.Forget(hash, id);
        }  // else another path of the same hash: kept for its own look-ups
      }
      // The directory is complete here, so having no match among its candidates is a final answer
      // and the posting list is not consulted.
      return false;
    }
    // The posting list shows only what has been written, so the pending document must reach the
    // database first.
    m.FlushPending();
    Xapian::WritableDatabase& db = m.RawDb();
    for (Xapian::PostingIterator it = db.postlist_begin(term); it != db.postlist_end(term); ++it)
      if (m.ReadRecord(*it, record) && found(*it)) return true;
    return false;
  } catch (...) {
    m.Rethrow(kWhenFind, false);
  }
}

std::vector<int32_t> Quorval::FindDocuments(const void* keyRecord, int32_t keySize) {
  Impl& m = *mImpl;
  std::vector<int32_t> found;
  if (keySize <= 0 || !keyRecord) return found;
  try {
    Xapian::WritableDatabase& db = m.RawDb();
    m.FlushPending();
    std::string key(static_cast<const char*>(keyRecord), size_t(keySize));
    std::string_view path = m.RecordPath(key);
    if (path.empty()) return found;
    std::vector<std::string> terms{PathTerm(path)};
    // The terms only gather candidates: "/a/" adds the documents at any depth below that folder,
    // while "/a/b" looks up its own path alone. RecordMatches decides, and without a comparator it
    // accepts equal paths only.
    if (path == "/") terms.push_back(std::string());  // every document
    else if (path.back() == '/') terms.push_back(FolderTerm(path));
    std::string record;
    for (const std::string& term : terms)
      for (Xapian::PostingIterator it = db.postlist_begin(term); it != db.postlist_end(term); ++it)
        if (m.ReadRecord(*it, record) && m.RecordMatches(key, record)) found.push_back(int32_t(*it));
    // A document can come from both terms, for instance from its own path and from the list of all
    // documents.
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    return found;
  } catch (...) {
    m.Rethrow(kWhenFind, false);
  }
}

void Quorval::RemoveDocument(int32_t docID) { RemoveDocuments({docID}); }

// Removals are gathered and deleted later in batches; a pending document is simply dropped without
// being written. An ID repeated while its removal waits is counted once.
void Quorval::RemoveDocuments(const std::vector<int32_t>& docIDs) {
  Impl& m = *mImpl;
  try {
    m.RequireOpen();
    for (int32_t id : docIDs)
      if (id > 0) m.Remove(Xapian::docid(id));
  } catch (...) {
    m.Rethrow(kWhenRemove, true);
  }
}

size_t Quorval::RemoveAllDocumentsBut(const std::vector<int32_t>& keep) {
  Impl& m = *mImpl;
  try {
    // Db() carries out the waiting removals first, so that documents already removed are neither
    // listed nor counted again. An empty `keep` removes every document.
    Xapian::WritableDatabase& db = m.Db();
    m.FlushPending();
    std::vector<int32_t> sorted = keep;
    if (!std::is_sorted(sorted.begin(), sorted.end())) std::sort(sorted.begin(), sorted.end());
    // The IDs are collected before anything is removed, because Remove may start a batch of
    // deletions, which would change the posting list being walked.
    std::vector<Xapian::docid> drop;
    for (Xapian::PostingIterator it = db.postlist_begin(""); it != db.postlist_end(""); ++it)
      if (!std::binary_search(sorted.begin(), sorted.end(), int32_t(*it))) drop.push_back(*it);
    for (Xapian::docid id : drop) m.Remove(id);
    return drop.size();
  } catch (...) {
    m.Rethrow(kWhenRemove, true);
  }
}

std::vector<int32_t> Quorval::GetDeletedDocIDs() {
  Impl& m = *mImpl;
  std::vector<int32_t> deleted;
  try {
    Xapian::WritableDatabase& db = m.Db();
    m.FlushPending();
    Xapian::docid next = 1;
    for (Xapian::PostingIterator it = db.postlist_begin(""); it != db.postlist_end(""); ++it) {
      // The gaps between live IDs are the deleted ones. With 2, 3 and 5 live and a last ID of 6,
      // the loop yields 1 and 4, and the one after it adds 6.
      for (; next < *it; ++next) deleted.push_back(int32_t(next));
      next = *it + 1;
    }
    for (; next <= m.lastID; ++next) deleted.push_back(int32_t(next));
    return deleted;
  } catch (...) {
    m.Rethrow(kWhenRead, false);
  }
}

bool Quorval::StoreDocumentFile(int32_t docID, int32_t, const char* pathUtf8) {
  Impl& m = *mImpl;
  if (!m.storeRawFiles || docID <= 0 || !pathUtf8) return false;
  std::ifstream in(pathUtf8, std::ios::binary);
  if (!in) return false;
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return false;
  try {
    Xapian::docid id = Xapian::docid(docID);
    bool pending = m.hasPending && id == m.pendingID;
    Xapian::Document loaded;
    if (!pending) {
      m.FlushPending();
      if (!m.LoadDocument(id, loaded)) return false;
    }
    Xapian::Document& doc = pending ? m.pendingDoc : loaded;
    // A file shorter than five bytes, even an empty one, just compares unequal and is compressed.
    const bool keepAsItIs = !m.compressPDF && bytes.compare(0, 5, "%PDF-") == 0;
    std::string frame = keepAsItIs ? m.codec.Keep(bytes) : m.codec.Compress(bytes, m.documentLevel);
    int64_t stored, raw;
    // The old file size is needed for the total: replacing a frame of 500 bytes with one of 800
    // adds 300.
    ReadSizes(doc, stored, raw);
    doc.add_value(kRawFileSlot, frame);
    doc.add_value(kSizesSlot, SizesValue(stored, int64_t(frame.size())));
    m.storedFiles += int64_t(frame.size()) - raw;
    m.bufferedBytes += frame.size();
    m.ForgetRecord(id);
    if (!pending) {
      m.RawDb().replace_document(id, doc);
      m.NoteShardChange(id);
      // Remove subtracts the sizes noted here, so they must follow the new frame. For a pending
      // document QueuePending notes them.
      m.NoteSizes(id, stored, int64_t(frame.size()));
    }
    return true;
  } catch (...) {
    m.Rethrow(kWhenStoreFile, true);
  }
}

bool Quorval::GetDocumentFile(int32_t docID, std::string& bytes) {
  Impl& m = *mImpl;
  try {
    m.RawDb();
    Xapian::Document doc;
    if (docID <= 0 || !m.LoadDocument(Xapian::docid(docID), doc)) return false;
    std::string frame = doc.get_value(kRawFileSlot);
    // An empty slot means that no file was stored; `bytes` is then left as it was.
    return !frame.empty() && m.codec.Decompress(frame, bytes);
  } catch (...) {
    m.Rethrow(kWhenRead, false);
  }
}

// The range includes both ends. The result has one text for each ID, in the order given, and an ID
// without a document keeps an empty text there.
std::vector<std::u16string> Quorval::GetStoredFields(const std::vector<int32_t>& docIDs,
                                                     int32_t fromField, int32_t toField) {
  Impl& m = *mImpl;
  if (fromField < 0 || toField >= kFieldCount || fromField > toField)
    Fail(kErrBadArgument, kWhenTexts,
         "field range " + std::to_string(fromField) + ".." + std::to_string(toField));
  std::vector<std::u16string> texts(docIDs.size());
  try {
    m.RawDb();
    std::string utf8, data;
    std::u16string piece;
    for (size_t i = 0; i < docIDs.size(); ++i) {
      Xapian::Document doc;
      if (docIDs[i] <= 0 || !m.LoadDocument(Xapian::docid(docIDs[i]), doc)) continue;
      data = doc.get_data();
      for (int f = fromField; f <= toField; ++f) {
        if (!m.codec.DecodeField(data, f, utf8) || utf8.empty()) continue;
        // The joiner goes only between fields that have text, so an empty field leaves no doubled
        // or leading one.
        if (!texts[i].empty()) texts[i].push_back(kFieldJoiner);
        CUTFConverter::ConvertUTF8toUTF16(utf8, piece);
        texts[i] += piece;
      }
    }
    return texts;
  } catch (...) {
    m.Rethrow(kWhenTexts, false);
  }
}

std::vector<std::u16string> Quorval::GetAllStoredFields(int32_t docID, bool skipMainContent) {
  Impl& m = *mImpl;
  try {
    m.RawDb();
    Xapian::Document doc;
    std::array<std::string, kFieldCount> utf8;
    if (docID <= 0 || !m.LoadDocument(Xapian::docid(docID), doc) ||
        !m.codec.DecodeAll(doc.get_data(), utf8))
      Fail(kErrNoStoredFields, kWhenTexts,
           "document " + std::to_string(docID) + " has no stored fields");
    // The result has kFieldCount entries in either case: skipping the main content leaves entry 0
    // empty, so that an index is still the field number.
    std::vector<std::u16string> texts(kFieldCount);
    for (int f = skipMainContent ? 1 : 0; f < kFieldCount; ++f)
      CUTFConverter::ConvertUTF8toUTF16(utf8[size_t(f)], texts[size_t(f)]);
    return texts;
  } catch (...) {
    m.Rethrow(kWhenTexts, false);
  }
}
