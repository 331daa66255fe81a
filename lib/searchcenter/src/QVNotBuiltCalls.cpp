// The calls whose bodies a later release fills: each throws ("SCen", kNotBuilt) naming
// itself, so that a caller can never take a fake answer for a real one.
#include "searchcenter/EngineErrors.h"
#include "searchcenter/QVCollections.h"
#include "searchcenter/QVSearch.h"
#include "searchcenter/QVSearchCenter.h"

// The throw leaves before the end of the body, so there is no return statement and no number is
// made. `progress` is not read or written, even if null.
uint32_t QVGetIndexingProgress(QVCollectionRef collection, QVIndexingProgress* progress) {
  EngineErrors::ThrowNotBuilt("QVGetIndexingProgress");
}

// `wait` makes no difference: the exception comes at once, without waiting.
void QVGetSyntheticIndexingProgress(QVSearchCenterRef center, QVIndexingProgress* progress,
                                    bool wait) {
  EngineErrors::ThrowNotBuilt("QVGetSyntheticIndexingProgress");
}

// No settings are fetched, and the caller gets the exception in place of a number.
uint32_t QVGetCollectionSettings(QVCollectionRef collection) {
  EngineErrors::ThrowNotBuilt("QVGetCollectionSettings");
}

// The timeout is not waited out. The failure arrives as an exception, not as false, so it cannot
// be read as a timeout.
bool QVGetCollectionSettingsWithTimeout(QVCollectionRef collection, int32_t timeout) {
  EngineErrors::ThrowNotBuilt("QVGetCollectionSettingsWithTimeout");
}

// Throws before anything is sent, so edits made to the engine's copy of the settings stay in that
// copy.
uint32_t QVSetCollectionSettings(QVCollectionRef collection) {
  EngineErrors::ThrowNotBuilt("QVSetCollectionSettings");
}

// The name is a hand-written literal, here and in the calls below. Nothing ties it to the
// function, so renaming one means changing the other.
void QVUpdateIndex(QVCollectionRef collection) { EngineErrors::ThrowNotBuilt("QVUpdateIndex"); }

// Throws as well, so a caller that aborts in a cleanup path has to be ready for an exception
// there.
void QVAbortUpdateIndex(QVCollectionRef collection) {
  EngineErrors::ThrowNotBuilt("QVAbortUpdateIndex");
}

// `center` and `onlyIdle` are not looked at. No index is started before the throw, so there is no
// partly finished round to undo.
void QVUpdateAllRunningIndices(QVSearchCenterRef center, bool onlyIdle) {
  EngineErrors::ThrowNotBuilt("QVUpdateAllRunningIndices");
}

// Takes a source rather than a collection, as does QVRelaunchIndex. The extractor count is not
// checked: any value ends in the same error.
void QVRebuildIndex(QVSourceRef source, int32_t extractorCount) {
  EngineErrors::ThrowNotBuilt("QVRebuildIndex");
}

void QVRelaunchIndex(QVSourceRef source) { EngineErrors::ThrowNotBuilt("QVRelaunchIndex"); }

// Leaves the index as it was, since the throw is the only statement.
void QVCompactIndex(QVCollectionRef collection) { EngineErrors::ThrowNotBuilt("QVCompactIndex"); }

// Does not read the archive settings, so the error says nothing about whether they are complete.
void QVArchiveIndex(QVCollectionRef collection) { EngineErrors::ThrowNotBuilt("QVArchiveIndex"); }

void QVAbortArchive(QVCollectionRef collection) { EngineErrors::ThrowNotBuilt("QVAbortArchive"); }

// No path is reset before the throw.
void QVResetPathsHavingPrivilegeError(QVCollectionRef collection) {
  EngineErrors::ThrowNotBuilt("QVResetPathsHavingPrivilegeError");
}

// No request is made, whatever `maxCount` is.
uint32_t QVRequestGarbageDocuments(QVCollectionRef collection, int32_t maxCount) {
  EngineErrors::ThrowNotBuilt("QVRequestGarbageDocuments");
}

// `list` is neither cleared nor filled, so entries the caller had in it are still there after the
// exception.
bool QVGetGarbageDocuments(QVCollectionRef collection, std::vector<QVGarbageDocument>* list) {
  EngineErrors::ThrowNotBuilt("QVGetGarbageDocuments");
}

// The single-path and many-paths forms do not call each other. Each throws under its own name, so
// the error shows which one was used.
void QVUpdatePathForRelevantCollections(QVSearchCenterRef center, QVServerSettingsRef server,
                                        const char* path) {
  EngineErrors::ThrowNotBuilt("QVUpdatePathForRelevantCollections");
}

