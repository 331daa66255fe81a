// The calls whose bodies a later release fills: each throws ("SCen", kNotBuilt) naming
// itself, so that a caller can never take a fake answer for a real one.
#include "searchcenter/EngineErrors.h"
#include "searchcenter/QVCollections.h"
#include "searchcenter/QVSearch.h"
#include "searchcenter/QVSearchCenter.h"

QVSearchRef QVNewSearch(QVSearchCenterRef center, uint32_t sortCriterion, bool descending,
                        uint32_t dateKind, QVSearchNotificationCallback callback, void* context) {
  EngineErrors::ThrowNotBuilt("QVNewSearch");
}

void QVReleaseSearch(QVSearchRef search) { EngineErrors::ThrowNotBuilt("QVReleaseSearch"); }

void QVAbortSearch(QVSearchRef search) { EngineErrors::ThrowNotBuilt("QVAbortSearch"); }

void QVResetSearch(QVSearchRef search) { EngineErrors::ThrowNotBuilt("QVResetSearch"); }

void QVSearchAddSource(QVSearchRef search, QVSourceRef source) {
  EngineErrors::ThrowNotBuilt("QVSearchAddSource");
}

void QVSetSimpleSearchString(QVSearchRef search, const char* text, uint32_t fields) {
  EngineErrors::ThrowNotBuilt("QVSetSimpleSearchString");
}

void QVAddComplexSearchString(QVSearchRef search, uint32_t fields, uint32_t queryOperator,
                              uint32_t proximity, uint32_t ignoreMask, const char* text) {
  EngineErrors::ThrowNotBuilt("QVAddComplexSearchString");
}

void QVAddTextFilter(QVSearchRef search, int32_t filterKind, int32_t filterOperator,
                     int32_t filterIgnoreMask, int32_t filterRegexOptions,
                     int32_t filterRegexResultOperator, const char* filterRegexResultValue,
                     const char* filterString, const char* filterTokenSeparator) {
  EngineErrors::ThrowNotBuilt("QVAddTextFilter");
}

void QVAddDateFilter(QVSearchRef search, int32_t filterKind, int32_t filterOperator,
                     int32_t ageInSeconds, int64_t date, int64_t dateRangeStart,
                     int64_t dateRangeEnd) {
  EngineErrors::ThrowNotBuilt("QVAddDateFilter");
}

void QVAddFileTypeFilter(QVSearchRef search, uint32_t fileType) {
  EngineErrors::ThrowNotBuilt("QVAddFileTypeFilter");
}

void QVSetSearchFilterByPath(QVSearchRef search, const char* path) {
  EngineErrors::ThrowNotBuilt("QVSetSearchFilterByPath");
}

void QVPerformSearch(QVSearchRef search, bool any, uint32_t maxResults, double timeout) {
  EngineErrors::ThrowNotBuilt("QVPerformSearch");
}

void QVRefineSearch(QVSearchRef search, uint32_t sortCriterion, bool descending,
                    uint32_t dateKind) {
  EngineErrors::ThrowNotBuilt("QVRefineSearch");
}

void QVMergeSearches(QVSearchRef a, QVSearchRef b, uint32_t mergeOperator, QVSearchRef target) {
  EngineErrors::ThrowNotBuilt("QVMergeSearches");
}

QVSearchRef QVGetSearchWithResults(QVSearchCenterRef center) {
  EngineErrors::ThrowNotBuilt("QVGetSearchWithResults");
}

bool QVGetSearchProgress(QVSearchRef search, uint32_t* phase, float* fraction) {
  EngineErrors::ThrowNotBuilt("QVGetSearchProgress");
}

void QVCountMatches(QVSearchRef search, int32_t* listed, int32_t* further, uint8_t* upTo,
                    int32_t* outsideFolder, uint8_t* ranked, uint8_t* excerpts,
                    uint8_t* spotlightAttributes, uint8_t* finished, int32_t* status,
                    const char** statusIndexName) {
  EngineErrors::ThrowNotBuilt("QVCountMatches");
}

void QVRequestMatchesInfos(QVSearchRef search, int32_t firstRow, int32_t lastRow) {
  EngineErrors::ThrowNotBuilt("QVRequestMatchesInfos");
}

