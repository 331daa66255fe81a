// Quorval: lifecycle, tuning, sessions and statistics.
#include "QuorvalInternal.h"

#include "bedrock/CThread.h"
#include "bedrock/StMutexLocker.h"
#include "toolbelt/HierarchicalException.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

using namespace quorval_internal;
namespace fs = std::filesystem;

namespace {

// Opens or creates a Xapian index in a package folder, holds its tuning values and reports its
// figures. The methods share one Impl: setters store into it, and OpenOrCreate hands the content
// level and dictionary to the codec, so those are given before opening. Opening goes in a fixed
// order: repair the folders, open the database, check version and secret, key the cipher, then
// read the dictionary that the cipher seals. Close first ends the archive thread, then commits,
// stops the writers and drops the database; the destructor runs it too.
constexpr int kSaltBytes = 16;
constexpr int kDigestBytes = 32;
constexpr int kDigestRounds = 100000;

// Derives 32 bytes from the secret and salt with PBKDF2 over SHA-256. The rounds, hash and length
// enter into every stored record: change one and existing indexes no longer match their secrets.
std::string SecretDigest(const std::string& secret, const std::string& salt) {
  unsigned char digest[kDigestBytes];
  if (!PKCS5_PBKDF2_HMAC(secret.data(), int(secret.size()),
                         reinterpret_cast<const unsigned char*>(salt.data()), int(salt.size()),
                         kDigestRounds, EVP_sha256(), kDigestBytes, digest))
    Fail(Quorval::kErrDatabase, 10, "cannot compute the digest of the index secret");
  // The length is passed explicitly because a digest may contain zero bytes.
  return std::string(reinterpret_cast<char*>(digest), kDigestBytes);
}

// The record is the random salt followed by the digest, 16 + 32 = 48 bytes. With a fresh salt, the
// same secret gives a different record in each index.
std::string NewSecretRecord(const std::string& secret) {
  std::string salt(kSaltBytes, '\0');
  if (RAND_bytes(reinterpret_cast<unsigned char*>(salt.data()), kSaltBytes) != 1)
    Fail(Quorval::kErrDatabase, 10, "no random bytes for the index secret's salt");
  return salt + SecretDigest(secret, salt);
}

// An empty record marks an index made without a secret, and only an empty secret matches it. An
// empty secret in turn never matches a real record, and a record that is not 48 bytes long matches
// nothing.
bool SecretMatches(const std::string& record, const std::string& secret) {
  if (record.empty()) return secret.empty();
  if (record.size() != size_t(kSaltBytes + kDigestBytes) || secret.empty()) return false;
  std::string digest = SecretDigest(secret, record.substr(0, kSaltBytes));
  // CRYPTO_memcmp takes the same time wherever the first difference lies, so timing does not tell
  // how much of the digest matched.
  return CRYPTO_memcmp(digest.data(), record.data() + kSaltBytes, kDigestBytes) == 0;
}

// Packs both codes with the highest byte first, whatever the machine's byte order: 0x01020304 is
// stored as the bytes 1, 2, 3, 4. The creator takes bytes 0 to 3, the type bytes 4 to 7.
std::string CodesValue(uint32_t creator, uint32_t type) {
  char buf[8];
  for (int i = 0; i < 4; ++i) {
    buf[i] = char(creator >> (24 - 8 * i));
    buf[4 + i] = char(type >> (24 - 8 * i));
  }
  return std::string(buf, 8);
}

// A compaction swaps folders; finish or undo one that a crash interrupted.
void RepairInterruptedSwap(const std::string& indexPath) {
  std::error_code ec;
  std::string old = indexPath + ".old", compacted = indexPath + ".compact";
  // With no index but an ".old" folder, the swap stopped halfway, so the old index goes back to
  // its place.
  if (!fs::exists(indexPath, ec) && fs::exists(old, ec)) fs::rename(old, indexPath, ec);
  // The leftovers go only once an index is in place. If the rename above failed, ".old" may be the
  // one complete copy and is kept.
  if (fs::exists(indexPath, ec)) {
    fs::remove_all(old, ec);
    fs::remove_all(compacted, ec);
  }
}

}  // namespace