// The list is not examined, so an empty one throws too instead of counting as nothing to do.
void QVUpdatePathsForRelevantCollections(QVSearchCenterRef center, QVServerSettingsRef server,
                                         const std::vector<std::string>& paths) {
  EngineErrors::ThrowNotBuilt("QVUpdatePathsForRelevantCollections");
}

// Takes one collection, where the calls above take a center and a server. The name in the error is
// what tells these similar calls apart.
void QVUpdatePathForRelevantLocations(QVCollectionRef collection, const char* path) {
  EngineErrors::ThrowNotBuilt("QVUpdatePathForRelevantLocations");
}

void QVUpdatePathsForRelevantLocations(QVCollectionRef collection,
                                       const std::vector<std::string>& paths) {
  EngineErrors::ThrowNotBuilt("QVUpdatePathsForRelevantLocations");
}

// Throws instead of answering false, which would read as a real setting.
bool QVCollectionSettingsGetStoreContents(QVCollectionRef collection) {
  EngineErrors::ThrowNotBuilt("QVCollectionSettingsGetStoreContents");
}

void QVCollectionSettingsSetStoreContents(QVCollectionRef collection, bool store) {
  EngineErrors::ThrowNotBuilt("QVCollectionSettingsSetStoreContents");
}

bool QVCollectionSettingsGetStoreRawFiles(QVCollectionRef collection) {
  EngineErrors::ThrowNotBuilt("QVCollectionSettingsGetStoreRawFiles");
}

void QVCollectionSettingsSetStoreRawFiles(QVCollectionRef collection, bool store) {
  EngineErrors::ThrowNotBuilt("QVCollectionSettingsSetStoreRawFiles");
}

// The four outputs are not written, so they hold what the caller put there. Variables left unset
// before the call are still unset in its handler.
void QVCollectionSettingsGetUpdateSettings(QVCollectionRef collection, bool* enabled, int32_t* day,
                                           int32_t* hour, int32_t* minute) {
  EngineErrors::ThrowNotBuilt("QVCollectionSettingsGetUpdateSettings");
}

void QVCollectionSettingsSetUpdateSettings(QVCollectionRef collection, bool enabled, int32_t day,
                                           int32_t hour, int32_t minute) {
  EngineErrors::ThrowNotBuilt("QVCollectionSettingsSetUpdateSettings");
}

// No text pointer is set and no password is deciphered before the throw.
void QVCollectionSettingsGetArchiveSettings(QVCollectionRef collection, const char** folder,
                                            bool* afterManual, bool* afterScheduled,
                                            int32_t* action, const char** script,
                                            const char** server, const char** user,
                                            const char** password, int32_t* port,
                                            const char** path) {
  EngineErrors::ThrowNotBuilt("QVCollectionSettingsGetArchiveSettings");
}

// The password is neither read nor kept.
void QVCollectionSettingsSetArchiveSettings(QVCollectionRef collection, const char* folder,
                                            bool afterManual, bool afterScheduled, int32_t action,
                                            const char* script, const char* server,
                                            const char* user, const char* password, int32_t port,
                                            const char* path) {
  EngineErrors::ThrowNotBuilt("QVCollectionSettingsSetArchiveSettings");
}

void QVCollectionSettingsGetConsecutiveUnexpectedStops(QVCollectionRef collection, int32_t* stops,
                                                       int32_t* notified) {
  EngineErrors::ThrowNotBuilt("QVCollectionSettingsGetConsecutiveUnexpectedStops");
}

void QVCollectionSettingsSetConsecutiveUnexpectedStopsNotified(QVCollectionRef collection,
                                                               int32_t stops) {
  EngineErrors::ThrowNotBuilt("QVCollectionSettingsSetConsecutiveUnexpectedStopsNotified");
}

void QVCollectionSettingsCountIgnoredFiles(QVCollectionRef collection, int32_t* count,
                                           int32_t* newChangeCount, int32_t* oldChangeCount) {
  EngineErrors::ThrowNotBuilt("QVCollectionSettingsCountIgnoredFiles");
}

// False would mean that there is no such entry; the exception keeps "not built" apart from that
// and ends a loop over the list at once.
bool QVCollectionSettingsGetIgnoredFile(QVCollectionRef collection, int32_t index,
                                        const char** path) {
  EngineErrors::ThrowNotBuilt("QVCollectionSettingsGetIgnoredFile");
}

