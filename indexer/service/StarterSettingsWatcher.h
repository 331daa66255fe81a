// StarterSettingsWatcher: waits for changes of "Quorval Starter Settings.qvsstg" in the
// per-user "Quorval" folder and tells the indexer thread with an action
// kStarterSettingsFileChanged (priority 1), 0.1 s after each change so that the writer has
// finished. When the file does not exist at start the thread ends at once: a file made later
// is not watched.
//
// The folder is watched (inotify), not the file, so that a settings file replaced by rename
// (the usual atomic write) is still seen. Made with new by the indexer thread, started at
// once; lives until the process ends (CThread deletes it if Run returns). Touches only the
// indexer's port and its StarterSettings' folder lookup.
#pragma once

#include "bedrock/CThread.h"

class CMutex;
class IndexerPort;
class StarterSettings;

class StarterSettingsWatcher : public CThread {
public:
  static constexpr const char* kFileName = "Quorval Starter Settings.qvsstg";

  // `port` and `settings` must outlive the thread.
  StarterSettingsWatcher(StarterSettingsWatcher** externalRef, CMutex* refMutex,
                         IndexerPort& port, StarterSettings& settings);

protected:
  void Run() override;

private:
  void Report();

  IndexerPort& mPort;
  StarterSettings& mSettings;
};
