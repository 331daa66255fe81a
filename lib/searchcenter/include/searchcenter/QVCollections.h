// QVCollections: asynchronous command results, collections (the settings, progress and
// maintenance of one index), server settings (the indexes and users of one server), a
// server's files, and the path helpers.
//
// Conventions: QVTypes.h. A command returning a tag is answered once: the engine requests an
// idle pass, and QVGetNextCollectionCommandResult / QVGetNextServerCommandResult then give
// (handle, tag, success) on the main thread, in the order the answers arrived. Settings read
// with a command are edited in the engine's copy with the accessors, then sent back with
// QVSetCollectionSettings / QVSaveServerSettings.
#pragma once

#include "searchcenter/QVTypes.h"

// ==== Command results ==================================================================
bool QVGetNextCollectionCommandResult(QVSearchCenterRef center, QVCollectionRef* collection,
                                      uint32_t* tag, uint8_t* success);
bool QVGetNextServerCommandResult(QVSearchCenterRef center, QVServerSettingsRef* server,
                                  uint32_t* tag);

// ==== Collections ======================================================================
// The local index's collection, null before the local index is known.
QVCollectionRef QVGetUniqueCollection(QVSearchCenterRef center);
uint32_t QVGetIndexingProgress(QVCollectionRef collection, QVIndexingProgress* progress);
// All collections together (the busiest names the state, counts and sizes add up); wait:
// waits up to 2 s for fresh figures.
void QVGetSyntheticIndexingProgress(QVSearchCenterRef center, QVIndexingProgress* progress,
                                    bool wait);
uint32_t QVGetCollectionSettings(QVCollectionRef collection);
bool QVGetCollectionSettingsWithTimeout(QVCollectionRef collection, int32_t timeout);
uint32_t QVSetCollectionSettings(QVCollectionRef collection);
void QVUpdateIndex(QVCollectionRef collection);
void QVAbortUpdateIndex(QVCollectionRef collection);
void QVUpdateAllRunningIndices(QVSearchCenterRef center, bool onlyIdle);
// The local indexer quits and is launched again (rebuilding its index); for a remote index
// these throw ("SCen", kNotAvailable): the protocol cannot launch a remote indexer.
void QVRebuildIndex(QVSourceRef source, int32_t extractorCount);
void QVRelaunchIndex(QVSourceRef source);
void QVCompactIndex(QVCollectionRef collection);
void QVArchiveIndex(QVCollectionRef collection);
void QVAbortArchive(QVCollectionRef collection);
void QVResetPathsHavingPrivilegeError(QVCollectionRef collection);
uint32_t QVRequestGarbageDocuments(QVCollectionRef collection, int32_t maxCount);
bool QVGetGarbageDocuments(QVCollectionRef collection, std::vector<QVGarbageDocument>* list);
// Tell the indexes concerned that files changed (moved, renamed, arrived, gone): each index
// whose enabled locations cover a path gets "UpdatePath" for it (server null: this machine's
// indexes). False, and nothing sent, when no index covers any of the paths.
bool QVUpdatePathForRelevantCollections(QVSearchCenterRef center, QVServerSettingsRef server,
                                        const char* path);
bool QVUpdatePathsForRelevantCollections(QVSearchCenterRef center, QVServerSettingsRef server,
                                         const std::vector<std::string>& paths);
void QVUpdatePathForRelevantLocations(QVCollectionRef collection, const char* path);
void QVUpdatePathsForRelevantLocations(QVCollectionRef collection,
                                       const std::vector<std::string>& paths);

// Collection settings (the engine's copy read by QVGetCollectionSettings).
bool QVCollectionSettingsGetStoreContents(QVCollectionRef collection);
void QVCollectionSettingsSetStoreContents(QVCollectionRef collection, bool store);
bool QVCollectionSettingsGetStoreRawFiles(QVCollectionRef collection);
void QVCollectionSettingsSetStoreRawFiles(QVCollectionRef collection, bool store);
void QVCollectionSettingsGetUpdateSettings(QVCollectionRef collection, bool* enabled, int32_t* day,
                                           int32_t* hour, int32_t* minute);
void QVCollectionSettingsSetUpdateSettings(QVCollectionRef collection, bool enabled, int32_t day,
                                           int32_t hour, int32_t minute);
