// QVTypes: the handles, codes, callbacks and records of the search-center engine interface
// (libQVSearchCenterEngine).
//
// Conventions of the whole interface:
// - Handles are opaque pointers owned by the engine; the caller never frees one. A source
//   handle stays valid until QVReleaseSearchCenter, also after QVRemoveSource reported its
//   removal, so that the caller can still read its record while handling that event.
// - Asynchronous commands return a 32-bit command tag; 0 means none.
// - Records are filled into storage the caller owns (QVSourceInfos, QVIndexingProgress,
//   QVBookmark, QVQuery, QVFilter, QVGarbageDocument).
// - Texts go in and out as UTF-8 C strings. A returned text belongs to the engine and stays
//   valid until the next call of the same getter on the same object; copy it at once. Null
//   may be passed for any output that is not wanted.
// - Every QV call is made on the application's main thread. Callbacks arrive on engine
//   threads, never on the main thread; a callback must only hand its context over to the main
//   thread and return without waiting for it.
// - Errors are thrown as HierarchicalException (toolbelt); what a call cannot do for a source
//   (a remote server's settings, say) throws ("SCen", 9) or fails: never a fake answer.
// - Time-outs are in seconds.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/SearchTerms.h"

// ---- Handles
struct QVSearchCenterOpaque;
struct QVSourceOpaque;
struct QVServerSettingsOpaque;
struct QVCollectionOpaque;
struct QVSearchOpaque;
struct QVCategoryOpaque;
struct QVTrustOpaque;

using QVSearchCenterRef = QVSearchCenterOpaque*;
using QVSourceRef = QVSourceOpaque*;
using QVServerSettingsRef = QVServerSettingsOpaque*;
using QVCollectionRef = QVCollectionOpaque*;
using QVSearchRef = QVSearchOpaque*;
using QVCategoryRef = QVCategoryOpaque*;
using QVTrustRef = QVTrustOpaque*;  // certificate trust object; released by its reader

// ---- Codes
// Why a launch or an index start failed. The texts the application shows for them are its
// own; the values are fixed.
using QVErrorCode = int32_t;
enum : int32_t {
  kQVErrorNone = 0,
  kQVErrorUnavailablePort = 100,    // the indexer could not bind its query port
  kQVErrorConnectionFailed = 101,   // the launched indexer could not be reached (see reason)
  kQVErrorCantLaunchProcess = 102,  // the indexer program is missing or did not start
  kQVErrorIndexUnexpectedFormat = 1006,
  kQVErrorIndexNewerVersion = 1007,
  kQVErrorIndexOpenFailed = 1008,  // any other failure while opening the index
  kQVErrorIndexDatabase = 1009,    // the index's database refused to open it
  kQVErrorIndexConfig = 1010,      // the index package's "Config" file is damaged
  kQVErrorIndexNotAccessible = 1017,
  kQVErrorIndexEncrypted = 1021,      // the index was made with another index secret
  kQVErrorFileAccessDeadLock = 1024,  // another process holds the index
  kQVErrorIndexerStartFailed = 2000,  // a start-up failure of the indexer of no other kind
  kQVErrorCrawlerCantLaunch = 2005,
  kQVErrorIndexLocationNotFound = 2006,
};

// Why a source disconnected or could not connect (0: no error, also an asked-for disconnect).
using QVDisconnectReason = int32_t;
enum : int32_t {
  kQVReasonNone = 0,
  kQVReasonUnresolvedHost = 2,
  kQVReasonCantConnect = 3,
  kQVReasonProtocolError = 4,          // garbage, a cut or oversized reply, a reply time-out
  kQVReasonLoginFailed = 5,            // unknown login name or wrong password (3001)
  kQVReasonProcessDisconnected = 6,    // the peer (the local indexer: the process) went away
  kQVReasonNotAdministrator = 7,       // administrator rights asked for, not granted (3002)
  kQVReasonAdministratorLoggedIn = 8,  // another administrator is logged in
  kQVReasonLoginNeeded = 9,            // the server asks for a login the engine does not have
  kQVReasonNotAuthorized = 10,         // authenticated but not allowed on this index (3004)
  kQVReasonNewerVersionRequired = 17,  // the server speaks a newer protocol
  kQVReasonServerTooOld = 18,          // the server's protocol is no longer supported
  kQVReasonTLSUntrusted = 19,
  kQVReasonTLSAddressMismatch = 20,
  kQVReasonTLSFailed = 21,
  kQVReasonTooManyAttempts = 22,
};