// Both the searcher and the Impl keep a way back to this object, so an engine has to stay at its
// address for its whole life.
Quorval::Quorval()
    : mImpl(std::make_unique<Impl>()), mSearcher(std::make_unique<QuorvalSearcher>(*this)) {
  mImpl->owner = this;
}

Quorval::~Quorval() { Close(); }

Quorval* Quorval::New() { return new Quorval(); }

// Removes the index along with the ".compact" and ".old" folders of a swap; a leftover ".old"
// would otherwise come back as the index at the next open. A missing folder is no error, and the
// first real failure ends the loop with the remaining folders untouched.
void Quorval::Delete(const char* packagePathUtf8, const char* indexName, bool, bool) {
  if (!packagePathUtf8 || !*packagePathUtf8)
    Fail(kErrBadArgument, 2, "no package path given");
  std::string path = std::string(packagePathUtf8) + "/" + (indexName && *indexName ? indexName : "Index");
  std::error_code ec;
  for (const std::string& p : {path, path + ".compact", path + ".old"}) {
    fs::remove_all(p, ec);
    if (ec && ec != std::errc::no_such_file_or_directory)
      Fail(kErrIO, 2, "cannot remove " + p + ": " + ec.message(), ec.value());
  }
}

// A null or empty dictionary clears the one given before. The bytes are copied, so the caller may
// free them afterwards.
void Quorval::SetContentCompression(int32_t level, const void* dictionary, int64_t length) {
  mImpl->contentLevel = level;
  mImpl->givenDictionary.clear();
  if (dictionary && length > 0)
    mImpl->givenDictionary.assign(static_cast<const char*>(dictionary), size_t(length));
}

void Quorval::SetDocumentCompression(int32_t level) { mImpl->documentLevel = level; }

bool Quorval::IsOpen() const { return mImpl->db != nullptr; }

// Null means that there is nothing to pack: the engine is closed or does not store contents.
// Callers have to test for it.
std::shared_ptr<const QuorvalTextPacking> Quorval::TextPacking() const {
  return IsOpen() && mImpl->storeContents ? mImpl->codec.Packing() : nullptr;
}