void QVCollectionSettingsAddIgnoredFile(QVCollectionRef collection, const char* path) {
  EngineErrors::ThrowNotBuilt("QVCollectionSettingsAddIgnoredFile");
}

void QVCollectionSettingsRemoveIgnoredFiles(QVCollectionRef collection, int32_t first,
                                            int32_t count) {
  EngineErrors::ThrowNotBuilt("QVCollectionSettingsRemoveIgnoredFiles");
}

void QVCollectionSettingsSetIgnoredFilesOldChangeCount(QVCollectionRef collection, int32_t count) {
  EngineErrors::ThrowNotBuilt("QVCollectionSettingsSetIgnoredFilesOldChangeCount");
}

int32_t QVCollectionSettingsCountManualIgnoredFiles(QVCollectionRef collection) {
  EngineErrors::ThrowNotBuilt("QVCollectionSettingsCountManualIgnoredFiles");
}

bool QVCollectionSettingsGetManualIgnoredFile(QVCollectionRef collection, int32_t index,
                                              const char** path) {
  EngineErrors::ThrowNotBuilt("QVCollectionSettingsGetManualIgnoredFile");
}

void QVCollectionSettingsAddManualIgnoredFile(QVCollectionRef collection, const char* path) {
  EngineErrors::ThrowNotBuilt("QVCollectionSettingsAddManualIgnoredFile");
}

void QVCollectionSettingsRemoveManualIgnoredFiles(QVCollectionRef collection, int32_t first,
                                                  int32_t count) {
  EngineErrors::ThrowNotBuilt("QVCollectionSettingsRemoveManualIgnoredFiles");
}

// A count of 0 would look like a collection without locations, so none is returned.
int32_t QVCollectionSettingsCountIndexedLocations(QVCollectionRef collection) {
  EngineErrors::ThrowNotBuilt("QVCollectionSettingsCountIndexedLocations");
}

// None of the outputs is written, and the position is not checked first: a valid and an invalid
// one give the same error.
bool QVCollectionSettingsIndexedLocationGetInfo(QVCollectionRef collection, int32_t position,
                                                bool* enabled, const char** definitionID,
                                                const char** label, const char** comments,
                                                const char** icon, const char** path,
                                                int32_t* ignoredFolderCount, int32_t* fileTypes,
                                                int32_t* invisibleFlags, bool* onlyFileNames) {
  EngineErrors::ThrowNotBuilt("QVCollectionSettingsIndexedLocationGetInfo");
}

bool QVCollectionSettingsIndexedLocationGetIgnoredFolder(QVCollectionRef collection,
                                                         int32_t position, int32_t index,
                                                         const char** path) {
  EngineErrors::ThrowNotBuilt("QVCollectionSettingsIndexedLocationGetIgnoredFolder");
}

void QVCollectionSettingsIndexedLocationSetEnabled(QVCollectionRef collection, int32_t position,
                                                   bool enabled, int32_t fileTypes,
                                                   int32_t invisibleFlags, bool onlyFileNames) {
  EngineErrors::ThrowNotBuilt("QVCollectionSettingsIndexedLocationSetEnabled");
}

void QVCollectionSettingsIndexedLocationSetInfo(QVCollectionRef collection, int32_t position,
                                                bool enabled, const char* path, int32_t fileTypes,
                                                int32_t invisibleFlags, bool onlyFileNames) {
  EngineErrors::ThrowNotBuilt("QVCollectionSettingsIndexedLocationSetInfo");
}

void QVCollectionSettingsIndexedLocationSetIgnoredFolders(QVCollectionRef collection,
                                                          int32_t position,
                                                          const std::vector<std::string>& folders) {
  EngineErrors::ThrowNotBuilt("QVCollectionSettingsIndexedLocationSetIgnoredFolders");
}

// No location is added, so there is nothing for the caller to remove after the exception.
int32_t QVCollectionSettingsAddIndexedLocation(QVCollectionRef collection) {
  EngineErrors::ThrowNotBuilt("QVCollectionSettingsAddIndexedLocation");
}

void QVCollectionSettingsRemoveIndexedLocation(QVCollectionRef collection, int32_t position) {
  EngineErrors::ThrowNotBuilt("QVCollectionSettingsRemoveIndexedLocation");
}

// No server settings are loaded by this call, and no number is returned for it.
uint32_t QVGetServerSettings(QVServerSettingsRef server) {
  EngineErrors::ThrowNotBuilt("QVGetServerSettings");
}

