// QuorvalProtocol: the wire vocabulary of an indexer's query and administration service.
//
// A client connects over TCP, sends `greating` and a line feed, and gets `greatingAnswer`, a
// line feed and "major.minor\n". From then on every message is one XML document sent with
// XMLHelper's stream transport. A client document's root is one of the connection commands
// (`enableCompression`, `startTLS`, `enableBinaryDates`), `quorvalQuery` (children: query
// commands) or `quorvalAdmin` (children: admin commands). Query replies travel under a
// `quorvalQueryResult` root, admin replies as `quorvalAdminResult` / `result`. Every query
// command and reply carries the command's `tag`; failures are an integer `error` child.
//
// Dispatch: the roots and the commands answered at once in
// QuorvalCommandReceiver::ProcessXMLCommand; the queued query commands in Indexer::HandleQuery,
// the queued admin commands in the indexer's admin dispatch.
//
// Every value is the exact text on the wire; several constants share one text ("Tag", "ID",
// "Path", …).
//
// Version log (query version, then admin version):
//   4.2 / admin 1.0  the vocabulary below.
//
// The search terms' records are those of common/SearchTerms.h; searchcodec writes and reads
// them as "Query" and "Filter" elements.
#pragma once

#include <cstdint>

#include "common/SearchTerms.h"