bool QVIsMatchesInfoAvailable(QVSearchRef search, int32_t* firstRow, int32_t* lastRow) {
  EngineErrors::ThrowNotBuilt("QVIsMatchesInfoAvailable");
}

bool QVGetMatchInfos(QVSearchRef search, int32_t row, int32_t flag, int32_t* rank,
                     const char** path, const char** title, const char** displayName,
                     const char** author, int32_t* date, uint64_t* size, int32_t* itemKind,
                     QVSourceRef* source, uint64_t* documentID, void* reserved11, void* reserved12,
                     const char** tags, int32_t* label) {
  EngineErrors::ThrowNotBuilt("QVGetMatchInfos");
}

void QVRequestMatchesExcerpts(QVSearchRef search, int32_t firstRow, int32_t lastRow,
                              int32_t words) {
  EngineErrors::ThrowNotBuilt("QVRequestMatchesExcerpts");
}

bool QVGetMatchExcerpt(QVSearchRef search, int32_t row, const char** excerpt) {
  EngineErrors::ThrowNotBuilt("QVGetMatchExcerpt");
}

bool QVGetMatchSpotlightAttributes(QVSearchRef search, int32_t row, const char** attributes) {
  EngineErrors::ThrowNotBuilt("QVGetMatchSpotlightAttributes");
}

uint32_t QVRequestMatchContent(QVSearchRef search, int32_t row, int32_t options,
                               bool withMetadata) {
  EngineErrors::ThrowNotBuilt("QVRequestMatchContent");
}

bool QVGetMatchContent(QVSearchRef search, uint32_t* tag, int32_t* sourceID, uint64_t* documentID,
                       const char** path, const char** text, const char** title,
                       const char** displayName, const char** people, const char** keywords,
                       const char** otherMetadata, const char** spotlightMetadata,
                       const char** tags) {
  EngineErrors::ThrowNotBuilt("QVGetMatchContent");
}

uint32_t QVRequestPartialWordSuggestions(QVSearchRef search, QVSourceRef source, const char* word,
                                         bool startingWith, uint32_t maxEditDistance,
                                         uint32_t count, float rankFactor) {
  EngineErrors::ThrowNotBuilt("QVRequestPartialWordSuggestions");
}

bool QVGetPartialWordSuggestions(QVSearchRef search, uint32_t* tag,
                                 std::vector<std::string>* words) {
  EngineErrors::ThrowNotBuilt("QVGetPartialWordSuggestions");
}

uint32_t QVRequestQuerySuggestion(QVSearchRef search, uint32_t maxEditDistance, float rankFactor) {
  EngineErrors::ThrowNotBuilt("QVRequestQuerySuggestion");
}

bool QVGetQuerySuggestion(QVSearchCenterRef center, uint32_t* tag, std::string* wordToReplace,
                          std::string* proposedWord) {
  EngineErrors::ThrowNotBuilt("QVGetQuerySuggestion");
}

int32_t QVCountRootCategories(QVSearchRef search) {
  EngineErrors::ThrowNotBuilt("QVCountRootCategories");
}

QVCategoryRef QVGetRootCategory(QVSearchRef search, int32_t index) {
  EngineErrors::ThrowNotBuilt("QVGetRootCategory");
}

int32_t QVCountSubCategories(QVCategoryRef category, uint8_t* sorted) {
  EngineErrors::ThrowNotBuilt("QVCountSubCategories");
}

QVCategoryRef QVGetSubcategory(QVCategoryRef category, int32_t index) {
  EngineErrors::ThrowNotBuilt("QVGetSubcategory");
}

void QVGetCategoryInfos(QVCategoryRef category, const char** key, uint8_t* expanded, int32_t* count,
                        uint8_t* flexibleOperator, uint8_t* useOr) {
  EngineErrors::ThrowNotBuilt("QVGetCategoryInfos");
}

