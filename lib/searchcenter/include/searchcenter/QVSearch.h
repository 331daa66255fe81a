// QVSearch: engine searches over the checked sources, their matches (infos, excerpts,
// contents, Spotlight attributes), categories, suggestions and bookmarks.
//
// Conventions: QVTypes.h. A search belongs to the engine from QVNewSearch to QVReleaseSearch;
// its callback (off the main thread) says that results, progress or an answer arrived, which
// the application then reads on the main thread with the getters below. Getters asked with
// flag 0 answer at once from what has arrived (false while it is missing).
#pragma once

#include "searchcenter/QVTypes.h"

// ==== Searches =========================================================================
// A new, empty search. sortCriterion and descending order the matches; dateKind chooses the
// date of QVGetMatchInfos (modification or creation). callback may be null.
QVSearchRef QVNewSearch(QVSearchCenterRef center, uint32_t sortCriterion, bool descending,
                        uint32_t dateKind, QVSearchNotificationCallback callback, void* context);
void QVReleaseSearch(QVSearchRef search);
void QVAbortSearch(QVSearchRef search);
// Empties sources, queries, filters and the search folder.
void QVResetSearch(QVSearchRef search);
void QVSearchAddSource(QVSearchRef search, QVSourceRef source);
void QVSetSimpleSearchString(QVSearchRef search, const char* text, uint32_t fields);
void QVAddComplexSearchString(QVSearchRef search, uint32_t fields, uint32_t queryOperator,
                              uint32_t proximity, uint32_t ignoreMask, const char* text);
void QVAddTextFilter(QVSearchRef search, int32_t filterKind, int32_t filterOperator,
                     int32_t filterIgnoreMask, int32_t filterRegexOptions,
                     int32_t filterRegexResultOperator, const char* filterRegexResultValue,
                     const char* filterString, const char* filterTokenSeparator);
void QVAddDateFilter(QVSearchRef search, int32_t filterKind, int32_t filterOperator,
                     int32_t ageInSeconds, int64_t date, int64_t dateRangeStart,
                     int64_t dateRangeEnd);
void QVAddFileTypeFilter(QVSearchRef search, uint32_t fileType);
void QVSetSearchFilterByPath(QVSearchRef search, const char* path);
// Starts the search (any: any criterion rather than all of them).
void QVPerformSearch(QVSearchRef search, bool any, uint32_t maxResults, double timeout);
// Sorts the matches again and refreshes the categories.
void QVRefineSearch(QVSearchRef search, uint32_t sortCriterion, bool descending, uint32_t dateKind);
// Makes target the combination of the matches of a and b, a document being the same when
// found by the same source (operator: 0 and, 1 or, 2 and not, 3 exclusive or).
void QVMergeSearches(QVSearchRef a, QVSearchRef b, uint32_t mergeOperator, QVSearchRef target);
// The search that has new results, or null.
QVSearchRef QVGetSearchWithResults(QVSearchCenterRef center);
bool QVGetSearchProgress(QVSearchRef search, uint32_t* phase, float* fraction);
// The ten match counts (each may be null): listed, further, upToFlag, outsideFolder,
// ranked, excerptsAvailable, spotlightAvailable, finished, status, statusIndexName.
void QVCountMatches(QVSearchRef search, int32_t* listed, int32_t* further, uint8_t* upTo,
                    int32_t* outsideFolder, uint8_t* ranked, uint8_t* excerpts,
                    uint8_t* spotlightAttributes, uint8_t* finished, int32_t* status,
                    const char** statusIndexName);

// ==== Matches ==========================================================================
void QVRequestMatchesInfos(QVSearchRef search, int32_t firstRow, int32_t lastRow);
bool QVIsMatchesInfoAvailable(QVSearchRef search, int32_t* firstRow, int32_t* lastRow);
// How much the caller asked of QVRequestMatchesInfos for this search since it was made: the
// calls (ranges) and the rows they named within the listed rows. For measuring a result
// view's requests against the rows it shows.
void QVCountMatchesInfosRequests(QVSearchRef search, uint64_t* ranges, uint64_t* rows);
// The infos of one row; flag 0 answers at once, 1 may wait for them. Returns true when the
// outputs were set.
bool QVGetMatchInfos(QVSearchRef search, int32_t row, int32_t flag, int32_t* rank,
                     const char** path, const char** title, const char** displayName,
                     const char** author, int32_t* date, uint64_t* size, int32_t* itemKind,
                     QVSourceRef* source, uint64_t* documentID, void* reserved11, void* reserved12,
                     const char** tags, int32_t* label);
