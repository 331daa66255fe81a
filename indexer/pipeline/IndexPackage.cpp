// Opening the index package through the engine, and the engine-tuning preferences.
#include <fstream>
#include <iterator>
#include <memory>

#include "pipeline/IndexPackage.h"
#include "core/IndexerDocDataCallbacks.h"
#include "core/IndexerFiles.h"
#include "core/IndexerPort.h"
#include "bedrock/CFile.h"
#include "bedrock/CFileSpec.h"
#include "bedrock/CFolder.h"
#include "bedrock/CLogFile.h"
#include "bedrock/CPreferences.h"
#include "lexon/Quorval.h"
#include "lexon/QuorvalStatistics.h"
#include "quorvalopen/AddQuorvalSharedPrefsSuite.h"
#include "toolbelt/ErrorClasses.h"

namespace {

constexpr const char kDictionaryFile[] = "zstdDictForNextRebuild";
constexpr const char kPkgInfo[] = "QVIxQrVl";

// The shared suite is added on every call, so no lookup made through here can run before it is
// registered.
CPreferences& Prefs() {
  AddQuorvalSharedPrefsSuite();
  return CPreferences::Application();
}

int64_t IntegerPref(const char* key, int64_t fallback) {
  return Prefs().GetInteger(key).value_or(fallback);
}

// The whole file, or nothing when it cannot be read.
std::string ReadDictionaryFile(const std::string& packagePath) {
  // Any failure counts as having no dictionary, so a damaged or unreadable file cannot stop
  // OpenIndex.
  try {
    CFileSpec spec(CFileSpec(packagePath), kDictionaryFile);
    if (!spec.Exists()) return {};
    CFile file(spec);
    file.OpenForReading();
    std::string bytes(size_t(file.GetSize()), '\0');
    if (!bytes.empty()) file.ReadExactly(bytes.data(), bytes.size());
    file.Close();
    return bytes;
  } catch (...) {
    return {};
  }
}

// "Contents/PkgInfo" marks the folder as an index package; an existing one is kept as is.
void WritePackageMarker(const std::string& packagePath) {
  try {
    CFileSpec contents(CFileSpec(packagePath), "Contents");
    // The folder has to exist before the marker file can be created inside it.
    if (!contents.Exists()) CFolder(contents).Create();
    CFileSpec info(contents, "PkgInfo");
    if (info.Exists()) return;
    CFile file(info);
    file.OpenForWriting();
    // Eight characters exactly, without the literal's terminating zero.
    file.Write(kPkgInfo, 8);
    file.Close();
  } catch (...) {
    // The marker is a courtesy for file browsers; the index works without it.
  }
}

}  // namespace

// The engine pointer and the two version numbers are the owner's own variables, passed by
// reference: what OpenIndex assigns to them is seen by whoever else refers to them, so they must
// outlive this object.
IndexPackage::IndexPackage(IndexerPort& port, Quorval*& engine, int32_t& majorVersion,
                           int32_t& minorVersion, IndexerDocDataCallbacks& docDataCallbacks,
                           const IndexSettings& settings, const std::string& indexPath,
                           const std::string& indexSecret, const int64_t& lastUpdateStopDate)
    : mPort(port),
      mQuorval(engine),
      mIndexMajorVersion(majorVersion),
      mIndexMinorVersion(minorVersion),
      mDocDataCallbacks(docDataCallbacks),
      mSettings(settings),
      mIndexPath(indexPath),
      mIndexSecret(indexSecret),
      mLastUpdateStopDate(lastUpdateStopDate) {}

