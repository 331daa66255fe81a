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