void QVRequestMatchesExcerpts(QVSearchRef search, int32_t firstRow, int32_t lastRow, int32_t words);
bool QVGetMatchExcerpt(QVSearchRef search, int32_t row, const char** excerpt);
bool QVGetMatchSpotlightAttributes(QVSearchRef search, int32_t row, const char** attributes);
// Asks for the content of one row; the answer is read with QVGetMatchContent. Returns the
// request tag.
uint32_t QVRequestMatchContent(QVSearchRef search, int32_t row, int32_t options, bool withMetadata);
bool QVGetMatchContent(QVSearchRef search, uint32_t* tag, int32_t* sourceID, uint64_t* documentID,
                       const char** path, const char** text, const char** title,
                       const char** displayName, const char** people, const char** keywords,
                       const char** otherMetadata, const char** spotlightMetadata,
                       const char** tags);

// ==== Suggestions ======================================================================
uint32_t QVRequestPartialWordSuggestions(QVSearchRef search, QVSourceRef source, const char* word,
                                         bool startingWith, uint32_t maxEditDistance,
                                         uint32_t count, float rankFactor);
bool QVGetPartialWordSuggestions(QVSearchRef search, uint32_t* tag,
                                 std::vector<std::string>* words);
uint32_t QVRequestQuerySuggestion(QVSearchRef search, uint32_t maxEditDistance, float rankFactor);
bool QVGetQuerySuggestion(QVSearchCenterRef center, uint32_t* tag, std::string* wordToReplace,
                          std::string* proposedWord);

// ==== Categories =======================================================================
int32_t QVCountRootCategories(QVSearchRef search);
QVCategoryRef QVGetRootCategory(QVSearchRef search, int32_t index);
int32_t QVCountSubCategories(QVCategoryRef category, uint8_t* sorted);
QVCategoryRef QVGetSubcategory(QVCategoryRef category, int32_t index);
void QVGetCategoryInfos(QVCategoryRef category, const char** key, uint8_t* expanded, int32_t* count,
                        uint8_t* flexibleOperator, uint8_t* useOr);
void QVGetSubcategoryInfos(QVCategoryRef category, const char** key, int32_t* count,
                           int32_t* reserved3, float* relevance, int32_t* reserved5,
                           uint8_t* hasSubcategories, uint8_t* descend, uint8_t* filtering,
                           uint8_t* expanded, int32_t* firstSecond, int32_t* endSecond);
void QVSetCategoryExpanded(QVCategoryRef category, bool expanded);
void QVSetCategoryUseOrOperator(QVCategoryRef category, bool useOr);
// Return whether the search's filtering categories changed.
bool QVSearchAddFilteringCategory(QVSearchRef search, QVCategoryRef category);
bool QVSearchRemoveFilteringCategory(QVSearchRef search, QVCategoryRef category);
void QVSetFilteringCategoriesFromBookmark(QVSearchRef search, const QVBookmark* bookmark);

// ==== Bookmarks ========================================================================
// kind 0 the folders of saved searches (the history folder first), 1 the search templates,
// 2 the user's search bookmarks; the list belongs to the engine and stays valid until the
// next QVAddBookmark or QVSetBookmarks of that kind.
const std::vector<QVBookmark*>* QVGetBookmarks(QVSearchCenterRef center, int32_t kind);
// Appends a copy of bookmark to the list of kind (1 or 2; the history is the engine's own).
// The settings file keeps it from its next write.
void QVAddBookmark(QVSearchCenterRef center, int32_t kind, const QVBookmark* bookmark);
// The list of kind (1 or 2) becomes copies of bookmarks, in that order (an edited list).
void QVSetBookmarks(QVSearchCenterRef center, int32_t kind, const std::vector<QVBookmark>& bookmarks);
// Fills bookmark from the search (name: null keeps the bookmark's name).
void QVSetBookmarkFromSearch(QVSearchRef search, const char* name, QVBookmark* bookmark);
