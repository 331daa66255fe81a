// LocalIndexes: this machine's indexes, below the local server: each local index of the
// starter settings is a source of its own with its own indexer process, query port and
// session; the local server only gathers them. Their launch (the main index's outcome told to
// the launch callback once), relaunch, abort and quit, and the sources that follow the
// starter settings file.
//
// Part of its SearchCenter. The calls marked "lock held" REQUIRE the engine lock; the others
// take it themselves and run on the main thread.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "searchcenter/QVTypes.h"

class SearchCenter;
class SearchSource;
class StarterSettingsFile;

class LocalIndexes {
 public:
  explicit LocalIndexes(SearchCenter& center) : mCenter(center) {}
  LocalIndexes(const LocalIndexes&) = delete;
  LocalIndexes& operator=(const LocalIndexes&) = delete;

  // ---- main thread
  // Launches the indexer of indexPath (the main local index) and of every other local index
  // of the starter settings that is to start by itself; each has its own process, port and
  // session. Only the main index's outcome goes to the callback. Throws when the main
  // index's session cannot start.
  void Launch(const std::string& indexer, const std::string& crawler, const std::string& extractor,
              const std::string& indexPath, bool rebuild, int32_t extractorCount,
              QVLaunchCallback callback, void* context);
  // Launches the indexer of one local index again (the local server: the main index); its
  // outcome goes to its source events. Throws when no launch was ever made.
  void Relaunch(SearchSource* source, bool rebuild, int32_t extractorCount);
  void Abort();
  // Asks the indexers of `indexes` to quit, all first, then waits for each.
  void Quit(const std::vector<SearchSource*>& indexes);
  void QuitAll();
  // The starter settings were written: their new indexes become sources (not launched), and
  // indexes they no longer hold are removed.
  void Changed();
  // The main local index (the one of the last Launch), its indexer's process (0 when none),
  // and the live local indexes in the starter settings' order.
  SearchSource* MainIndex();
  pid_t MainIndexerPID();
  std::vector<SearchSource*> Indexes();
  // Waits up to graceSeconds for a local indexer to end, then ends it.
  void EndProcess(pid_t pid, double graceSeconds);

  // ---- lock held
  SearchSource* Main() const { return mMain; }
  const std::string& MainPath() const { return mLaunch.indexPath; }
  int32_t ExtractorCount() const { return mLaunch.extractorCount; }
  // Launches the indexer of a local index and starts its session (nothing when one runs).
  void StartSession(SearchSource* index, bool rebuild);
  // The local server's state follows its indexes: running while one is available, launching
  // while one is on its way.
  void UpdateServer();
  // Tells the launch callback the main index's outcome, once; false when nothing waited.
  bool ReportLaunch(QVErrorCode error, QVDisconnectReason reason);
  void ForgetLaunchReport() { mLaunch.reportPending = false; }

 private:
  struct Launched {
    std::string indexer, crawler, extractor, indexPath;  // indexPath: the main index's
    int32_t extractorCount = 0;
    QVLaunchCallback callback = nullptr;
    void* context = nullptr;
    bool reportPending = false;  // the callback has not been told yet
  };
  // The local indexes of the starter settings as sources (made when missing, numbered by their
  // place there); the main one of `mainPath` is entered when missing. Those to launch with
  // the main one are added to `autoLaunch`.
  void Enter(const std::string& mainPath, std::vector<SearchSource*>& autoLaunch);
  void Match(const StarterSettingsFile& settings, const std::string& mainPath,
             std::vector<SearchSource*>& autoLaunch);

  SearchCenter& mCenter;
  Launched mLaunch;
  SearchSource* mServer = nullptr;  // the local server
  SearchSource* mMain = nullptr;
};