void QVCollectionSettingsGetArchiveSettings(QVCollectionRef collection, const char** folder,
                                            bool* afterManual, bool* afterScheduled,
                                            int32_t* action, const char** script,
                                            const char** server, const char** user,
                                            const char** password, int32_t* port,
                                            const char** path);
void QVCollectionSettingsSetArchiveSettings(QVCollectionRef collection, const char* folder,
                                            bool afterManual, bool afterScheduled, int32_t action,
                                            const char* script, const char* server,
                                            const char* user, const char* password, int32_t port,
                                            const char* path);
void QVCollectionSettingsGetConsecutiveUnexpectedStops(QVCollectionRef collection, int32_t* stops,
                                                       int32_t* notified);
void QVCollectionSettingsSetConsecutiveUnexpectedStopsNotified(QVCollectionRef collection,
                                                               int32_t stops);
void QVCollectionSettingsCountIgnoredFiles(QVCollectionRef collection, int32_t* count,
                                           int32_t* newChangeCount, int32_t* oldChangeCount);
bool QVCollectionSettingsGetIgnoredFile(QVCollectionRef collection, int32_t index,
                                        const char** path);
void QVCollectionSettingsAddIgnoredFile(QVCollectionRef collection, const char* path);
void QVCollectionSettingsRemoveIgnoredFiles(QVCollectionRef collection, int32_t first,
                                            int32_t count);
void QVCollectionSettingsSetIgnoredFilesOldChangeCount(QVCollectionRef collection, int32_t count);
int32_t QVCollectionSettingsCountManualIgnoredFiles(QVCollectionRef collection);
bool QVCollectionSettingsGetManualIgnoredFile(QVCollectionRef collection, int32_t index,
                                              const char** path);
void QVCollectionSettingsAddManualIgnoredFile(QVCollectionRef collection, const char* path);
void QVCollectionSettingsRemoveManualIgnoredFiles(QVCollectionRef collection, int32_t first,
                                                  int32_t count);
int32_t QVCollectionSettingsCountIndexedLocations(QVCollectionRef collection);
bool QVCollectionSettingsIndexedLocationGetInfo(QVCollectionRef collection, int32_t position,
                                                bool* enabled, const char** definitionID,
                                                const char** label, const char** comments,
                                                const char** icon, const char** path,
                                                int32_t* ignoredFolderCount, int32_t* fileTypes,
                                                int32_t* invisibleFlags, bool* onlyFileNames);
bool QVCollectionSettingsIndexedLocationGetIgnoredFolder(QVCollectionRef collection,
                                                         int32_t position, int32_t index,
                                                         const char** path);
void QVCollectionSettingsIndexedLocationSetEnabled(QVCollectionRef collection, int32_t position,
                                                   bool enabled, int32_t fileTypes,
                                                   int32_t invisibleFlags, bool onlyFileNames);
void QVCollectionSettingsIndexedLocationSetInfo(QVCollectionRef collection, int32_t position,
                                                bool enabled, const char* path, int32_t fileTypes,
                                                int32_t invisibleFlags, bool onlyFileNames);
void QVCollectionSettingsIndexedLocationSetIgnoredFolders(QVCollectionRef collection,
                                                          int32_t position,
                                                          const std::vector<std::string>& folders);
int32_t QVCollectionSettingsAddIndexedLocation(QVCollectionRef collection);
void QVCollectionSettingsRemoveIndexedLocation(QVCollectionRef collection, int32_t position);

// ==== Server settings ==================================================================
// This machine's server: its starter settings file (users, served indexes, sharing, the
// encryption password stored enciphered). Nothing in the protocol carries a remote server's
// settings: for one, every call here throws ("SCen", kNotAvailable). Saving makes the new
// indexes of the file local index sources (stopped; a new one has AutoLaunch) and removes
// those of indexes that left it once their indexers stopped; an index a running indexer holds
// is never deleted.
uint32_t QVGetServerSettings(QVServerSettingsRef server);
uint32_t QVSaveServerSettings(QVServerSettingsRef server);
const char* QVServerSettingsGetQuorvalFolder(QVServerSettingsRef server);
int32_t QVServerSettingsCountUsers(QVServerSettingsRef server);
bool QVServerSettingsGetUser(QVServerSettingsRef server, int32_t index, int32_t* uid,
                             const char** name, bool* admin, bool* remoteAdmin, void* reserved5,
                             void* reserved6);