// Creates the engine, sets compression, opens or creates the package, checks its version and then
// applies preferences and cache sizes. Either all of that succeeds or the engine is deleted, the
// pointer is null again and the exception goes to the caller.
void IndexPackage::OpenIndex(const std::string& indexPath) {
  // Stays outside the try block: the handler below deletes the engine, which here would close the
  // index that is already open.
  if (mQuorval) throw HierarchicalException(IndexerErrors::kClass, IndexerErrors::kAlreadyOpen, IndexerErrors::kOpening);
  try {
    mQuorval = Quorval::New();
    std::string dictionary = ReadDictionaryFile(mIndexPath);
    const int64_t contentLevel = IntegerPref("ContentZstdLevel", 5);
    // A dictionary in the preferences replaces the one read from the package, even when it is
    // empty; an empty result reaches the engine as a null pointer with size 0.
    if (auto data = Prefs().GetData("ContentZstdDictionaryCompressed")) {
      dictionary.assign(data->begin(), data->end());
    }
    const int64_t documentLevel = IntegerPref("DocumentZstdLevel", 5);
    mQuorval->SetContentCompression(int32_t(contentLevel),
                                    dictionary.empty() ? nullptr : dictionary.data(),
                                    int64_t(dictionary.size()));
    mQuorval->SetDocumentCompression(int32_t(documentLevel));
    // Starting values only. The open receives pointers to both numbers and may overwrite them, so
    // the checks further down go by what it reported.
    mIndexMajorVersion = 3;
    mIndexMinorVersion = 0;
    // The package holds the indexed words and texts: no other user may read any of it.
    size_t opened = IndexerFiles::MakePrivate(indexPath);
    // The records' comparator and swapper read the layout of the version the open reports.
    mQuorval->OpenOrCreate(FourCC("QrVt"), FourCC("Indx"), &mIndexMajorVersion,
                           &mIndexMinorVersion, indexPath.c_str(), "Index", 1, 9, -1,
                           &mDocDataCallbacks, &mDocDataCallbacks, mSettings.StoreContents,
                           mSettings.StoreRawFiles, 1, mIndexSecret.c_str(), 1);
    opened += IndexerFiles::MakePrivate(indexPath);  // what the engine made, whatever the umask
    CLogFile* log = mPort.GetLog();
    if (opened > 0 && log) {
      log->TimedLog("the index package was open to other users: %zu files and folders made private\n",
                    opened);
    }
    QuorvalStatistics statistics;
    mQuorval->GetStatistics(statistics);
    if ((statistics.sanityFlags & QuorvalStatistics::kSanityShardsReconciled) && log) {
      log->TimedLog("### The index's last commit was cut short: %d documents written after the "
                    "last complete commit were removed (the next update adds them again)\n",
                    int(statistics.documentsDroppedAtOpen));
    }
    // Passed on after the open, because only then do the numbers describe this index.
    mDocDataCallbacks.SetVersion(mIndexMajorVersion, mIndexMinorVersion);
    // The unsigned comparison also refuses a negative major number. The throw lands in the handler
    // below, so the engine just opened is discarded.
    if (uint32_t(mIndexMajorVersion) >= 4) {
      // Written by a newer engine.
      throw HierarchicalException(EngineIndexErrors::kClass, EngineIndexErrors::kErrNewerIndex, EngineIndexErrors::kWhenOpening);
    }
    if (mIndexMajorVersion < 3) mQuorval->OldIndexOperation(8);
    // Needs the engine pointer already set, as it throws kNotOpen without one.
    ReloadPrefs();
    mQuorval->SetCacheTuning1(16777216);
    mQuorval->SetCacheTuning2(4096, 128, 4096, 32768, 32768);
    mQuorval->SetCacheTuning3(262144, 256, 262144, 4, 16384, 64);
    // Runs last inside the try block, with the engine fully configured; an exception from the
    // callback undoes the open as well.
    if (mEngineOpened) mEngineOpened(*mQuorval);
  } catch (...) {
    // Captured before the engine is deleted, so the cause is kept while cleaning up.
    HierarchicalException e = HierarchicalException::FromCurrentException();
    // The engine object goes with the reference: a failed open leaves nothing open.
    delete mQuorval;
    mQuorval = nullptr;
    // An error whose first level already names the indexer's opening step passes unchanged; any
    // other gets kOpenFailed added, so callers can recognise a failed open by that level.
    if (!(e.CountLevels() > 0 && e.First().classCode == IndexerErrors::kClass && e.First().when == IndexerErrors::kOpening)) {
      e.AddLevel(IndexerErrors::kClass, IndexerErrors::kOpenFailed, IndexerErrors::kOpening, 0);
    }
    throw e;
  }
  // Reached only after a successful open. It swallows its own exceptions, so a missing marker
  // cannot turn that success into a failure.
  WritePackageMarker(indexPath);
}

// Applies the tuning preferences to the open engine, during OpenIndex or later. It reads them
// afresh on each call and throws when no index is open.
void IndexPackage::ReloadPrefs() {
  if (!mQuorval) throw HierarchicalException(IndexerErrors::kClass, IndexerErrors::kNotOpen, IndexerErrors::kIndexNeeded);
  int64_t maxNewWords = IntegerPref("GarbageFilterNewWordsPerFileMax", 0);
  // Limits under 100 count as unset: 99 becomes 0, while 100 is kept.
  if (maxNewWords < 100) maxNewWords = 0;
  // The preference is a whole percentage and the engine takes a fraction, so 25 becomes 0.25.
  const float minFraction = float(IntegerPref("GarbageFilterNewWordsPerFileMinPercentage", 0)) / 100.0f;
  mQuorval->SetGarbageFilter(uint32_t(maxNewWords), minFraction);
  // Without this preference no call is made, and the engine keeps the setting it has.
  if (auto compress = Prefs().GetBool("CompressPDF")) mQuorval->SetPDFCompression(*compress);
  if (Prefs().GetBool("DisableAutoCompact").value_or(false)) {
    mQuorval->SetAutomaticCompaction(false);
  }
}