// Source kinds, run states and availabilities (QVSourceInfos).
enum : int32_t { kQVSourceKindServer = 1, kQVSourceKindIndex = 2 };
enum : int32_t {
  kQVRunStateNotRunning = 0,  // for a server: not connected
  kQVRunStateLaunching = 1,
  kQVRunStateRunning = 2,
  kQVRunStateFailed = 3,
  kQVRunStateQuitting = 4,
};
enum : int32_t {
  kQVAvailabilityNotConnected = 0,
  kQVAvailabilityConnecting = 1,
  kQVAvailabilityAvailable = 2,
};

// Names of the local sources (keys of the application's "SearchSources" strings table).
inline constexpr const char* kQVLocalServerName = "!QVCategorySearchSource!Local!";
inline constexpr const char* kQVLocalIndexName = "!QVCategorySearchSource!IndexedFiles!";
// The port of a remote server added with port 0.
inline constexpr uint16_t kQVDefaultServerPort = 50000;

// ---- Callbacks (each registered with a context, handed back as the last pointer)
// Idle request: the engine has main-thread work; the application runs QVIdle soon.
using QVIdleCallback = void (*)(void* engine, void* context);
// Source event: read the pending events with QVGetSourceChange or
// QVGetSourceChangeAndUserInteractions with the same context.
using QVSourceNotificationCallback = void (*)(void* engine, void* context);
// Result of QVLaunchLocalFilesystemIndexer: 0 and 0 once the local index is available.
using QVLaunchCallback = void (*)(void* engine, void* context, QVErrorCode error,
                                  QVDisconnectReason reason);
// Search event (new results, progress, end) of one search.
using QVSearchNotificationCallback = void (*)(void* engine, void* search, void* context);

// ---- Records

// One source: a server (kind 1) or an index (kind 2). Filled by QVGetSourceInfos; the texts
// stay valid until the next QVGetSourceInfos on the same source.
struct QVSourceInfos {
  int32_t indexNumber = -1;            // position of the index in its server's settings
  const char* name = nullptr;          // source name (a key for the local sources)
  const char* host = nullptr;          // host name or address
  QVSourceRef parentSource = nullptr;  // the server of an index; null at top level
  uint8_t ownsCheckState = 0;          // 1: the source owns its check state in a source list
  uint8_t local = 0;                   // 1: a source of this machine's own indexer
  uint8_t storesContents = 0;          // 1: the index keeps the documents' texts
  uint8_t storesRawFiles = 0;          // 1: the index keeps the documents themselves
  int32_t indexedFileCount = 0;        // files in the index
  int32_t formatMajor = 0;             // format version of the index
  int32_t formatMinor = 0;
  int32_t guestLogin = 0;          // 1: a login without a login name (anonymous)
  uint8_t passwordChangeable = 0;  // the password may be changed at login
  int32_t runState = kQVRunStateNotRunning;
  int32_t availability = kQVAvailabilityNotConnected;
  int32_t connectionAttemptState = 0;  // 0 never tried, 1 connected, 2 failed, 3 user stop
  uint8_t removable = 0;               // 1: the user may remove the source
  uint8_t filesReachable = 0;          // 1: the documents are files this machine can open
  int32_t kind = kQVSourceKindServer;
  QVServerSettingsRef serverSettings = nullptr;  // of a server
  QVCollectionRef collection = nullptr;          // of an index
  QVSourceRef fileServer = nullptr;              // the server through which the files are handled
  uint8_t encrypted = 0;                         // 1: the connection is encrypted (TLS)
  uint8_t trusted = 0;                           // 1: the certificate is trusted
  const char* tlsProtocol = nullptr;
  const char* tlsCipher = nullptr;
  const char* tlsGroup = nullptr;
  QVTrustRef trust = nullptr;
  uint8_t noIndexShared = 0;  // 1: the server shares no index with this login
  uint8_t administrator = 0;  // 1: logged in with administrator rights
  int32_t loginType = 0;      // "LoginType" of the index: 1 anonymous, 2 users, 3 none
  int32_t protocolMajor = 0;  // the server's protocol version ("4.2")
  int32_t protocolMinor = 0;
};