void Quorval::OpenOrCreate(uint32_t creator, uint32_t type, int* major, int* minor,
                           const char* packagePathUtf8, const char* indexName, int32_t, int32_t,
                           int32_t, QuorvalDocDataComparator* comparator,
                           QuorvalDocDataSwapper* swapper, bool storeContents, bool storeRawFiles,
                           int32_t, const char* indexSecret, int32_t) {
  Impl& m = *mImpl;
  // Opening an open engine closes the previous index first, so its pending work is committed
  // before the paths change.
  if (m.db) Close();
  if (!packagePathUtf8 || !*packagePathUtf8) Fail(kErrBadArgument, 1, "no package path given");
  m.packagePath = packagePathUtf8;
  m.indexName = indexName && *indexName ? indexName : "Index";
  m.indexPath = m.packagePath + "/" + m.indexName;
  m.comparator = comparator;
  m.swapper = swapper;
  m.storeContents = storeContents;
  m.storeRawFiles = storeRawFiles;
  m.lastID = 0;
  m.callerData.clear();
  m.sanityFlags = 0;
  m.documentsDroppedAtOpen = 0;
  std::string secret = indexSecret ? indexSecret : "";

  std::error_code ec;
  fs::create_directories(m.packagePath, ec);
  RepairInterruptedSwap(m.indexPath);
  try {
    m.OpenDatabase(true);
    Xapian::WritableDatabase& d = *m.db;
    std::string version = d.get_metadata(kMetaVersion);
    // Both conditions are needed: a database that has no version but has had documents is not new,
    // and is refused below instead of being stamped as one.
    if (version.empty() && d.get_lastdocid() == 0) {
      // A new index.
      m.major = kCurrentMajorVersion;
      m.minor = kCurrentMinorVersion;
      d.set_metadata(kMetaVersion, std::to_string(m.major) + "." + std::to_string(m.minor));
      d.set_metadata(kMetaCodes, CodesValue(creator, type));
      d.set_metadata(kMetaByteOrder, "L");
      // Without a secret neither record is written. Their absence is what later opens read as "no
      // secret" and "unsealed".
      if (!secret.empty()) {
        d.set_metadata(kMetaSecret, NewSecretRecord(secret));
        d.set_metadata(kMetaCipher, StoredCipher::NewSalt());
      }
    } else {
      if (version.empty()) Fail(kErrVersion, 1, "the index has no version: " + m.indexPath);
      m.major = std::atoi(version.c_str());
      // "7.2" gives major 7 and minor 2; a version without a dot, such as "7", gives minor 0.
      size_t dot = version.find('.');
      m.minor = dot == std::string::npos ? 0 : std::atoi(version.c_str() + dot + 1);
      // Checked before the cipher gets its key, so that a wrong secret is reported as such and not
      // as an unreadable dictionary.
      if (!SecretMatches(d.get_metadata(kMetaSecret), secret))
        Fail(kErrWrongSecret, 1, "the index was created with another index secret");
    }
    m.foreignByteOrder = d.get_metadata(kMetaByteOrder) == "B";
    m.callerData = d.get_metadata(kMetaCallerData);
    // Stored texts stay readable only with the dictionary they were compressed with: keep
    // the index's own; adopt the one given only while no text is stored yet.
    // An index made with a secret by an earlier build has no salt: it stays unsealed.
    const std::string salt = d.get_metadata(kMetaCipher);
    // The engine may have had another index open before, so the cipher is either keyed anew or
    // cleared, never left as it was.
    if (!salt.empty()) m.cipher.SetKey(secret, salt);
    else m.cipher.Clear();
    m.codec.SetCipher(&m.cipher);
    std::string dictionary;
    const std::string storedDictionary = d.get_metadata(kMetaDictionary);
    // A stored dictionary that cannot be opened ends the opening. Going on without it would leave
    // the texts compressed with it unreadable.
    if (!storedDictionary.empty() && !m.cipher.Open(storedDictionary, dictionary))
      Fail(kErrDatabase, 1, "the index's text dictionary cannot be read: " + m.indexPath);
    // The given dictionary is ignored once the index has its own or holds stored text. When
    // adopted, it is sealed and saved, so later opens find it without the caller.
    if (dictionary.empty() && m.storedContents == 0 && !m.givenDictionary.empty()) {
      dictionary = m.givenDictionary;
      d.set_metadata(kMetaDictionary, m.cipher.Seal(dictionary));
    }
    m.codec.Configure(m.contentLevel, dictionary);
    // Metadata set on a Xapian database stays pending until a commit, so version, secret and
    // dictionary are committed here.
    m.CommitNow();
    m.CountDistinctWords();
  } catch (...) {
    // The inner try lets the cleanup run on whatever Rethrow throws. A failed opening so leaves no
    // database and no key behind, and IsOpen stays false.
    try {
      m.Rethrow(1, false);
    } catch (...) {
      m.ReleaseDatabase();
      m.cipher.Clear();
      throw;
    }
  }
  if (major) *major = m.major;
  if (minor) *minor = m.minor;
}

void Quorval::OldIndexOperation(int32_t) {}

void Quorval::SetCacheTuning1(int64_t bufferBytes) {
  // A positive size is first raised to 1 MiB, and zero or less selects the default. After the
  // second maximum only values above kMaxBufferedTextBytes have an effect.
  mImpl->maxBufferedBytes = bufferBytes > 0 ? std::max<size_t>(size_t(bufferBytes), 1 << 20)
                                            : kMaxBufferedTextBytes;
  // The caller's value is a cache size of a different engine; never buffer less than ours.
  mImpl->maxBufferedBytes = std::max(mImpl->maxBufferedBytes, kMaxBufferedTextBytes);
}

// Sets the limits as given, without the lower bound of SetCacheTuning1, so that small batches can
// be forced.
void Quorval::SetBatchLimitsForTest(size_t textBytes, size_t documents) {
  mImpl->maxBufferedBytes = textBytes;
  mImpl->maxBufferedDocs = documents;
}

void Quorval::SetCacheTuning2(int32_t, int32_t, int32_t, int32_t, int32_t) {}
void Quorval::SetCacheTuning3(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) {}

