// Closing the index, with the export of a content dictionary for the next rebuild.
#include <string>

#include "pipeline/IndexPackage.h"
#include "pipeline/PruneSets.h"
#include "bedrock/CFile.h"
#include "bedrock/CFileSpec.h"
#include "bedrock/CPreferences.h"
#include "lexon/Quorval.h"
#include "quorvalopen/AddQuorvalSharedPrefsSuite.h"
#include "toolbelt/ErrorClasses.h"

namespace {

constexpr const char kDictionaryFile[] = "zstdDictForNextRebuild";
constexpr int64_t kDictionaryCapacity = 112640;
constexpr int64_t kDictionaryMaxAge = 2592000;  // 30 days
// File types whose contents are stored: a location with none of them trains nothing.

}  // namespace

void IndexPackage::StoreLastUpdateDateInEngine() {
  if (!mQuorval || mLastUpdateStopDate == 0) return;
  // Its low 32 bits, most significant byte first.
  const uint32_t low = uint32_t(uint64_t(mLastUpdateStopDate));
  const unsigned char bytes[4] = {uint8_t(low >> 24), uint8_t(low >> 16), uint8_t(low >> 8),
                                  uint8_t(low)};
  mQuorval->StoreCallerData(bytes, 4);
}

void IndexPackage::CloseIndex() {
  if (!mQuorval) throw HierarchicalException(IndexerErrors::kClass, IndexerErrors::kNotOpen, IndexerErrors::kIndexNeeded);
  StoreLastUpdateDateInEngine();
  bool contentLocation = false;
  for (const IndexedLocation& location : mSettings.IndexedLocations) {
    if (location.Enabled && HasContentFileTypes(location.FileTypes)) contentLocation = true;
  }
  const bool possible = mQuorval->DictionaryExportPossible();
  if (contentLocation && possible) {
    try {
      const CFileSpec file(CFileSpec(mIndexPath), kDictionaryFile);
      bool due = true;
      if (file.Exists() &&
          file.GetModificationDate() >= mLastUpdateStopDate - kDictionaryMaxAge) {
        due = false;  // recent enough
      }
      AddQuorvalSharedPrefsSuite();
      int64_t samples = CPreferences::Application().GetInteger("ContentExportOnClose").value_or(1);
      if (samples == 1) samples = 1000;
      if (samples == 0) due = false;
      if (due) {
        std::string buffer(size_t(kDictionaryCapacity), '\0');
        int64_t length = kDictionaryCapacity;
        if (mQuorval->ExportContentDictionary(int32_t(samples), 100, buffer.data(), &length)) {
          buffer.resize(size_t(length));
          if (file.Exists()) file.Delete();
          CFile out(file);
          out.OpenForWriting();
          out.Write(buffer);
          out.Close();
        }
      }
    } catch (...) {
      // A dictionary only speeds up the next rebuild: the close goes on without one.
    }
  }
  mQuorval->Close();
  delete mQuorval;
  mQuorval = nullptr;
}