namespace QuorvalProtocol {

// ---- Handshake
inline constexpr const char* greating = "Hello Quorval";
inline constexpr const char* greatingAnswer = "Welcome to Quorval";
inline constexpr int16_t currentMajorVersion = 4;
inline constexpr int16_t currentMinorVersion = 2;
// Announced in "LoginResult" to a logged-in administrator.
inline constexpr int32_t currentAdminMajorVersion = 1;
inline constexpr int32_t currentAdminMinorVersion = 0;

// ---- Connection commands (document roots)
inline constexpr const char* enableCompression = "EnableCompression";
inline constexpr const char* compressionMethod = "Method";
inline constexpr const char* compressionBZip2 = "bzip2";
inline constexpr const char* compressionZstd = "zstd";
inline constexpr const char* compressionLZMA2 = "lzma2";
inline constexpr const char* startTLS = "StartTLS";
inline constexpr const char* startingTLS = "StartingTLS";  // reply root, holds a bool
inline constexpr const char* enableBinaryDates = "EnableBinaryDates";

// ---- Query documents
inline constexpr const char* quorvalQuery = "QuorvalQuery";
inline constexpr const char* quorvalQueryResult = "QuorvalQueryResult";
inline constexpr const char* tag = "Tag";
inline constexpr const char* error = "Error";

// Answered by the command receiver itself.
inline constexpr const char* abortSearch = "AbortSearch";
inline constexpr const char* abortSearchTag = "AbortSearchTag";
inline constexpr const char* getSearchProgress = "GetSearchProgress";
inline constexpr const char* searchProgress = "SearchProgress";  // reply
inline constexpr const char* searchProgressAction = "SearchProgressAction";
inline constexpr const char* searchProgressValue = "SearchProgressValue";

// Query commands and their request fields.
inline constexpr const char* getIndexInfo = "GetIndexInfo";
inline constexpr const char* login = "Login";
inline constexpr const char* loginUser = "User";
inline constexpr const char* loginPasswordHash = "PasswordHash";
inline constexpr const char* loginLocalLoginKey = "LocalLoginKey";
inline constexpr const char* loginAdmin = "Admin";
inline constexpr const char* search = "Search";
inline constexpr const char* getDocData = "GetDocData";
inline constexpr const char* getDocExcerpt = "GetDocExcerpt";
inline constexpr const char* getDocMultipleExcerpts = "GetDocMultipleExcerpts";
inline constexpr const char* getDocSpotlightAttributes = "GetDocSpotlightAttributes";
inline constexpr const char* getDocContent = "GetDocContent";
inline constexpr const char* getMultipleDocsContent = "GetMultipleDocsContent";
inline constexpr const char* getPartialWordSuggestions = "GetPartialWordSuggestions";
inline constexpr const char* getQuerySuggestion = "GetQuerySuggestion";

inline constexpr const char* id = "ID";
inline constexpr const char* path = "Path";
inline constexpr const char* filterByPath = "FilterByPath";
inline constexpr const char* maxResults = "MaxResults";
inline constexpr const char* orOperator = "OrOperator";
inline constexpr const char* timeout = "Timeout";
inline constexpr const char* excerptsLengthInWords = "ExcerptsLengthInWords";
inline constexpr const char* maxNumberOfExcerptsPerDoc = "MaxNumberOfExcertpsPerDoc";  // sic
inline constexpr const char* sortExcerptsByRank = "SortExcerptsByRank";
inline constexpr const char* excerptsOptions = "ExcerptsOptions";
inline constexpr const char* extractIfOutdated = "ExtractIfOutdated";
inline constexpr const char* skipMainContent = "SkipMainContent";
inline constexpr const char* partialWord = "PartialWord";
inline constexpr const char* wordsStartingWith = "WordsStartingWith";
inline constexpr const char* wordsWithMaxEditDistance = "WordsWithMaxEditDistance";
inline constexpr const char* distanceRankFactor = "DistanceRankFactor";
inline constexpr const char* nbSuggestions = "NbSuggestions";

// One search term ("Query" element).
inline constexpr const char* query = "Query";
inline constexpr const char* queryString = "String";
inline constexpr const char* queryFields = "Fields";
inline constexpr const char* querySearchOperator = "SearchOperator";
// The values of "SearchOperator": QVSearchOperator (common/SearchTerms.h, shared with the
// records the terms are read into).
using SearchOperator = QVSearchOperator;
inline constexpr const char* queryProximity = "Proximity";
inline constexpr const char* queryExactStringIgnoreMask = "ExactStringIgnoreMask";

// One result filter ("Filter" element).
inline constexpr const char* filter = "Filter";
inline constexpr const char* filterKind = "FilterKind";
inline constexpr const char* filterOperator = "FilterOperator";
inline constexpr const char* filterIgnoreMask = "FilterIgnoreMask";
inline constexpr const char* filterRegexOptions = "FilterRegexOptions";
inline constexpr const char* filterRegexResultOperator = "FilterRegexResultOperator";
inline constexpr const char* filterRegexResultValue = "FilterRegexResultValue";
inline constexpr const char* filterString = "FilterString";
inline constexpr const char* filterTokenSeparator = "FilterTokenSeparator";
inline constexpr const char* filterAge = "FilterAge";
inline constexpr const char* filterDate = "FilterDate";
inline constexpr const char* filterDateRangeStart = "FilterDateRangeStart";
inline constexpr const char* filterDateRangeEnd = "FilterDateRangeEnd";
inline constexpr const char* filterFileType = "FilterFileType";

// ---- Query replies (children of "QuorvalQueryResult")
inline constexpr const char* indexInfo = "IndexInfo";
inline constexpr const char* indexInfoID = "ID";
inline constexpr const char* indexInfoStoreContents = "StoreContents";
inline constexpr const char* indexInfoStoreRawFiles = "StoreRawFiles";
inline constexpr const char* indexInfoNumberOfIndexedFiles = "NumberOfIndexedFiles";
inline constexpr const char* indexInfoIndexMajorVersion = "IndexMajorVersion";
inline constexpr const char* indexInfoIndexMinorVersion = "IndexMinorVersion";
inline constexpr const char* indexInfoPathType = "PathType";
inline constexpr const char* indexInfoPathTypePosix = "posix";
inline constexpr const char* indexInfoSharedRoot = "SharedRoot";
inline constexpr const char* indexInfoSharedVolumeName = "SharedVolumeName";
inline constexpr const char* indexInfoSharedVolumeURL = "SharedVolumeURL";
inline constexpr const char* indexInfoLoginType = "LoginType";
inline constexpr const char* indexInfoChallengeKey = "ChallengeKey";

inline constexpr const char* loginResult = "LoginResult";
inline constexpr const char* loginResultLogged = "Logged";
inline constexpr const char* loginResultAdmin = "Admin";
inline constexpr const char* loginResultAdminMajorVersion = "AdminMajorVersion";
inline constexpr const char* loginResultAdminMinorVersion = "AdminMinorVersion";

inline constexpr const char* foundDocuments = "FoundDocuments";
inline constexpr const char* defaultData = "DefaultData";
inline constexpr const char* locationType = "LocationType";
inline constexpr const char* locationTypeFiles = "!QVCategoryKind!Location!Files!";
inline constexpr const char* resultsAreRanked = "ResultsAreRanked";
inline constexpr const char* excerptsCanBeRequested = "ExcerptsCanBeRequested";
inline constexpr const char* lowRelevanceDocumentsCount = "LowRelevanceDocumentsCount";
inline constexpr const char* lowRelevanceAndFilteredOutByPathMayContainNonMatchingItems =
    "LowRelevanceAndFilteredOutByPathMayContainNonMatchingItems";
inline constexpr const char* filteredOutByPathDocsCount = "FilteredOutByPathDocsCount";

// One found or requested document.
inline constexpr const char* document = "Document";
inline constexpr const char* documentID = "ID";
inline constexpr const char* documentRank = "Rank";
inline constexpr const char* documentPath = "Path";
inline constexpr const char* documentTitle = "Title";
inline constexpr const char* documentAuthor = "Author";
inline constexpr const char* documentDateModified = "DateModified";
inline constexpr const char* documentDateCreated = "DateCreated";
inline constexpr const char* documentVisible = "Visible";
inline constexpr const char* documentLanguage = "Language";
inline constexpr const char* documentTags = "Tags";
inline constexpr const char* documentSize = "Size";
inline constexpr const char* documentItemType = "ItemType";
inline constexpr const char* documentLabel = "Label";
inline constexpr const char* documentDisplayName = "DisplayName";
inline constexpr const char* documentAccount = "Account";
inline constexpr const char* documentExcerpt = "Excerpt";
inline constexpr const char* documentExcerptList = "ExcerptList";
inline constexpr const char* documentSpotlightAttributes = "SpotlightAttributes";
inline constexpr const char* documentContent = "DocumentContent";

inline constexpr const char* documentsData = "DocumentsData";
inline constexpr const char* documentsExcerpt = "DocumentsExcerpt";
inline constexpr const char* documentsMultipleExcerpts = "DocumentsMultipleExcerpts";
inline constexpr const char* documentsSpotlightAttributes = "DocumentsSpotlightAttributes";
inline constexpr const char* multipleDocumentsContent = "MultipleDocumentsContent";

// Children of "DocumentContent" (and "Content" of a "MultipleDocumentsContent" document).
inline constexpr const char* contentPath = "Path";
inline constexpr const char* contentContent = "Content";
inline constexpr const char* contentTitle = "Title";
inline constexpr const char* contentPeople = "People";
inline constexpr const char* contentKeywords = "Keywords";
inline constexpr const char* contentOtherMetadata = "OtherMetadata";
inline constexpr const char* contentSpotlightAttributes = "SpotlightAttributes";
inline constexpr const char* contentLanguage = "Language";
inline constexpr const char* contentTags = "Tags";
inline constexpr const char* contentDisplayName = "DisplayName";

inline constexpr const char* partialWordSuggestions = "PartialWordSuggestions";
inline constexpr const char* suggestion = "Suggestion";
inline constexpr const char* querySuggestion = "QuerySuggestion";
inline constexpr const char* badWord = "BadWord";
inline constexpr const char* betterWord = "BetterWord";

// ---- Admin documents
inline constexpr const char* quorvalAdmin = "QuorvalAdmin";
inline constexpr const char* quorvalAdminResult = "QuorvalAdminResult";
inline constexpr const char* result = "Result";
inline constexpr const char* commandTag = "Tag";
inline constexpr const char* resultTag = "Tag";
inline constexpr const char* resultSuccess = "Success";

inline constexpr const char* quit = "Quit";
inline constexpr const char* getIndexStatus = "GetIndexStatus";
inline constexpr const char* getSettings = "GetSettings";
inline constexpr const char* setSettings = "SetSettings";
inline constexpr const char* updateIndex = "UpdateIndex";
inline constexpr const char* abortUpdate = "AbortUpdate";
inline constexpr const char* compactIndex = "CompactIndex";
inline constexpr const char* archiveIndex = "ArchiveIndex";
inline constexpr const char* abortArchive = "AbortArchive";
inline constexpr const char* resetPathsHavingPrivilegeError = "ResetPathsHavingPrivilegeError";
inline constexpr const char* findGarbageDocuments = "FindGarbageDocuments";
inline constexpr const char* uniqueWordsCount = "UniqueWordsCount";
inline constexpr const char* garbageDocuments = "GarbageDocuments";  // reply: Path/GarbageFactor pairs
inline constexpr const char* garbageFactor = "GarbageFactor";
inline constexpr const char* updatePath = "UpdatePath";
inline constexpr const char* updatePathPath = "Path";
inline constexpr const char* updatePathIndexedFileKinds = "IndexedFileKinds";
inline constexpr const char* updatePathIndexInvisibleFlags = "IndexInvisibleFlags";
inline constexpr const char* updatePathIndexInvisible = "IndexInvisible";
inline constexpr const char* updatePathOnlyIndexFilenameWhenIndexingContent =
    "OnlyIndexFilenameWhenIndexingContent";
inline constexpr const char* updatePathIgnoredFolders = "IgnoredFolders";

// The settings tree of "GetSettings" / "SetSettings" (the indexer's "Config" keeps the same
// tree; the engine edits its copy before it sends one back).
inline constexpr const char* indexSettings = "IndexSettings";
inline constexpr const char* settingsStoreContents = "StoreContents";
inline constexpr const char* settingsStoreRawFiles = "StoreRawFiles";
inline constexpr const char* settingsIndexedLocations = "IndexedLocations";  // "Location"s
inline constexpr const char* settingsLocation = "Location";
inline constexpr const char* settingsIgnoredFiles = "IgnoredFiles";
inline constexpr const char* settingsIgnoredFile = "IgnoredFile";
inline constexpr const char* settingsIgnoredFilesNewChangeCount = "IgnoredFilesNewChangeCount";
inline constexpr const char* settingsIgnoredFilesOldChangeCount = "IgnoredFilesOldChangeCount";
inline constexpr const char* settingsConsecutiveUnexpectedStops = "ConsecutiveUnexpectedStops";
inline constexpr const char* settingsConsecutiveUnexpectedStopsNotified =
    "ConsecutiveUnexpectedStopsNotified";
inline constexpr const char* settingsManualIgnoredFiles = "ManualIgnoredFiles";
inline constexpr const char* settingsManualIgnoredFile = "ManualIgnoredFile";
// The scheduled update: "Update" / "Every".
inline constexpr const char* settingsUpdate = "Update";
inline constexpr const char* settingsUpdateEvery = "Every";
inline constexpr const char* settingsUpdateEnabled = "Enabled";
inline constexpr const char* settingsUpdateDay = "Day";
inline constexpr const char* settingsUpdateHour = "Hour";
inline constexpr const char* settingsUpdateMinute = "Minute";
// "Archive".
inline constexpr const char* settingsArchive = "Archive";
inline constexpr const char* settingsArchivePath = "ArchivePath";
inline constexpr const char* settingsArchiveAfterManualUpdate = "ArchiveAfterManualUpdate";
inline constexpr const char* settingsArchiveAfterScheduledUpdate = "ArchiveAfterScheduledUpdate";
inline constexpr const char* settingsArchiveAction = "ArchiveAction";
inline constexpr const char* settingsArchiveActionScriptPath = "ArchiveActionScriptPath";
inline constexpr const char* settingsArchiveActionServer = "ArchiveActionServer";
inline constexpr const char* settingsArchiveActionUsername = "ArchiveActionUsername";
inline constexpr const char* settingsArchiveActionPasswordAES256 = "ArchiveActionPasswordAES256";
inline constexpr const char* settingsArchiveActionPasswordLegacy = "ArchiveActionPassword";  // read
inline constexpr const char* settingsArchiveActionPort = "ArchiveActionPort";
inline constexpr const char* settingsArchiveActionUploadPath = "ArchiveActionUploadPath";
// The older form of the locations, read only: "IndexedFolders" with these children and
// "FileTypes"; "IndexInvisibleFiles" and "OnlyIndexFilenameWhenIndexingContent" beside it.
inline constexpr const char* settingsIndexedFolders = "IndexedFolders";
inline constexpr const char* settingsIndexedPath = "IndexedPath";
inline constexpr const char* settingsIgnoredFolder = "IgnoredFolder";
inline constexpr const char* settingsIgnoredPath = "IgnoredPath";

// One "Location" of the settings tree.
inline constexpr const char* locationEnabled = "Enabled";
inline constexpr const char* locationSortOrder = "SortOrder";
inline constexpr const char* locationQVDefID = "QVDefID";
inline constexpr const char* locationVersion = "Version";
inline constexpr const char* locationMinOS = "MinOS";
inline constexpr const char* locationMaxOS = "MaxOS";
inline constexpr const char* locationLanguages = "Languages";
inline constexpr const char* locationIconPath = "IconPath";
inline constexpr const char* locationPath = "Path";
inline constexpr const char* locationOnlyIndexInsideFolderPatterns =
    "OnlyIndexInsideFolderPatterns";
inline constexpr const char* locationOnlyIndexFilePatterns = "OnlyIndexFilePatterns";
inline constexpr const char* locationPattern = "Pattern";  // an item of either pattern list
inline constexpr const char* locationIgnoredFolders = "IgnoredFolders";
inline constexpr const char* locationIgnoredFolder = "Path";  // an item of "IgnoredFolders"
inline constexpr const char* locationCustomLocationVersion = "CustomLocationVersion";
inline constexpr const char* locationFileTypes = "FileTypes";
inline constexpr const char* locationLastIndexedFileTypes = "LastIndexedFileTypes";
inline constexpr const char* locationIndexInvisibleFlags = "IndexInvisibleFlags";
inline constexpr const char* locationIndexInvisibleFiles = "IndexInvisibleFiles";
inline constexpr const char* locationOnlyIndexFilenameWhenIndexingContent =
    "OnlyIndexFilenameWhenIndexingContent";
// "Languages" of a location from a definition: one element per language ("en", …) holding
// its label and comments.
inline constexpr const char* languagesEnglish = "en";
inline constexpr const char* languageLabel = "Label";
inline constexpr const char* languageName = "Name";  // older form of "Label"
inline constexpr const char* languageComments = "Comments";
inline constexpr const char* languageDescription = "Description";  // older form of "Comments"

// The status tree of "GetIndexStatus".
inline constexpr const char* indexStatus = "IndexStatus";
inline constexpr const char* statusStatus = "Status";
inline constexpr const char* statusTask = "Task";
inline constexpr const char* statusItemsDone = "ItemsDone";
inline constexpr const char* statusItemsTotal = "ItemsTotal";
inline constexpr const char* statusTimeRemaining = "TimeRemaining";
inline constexpr const char* statusItemsNextPhase = "ItemsNextPhase";
inline constexpr const char* statusLastCrawled = "LastCrawled";
inline constexpr const char* statusNextExtracted = "NextExtracted";
inline constexpr const char* statusOrphanFilesNotPruned = "OrphanFilesNotPruned";
inline constexpr const char* statusFirstUpdateDate = "FirstUpdateDate";
inline constexpr const char* statusLastUpdateDate = "LastUpdateDate";
inline constexpr const char* statusDocumentCount = "DocumentCount";
inline constexpr const char* statusIndexSizeKB = "IndexSizeKB";
inline constexpr const char* statusIndexCompactSizeKB = "IndexCompactSizeKB";
inline constexpr const char* statusIndexContentsSizeKB = "IndexContentsSizeKB";
inline constexpr const char* statusIndexRawFilesSizeKB = "IndexRawFilesSizeKB";
inline constexpr const char* statusArchiveStatus = "ArchiveStatus";
inline constexpr const char* statusCompactStatus = "CompactStatus";
inline constexpr const char* statusLastArchiveDate = "LastArchiveDate";
inline constexpr const char* statusCurrentArchiveSizeKB = "CurrentArchiveSizeKB";
inline constexpr const char* statusMissingDiskSpaceForCompact = "MissingDiskSpaceForCompact";
inline constexpr const char* statusSanityFlags = "SanityFlags";
inline constexpr const char* statusPathsHavingPrivilegeError = "PathsHavingPrivilegeError";
inline constexpr const char* statusArchiveUploadStatus = "ArchiveUploadStatus";
inline constexpr const char* statusArchiveUploaderErrorKind = "ArchiveUploaderErrorKind";
inline constexpr const char* statusArchiveUploaderLibcurlError = "ArchiveUploaderLibcurlError";
inline constexpr const char* statusArchiveUploaderLibcurlErrorDescription =
    "ArchiveUploaderLibcurlErrorDescription";
inline constexpr const char* statusArchiveUploaderBytesDone = "ArchiveUploaderBytesDone";
inline constexpr const char* statusArchiveUploaderBytesTotal = "ArchiveUploaderBytesTotal";

// ---- Reply codes
// The integer "Error" of a query reply: of "FoundDocuments" and the document commands' replies
// (1 to 5), of "LoginResult" (3000 and above). 0 is success in both.
enum Error : int32_t {
  kNoError = 0,
  kSearchErrorSyntax = 1,         // a term the query parser cannot read
  kSearchErrorNoLocation = 2,     // the index has no indexed location
  kSearchErrorRefused = 3,        // the index engine refused the search (a bound of its own,
                                  // a regular expression it cannot read, its time-out)
  kSearchErrorNoStoredTexts = 4,  // the index engine has no stored texts to search
  kSearchErrorOther = 5,          // any other fault of the search (the indexer logs it)
  kLoginOK = 0,
  kLoginRefused = 3000,           // neither a user name nor a password hash was given
  kLoginNotAuthenticated = 3001,  // what was given did not authenticate
  kLoginNotAdmin = 3002,          // administrator rights asked for and not held
  kLoginTooManyAttempts = 3003,   // logins of this name held back for a while (other servers)
  kLoginIndexNotAllowed = 3004,   // authenticated, but not allowed on this index
};

// "LoginType" of "IndexInfo".
enum LoginType : int32_t {
  kLoginTypeAnonymous = 1,
  kLoginTypeUsers = 2,
  kLoginTypeNone = 3,
};

// "Status" of "IndexStatus": the indexer's state (the number goes on the wire).
enum class StatusKind : int32_t {
  kDisconnected = 0,
  kDiskFull = 1,
  kIdle = 100,
  kCrawling = 200,
  kIndexing = 201,
  kUpdating = 202,
  kCommitting = 203,
};

// "Task" of "IndexStatus": what the indexer thread does inside the engine.
using Task = int32_t;
inline constexpr Task kTaskNone = 0;
inline constexpr Task kTaskSorting = 1;
inline constexpr Task kTaskCommitting = 2;

}  // namespace QuorvalProtocol