// The indexing state of one collection or of all of them. The caller constructs it (with an
// empty list of strings), the engine fills it, the caller destroys it.
struct QVIndexingProgress {
  int32_t state = 100;   // 1 disk full, 100 idle, 200 names, 201 contents, 202 updating,
                         // 203 finishing, 204 busy
  int32_t subState = 0;  // 1 sorting, 2 optimizing
  int32_t total = 0;
  int32_t done = 0;
  int32_t eligible = 0;
  std::string nextFile;  // next file in extraction
  int32_t remainingSeconds = 0;
  uint8_t locationsMissing = 0;
  int32_t lastUpdate = 0;  // seconds since 1970; 0 never
  int32_t documentCount = 0;
  int32_t indexSizeKiB = 0;
  int32_t compactCopySizeKiB = 0;
  int32_t storedContentsSizeKiB = 0;
  int32_t storedDocumentsSizeKiB = 0;
  int32_t archiveState = 0;  // 0 to 5
  int32_t compactStatus = 0;
  int32_t archiveDate = 0;
  int32_t archivedKiB = 0;
  int32_t missingFreeSpaceKiB = 0;
  int32_t healthFlags = 0;  // bit 0 maintenance required, bit 1 limits reached
  int32_t uploadState = 0;  // 0 to 4
  int32_t uploadFailureReason = 0;
  int32_t uploadErrorCode = 0;
  std::string uploadErrorText;
  int64_t uploadedBytes = 0;
  int64_t uploadTotalBytes = 0;
  uint8_t blacklistChanged = 0;
  std::vector<std::string>* strings;  // paths refused for lack of privileges; owned

  QVIndexingProgress();
  ~QVIndexingProgress();
  QVIndexingProgress(const QVIndexingProgress&) = delete;
  QVIndexingProgress& operator=(const QVIndexingProgress&) = delete;
};

// One criterion of a search (QVQuery, its operator a QVSearchOperator) and one filter
// (QVFilter): the records of common/SearchTerms.h, which the indexers read too.

// A document an indexer holds as garbage (blacklisted), with its rank.
struct QVGarbageDocument {
  std::string path;
  float rank = 0.0f;
};

// A saved search (kind 1) or a folder of saved searches (kind 0). Constructed, assigned and
// destroyed only through these members; a folder owns its children.
struct QVBookmark {
  struct Source {
    int32_t indexNumber = -1;
    int32_t kind = kQVSourceKindIndex;
    std::string name;
  };
  uint32_t kind = 1;
  std::string name;
  std::vector<QVQuery> queries;
  uint8_t any = 0;
  std::string searchFolder;
  std::vector<Source> sources;
  std::vector<QVBookmark*> children;
  std::vector<std::string> categories;  // the search's filtering categories (engine's form)
  bool defaultTemplate = false;
  int64_t dateRun = 0;  // seconds since 1970 of the last use

  QVBookmark();
  QVBookmark(const QVBookmark& other);
  QVBookmark& operator=(const QVBookmark& other);
  ~QVBookmark();
  // Records that the bookmark was just used.
  void UpdateDateRun();
};
