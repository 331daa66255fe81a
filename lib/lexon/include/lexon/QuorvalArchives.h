// QuorvalArchives: an engine's archive files (Quorval::Archives). An archive is one file
// holding the last committed state of the index, written on a thread of the engine's own;
// the listener hears of it there. The static functions read and restore archive files
// without an engine.
//
// Thread rule: that of its engine (the engine's thread only).
#pragma once

#include "lexon/QuorvalCallbacks.h"

#include <cstdint>

class Quorval;

class QuorvalArchives {
public:
  explicit QuorvalArchives(Quorval& engine);
  QuorvalArchives(const QuorvalArchives&) = delete;
  QuorvalArchives& operator=(const QuorvalArchives&) = delete;

  // Documents in an archive file written by Archive; -1 when it cannot be read as one.
  static int64_t ArchiveDocumentCount(const char* archivePathUtf8);
  // Makes the index "<package>/<indexName>" from an archive file written by Archive, so that
  // OpenOrCreate opens it as it was archived (its secret included). Files private to the
  // user. Throws kErrArchive when the index exists already or the archive cannot be read
  // (nothing is left behind then), kErrDiskFull when the device fills.
  static void RestoreArchive(const char* archivePathUtf8, const char* packagePathUtf8,
                             const char* indexName);

  void SetArchiveNotificationListener(QuorvalArchiveNotificationListener* listener);
  // Starts writing the last committed state into one file archivePathUtf8 on the engine's
  // archive thread; the listener hears ArchiveCreated(path) when it is complete. Throws
  // kErrArchive when one is running.
  void Archive(const char* archivePathUtf8);
  // Stops a running archive and removes its partial file; waits for the thread to end.
  void AbortArchive();
  // Waits until no archive runs (tests, shutdown).
  void WaitForArchive();

private:
  Quorval& mEngine;
};
