// The uploader thread's messages: progress, success and failure of an archive upload.
#include "core/ArchiveUploadState.h"

#include "bedrock/CLogFile.h"

// Folds one uploader message into the stored state and writes a log line if a log was passed.
// Status 1 replaces the byte counts and clears the last error, 2 clears the error and leaves the
// counts as they were, and 3 copies the error fields. Another status changes nothing.
void ArchiveUploadState::Apply(const IndexerAction::Action& action, CLogFile* log) {
  switch (action.status) {
    case 1: {
      // An empty file counts as complete, which avoids dividing by zero; 512 of 2048 bytes logs as
      // 25 %.
      const double fraction =
          action.bytesTotal == 0 ? 1.0 : double(action.bytesDone) / double(action.bytesTotal);
      if (log) {
        log->TimedLog("kArchiveUploaderMessage uploading %s : %ld of %ld (%d %%)\n",
                      action.name.c_str(), long(action.bytesDone), long(action.bytesTotal),
                      int(fraction * 100));
      }
      Status = 1;
      ErrorKind = LibcurlError = 0;
      LibcurlErrorDescription.clear();
      BytesDone = action.bytesDone;
      BytesTotal = action.bytesTotal;
      break;
    }
    case 2:
      if (log) log->TimedLog("kArchiveUploaderMessage success %s\n", action.name.c_str());
      Status = 2;
      ErrorKind = LibcurlError = 0;
      LibcurlErrorDescription.clear();
      break;
    case 3:
      if (log) {
        log->TimedLog("kArchiveUploaderMessage failed %s : %i (libcurl error %d : %s)\n",
                      action.name.c_str(), action.errorKind, action.libcurlError,
                      action.errorDescription.c_str());
      }
      Status = 3;
      ErrorKind = action.errorKind;
      LibcurlError = action.libcurlError;
      LibcurlErrorDescription = action.errorDescription;
      break;
    default:
      break;
  }
}
