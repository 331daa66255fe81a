// FilteringCategories: the subcategories a search's rows are narrowed to, kept by key so that
// they outlive the category tree they were picked from, and the operator of each root (every
// subcategory, or any one of them, for the roots where a document may lie in several).
//
// A value held by its Search; guarded by the engine lock like the search.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "SearchCategories.h"

struct SearchMatch;

class FilteringCategories {
 public:
  // Each returns whether the list changed: false for a root, a category already there (Add),
  // one not there (Remove) or a root whose subcategories combine one way only (SetUseOr).
  bool Add(const QVCategoryOpaque* category);
  bool Remove(const QVCategoryOpaque* category);
  bool SetUseOr(const std::string& rootKey, bool useOr);
  bool Contains(const QVCategoryOpaque* category) const;
  bool UseOr(const std::string& rootKey) const;
  bool Empty() const { return mFiltering.empty(); }

  // Whether a match lies in the subcategories of every root (with creation dates or not).
  bool Passes(const SearchMatch& match, bool useCreation) const;

  // The list as a bookmark keeps it, one "root\tkey\tfirst\tend" each, and back (replacing
  // the list; items of another form are left out).
  std::vector<std::string> Encoded() const;
  void SetEncoded(const std::vector<std::string>& encoded);

 private:
  std::vector<FilteringCategory> mFiltering;
  std::map<std::string, bool> mUseOr;
};