void QVGetSubcategoryInfos(QVCategoryRef category, const char** key, int32_t* count,
                           int32_t* reserved3, float* relevance, int32_t* reserved5,
                           uint8_t* hasSubcategories, uint8_t* descend, uint8_t* filtering,
                           uint8_t* expanded, int32_t* firstSecond, int32_t* endSecond) {
  EngineErrors::ThrowNotBuilt("QVGetSubcategoryInfos");
}

void QVSetCategoryExpanded(QVCategoryRef category, bool expanded) {
  EngineErrors::ThrowNotBuilt("QVSetCategoryExpanded");
}

void QVSetCategoryUseOrOperator(QVCategoryRef category, bool useOr) {
  EngineErrors::ThrowNotBuilt("QVSetCategoryUseOrOperator");
}

bool QVSearchAddFilteringCategory(QVSearchRef search, QVCategoryRef category) {
  EngineErrors::ThrowNotBuilt("QVSearchAddFilteringCategory");
}

bool QVSearchRemoveFilteringCategory(QVSearchRef search, QVCategoryRef category) {
  EngineErrors::ThrowNotBuilt("QVSearchRemoveFilteringCategory");
}

void QVSetFilteringCategoriesFromBookmark(QVSearchRef search, const QVBookmark* bookmark) {
  EngineErrors::ThrowNotBuilt("QVSetFilteringCategoriesFromBookmark");
}

const std::vector<QVBookmark*>* QVGetBookmarks(QVSearchCenterRef center, int32_t kind) {
  EngineErrors::ThrowNotBuilt("QVGetBookmarks");
}

void QVSetBookmarkFromSearch(QVSearchRef search, const char* name, QVBookmark* bookmark) {
  EngineErrors::ThrowNotBuilt("QVSetBookmarkFromSearch");
}

uint32_t QVGetIndexingProgress(QVCollectionRef collection, QVIndexingProgress* progress) {
  EngineErrors::ThrowNotBuilt("QVGetIndexingProgress");
}

void QVGetSyntheticIndexingProgress(QVSearchCenterRef center, QVIndexingProgress* progress,
                                    bool wait) {
  EngineErrors::ThrowNotBuilt("QVGetSyntheticIndexingProgress");
}

uint32_t QVGetCollectionSettings(QVCollectionRef collection) {
  EngineErrors::ThrowNotBuilt("QVGetCollectionSettings");
}

bool QVGetCollectionSettingsWithTimeout(QVCollectionRef collection, int32_t timeout) {
  EngineErrors::ThrowNotBuilt("QVGetCollectionSettingsWithTimeout");
}

uint32_t QVSetCollectionSettings(QVCollectionRef collection) {
  EngineErrors::ThrowNotBuilt("QVSetCollectionSettings");
}

void QVUpdateIndex(QVCollectionRef collection) { EngineErrors::ThrowNotBuilt("QVUpdateIndex"); }

void QVAbortUpdateIndex(QVCollectionRef collection) {
  EngineErrors::ThrowNotBuilt("QVAbortUpdateIndex");
}

void QVUpdateAllRunningIndices(QVSearchCenterRef center, bool onlyIdle) {
  EngineErrors::ThrowNotBuilt("QVUpdateAllRunningIndices");
}

void QVRebuildIndex(QVSourceRef source, int32_t extractorCount) {
  EngineErrors::ThrowNotBuilt("QVRebuildIndex");
}

void QVRelaunchIndex(QVSourceRef source) { EngineErrors::ThrowNotBuilt("QVRelaunchIndex"); }

void QVCompactIndex(QVCollectionRef collection) { EngineErrors::ThrowNotBuilt("QVCompactIndex"); }

void QVArchiveIndex(QVCollectionRef collection) { EngineErrors::ThrowNotBuilt("QVArchiveIndex"); }

void QVAbortArchive(QVCollectionRef collection) { EngineErrors::ThrowNotBuilt("QVAbortArchive"); }

void QVResetPathsHavingPrivilegeError(QVCollectionRef collection) {
  EngineErrors::ThrowNotBuilt("QVResetPathsHavingPrivilegeError");
}

uint32_t QVRequestGarbageDocuments(QVCollectionRef collection, int32_t maxCount) {
  EngineErrors::ThrowNotBuilt("QVRequestGarbageDocuments");
}

