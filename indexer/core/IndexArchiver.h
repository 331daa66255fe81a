// IndexArchiver: archives of the index, their catalogue "QVCatalog.txt" and what happens to
// a new archive (upload or script), for the one Indexer.
//
// HandleArchive (indexer thread) takes a copy of the archive settings and asks the engine for
// "<package name without .qvindex>.qvarchive" in the archive folder; the engine calls
// ArchiveCreated on its archive thread when the file is complete, which rewrites the
// catalogue and hands archive and catalogue to the uploader thread (actions 1000..1005) or
// the archive script (1100 and above). Only the copy of the settings is read there, so a
// "SetSettings" meanwhile changes nothing of a run under way. Archives and the catalogue are
// private to the user (0600).
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "core/ArchiveUploader.h"
#include "core/IndexerAction.h"
#include "core/IndexerTypes.h"
#include "bedrock/CMutex.h"
#include "common/CPipe.h"
#include "lexon/QuorvalCallbacks.h"

class Quorval;

class IndexArchiver : public QuorvalArchiveNotificationListener {
public:
  static constexpr const char* kCatalogName = "QVCatalog.txt";

  // The archive settings of a run.
  struct Settings {
    std::string packagePath;    // the index package (names the archive, holds the script log)
    std::string archiveFolder;  // UTF-8; empty: no archives
    int32_t action = 0;
    std::string scriptPath, server, user, password;
    int32_t port = 0;
    std::string uploadPath;
  };
  // The archive settings of the index package at `packagePath`.
  static Settings SettingsOf(const std::string& packagePath, const IndexSettings& settings);

  IndexArchiver(CPipe<std::exception*>* exceptionPipe, CPipe<IndexerAction::Action>* actionPipe);
  ~IndexArchiver() override;

  // "Main Index.qvindex" -> "Main Index.qvarchive"; "Data" -> "Data.qvarchive".
  static std::string ArchiveFileName(const std::string& packageName);
  // "backups" -> "/backups/"; "" -> "/".
  static std::string UploadPath(const std::string& path);
  // Rewrites the catalogue of `folder`: one line per "*.qvarchive" entry (at least 11 bytes),
  // in listing order. Nothing when the folder does not exist or the file cannot be written.
  static void UpdateCatalog(const std::string& folder);
  // The eight script arguments after the script path. The password's place stays, empty:
  // the script finds the password in its environment.
  static std::vector<std::string> ScriptArguments(const Settings& settings,
                                                  const std::string& localFolder,
                                                  const std::string& archiveName);

  // Indexer thread. Does nothing when the archive folder does not exist; engine errors pass.
  void HandleArchive(Quorval& engine, const Settings& settings);
  // Engine's archive thread.
  void ArchiveCreated(Quorval* engine, const char* archivePathUtf8) override;
  // "AbortArchive": stops the engine's archive, every upload and every script, then rewrites
  // the catalogue. Indexer thread.
  void Abort(Quorval* engine, const Settings& settings);

  // "Archive after update": the archive waits until the update's sessions are done.
  void SetArchiveAfterUpdate(bool on) { mArchiveAfterUpdate = on; }
  bool TakeArchiveAfterUpdate() {
    const bool on = mArchiveAfterUpdate;
    mArchiveAfterUpdate = false;
    return on;
  }

  // The settings ArchiveCreated uses, as HandleArchive would keep them (tests without engine).
  void SetRunSettingsForTest(const Settings& settings) {
    std::lock_guard<std::mutex> guard(mSettingsLock);
    mRunSettings = settings;
  }

  // The uploader thread: started by the index open, stopped (and waited for) at shutdown.
  void StartUploader();
  void StopUploader();
  ArchiveUploader* GetArchiveUploader();

private:
  CPipe<std::exception*>* mExceptionPipe;
  CPipe<IndexerAction::Action>* mActionPipe;
  std::mutex mSettingsLock;
  Settings mRunSettings;  // the copy the last HandleArchive took
  bool mArchiveAfterUpdate = false;
  ArchiveUploader* mUploader = nullptr;
  CMutex mUploaderMutex;
};
