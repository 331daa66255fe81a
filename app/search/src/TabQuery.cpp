#include "search/TabQuery.h"

void TabQuery::setCriteria(std::vector<CriterionRecord> criteria, bool any) {
  mCriteria = std::move(criteria);
  mAnyCriterion = any;
}

QString TabQuery::folderFilter() const {
  // The folder's own path ends with its separator, so that a sibling whose name only begins
  // with it ("Projects Old" beside "Projects") stays outside.
  return mSearchFolder.isEmpty() || mSearchFolder.endsWith('/') ? mSearchFolder : mSearchFolder + '/';
}
