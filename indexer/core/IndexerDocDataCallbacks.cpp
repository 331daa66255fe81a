/*
 * Answers the engine's requests to compare or swap records by passing them to IndexerDocData with
 * the format version and prefix flag held here. It also brings a list of document ids up to date
 * by checking each stored path and looking up those that no longer match.
 */
#include "core/IndexerDocDataCallbacks.h"

#include <cstring>

#include "core/IndexerDocData.h"
#include "lexon/Quorval.h"

int IndexerDocDataCallbacks::CompareDocData(Quorval*, void* record1, int size1, void* record2,
                                            int size2) {
  return IndexerDocData::Compare(mMajor, mMinor, mPrefixMatch, record1, size1, record2, size2);
}

void IndexerDocDataCallbacks::SwapDocData(Quorval*, void* record, long long size) {
  IndexerDocData::Swap(mMajor, mMinor, record, size);
}

void IndexerDocDataCallbacks::GetUpdatedDocIDs(Quorval* engine, std::vector<int>& ids,
                                               const std::vector<std::string>& paths) {
  const size_t n = ids.size() < paths.size() ? ids.size() : paths.size();
  std::vector<char> buffer;
  for (size_t i = 0; i < n; ++i) {
    const int32_t size = engine->GetDocDataSize(ids[i]);
    if (size >= 0) {
      // The extra byte keeps buffer.data() pointing at real storage when the size is 0.
      buffer.resize(size_t(size) + 1);
      if (engine->GetDocData(ids[i], buffer.data())) {
        IndexerDocData::Fields f;
        IndexerDocData::Extract(mMajor, mMinor, buffer.data(), size, f);
        if (paths[i].size() == std::strlen(f.Path) &&
            std::memcmp(paths[i].data(), f.Path, paths[i].size()) == 0) {
          continue;
        }
      }
    }
    IndexerDocData::Fields key;
    // A key with only the path is enough, because IndexerDocData::Compare looks at nothing else in
    // a record.
    key.Path = paths[i].c_str();
    IndexerDocData::Record record;
    IndexerDocData::Alloc(mMajor, mMinor, key, record);
    int32_t found = -1;
    bool ok = false;
    try {
      ok = engine->FindDocument(record.Bytes, record.Size, &found);
    } catch (...) {
      // The key belongs to this function, so it is freed here before the engine's exception goes
      // on.
      IndexerDocData::Dealloc(record);
      throw;
    }
    IndexerDocData::Dealloc(record);
    ids[i] = ok ? found : -1;
  }
}
