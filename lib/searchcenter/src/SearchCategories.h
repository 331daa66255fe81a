// SearchCategories: the categories of a search's matches, computed by the engine from the
// found documents: where they lie (Location), how old they are (AgeFlat, most recent first),
// their labels, languages, extensions and kinds. Each root holds subcategories with a count
// and a relative cumulated relevance; a Location subcategory holds its subfolders.
//
// The tree is rebuilt when the matches change; the references handed out stay valid until the
// rebuild after next (the application drops them at each refresh). Filtering categories are
// kept by key, so that they outlive the tree.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "SearchMatch.h"
#include "searchcenter/QVTypes.h"

class Search;

struct QVCategoryOpaque {
  Search* search = nullptr;  // the search whose matches it counts
  std::string key;       // the subcategory's own key (a root's key for a root)
  std::string rootKey;   // the key of its root
  bool root = false;
  int32_t count = 0;
  float relevance = 0.0f;
  bool expanded = false;
  int64_t firstSecond = 0;  // date buckets: [first, end)
  int64_t endSecond = 0;
  std::vector<QVCategoryOpaque*> children;
  double cumulatedRank = 0;  // while building
};

// One filtering subcategory: its root and key, with its date range for a bucket.
struct FilteringCategory {
  std::string rootKey;
  std::string key;
  int64_t firstSecond = 0;
  int64_t endSecond = 0;
  bool operator==(const FilteringCategory& o) const {
    return rootKey == o.rootKey && key == o.key;
  }
};

namespace CategoryKeys {
inline constexpr const char* kPrefix = "!QVCategoryKind!";
inline constexpr const char* kLocation = "!QVCategoryKind!Location!";
inline constexpr const char* kAge = "!QVCategoryKind!AgeFlat!";
inline constexpr const char* kLabel = "!QVCategoryKind!Label!";
inline constexpr const char* kLanguage = "!QVCategoryKind!Language!";
inline constexpr const char* kExtension = "!QVCategoryKind!Extension!";
inline constexpr const char* kType = "!QVCategoryKind!Type!";
}  // namespace CategoryKeys

class SearchCategories {
 public:
  // Rebuilds the tree from the matches; `now` is the time the date buckets count back from,
  // `useCreation` picks the creation date for the buckets.
  void Build(Search* owner, const std::vector<SearchMatch>& matches, int64_t now, bool useCreation);
  const std::vector<QVCategoryOpaque*>& Roots() const { return mRoots; }

  // Whether a match lies in the subcategory.
  static bool Contains(const FilteringCategory& category, const SearchMatch& match,
                       bool useCreation);
  // A root whose subcategories may be combined with all (a document lies in several
  // folders at once); the others hold one value per document and combine with any.
  static bool FlexibleOperator(const std::string& rootKey);
  // Whether the key is that of a root of this tree.
  bool IsRoot(const QVCategoryOpaque* category) const;

  // The root keys of the date buckets, for the tests: [first, end) of `key` at `now`.
  static bool BucketRange(const std::string& key, int64_t now, int64_t* first, int64_t* end);

 private:
  QVCategoryOpaque* NewNode(const std::string& key, const std::string& rootKey, bool root);
  void BuildLocations(QVCategoryOpaque* root, const std::vector<SearchMatch>& matches);

  std::vector<std::unique_ptr<QVCategoryOpaque>> mNodes, mPreviousNodes;
  std::vector<QVCategoryOpaque*> mRoots;
  // Open or closed, by (root key, key): the last state of every category seen.
  std::map<std::pair<std::string, std::string>, bool> mExpanded;
  Search* mOwner = nullptr;
};
