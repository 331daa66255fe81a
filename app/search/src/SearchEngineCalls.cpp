/*
 * Forwards search operations to the QV engine functions through one shared object that can be
 * replaced. A caller gets the object from shared(), creates a search with newSearch, hands the
 * returned reference to the other methods and ends with releaseSearch. The pointer to the shared
 * object is the only state, so nothing about a search is remembered here. Query and filter
 * structures are unpacked into single arguments on the way.
 */
#include "search/SearchEngineCalls.h"

#include "searchcenter/QVSearchCenterEngine.h"

namespace {
SearchEngineCalls sPlainEngine;
SearchEngineCalls* sShared = &sPlainEngine;
}  // namespace

SearchEngineCalls& SearchEngineCalls::shared() { return *sShared; }
// Null brings back the plain engine, so shared() still has an object to return. The pointer is
// borrowed: a replacement must live until another call takes its place, and references already
// taken from shared() keep naming the previous object.
void SearchEngineCalls::setShared(SearchEngineCalls* calls) { sShared = calls ? calls : &sPlainEngine; }

QVSearchRef SearchEngineCalls::newSearch(QVSearchCenterRef center, uint32_t sortCriterion,
                                         bool descending, uint32_t dateKind,
                                         QVSearchNotificationCallback callback, void* context) {
  return QVNewSearch(center, sortCriterion, descending, dateKind, callback, context);
}
void SearchEngineCalls::releaseSearch(QVSearchRef search) { QVReleaseSearch(search); }
void SearchEngineCalls::abortSearch(QVSearchRef search) { QVAbortSearch(search); }
void SearchEngineCalls::resetSearch(QVSearchRef search) { QVResetSearch(search); }
// The result is the constant true: it tells the caller that the call was made, not how the engine
// took the source.
bool SearchEngineCalls::addSource(QVSearchRef search, QVSourceRef source) {
  QVSearchAddSource(search, source);
  return true;
}
void SearchEngineCalls::setSimpleSearchString(QVSearchRef search, const char* text, uint32_t fields) {
  QVSetSimpleSearchString(search, text, fields);
}
// The text goes last here, while setSimpleSearchString sends it before the fields. The c_str()
// pointer holds for the call as long as q is left unchanged.
void SearchEngineCalls::addComplexSearchString(QVSearchRef search, const QVQuery& q) {
  QVAddComplexSearchString(search, q.searchFields, q.queryOperator, q.proximity,
                           q.exactStringIgnoreMask, q.searchString.c_str());
}
void SearchEngineCalls::addTextFilter(QVSearchRef search, const QVFilter& f) {
  QVAddTextFilter(search, f.filterKind, f.filterOperator, f.filterIgnoreMask, f.filterRegexOptions,
                  f.filterRegexResultOperator, f.filterRegexResultValue.c_str(),
                  f.filterString.c_str(), f.filterTokenSeparator.c_str());
}
// The age, the single date and the range are all sent whatever the filter kind, so no choice
// between them is made here.
void SearchEngineCalls::addDateFilter(QVSearchRef search, const QVFilter& f) {
  QVAddDateFilter(search, f.filterKind, f.filterOperator, f.ageInSeconds, f.date,
                  f.dateRangeStart, f.dateRangeEnd);
}
void SearchEngineCalls::addFileTypeFilter(QVSearchRef search, uint32_t fileType) {
  QVAddFileTypeFilter(search, fileType);
}
void SearchEngineCalls::setSearchFilterByPath(QVSearchRef search, const char* path) {
  QVSetSearchFilterByPath(search, path);
}
void SearchEngineCalls::performSearch(QVSearchRef search, bool any, uint32_t maxResults,
                                      double timeout) {
  QVPerformSearch(search, any, maxResults, timeout);
}
bool SearchEngineCalls::searchAddFilteringCategory(QVSearchRef search, QVCategoryRef category) {
  return QVSearchAddFilteringCategory(search, category);
}
bool SearchEngineCalls::searchRemoveFilteringCategory(QVSearchRef search, QVCategoryRef category) {
  return QVSearchRemoveFilteringCategory(search, category);
}
void SearchEngineCalls::refineSearch(QVSearchRef search, uint32_t sortCriterion, bool descending, uint32_t dateKind) {
  QVRefineSearch(search, sortCriterion, descending, dateKind);
}
bool SearchEngineCalls::getSearchProgress(QVSearchRef search, uint32_t* phase, float* fraction) {
  return QVGetSearchProgress(search, phase, fraction);
}
void SearchEngineCalls::registerSourceNotification(QVSearchCenterRef center,
                                                   QVSourceNotificationCallback callback,
                                                   void* context) {
  QVRegisterSourceNotification(center, callback, context);
}
// No callback is passed, so the center and the context are all that identify the registration:
// give the same context as when registering.
void SearchEngineCalls::unregisterSourceNotification(QVSearchCenterRef center, void* context) {
  QVUnregisterSourceNotification(center, context);
}

bool SearchEngineCalls::updatePathsForRelevantCollections(QVSearchCenterRef center, QVServerSettingsRef server,
                                                          const std::vector<std::string>& paths) {
  return QVUpdatePathsForRelevantCollections(center, server, paths);
}

void SearchEngineCalls::updatePathForRelevantLocations(QVCollectionRef collection, const char* path) {
  QVUpdatePathForRelevantLocations(collection, path);
}
