// The documents stored at and below one path, through the engine's record lookup.
#include <string>
#include <vector>

#include "core/IndexerDocData.h"
#include "core/IndexerDocDataCallbacks.h"
#include "pipeline/NameFields.h"
#include "pipeline/SessionEnd.h"
#include "bedrock/CUTFConverter.h"
#include "lexon/Quorval.h"

namespace {
// Looks up by a record that carries little more than the path. Whether it matches exactly or by
// prefix depends on the comparator's mode at the time of the call.
std::vector<int32_t> FindByPath(Quorval* engine, int32_t major, int32_t minor,
                                const std::string& pathUtf8) {
  IndexerDocData::Fields key;
  key.Path = pathUtf8.c_str();
  key.Visible = true;
  IndexerDocData::Record record;
  IndexerDocData::Alloc(major, minor, key, record);
  try {
    std::vector<int32_t> found = engine->FindDocuments(record.Bytes, record.Size);
    IndexerDocData::Dealloc(record);
    return found;
  } catch (...) {
    IndexerDocData::Dealloc(record);
    throw;
  }
}
}  // namespace

// Appends to docs without clearing it, so a caller can gather several paths in one list;
// overlapping paths can add the same id twice.
void SessionEnd::GetDocsAtAndInsidePath(const std::u16string& path, std::vector<int>& docs) {
  const std::string pathUtf8 = CUTFConverter::ToUTF8(path);
  const std::vector<int32_t> atPath =
      FindByPath(mQuorval, mIndexMajorVersion, mIndexMinorVersion, pathUtf8);

  std::string folder = pathUtf8;
  // The trailing separator keeps siblings out: for "/a/b" the prefix "/a/b/" matches "/a/b/c" but
  // not "/a/bc".
  folder += static_cast<char>(NameFields::PathSeparatorOf(path));
  // The comparator matches every record whose path begins with the key's while this is on.
  mDocDataCallbacks.SetPrefixMatch(true);
  try {
    const std::vector<int32_t> inside =
        FindByPath(mQuorval, mIndexMajorVersion, mIndexMinorVersion, folder);
    // Switched off on both ways out, since the callbacks object outlives this call and a later
    // exact lookup would otherwise match by prefix.
    mDocDataCallbacks.SetPrefixMatch(false);
    docs.insert(docs.end(), inside.begin(), inside.end());
  } catch (...) {
    mDocDataCallbacks.SetPrefixMatch(false);
    throw;
  }
  docs.insert(docs.end(), atPath.begin(), atPath.end());
}