int32_t QVServerSettingsCollectionCountUserUIDs(QVServerSettingsRef server, int32_t indexNumber);
int32_t QVServerSettingsCollectionGetUserUID(QVServerSettingsRef server, int32_t indexNumber,
                                             int32_t position);
void QVServerSettingsCollectionRemoveUserUID(QVServerSettingsRef server, int32_t indexNumber,
                                             int32_t position);
bool QVServerSettingsGetCollectionNameAndLocation(QVServerSettingsRef server, int32_t indexNumber,
                                                  const char** name, const char** location);
void QVServerSettingsSetCollectionNameAndLocation(QVServerSettingsRef server, int32_t indexNumber,
                                                  const char* name, const char* location, bool move,
                                                  bool replace);
void QVServerSettingsSetCollectionPositionIndex(QVServerSettingsRef server, int32_t indexNumber,
                                                int32_t position);
const char* QVServerSettingsMakeUniqueCollectionName(QVServerSettingsRef server,
                                                     const char* baseName);
int32_t QVServerSettingsNewCollection(QVServerSettingsRef server, const char* name,
                                      const char* location);
bool QVServerSettingsDeleteCollection(QVServerSettingsRef server, int32_t indexNumber,
                                      bool deleteFiles, int32_t timeout);
bool QVServerSettingsCheckNewCollectionLocation(QVServerSettingsRef server, int32_t indexNumber,
                                                const char* path, bool* ok, bool* move,
                                                bool* exists, int32_t timeout);
void QVServerSettingsGetCollectionSharing(QVServerSettingsRef server, int32_t indexNumber,
                                          bool* shared, bool* sharedToo, bool* hasPassword,
                                          const char** folderPath, const char** folderName,
                                          const char** folderURL);
void QVServerSettingsSetCollectionSharing(QVServerSettingsRef server, int32_t indexNumber,
                                          bool shared, bool sharedToo, bool passwordChanged,
                                          const char* password, const char* folderPath,
                                          const char* folderName, const char* folderURL);
bool QVServerSettingsGetEncryptionPassword(QVServerSettingsRef server, int32_t indexNumber,
                                           bool* encrypted);
void QVServerSettingsSetEncryptionPassword(QVServerSettingsRef server, int32_t indexNumber,
                                           bool encrypted, const char* password);

// ==== A server's files (paths of the server's machine) ================================
// This machine's server: plain absolute paths only (a "." or ".." component is refused) and
// no link followed on the way; a remote server's files are not reachable through the
// protocol: the calls fail (false, 0) and the engine's log says so.
bool QVServerCheckPath(QVServerSettingsRef server, const char* path, bool* exists, bool* isFolder,
                       bool* isFile, bool* isAlias, bool* isDiskImage, bool* isVisible,
                       bool* isWritable, bool* accessRefused, const char** displayName,
                       int32_t timeout);
int32_t QVServerGetFolderContents(QVServerSettingsRef server, const char* folder, int32_t timeout);
bool QVServerGetFolderContentsItem(QVServerSettingsRef server, int32_t index, const char** path,
                                   bool* isFolder, bool* isFile, bool* isAlias, bool* isDiskImage,
                                   bool* isVisible, const char** name);
bool QVServerCreateFolders(QVServerSettingsRef server, const char* path, int32_t timeout);
bool QVServerCreateFile(QVServerSettingsRef server, const char* path, int32_t options,
                        const void* bytes, int32_t length, int32_t timeout);
bool QVServerDeletePath(QVServerSettingsRef server, const char* path, int32_t timeout);
bool QVServerSuggestFileSharingIntegration(QVServerSettingsRef server, const char* path,
                                           const char** folder, const char** volume,
                                           const char** url, int32_t timeout);
bool QVSuggestVolumeNameAndURLForSharedPath(QVServerSettingsRef server, const char* folder,
                                            const char** volume, const char** url, int32_t timeout);

// ==== Paths (the server's path syntax; "posix" here) ===================================
// Joined path of folder and name; valid until the next call on the center.
void QVConcatPathAndFilename(QVSearchCenterRef center, const char* folder, const char* name,
                             const char** joined);
void QVSplitPathname(QVSearchCenterRef center, const char* path, const char** folder,
                     const char** file);