// Nothing is saved. A caller should not treat its changes as stored once this has thrown.
uint32_t QVSaveServerSettings(QVServerSettingsRef server) {
  EngineErrors::ThrowNotBuilt("QVSaveServerSettings");
}

// Neither null nor an empty string comes back, so a caller needs no test for them to notice the
// failure.
const char* QVServerSettingsGetQuorvalFolder(QVServerSettingsRef server) {
  EngineErrors::ThrowNotBuilt("QVServerSettingsGetQuorvalFolder");
}

int32_t QVServerSettingsCountUsers(QVServerSettingsRef server) {
  EngineErrors::ThrowNotBuilt("QVServerSettingsCountUsers");
}

// The two reserved pointers are named but not touched, like the other outputs. Passing null for
// them changes nothing.
bool QVServerSettingsGetUser(QVServerSettingsRef server, int32_t index, int32_t* uid,
                             const char** name, bool* admin, bool* remoteAdmin, void* reserved5,
                             void* reserved6) {
  EngineErrors::ThrowNotBuilt("QVServerSettingsGetUser");
}

// `indexNumber` is not looked up, so an unknown one gives the same error as a known one.
int32_t QVServerSettingsCollectionCountUserUIDs(QVServerSettingsRef server, int32_t indexNumber) {
  EngineErrors::ThrowNotBuilt("QVServerSettingsCollectionCountUserUIDs");
}

int32_t QVServerSettingsCollectionGetUserUID(QVServerSettingsRef server, int32_t indexNumber,
                                             int32_t position) {
  EngineErrors::ThrowNotBuilt("QVServerSettingsCollectionGetUserUID");
}

// No user is removed, so positions read earlier are not shifted by this call.
void QVServerSettingsCollectionRemoveUserUID(QVServerSettingsRef server, int32_t indexNumber,
                                             int32_t position) {
  EngineErrors::ThrowNotBuilt("QVServerSettingsCollectionRemoveUserUID");
}

// Both text pointers keep their earlier values; they should not be used after the exception unless
// the caller had set them.
bool QVServerSettingsGetCollectionNameAndLocation(QVServerSettingsRef server, int32_t indexNumber,
                                                  const char** name, const char** location) {
  EngineErrors::ThrowNotBuilt("QVServerSettingsGetCollectionNameAndLocation");
}

// `move` and `replace` have no effect: no files are moved or replaced before the throw.
void QVServerSettingsSetCollectionNameAndLocation(QVServerSettingsRef server, int32_t indexNumber,
                                                  const char* name, const char* location, bool move,
                                                  bool replace) {
  EngineErrors::ThrowNotBuilt("QVServerSettingsSetCollectionNameAndLocation");
}

void QVServerSettingsSetCollectionPositionIndex(QVServerSettingsRef server, int32_t indexNumber,
                                                int32_t position) {
  EngineErrors::ThrowNotBuilt("QVServerSettingsSetCollectionPositionIndex");
}

// `baseName` is not handed back as a fallback, since it might not be unique.
const char* QVServerSettingsMakeUniqueCollectionName(QVServerSettingsRef server,
                                                     const char* baseName) {
  EngineErrors::ThrowNotBuilt("QVServerSettingsMakeUniqueCollectionName");
}

// No collection is made and no number is given out, so there is none to pass to the calls that
// take an `indexNumber`.
int32_t QVServerSettingsNewCollection(QVServerSettingsRef server, const char* name,
                                      const char* location) {
  EngineErrors::ThrowNotBuilt("QVServerSettingsNewCollection");
}

// Deletes neither the collection nor its files, even when `deleteFiles` is true.
bool QVServerSettingsDeleteCollection(QVServerSettingsRef server, int32_t indexNumber,
                                      bool deleteFiles, int32_t timeout) {
  EngineErrors::ThrowNotBuilt("QVServerSettingsDeleteCollection");
}

// `ok`, `move` and `exists` are left as they were. A caller that sets `ok` to true beforehand
// still finds true after the exception.
bool QVServerSettingsCheckNewCollectionLocation(QVServerSettingsRef server, int32_t indexNumber,
                                                const char* path, bool* ok, bool* move,
                                                bool* exists, int32_t timeout) {
  EngineErrors::ThrowNotBuilt("QVServerSettingsCheckNewCollectionLocation");
}

void QVServerSettingsGetCollectionSharing(QVServerSettingsRef server, int32_t indexNumber,
                                          bool* shared, bool* sharedToo, bool* hasPassword,
                                          const char** folderPath, const char** folderName,
                                          const char** folderURL) {
  EngineErrors::ThrowNotBuilt("QVServerSettingsGetCollectionSharing");
}

