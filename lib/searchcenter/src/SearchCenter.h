// SearchCenter: the engine behind a QVSearchCenterRef: its sources, the registrations for
// source events and their queues, the local indexer, the settings file, the history settings
// and the log.
//
// Made and released on the main thread, where every QV call runs. Engine threads (sessions,
// the notifier) reach it only under the engine lock of its EngineLink, through the Session…
// members. All state shared with them is guarded by that lock; callbacks are made by the
// Notifier, never under the lock and never on the main thread.
#pragma once

#include <sys/types.h>

#include <cstdarg>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "EngineLink.h"
#include "Notifier.h"
#include "bedrock/CLogFile.h"
#include "searchcenter/QVTypes.h"

class AdminChannel;
class SearchBook;
class SearchSource;

// What "IndexInfo" says of an index.
struct IndexFacts {
  int32_t id = 0;
  bool storesContents = false;
  bool storesRawFiles = false;
  int32_t fileCount = 0;
  int32_t formatMajor = 0;
  int32_t formatMinor = 0;
  std::string sharedVolumeName;
  int32_t loginType = 0;
  std::string challengeKey;
};

class SearchCenter {
 public:
  // Time limits of connections (seconds); a test may shorten them.
  struct Timeouts {
    int connect = 15;
    int reply = 60;
    double launch = 120;  // for the local indexer's results file
    double release = 10;  // for the engine's threads to end at release
  };

  SearchCenter(QVIdleCallback idle, void* idleContext, std::string supportFolder,
               std::string temporaryFolder, int32_t maxConcurrentIndexUpdates);
  // Ends every session and thread and reaps the local indexer.
  ~SearchCenter();
  SearchCenter(const SearchCenter&) = delete;
  SearchCenter& operator=(const SearchCenter&) = delete;

  static SearchCenter* From(QVSearchCenterRef ref);
  QVSearchCenterRef Ref() { return reinterpret_cast<QVSearchCenterRef>(this); }
  Timeouts& GetTimeouts() { return mTimeouts; }
  EngineLink& Link() { return *mLink; }
  // The administration side of the sessions (commands, results, collection state).
  AdminChannel& Admin() { return *mAdmin; }
  Notifier& GetNotifier() { return mNotifier; }
  // The searches, their pending requests and the bookmarks. REQUIRES: lock.
  SearchBook& Book() { return *mBook; }

