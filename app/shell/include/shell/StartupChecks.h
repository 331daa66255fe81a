// StartupChecks: what start-up checks before the engine exists: the questions an older index
// needs after an upgrade and the flags of the versions that have run, the one-time removal
// of old worker logs, and the permission repair of the application's own folders. Main
// thread only.
//
// No counterpart here: the disk-image check (a Linux program is installed by its package
// manager, never run from its download) and the quarantine of plug-ins (Linux marks no
// downloaded file as quarantined).
#pragma once

#include <QString>

class UserDefaults;

class StartupChecks {
public:
  explicit StartupChecks(UserDefaults& defaults);

  // Asks what an older index needs (only when an earlier version has run), then sets the
  // flags of every version up to `version` ("8.6.2" sets "Quorval 8.6.2 Flag", "Quorval 8.6
  // Flag" and "Quorval 8 Flag"). False when the user chose to quit.
  bool handleOldIndex(const QString& version);

  // Once ("OldLogsCleanedUp"): deletes from `folder` the files "QuorvalCrawler*.log" and
  // "QuorvalIndexer*.log", except "QuorvalIndexer temp.log" (the running indexer's).
  void cleanupOldLogFiles(const QString& folder);

  // The owner may read and write (and search a folder); with forAll so may everyone; with
  // disableWriteForOther (and not forAll) group and others may not write. A wrong mode is
  // corrected; with setOwner a file owned by someone else is given to this user (through
  // the desktop's authentication prompt). A missing path is left alone.
  static void setReadWriteFilePermissionsForFile(const QString& path, bool forAll,
                                                 bool disableWriteForOther, bool setOwner);

private:
  UserDefaults& mDefaults;
};