bool QVGetGarbageDocuments(QVCollectionRef collection, std::vector<QVGarbageDocument>* list) {
  EngineErrors::ThrowNotBuilt("QVGetGarbageDocuments");
}

void QVUpdatePathForRelevantCollections(QVSearchCenterRef center, QVServerSettingsRef server,
                                        const char* path) {
  EngineErrors::ThrowNotBuilt("QVUpdatePathForRelevantCollections");
}

void QVUpdatePathsForRelevantCollections(QVSearchCenterRef center, QVServerSettingsRef server,
                                         const std::vector<std::string>& paths) {
  EngineErrors::ThrowNotBuilt("QVUpdatePathsForRelevantCollections");
}

void QVUpdatePathForRelevantLocations(QVCollectionRef collection, const char* path) {
  EngineErrors::ThrowNotBuilt("QVUpdatePathForRelevantLocations");
}

void QVUpdatePathsForRelevantLocations(QVCollectionRef collection,
                                       const std::vector<std::string>& paths) {
  EngineErrors::ThrowNotBuilt("QVUpdatePathsForRelevantLocations");
}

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

void QVCollectionSettingsGetUpdateSettings(QVCollectionRef collection, bool* enabled, int32_t* day,
                                           int32_t* hour, int32_t* minute) {
  EngineErrors::ThrowNotBuilt("QVCollectionSettingsGetUpdateSettings");
}

void QVCollectionSettingsSetUpdateSettings(QVCollectionRef collection, bool enabled, int32_t day,
                                           int32_t hour, int32_t minute) {
  EngineErrors::ThrowNotBuilt("QVCollectionSettingsSetUpdateSettings");
}

void QVCollectionSettingsGetArchiveSettings(QVCollectionRef collection, const char** folder,
                                            bool* afterManual, bool* afterScheduled,
                                            int32_t* action, const char** script,
                                            const char** server, const char** user,
                                            const char** password, int32_t* port,
                                            const char** path) {
  EngineErrors::ThrowNotBuilt("QVCollectionSettingsGetArchiveSettings");
}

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

int32_t QVCollectionSettingsCountIndexedLocations(QVCollectionRef collection) {
  EngineErrors::ThrowNotBuilt("QVCollectionSettingsCountIndexedLocations");
}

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

int32_t QVCollectionSettingsAddIndexedLocation(QVCollectionRef collection) {
  EngineErrors::ThrowNotBuilt("QVCollectionSettingsAddIndexedLocation");
}

void QVCollectionSettingsRemoveIndexedLocation(QVCollectionRef collection, int32_t position) {
  EngineErrors::ThrowNotBuilt("QVCollectionSettingsRemoveIndexedLocation");
}

uint32_t QVGetServerSettings(QVServerSettingsRef server) {
  EngineErrors::ThrowNotBuilt("QVGetServerSettings");
}

uint32_t QVSaveServerSettings(QVServerSettingsRef server) {
  EngineErrors::ThrowNotBuilt("QVSaveServerSettings");
}

const char* QVServerSettingsGetQuorvalFolder(QVServerSettingsRef server) {
  EngineErrors::ThrowNotBuilt("QVServerSettingsGetQuorvalFolder");
}

int32_t QVServerSettingsCountUsers(QVServerSettingsRef server) {
  EngineErrors::ThrowNotBuilt("QVServerSettingsCountUsers");
}

bool QVServerSettingsGetUser(QVServerSettingsRef server, int32_t index, int32_t* uid,
                             const char** name, bool* admin, bool* remoteAdmin, void* reserved5,
                             void* reserved6) {
  EngineErrors::ThrowNotBuilt("QVServerSettingsGetUser");
}

int32_t QVServerSettingsCollectionCountUserUIDs(QVServerSettingsRef server, int32_t indexNumber) {
  EngineErrors::ThrowNotBuilt("QVServerSettingsCollectionCountUserUIDs");
}

int32_t QVServerSettingsCollectionGetUserUID(QVServerSettingsRef server, int32_t indexNumber,
                                             int32_t position) {
  EngineErrors::ThrowNotBuilt("QVServerSettingsCollectionGetUserUID");
}

