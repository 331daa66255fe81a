// SearchEngineCalls: the engine calls a search tab makes to run its search (and to tell the
// indexes of files its commands moved), behind one
// object so that a test can record their order around the real engine. The shared object
// forwards each call to the engine unchanged. Main thread only.
#pragma once

#include <string>
#include <vector>

#include "searchcenter/QVTypes.h"

class SearchEngineCalls {
public:
  virtual ~SearchEngineCalls() = default;
  // The object the tabs use (the plain engine unless a test installed its own).
  static SearchEngineCalls& shared();
  // Installs `calls` (null: the plain engine again); the caller keeps ownership.
  static void setShared(SearchEngineCalls* calls);

  virtual QVSearchRef newSearch(QVSearchCenterRef center, uint32_t sortCriterion, bool descending,
                                uint32_t dateKind, QVSearchNotificationCallback callback,
                                void* context);
  virtual void releaseSearch(QVSearchRef search);
  virtual void abortSearch(QVSearchRef search);
  virtual void resetSearch(QVSearchRef search);
  virtual bool addSource(QVSearchRef search, QVSourceRef source);
  virtual void setSimpleSearchString(QVSearchRef search, const char* text, uint32_t fields);
  virtual void addComplexSearchString(QVSearchRef search, const QVQuery& query);
  virtual void addTextFilter(QVSearchRef search, const QVFilter& filter);
  virtual void addDateFilter(QVSearchRef search, const QVFilter& filter);
  virtual void addFileTypeFilter(QVSearchRef search, uint32_t fileType);
  virtual void setSearchFilterByPath(QVSearchRef search, const char* path);
  virtual void performSearch(QVSearchRef search, bool any, uint32_t maxResults, double timeout);
  // Narrowing a search without a new query: its filtering categories, then a refinement.
  virtual bool searchAddFilteringCategory(QVSearchRef search, QVCategoryRef category);
  virtual bool searchRemoveFilteringCategory(QVSearchRef search, QVCategoryRef category);
  virtual void refineSearch(QVSearchRef search, uint32_t sortCriterion, bool descending, uint32_t dateKind);
  virtual bool getSearchProgress(QVSearchRef search, uint32_t* phase, float* fraction);
  virtual void registerSourceNotification(QVSearchCenterRef center,
                                          QVSourceNotificationCallback callback, void* context);
  virtual void unregisterSourceNotification(QVSearchCenterRef center, void* context);
  // Files moved, renamed or changed: the indexes that cover the paths update them (the
  // commands on found files).
  virtual bool updatePathsForRelevantCollections(QVSearchCenterRef center, QVServerSettingsRef server,
                                                 const std::vector<std::string>& paths);
  virtual void updatePathForRelevantLocations(QVCollectionRef collection, const char* path);
};