void Quorval::SetGarbageFilter(uint32_t maxNewWords, float minFraction) {
  mImpl->garbageMaxNewWords = maxNewWords;
  mImpl->garbageMinFraction = minFraction;
}

void Quorval::SetPDFCompression(bool compress) { mImpl->compressPDF = compress; }
void Quorval::SetAutomaticCompaction(bool enabled) { mImpl->automaticCompaction = enabled; }

void Quorval::SetShardCountForNewIndex(int32_t count) {
  mImpl->newIndexShards = std::clamp(count, 0, kMaxShards);
}

// One shard for every three processors, but at least two: 4 processors give 4 / 3 = 1, raised to
// 2, and 10 give 3 if kMaxShards allows it.
int32_t Quorval::ShardCountForProcessors(int processors) {
  return std::clamp(processors / 3, 2, int(kMaxShards));
}

// Takes 0 to 64 bytes; null is accepted only with length 0, which clears the data. Opening an
// index replaces this copy with the one in its metadata.
void Quorval::StoreCallerData(const void* data, int32_t length) {
  if (length < 0 || length > 64 || (!data && length > 0))
    Fail(kErrBadArgument, 16, "caller data of " + std::to_string(length) + " bytes");
  mImpl->callerData.assign(static_cast<const char*>(data), size_t(length));
}

std::string Quorval::CallerData() const { return mImpl->callerData; }

void Quorval::Close() {
  Impl& m = *mImpl;
  // Comes before the test for a database and before anything is torn down, because the archive
  // thread holds a pointer to this engine.
  mArchives.AbortArchive();
  if (!m.db) return;
  // Exceptions stop here and below: the destructor calls Close, and one that left a destructor
  // would end the process.
  try {
    m.CommitNow();
  } catch (...) {
  }
  // The writers work on the database, so they are stopped before it is closed.
  m.StopWriters();
  try {
    m.db->close();
  } catch (...) {
  }
  m.ReleaseDatabase();
  m.cipher.Clear();
  m.hasPending = false;
  m.pendingHold.reset();
  m.ForgetRecords();
}

void Quorval::CrawlSessionBegins() {}

// Parks the writers for as long as the object lives; the destructor unparks them even when an
// exception leaves the scope. A null engine makes both ends do nothing.
Quorval::StReadsBesideWriters::StReadsBesideWriters(Quorval* engine) : mEngine(engine) {
  if (mEngine) mEngine->mImpl->ParkWriters();
}

Quorval::StReadsBesideWriters::~StReadsBesideWriters() {
  if (mEngine) mEngine->mImpl->UnparkWriters();
}
bool Quorval::CrawlSessionEnds() { return true; }

bool Quorval::SortingNeeded() { return false; }
void Quorval::Sort(bool, bool) {}

void Quorval::GetIndexFiles(std::string& indexPathUtf8, std::string& packagePathUtf8) {
  indexPathUtf8 = mImpl->indexPath;
  packagePathUtf8 = mImpl->packagePath;
}

void Quorval::GetStatistics(QuorvalStatistics& s) {
  Impl& m = *mImpl;
  m.CountProbes(true);
  s = QuorvalStatistics();
  // This is the highest document number, not the count of live documents. With lastID 100 and 90
  // live, documents is 100 and deletedDocuments 10.
  s.documents = int32_t(m.lastID);
  s.deletedDocuments = int32_t(int64_t(m.lastID) - m.live);
  s.distinctWords = m.distinctWords;
  s.indexSize = m.indexSize;
  s.temporarySize = m.temporarySize;
  s.storedContentsSize = m.storedContents;
  s.storedRawFilesSize = m.storedFiles;
  s.archiveStatus = m.archive->status.load();
  s.compactStatus = m.compactStatus;
  s.lastArchiveDate = m.archive->lastDate.load();
  s.currentArchiveSize = m.archive->size.load();
  s.missingDiskSpaceForCompact = m.missingForCompact;
  s.sanityFlags = m.sanityFlags;
  s.documentsDroppedAtOpen = m.documentsDroppedAtOpen;
}
