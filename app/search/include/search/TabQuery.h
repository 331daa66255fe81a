// TabQuery: what a tab's runs search for besides its sources: the criterion rows (none: the
// query field alone), "any" rather than "all" of them, the fields the query field searches
// and the search folder that limits the results. A plain value: TabSearch keeps one and
// builds every run from it.
#pragma once

#include <QString>
#include <cstdint>
#include <vector>

#include "search/CriterionRecord.h"

class TabQuery {
public:
  // The criteria (empty: the query field) and "any" rather than "all".
  void setCriteria(std::vector<CriterionRecord> criteria, bool any);
  bool hasCriteria() const { return !mCriteria.empty(); }
  const std::vector<CriterionRecord>& criteria() const { return mCriteria; }
  bool anyCriterion() const { return mAnyCriterion; }
  // Whether the engine is to match any rather than all of the criteria.
  bool matchesAny() const { return !mCriteria.empty() && mAnyCriterion; }
  // The rows the query takes in the search area (the query field counts as one).
  int countCriteria() const { return mCriteria.empty() ? 1 : int(mCriteria.size()); }
  // The field choice of the query field (a mask of fields).
  void setSearchOnFields(uint32_t mask) { mSearchOnFields = mask; }
  uint32_t searchOnFields() const { return mSearchOnFields; }
  void setSearchFolder(const QString& path) { mSearchFolder = path; }
  QString searchFolder() const { return mSearchFolder; }
  // The path filter of the search folder ("" for none).
  QString folderFilter() const;

private:
  std::vector<CriterionRecord> mCriteria;
  bool mAnyCriterion = false;
  uint32_t mSearchOnFields = 255;
  QString mSearchFolder;
};
