// QVSearchCenter: the search center (the one engine handle of the application), its settings
// file, history and log, the local indexer's launch, and the sources: servers reached over
// the query/admin protocol and the indexes they serve.
//
// Conventions: QVTypes.h. Every call here is made on the main thread and returns without
// waiting on the network: connecting, logging in and launching run on engine threads, whose
// progress arrives as source events (QVRegisterSourceNotification) and idle requests.
#pragma once

#include "searchcenter/QVTypes.h"

// ==== Search center ====================================================================

// Makes the search center. idle: called (off the main thread) whenever the engine has
// main-thread work for QVIdle. supportFolder: where the local index and the starter
// settings live (null: "$XDG_DATA_HOME/Quorval"); temporaryFolder: where the engine keeps its
// private launch files (null: the private temporary-items folder). maxConcurrentIndexUpdates
// bounds the indexes updated at once (0 or less: no bound). Caller releases the result with
// QVReleaseSearchCenter. Throws ("SCen", …) when the engine's threads cannot start.
QVSearchCenterRef QVInitSearchCenter(QVIdleCallback idle, void* idleContext,
                                     const char* supportFolder, const char* temporaryFolder,
                                     int32_t maxConcurrentIndexUpdates);
// Ends every connection and engine thread, lets go of the local indexer (which stops once its
// local client is gone; it is reaped here) and frees everything. No callback runs once it
// returns. The handle is invalid afterwards.
void QVReleaseSearchCenter(QVSearchCenterRef center);
// The main-thread work of the engine: ended threads collected, queued answers delivered,
// reconnections started. Call it soon after each idle request.
void QVIdle(QVSearchCenterRef center);
// Writes a timed line into the engine's log (QVSetLogPath); printf format.
void QVTimedLog(QVSearchCenterRef center, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
// The engine's log file (made 0600 when missing). A null or empty path closes the log.
// Throws ("file", …) when it cannot be opened.
void QVSetLogPath(QVSearchCenterRef center, const char* path);

// The engine's own settings file: the added servers and the history settings, never a
// password. Read: a missing file is no error (nothing changes); a damaged one is logged and
// ignored. *staleProcesses (may be null) becomes 1 when the file names a local indexer of a
// previous run that is still running. Write: atomically (temporary file, then rename), mode
// 0600, to the path of the last read; throws ("file", …) when it cannot be written.
void QVReadSearchCenterSettings(QVSearchCenterRef center, const char* path,
                                uint8_t* staleProcesses);
void QVWriteSearchCenterSettings(QVSearchCenterRef center);

// History: how many searches are remembered (0 or less: none; the history is then cleared at
// quit) and five flags of what is remembered: queries, search folders, sources, filters,
// categories.
void QVSearchCenterSetHistorySettings(QVSearchCenterRef center, int32_t count, bool queries,
                                      bool folders, bool sources, bool filters, bool categories);
void QVSearchCenterGetHistorySettings(QVSearchCenterRef center, int32_t* count, bool* queries,
                                      bool* folders, bool* sources, bool* filters,
                                      bool* categories);
void QVClearHistory(QVSearchCenterRef center);

// Counts over all sources (each output may be null): sources known, indexes launching,
// running and failed, indexes busy indexing.
void QVGetSyntheticSourceInfo(QVSearchCenterRef center, int32_t* sources, int32_t* launching,
                              int32_t* running, int32_t* failed, int32_t* busy);

// ==== The local indexer ================================================================

// Launches the local indexer of indexPath (a ".qvindex" package, null: "Main Index.qvindex"
// in the support folder) with the crawler and extractor helper programs; a null or empty
// program path means the program of that name beside this executable. rebuild: the index is
// rebuilt. Makes the local sources when missing: "!QVCategorySearchSource!Local!" with one
// index per entry of the starter settings file, numbered by its place there (the one of
// indexPath, entered when missing, is "!QVCategorySearchSource!IndexedFiles!"; the others are
// named after their packages). Every other index whose entry has AutoLaunch is launched too,
// each with an indexer process and a session of its own. Returns at once; callback (off the
// main thread) reports the outcome of indexPath's index once: 0 once it is connected and
// logged in as administrator, else a QVErrorCode (with a reason for 101); the others tell
// theirs through source events. credentials: unused, null.
void QVLaunchLocalFilesystemIndexer(QVSearchCenterRef center, const char* indexerPath,
                                    const char* crawlerPath, const char* extractorPath,
                                    const char* credentials, const char* indexPath, bool rebuild,
                                    QVLaunchCallback callback, void* context);
// Stops the local indexers (launching or running: the processes are terminated and reaped);
// nothing is reported.
void QVAbortLocalFilesystemIndexer(QVSearchCenterRef center);
// Asks every local indexer to quit (admin "Quit") and waits for the processes to end (SIGTERM,
// then SIGKILL, when one does not within its grace time); they are reaped.
void QVQuitLocalStarterAndIndexers(QVSearchCenterRef center);

// ==== Sources ==========================================================================

// Adds a remote server: an indexer's query port reached over TCP (port 0: 50000). remember:
// kept in the settings file; connect: connect at once. displayName: null for the host.
// Returns the server source (an existing one for the same host and port).
QVSourceRef QVAddSource(QVSearchCenterRef center, const char* host, uint16_t port, bool remember,
                        bool connect, const char* displayName);
// Connects a server (for an index: its server). options bit 0: a retry the user asked for.
// forceAdmin: log in even when another administrator is (the engine never asks for
// administrator rights on a remote server otherwise).
void QVConnectSource(QVSourceRef source, int32_t options, bool forceAdmin);
// Disconnects; byUser 1: no automatic reconnection until QVConnectSource.
void QVDisconnectSource(QVSourceRef source, int32_t byUser);
// Removes a removable source (its indexes first, each reported with removed = 1).
void QVRemoveSource(QVSourceRef source);
// Brings the record up to date with what the engine knows now.
void QVUpdateSourceStatus(QVSourceRef source);
// Launches an index: a local index launches its own indexer (rebuilt when asked; the local
// server stands for the main index); a remote index connects its server. extractorCount 0:
// automatic. credentials: unused, null.
void QVLaunchSource(QVSourceRef source, bool rebuild, int32_t extractorCount,
                    const char* credentials);
// Asks an index's indexer to quit (admin "Quit"); needs administrator rights on it. A local
// index's indexer is waited for; the local server quits all of them.
void QVQuitSource(QVSourceRef source, int32_t options, const char* credentials);
// Fills the caller's record. Throws ("SCen", kSCenBadHandle) for a null source.
void QVGetSourceInfos(QVSourceRef source, QVSourceInfos* infos);
// Whether a source starts by itself: a local index launches with the main one (its starter
// settings entry's AutoLaunch: in the server settings copy once QVGetServerSettings read it,
// saved by QVSaveServerSettings, else in the file at once; the main index always launches); a
// remote server connects when the settings are read.
bool QVGetSourceAutoLaunch(QVSourceRef source);
void QVSetSourceAutoLaunch(QVSourceRef source, bool autoLaunch);

// Source events. Each registration (callback, context) has its own queue of events; the
// callback is called off the main thread once per batch. A server is reported before its
// indexes. Unregistering drops the queue; once it returns the callback is not called again.
void QVRegisterSourceNotification(QVSearchCenterRef center, QVSourceNotificationCallback callback,
                                  void* context);
void QVUnregisterSourceNotification(QVSearchCenterRef center, void* context);
// The next pending change for the registration of `context`: *source null when none;
// *removed 1 when the source went away.
void QVGetSourceChange(QVSearchCenterRef center, void* context, QVSourceRef* source,
                       uint8_t* removed);
// The same with the event's details: *reason (why it disconnected or could not connect),
// *error (why an index could not start), *trust (a certificate to show; the reader releases
// it). The two flags, two texts and the value are reserved (0 and empty). Returns nothing
// pending as *source null.
void QVGetSourceChangeAndUserInteractions(QVSearchCenterRef center, void* context,
                                          QVSourceRef* source, uint8_t* removed, uint8_t* reserved,
                                          QVDisconnectReason* reason, QVTrustRef* trust,
                                          QVErrorCode* error, const char** text1,
                                          const char** text2, int32_t* value);

// Logins. QVSetSourceLogin sets the login of a server (for an index: its server) for this
// session; with remember the password is also stored in the Secret Service, and the call
// returns false (the login still works for the session, the reason is in the engine's log)
// when no Secret Service is there. Empty user, password and new password with remember 0
// forget the login, the stored one included. newPassword: asked as the new password at the
// next login (servers that allow it); empty for none.
bool QVSetSourceLogin(QVSourceRef source, const char* user, const char* password,
                      const char* newPassword, bool remember);
// True when a login of this server is stored in the Secret Service.
bool QVHasSourcePersistentLogin(QVSourceRef source);

// Logs of an index's indexer: QVRequestSourceLog returns a command tag answered through
// QVGetNextServerCommandResult, after which QVGetSourceLog gives the text.
uint32_t QVRequestSourceLog(QVSourceRef source, const char* name, int32_t maxBytes);
bool QVGetSourceLog(QVSourceRef source, int32_t* totalSize, const char** text);
bool QVGetSourceLogList(QVSourceRef source, std::vector<std::string>* names);
