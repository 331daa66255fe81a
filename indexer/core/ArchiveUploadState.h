// ArchiveUploadState: how the last upload of an archive went, as the uploader thread reports
// it (actions kArchiveUploaderMessage) and as "Config" and the status tree carry it.
#pragma once

#include <cstdint>
#include <string>

#include "core/IndexerAction.h"

class CLogFile;

struct ArchiveUploadState {
  // 0 none yet, 1 uploading, 2 done, 3 failed, 4 cut by a stop of the indexer.
  int32_t Status = 0;
  int32_t ErrorKind = 0;
  int32_t LibcurlError = 0;
  std::string LibcurlErrorDescription;
  // Progress of the upload under way; not kept in "Config".
  int64_t BytesDone = 0;
  int64_t BytesTotal = 0;

  // One message of the uploader thread, logged when `log` is open.
  void Apply(const IndexerAction::Action& action, CLogFile* log);

  bool operator==(const ArchiveUploadState&) const = default;
};
