// SearchCenter: the engine behind a QVSearchCenterRef: its sources, the registrations for
// source events and their queues, the settings file, the history settings and the log; this
// machine's indexes are its LocalIndexes, what its sessions report its SessionReports.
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
#include "LocalIndexes.h"
#include "Notifier.h"
#include "SessionReports.h"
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

  // This machine's indexes: their launch, abort and quit.
  LocalIndexes& Local() { return mLocal; }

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

  // What the sessions report (engine threads, under the engine lock).
  SessionReports& Sessions() { return mSessions; }

 private:
  friend class AdminChannel;
  friend class LocalIndexes;
  friend class SessionReports;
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
  // REQUIRES: lock held.
  void QueueEvent(SearchSource* source, bool removed = false, QVDisconnectReason reason = 0,
                  QVErrorCode error = 0);
  void StartSession(SearchSource* server, bool forceAdmin, bool rebuild);
  void RequestIdle();
  SearchSource* FindServer(const std::string& host, uint16_t port);
  SearchSource* NewSource(int32_t kind, const std::string& name, const std::string& host,
                          uint16_t port, SearchSource* parent, bool local);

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
  SessionReports mSessions{*this};

  // REQUIRES: lock for everything below that engine threads touch.
  std::vector<std::unique_ptr<SearchSource>> mAllSources;  // creation order, removed ones too
  std::vector<SearchSource*> mTopSources;                  // live top-level sources in order
  std::vector<Registration> mRegistrations;
  LocalIndexes mLocal{*this};

  std::string mSettingsPath;
  int32_t mHistoryCount = 0;
  bool mHistoryFlags[5] = {false, false, false, false, false};
  std::vector<std::string> mHistory;
};