  // ---- main thread
  void Idle();
  void Log(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void LogV(const char* format, va_list args);
  void SetLogPath(const std::string& path);
  void ReadSettings(const std::string& path, uint8_t* staleProcesses);
  void WriteSettings();
  void SetHistory(int32_t count, const bool flags[5]);
  void GetHistory(int32_t* count, bool flags[5]) const;
  void ClearHistory();
  void SyntheticSourceInfo(int32_t* sources, int32_t* launching, int32_t* running, int32_t* failed,
                           int32_t* busy);

  // Launches the indexer of indexPath (the main local index) and of every other local index
  // of the starter settings that is to start by itself; each has its own process, port and
  // session. Only the main index's outcome goes to the callback.
  void LaunchLocal(const std::string& indexer, const std::string& crawler,
                   const std::string& extractor, const std::string& indexPath, bool rebuild,
                   int32_t extractorCount, QVLaunchCallback callback, void* context);
  void AbortLocal();
  void QuitLocal();
  // The main local index (the one of the last LaunchLocal).
  SearchSource* LocalIndex();
  // The live local indexes, in the starter settings' order.
  std::vector<SearchSource*> LocalIndexes();
  // The main local indexer's process (0 when none).
  pid_t LocalIndexerPID();
  // The starter settings were written: their new indexes become sources (not launched), and
  // indexes they no longer hold are removed.
  void LocalIndexesChanged();

  SearchSource* AddSource(const std::string& host, uint16_t port, bool remember, bool connect,
                          const std::string& displayName);
  void Connect(SearchSource* source, int32_t options, bool forceAdmin);
  void Disconnect(SearchSource* source, bool byUser);
  void Remove(SearchSource* source);
  void LaunchSource(SearchSource* source, bool rebuild, int32_t extractorCount);
  void QuitSource(SearchSource* source);
  void GetInfos(SearchSource* source, QVSourceInfos* infos);

  void Register(QVSourceNotificationCallback callback, void* context);
  void Unregister(void* context);
  // The next event of the registration of `context`; false when none is pending.
  bool NextChange(void* context, SearchSource** source, bool* removed, QVDisconnectReason* reason,
                  QVErrorCode* error);

  bool SetLogin(SearchSource* source, const std::string& user, const std::string& password,
                const std::string& newPassword, bool remember);
  bool HasPersistentLogin(SearchSource* source);

  // ---- engine threads. REQUIRES: the engine lock held.
  void SessionVersion(SearchSource* server, int major, int minor);
  SearchSource* SessionIndexInfo(SearchSource* server, SearchSource* index,
                                 const IndexFacts& facts);
  void SessionLoggedIn(SearchSource* server, SearchSource* index, bool admin);
  void SessionEnded(SearchSource* server, SearchSource* index, QVDisconnectReason reason,
                    bool stopped, bool established);
  void SessionLaunched(SearchSource* server, SearchSource* index, pid_t pid, uint16_t port);
  void SessionLaunchFailed(SearchSource* server, SearchSource* index, QVErrorCode error);
  void SessionPersistentLogin(SearchSource* server, bool stored);
  // A document from the peer that no step of the session waited for (replies to commands):
  // admin results go to the administration side, query results to the searches.
  void SessionDocument(SearchSource* server, SearchSource* index, struct _mxml_node_s* document);

 private:
  friend class AdminChannel;
  struct Event {
    SearchSource* source;
    bool removed;
    QVDisconnectReason reason;
    QVErrorCode error;
  };
  struct Registration {
    QVSourceNotificationCallback callback;
    void* context;
    std::deque<Event> events;
    bool notifyPending = false;
  };
  struct LocalLaunch {
    std::string indexer, crawler, extractor, indexPath;  // indexPath: the main index's
    int32_t extractorCount = 0;
    QVLaunchCallback callback = nullptr;
    void* context = nullptr;
    bool reportPending = false;  // the callback has not been told yet
  };

  // REQUIRES: lock held.
  void QueueEvent(SearchSource* source, bool removed = false, QVDisconnectReason reason = 0,
                  QVErrorCode error = 0);
  void ReportLaunch(QVErrorCode error, QVDisconnectReason reason);
  void StartSession(SearchSource* server, bool forceAdmin, bool rebuild);
  // Launches the indexer of a local index and starts its session (nothing when one runs).
  void StartLocalSession(SearchSource* index, bool rebuild);
  // The local indexes of the starter settings as sources (made when missing, numbered by their
  // place there); the main one of `mainPath` is entered when missing. Those to launch with
  // the main one are added to `autoLaunch`.
  void EnterLocalIndexes(const std::string& mainPath, std::vector<SearchSource*>& autoLaunch);
  void MatchLocalIndexes(const class StarterSettingsFile& settings, const std::string& mainPath,
                         std::vector<SearchSource*>& autoLaunch);
  // The local server's state follows its indexes: running while one is available, launching
  // while one is on its way.
  void UpdateLocalServer();
  // The source that holds the session of `server` for `index`.
  static SearchSource* SessionOwner(SearchSource* server, SearchSource* index);
  void QuitLocalIndexes(const std::vector<SearchSource*>& indexes);
  void RequestIdle();
  SearchSource* FindServer(const std::string& host, uint16_t port);
  SearchSource* NewSource(int32_t kind, const std::string& name, const std::string& host,
                          uint16_t port, SearchSource* parent, bool local);
  void EndLocalProcess(pid_t pid, double graceSeconds);

  std::unique_ptr<EngineLink> mLink;
  std::unique_ptr<SearchBook> mBook;
  Notifier mNotifier;
  QVIdleCallback mIdleCallback;
  void* mIdleContext;
  bool mIdlePending = false;  // REQUIRES: lock
  std::string mSupportFolder;
  std::string mTemporaryFolder;
  int32_t mMaxConcurrentIndexUpdates;
  Timeouts mTimeouts;
  CLogFile mLog;
  std::unique_ptr<AdminChannel> mAdmin;

  // REQUIRES: lock for everything below that engine threads touch.
  std::vector<std::unique_ptr<SearchSource>> mAllSources;  // creation order, removed ones too
  std::vector<SearchSource*> mTopSources;                  // live top-level sources in order
  std::vector<Registration> mRegistrations;
  LocalLaunch mLocal;
  SearchSource* mLocalServer = nullptr;
  SearchSource* mLocalIndex = nullptr;

  std::string mSettingsPath;
  int32_t mHistoryCount = 0;
  bool mHistoryFlags[5] = {false, false, false, false, false};
  std::vector<std::string> mHistory;
};