// `passwordChanged` is not tested, so the error is the same with and without a new password.
void QVServerSettingsSetCollectionSharing(QVServerSettingsRef server, int32_t indexNumber,
                                          bool shared, bool sharedToo, bool passwordChanged,
                                          const char* password, const char* folderPath,
                                          const char* folderName, const char* folderURL) {
  EngineErrors::ThrowNotBuilt("QVServerSettingsSetCollectionSharing");
}

bool QVServerSettingsGetEncryptionPassword(QVServerSettingsRef server, int32_t indexNumber,
                                           bool* encrypted) {
  EngineErrors::ThrowNotBuilt("QVServerSettingsGetEncryptionPassword");
}

// The password is not copied, so the caller's own buffer is the only one this call has to do with.
void QVServerSettingsSetEncryptionPassword(QVServerSettingsRef server, int32_t indexNumber,
                                           bool encrypted, const char* password) {
  EngineErrors::ThrowNotBuilt("QVServerSettingsSetEncryptionPassword");
}

// No path is looked at on the server. The flags and the display name stay as the caller left them,
// and the timeout is not used.
bool QVServerCheckPath(QVServerSettingsRef server, const char* path, bool* exists, bool* isFolder,
                       bool* isFile, bool* isAlias, bool* isDiskImage, bool* isVisible,
                       bool* isWritable, bool* accessRefused, const char** displayName,
                       int32_t timeout) {
  EngineErrors::ThrowNotBuilt("QVServerCheckPath");
}

// Throws rather than return 0, which would look like an empty folder. No contents are fetched for
// QVServerGetFolderContentsItem to read.
int32_t QVServerGetFolderContents(QVServerSettingsRef server, const char* folder, int32_t timeout) {
  EngineErrors::ThrowNotBuilt("QVServerGetFolderContents");
}

bool QVServerGetFolderContentsItem(QVServerSettingsRef server, int32_t index, const char** path,
                                   bool* isFolder, bool* isFile, bool* isAlias, bool* isDiskImage,
                                   bool* isVisible, const char** name) {
  EngineErrors::ThrowNotBuilt("QVServerGetFolderContentsItem");
}

// No folder is made, not even the first part of a longer path.
bool QVServerCreateFolders(QVServerSettingsRef server, const char* path, int32_t timeout) {
  EngineErrors::ThrowNotBuilt("QVServerCreateFolders");
}

// `bytes` is not read, so a null pointer or a length that does not fit it goes unnoticed. No empty
// file is left behind.
bool QVServerCreateFile(QVServerSettingsRef server, const char* path, int32_t options,
                        const void* bytes, int32_t length, int32_t timeout) {
  EngineErrors::ThrowNotBuilt("QVServerCreateFile");
}

// Nothing is deleted. The exception must not be taken as a sign that the path was missing.
bool QVServerDeletePath(QVServerSettingsRef server, const char* path, int32_t timeout) {
  EngineErrors::ThrowNotBuilt("QVServerDeletePath");
}

// None of the three texts is set, so there is no partial suggestion to use.
bool QVServerSuggestFileSharingIntegration(QVServerSettingsRef server, const char* path,
                                           const char** folder, const char** volume,
                                           const char** url, int32_t timeout) {
  EngineErrors::ThrowNotBuilt("QVServerSuggestFileSharingIntegration");
}

bool QVSuggestVolumeNameAndURLForSharedPath(QVServerSettingsRef server, const char* folder,
                                            const char** volume, const char** url,
                                            int32_t timeout) {
  EngineErrors::ThrowNotBuilt("QVSuggestVolumeNameAndURLForSharedPath");
}

// No log is requested, and neither `name` nor `maxBytes` is checked.
uint32_t QVRequestSourceLog(QVSourceRef source, const char* name, int32_t maxBytes) {
  EngineErrors::ThrowNotBuilt("QVRequestSourceLog");
}

// `totalSize` and `text` are untouched; a size the caller has from before does not describe a log
// fetched here.
bool QVGetSourceLog(QVSourceRef source, int32_t* totalSize, const char** text) {
  EngineErrors::ThrowNotBuilt("QVGetSourceLog");
}

// Names already in the vector stay there, so a caller that goes on after catching the error should
// not take them for this source's logs.
bool QVGetSourceLogList(QVSourceRef source, std::vector<std::string>* names) {
  EngineErrors::ThrowNotBuilt("QVGetSourceLogList");
}
