/*
 * Keeps one flat list of chosen subcategories and tests matches against it root by root. Passes
 * asks UseOr how the entries of a root combine, and a match must satisfy every root present in the
 * list. The operators live in a separate map that Encoded does not write and SetEncoded leaves as
 * it was.
 */
#include "FilteringCategories.h"

#include <algorithm>
#include <cstdlib>
#include <set>

#include "SearchMatch.h"

namespace {

// The seconds are left at zero, so Remove and Contains find a dated entry only if
// FilteringCategory's equality ignores them.
FilteringCategory KeyOf(const QVCategoryOpaque* category) {
  return FilteringCategory{category->rootKey, category->key, 0, 0};
}

}  // namespace

bool FilteringCategories::Add(const QVCategoryOpaque* category) {
  if (!category || category->root) return false;
  const FilteringCategory f{category->rootKey, category->key, category->firstSecond,
                            category->endSecond};
  if (std::find(mFiltering.begin(), mFiltering.end(), f) != mFiltering.end()) return false;
  mFiltering.push_back(f);
  return true;
}

bool FilteringCategories::Remove(const QVCategoryOpaque* category) {
  if (!category) return false;
  auto it = std::find(mFiltering.begin(), mFiltering.end(), KeyOf(category));
  if (it == mFiltering.end()) return false;
  mFiltering.erase(it);
  return true;
}

bool FilteringCategories::SetUseOr(const std::string& rootKey, bool useOr) {
  if (!SearchCategories::FlexibleOperator(rootKey)) return false;
  // Kept by root key, so the choice holds even while the list has no entry of that root.
  mUseOr[rootKey] = useOr;
  return true;
}

bool FilteringCategories::Contains(const QVCategoryOpaque* category) const {
  return category &&
         std::find(mFiltering.begin(), mFiltering.end(), KeyOf(category)) != mFiltering.end();
}

bool FilteringCategories::UseOr(const std::string& rootKey) const {
  // A root without a choice of operator uses OR; one with a choice uses AND until SetUseOr says
  // otherwise.
  if (!SearchCategories::FlexibleOperator(rootKey)) return true;
  auto it = mUseOr.find(rootKey);
  return it != mUseOr.end() && it->second;
}

bool FilteringCategories::Passes(const SearchMatch& match, bool useCreation) const {
  // An empty list gives no roots, so every match passes.
  std::set<std::string> roots;
  for (const FilteringCategory& f : mFiltering) roots.insert(f.rootKey);
  for (const std::string& root : roots) {
    const bool useOr = UseOr(root);
    bool any = false, all = true;
    for (const FilteringCategory& f : mFiltering) {
      if (f.rootKey != root) continue;
      const bool in = SearchCategories::Contains(f, match, useCreation);
      any = any || in;
      all = all && in;
    }
    // With two entries of one root and a match in the first only, `any` is true and `all` false:
    // OR lets it through, AND rejects it.
    if (useOr ? !any : !all) return false;
  }
  return true;
}

std::vector<std::string> FilteringCategories::Encoded() const {
  std::vector<std::string> list;
  for (const FilteringCategory& f : mFiltering) {
    list.push_back(f.rootKey + "\t" + f.key + "\t" + std::to_string(f.firstSecond) + "\t" +
                   std::to_string(f.endSecond));
  }
  return list;
}

void FilteringCategories::SetEncoded(const std::vector<std::string>& encoded) {
  mFiltering.clear();
  for (const std::string& text : encoded) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
      const size_t tab = text.find('\t', start);
      parts.push_back(
          text.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
      if (tab == std::string::npos) break;
      start = tab + 1;
    }
    // An item must split into exactly four parts, so a key holding a tab is dropped; rfind at
    // position 0 tests that the root starts with the prefix.
    if (parts.size() != 4 || parts[0].rfind(CategoryKeys::kPrefix, 0) != 0) continue;
    // atoll reads text that is no number as 0.
    FilteringCategory f{parts[0], parts[1], std::atoll(parts[2].c_str()),
                        std::atoll(parts[3].c_str())};
    if (std::find(mFiltering.begin(), mFiltering.end(), f) == mFiltering.end())
      mFiltering.push_back(f);
  }
}