void QVServerSettingsCollectionRemoveUserUID(QVServerSettingsRef server, int32_t indexNumber,
                                             int32_t position) {
  EngineErrors::ThrowNotBuilt("QVServerSettingsCollectionRemoveUserUID");
}

bool QVServerSettingsGetCollectionNameAndLocation(QVServerSettingsRef server, int32_t indexNumber,
                                                  const char** name, const char** location) {
  EngineErrors::ThrowNotBuilt("QVServerSettingsGetCollectionNameAndLocation");
}

void QVServerSettingsSetCollectionNameAndLocation(QVServerSettingsRef server, int32_t indexNumber,
                                                  const char* name, const char* location, bool move,
                                                  bool replace) {
  EngineErrors::ThrowNotBuilt("QVServerSettingsSetCollectionNameAndLocation");
}

void QVServerSettingsSetCollectionPositionIndex(QVServerSettingsRef server, int32_t indexNumber,
                                                int32_t position) {
  EngineErrors::ThrowNotBuilt("QVServerSettingsSetCollectionPositionIndex");
}

const char* QVServerSettingsMakeUniqueCollectionName(QVServerSettingsRef server,
                                                     const char* baseName) {
  EngineErrors::ThrowNotBuilt("QVServerSettingsMakeUniqueCollectionName");
}

int32_t QVServerSettingsNewCollection(QVServerSettingsRef server, const char* name,
                                      const char* location) {
  EngineErrors::ThrowNotBuilt("QVServerSettingsNewCollection");
}

bool QVServerSettingsDeleteCollection(QVServerSettingsRef server, int32_t indexNumber,
                                      bool deleteFiles, int32_t timeout) {
  EngineErrors::ThrowNotBuilt("QVServerSettingsDeleteCollection");
}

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

void QVServerSettingsSetEncryptionPassword(QVServerSettingsRef server, int32_t indexNumber,
                                           bool encrypted, const char* password) {
  EngineErrors::ThrowNotBuilt("QVServerSettingsSetEncryptionPassword");
}

bool QVServerCheckPath(QVServerSettingsRef server, const char* path, bool* exists, bool* isFolder,
                       bool* isFile, bool* isAlias, bool* isDiskImage, bool* isVisible,
                       bool* isWritable, bool* accessRefused, const char** displayName,
                       int32_t timeout) {
  EngineErrors::ThrowNotBuilt("QVServerCheckPath");
}

int32_t QVServerGetFolderContents(QVServerSettingsRef server, const char* folder, int32_t timeout) {
  EngineErrors::ThrowNotBuilt("QVServerGetFolderContents");
}

bool QVServerGetFolderContentsItem(QVServerSettingsRef server, int32_t index, const char** path,
                                   bool* isFolder, bool* isFile, bool* isAlias, bool* isDiskImage,
                                   bool* isVisible, const char** name) {
  EngineErrors::ThrowNotBuilt("QVServerGetFolderContentsItem");
}

bool QVServerCreateFolders(QVServerSettingsRef server, const char* path, int32_t timeout) {
  EngineErrors::ThrowNotBuilt("QVServerCreateFolders");
}

bool QVServerCreateFile(QVServerSettingsRef server, const char* path, int32_t options,
                        const void* bytes, int32_t length, int32_t timeout) {
  EngineErrors::ThrowNotBuilt("QVServerCreateFile");
}

bool QVServerDeletePath(QVServerSettingsRef server, const char* path, int32_t timeout) {
  EngineErrors::ThrowNotBuilt("QVServerDeletePath");
}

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

uint32_t QVRequestSourceLog(QVSourceRef source, const char* name, int32_t maxBytes) {
  EngineErrors::ThrowNotBuilt("QVRequestSourceLog");
}

bool QVGetSourceLog(QVSourceRef source, int32_t* totalSize, const char** text) {
  EngineErrors::ThrowNotBuilt("QVGetSourceLog");
}

bool QVGetSourceLogList(QVSourceRef source, std::vector<std::string>* names) {
  EngineErrors::ThrowNotBuilt("QVGetSourceLogList");
}
