/*
 * Sorts matches into a tree of categories by folder, age, label, language, extension and type, and
 * tests single matches against a chosen category. Build does it in one pass of steps:
 * BuildLocations nests the folders, a shared counter fills the one-value roots, ages go through
 * fixed day buckets, and open states and relative ranks are set once the nodes exist. For label,
 * language, extension and type, Contains forms the key again from the match, so a change to a
 * key's form has to be made in both places. The nodes belong to mNodes and the tree links them by
 * plain pointers.
 */
#include "SearchCategories.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <ctime>
#include <map>

namespace {

constexpr int64_t kDay = 86400;

// Day 0 is today, so the bucket with firstDay 7 and endDay 14 holds what is 7 to 13 days old.
struct Bucket {
  std::string key;
  int64_t firstDay;  // days ago, inclusive
  int64_t endDay;    // exclusive
};

// The date buckets, most recent first: the last seven days, then weeks, months and years.
const std::vector<Bucket>& Buckets() {
  // Each bucket starts where the one before ends, so a day count from 0 up falls into one bucket
  // only: weeks cover days 7 to 27, months of 30 days 28 to 357, years of 365 days 358 to 3642,
  // and the last bucket the rest. Changing one length means moving all later ones.
  static const std::vector<Bucket> sBuckets = [] {
    std::vector<Bucket> list;
    char key[96];
    for (int d = 0; d < 7; ++d) {
      std::snprintf(key, sizeof key, "%s%dDaysAgo!", CategoryKeys::kAge, d);
      list.push_back({key, d, d + 1});
    }
    for (int w = 1; w <= 3; ++w) {
      std::snprintf(key, sizeof key, "%s%dWeeksAgo!", CategoryKeys::kAge, w);
      list.push_back({key, 7 * w, 7 * w + 7});
    }
    for (int m = 1; m <= 11; ++m) {
      std::snprintf(key, sizeof key, "%s%dMonthsAgo!", CategoryKeys::kAge, m);
      list.push_back({key, 28 + 30 * (m - 1), 28 + 30 * m});
    }
    for (int y = 1; y <= 9; ++y) {
      std::snprintf(key, sizeof key, "%s%dYearsAgo!", CategoryKeys::kAge, y);
      list.push_back({key, 358 + 365 * (y - 1), 358 + 365 * y});
    }
    // This end marks the bucket as open; RangeOf recognises it by the same value.
    list.push_back({std::string(CategoryKeys::kAge) + "10OrMoreYearsAgo!", 358 + 365 * 9,
                    INT64_MAX / kDay});
    return list;
  }();
  return sBuckets;
}

// The first second of the local day of `now`.
int64_t StartOfDay(int64_t now) {
  const time_t t = time_t(now);
  struct tm local {};
  localtime_r(&t, &local);
  local.tm_hour = 0;
  local.tm_min = 0;
  local.tm_sec = 0;
  // Lets mktime work out whether summer time applies at midnight, which can differ from the time
  // of `now` on a day when the clocks change.
  local.tm_isdst = -1;
  return int64_t(mktime(&local));
}

int64_t Clamp32(int64_t v) { return std::clamp<int64_t>(v, INT32_MIN, INT32_MAX); }

// Turns days ago into seconds, `first` inclusive and `end` exclusive. Today (0 to 1) gives
// midnight up to midnight + 86400; the first week bucket (7 to 14) gives midnight - 13 days up to
// midnight - 6 days. The open last bucket starts at INT32_MIN.
void RangeOf(const Bucket& b, int64_t midnight, int64_t* first, int64_t* end) {
  const int64_t lastDay = b.endDay >= INT64_MAX / kDay ? INT32_MAX / kDay * 2 : b.endDay;
  *first = Clamp32(midnight - (lastDay - 1) * kDay);
  *end = Clamp32(midnight - (b.firstDay - 1) * kDay);
  if (b.endDay >= INT64_MAX / kDay) *first = INT32_MIN;
}

// Type 5 gives the type prefix followed by "0!5!".
std::string TypeKey(int32_t type) {
  return std::string(CategoryKeys::kType) + "0!" + std::to_string(type) + "!";
}

// The slash after the prefix is required, so "/a/bc" is not under "/a/b". A folder other than "/"
// is not under itself, which is why callers test for equality separately. "/" needs its own case
// because it already ends in the slash.
bool UnderFolder(const std::string& path, const std::string& folder) {
  if (folder == "/") return !path.empty() && path[0] == '/';
  return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
         path[folder.size()] == '/';
}

// Equal counts are ordered by key, so the order does not depend on how the matches arrived.
void SortByCount(std::vector<QVCategoryOpaque*>& list) {
  std::stable_sort(list.begin(), list.end(), [](const QVCategoryOpaque* a, const QVCategoryOpaque* b) {
    if (a->count != b->count) return a->count > b->count;
    return a->key < b->key;
  });
}

// Ranks are relative to the strongest sibling, not to the whole tree: sums of 30 and 15 give 1 and
// 0.5. When no sum is above zero, all get 0 and nothing is divided.
void Relativize(std::vector<QVCategoryOpaque*>& list) {
  double top = 0;
  for (const QVCategoryOpaque* c : list) top = std::max(top, c->cumulatedRank);
  for (QVCategoryOpaque* c : list) {
    c->relevance = top > 0 ? float(c->cumulatedRank / top) : 0.0f;
    Relativize(c->children);
  }
}

}  // namespace

// Each node is allocated on its own, so the returned pointer stays good while mNodes grows. mOwner
// has to be set before the first call.
QVCategoryOpaque* SearchCategories::NewNode(const std::string& key, const std::string& rootKey,
                                            bool root) {
  auto node = std::make_unique<QVCategoryOpaque>();
  node->key = key;
  node->rootKey = rootKey;
  node->root = root;
  node->search = mOwner;
  mNodes.push_back(std::move(node));
  return mNodes.back().get();
}

bool SearchCategories::IsRoot(const QVCategoryOpaque* category) const {
  return std::find(mRoots.begin(), mRoots.end(), category) != mRoots.end();
}

// Location is the one root where a match can count in several subcategories, a folder and those
// above it.
bool SearchCategories::FlexibleOperator(const std::string& rootKey) {
  return rootKey == CategoryKeys::kLocation;
}

// The range is worked out anew for the day of `now`, so the same key moves on with the calendar.
// For an unknown key the outputs are left untouched.
bool SearchCategories::BucketRange(const std::string& key, int64_t now, int64_t* first,
                                   int64_t* end) {
  for (const Bucket& b : Buckets()) {
    if (b.key == key) {
      RangeOf(b, StartOfDay(now), first, end);
      return true;
    }
  }
  return false;
}

void SearchCategories::BuildLocations(QVCategoryOpaque* root,
                                      const std::vector<SearchMatch>& matches) {
  // The folders below the deepest folder that holds every match.
  std::string common;
  bool first = true;
  for (const SearchMatch& m : matches) {
    const std::string folder = m.Folder();
    if (first) {
      common = folder;
      first = false;
      continue;
    }
    // Shortens `common` one folder at a time until it holds this match too: "/a/b/c" meeting
    // "/a/b/d" becomes "/a/b".
    while (!common.empty() && common != folder && !UnderFolder(folder, common)) {
      const size_t slash = common.rfind('/');
      common = slash == std::string::npos || slash == 0 ? (common == "/" ? "" : "/")
                                                        : common.substr(0, slash);
    }
  }
  std::map<std::string, QVCategoryOpaque*> byFolder;
  for (const SearchMatch& m : matches) {
    const std::string folder = m.Folder();
    // The chain of folders from just below `common` down to the match's own folder.
    std::vector<std::string> chain;
    for (std::string f = folder; !f.empty(); ) {
      chain.push_back(f);
      // With `common` "/a/b", a match in "/a/b/c/d" gives the chain "/a/b/c/d", "/a/b/c". A match
      // directly in "/a/b" gives "/a/b" itself, which then stands beside its subfolders.
      if (f == common || !UnderFolder(f, common)) break;
      const size_t slash = f.rfind('/');
      if (slash == std::string::npos) break;
      const std::string up = slash == 0 ? "/" : f.substr(0, slash);
      if (up == common) break;
      f = up;
    }
    QVCategoryOpaque* parent = root;
    // Walked from the top folder down, so the parent exists before its child. Every folder on the
    // way counts the match, and so a folder's count includes those of its subfolders.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
      QVCategoryOpaque*& node = byFolder[*it];
      if (!node) {
        node = NewNode(*it, root->key, false);
        parent->children.push_back(node);
      }
      node->count += 1;
      node->cumulatedRank += m.rank;
      parent = node;
    }
  }
  std::vector<QVCategoryOpaque*> stack(root->children.begin(), root->children.end());
  SortByCount(root->children);
  while (!stack.empty()) {
    QVCategoryOpaque* node = stack.back();
    stack.pop_back();
    SortByCount(node->children);
    stack.insert(stack.end(), node->children.begin(), node->children.end());
  }
}

void SearchCategories::Build(Search* owner, const std::vector<SearchMatch>& matches, int64_t now,
                             bool useCreation) {
  mOwner = owner;
  // Whether a category is open is the user's choice: it outlives the tree, as the filtering
  // categories do (a refinement rebuilds the tree at once).
  for (const auto& node : mNodes) mExpanded[{node->rootKey, node->key}] = node->expanded;
  // The previous tree is kept until the next Build, so category pointers handed out before survive
  // one rebuild.
  mPreviousNodes = std::move(mNodes);
  mNodes.clear();
  mRoots.clear();
  if (matches.empty()) return;

  QVCategoryOpaque* location = NewNode(CategoryKeys::kLocation, CategoryKeys::kLocation, true);
  BuildLocations(location, matches);

  // The one-value roots: each match counts in exactly one subcategory of each.
  QVCategoryOpaque* age = NewNode(CategoryKeys::kAge, CategoryKeys::kAge, true);
  QVCategoryOpaque* label = NewNode(CategoryKeys::kLabel, CategoryKeys::kLabel, true);
  QVCategoryOpaque* language = NewNode(CategoryKeys::kLanguage, CategoryKeys::kLanguage, true);
  QVCategoryOpaque* extension = NewNode(CategoryKeys::kExtension, CategoryKeys::kExtension, true);
  QVCategoryOpaque* type = NewNode(CategoryKeys::kType, CategoryKeys::kType, true);
  std::map<std::string, QVCategoryOpaque*> index;
  auto count = [&](QVCategoryOpaque* root, const std::string& key, const SearchMatch& m) {
    // One map serves four roots, which relies on each key starting with its root's own prefix.
    QVCategoryOpaque*& node = index[key];
    if (!node) {
      node = NewNode(key, root->key, false);
      root->children.push_back(node);
    }
    node->count += 1;
    node->cumulatedRank += m.rank;
  };
  const int64_t midnight = StartOfDay(now);
  const std::vector<Bucket>& buckets = Buckets();
  std::vector<int32_t> bucketCounts(buckets.size(), 0);
  std::vector<double> bucketRanks(buckets.size(), 0);
  for (const SearchMatch& m : matches) {
    // A date in the future is taken as now, so it counts as today instead of giving a negative
    // age.
    const int64_t date = std::min(useCreation ? m.created : m.modified, now);
    // Rounds up to whole days before today: a date at midnight gives 86399 / 86400 = 0, one second
    // earlier gives 86400 / 86400 = 1.
    const int64_t ago = (midnight + kDay - 1 - date) / kDay;
    for (size_t b = 0; b < buckets.size(); ++b) {
      if (ago >= buckets[b].firstDay && ago < buckets[b].endDay) {
        bucketCounts[b] += 1;
        bucketRanks[b] += m.rank;
        break;
      }
    }
    // A match without a label, language or extension, or with a type outside 0 to 19, adds nothing
    // to that root.
    if (m.label >= 1 && m.label <= 7) {
      count(label, std::string(CategoryKeys::kLabel) + std::to_string(m.label) + "!", m);
    }
    if (!m.language.empty()) count(language, std::string(CategoryKeys::kLanguage) + m.language, m);
    const std::string ext = m.Extension();
    if (!ext.empty()) count(extension, std::string(CategoryKeys::kExtension) + ext + "!", m);
    if (m.itemType >= 0 && m.itemType <= 19) count(type, TypeKey(m.itemType), m);
  }
  // Nodes are made in bucket order and `age` is left out of the sorting below, so ages stay most
  // recent first whatever their counts.
  for (size_t b = 0; b < buckets.size(); ++b) {
    if (bucketCounts[b] == 0) continue;
    QVCategoryOpaque* node = NewNode(buckets[b].key, age->key, false);
    node->count = bucketCounts[b];
    node->cumulatedRank = bucketRanks[b];
    RangeOf(buckets[b], midnight, &node->firstSecond, &node->endSecond);
    age->children.push_back(node);
  }
  for (QVCategoryOpaque* root : {label, language, extension, type}) SortByCount(root->children);
  for (const auto& node : mNodes) {
    const auto it = mExpanded.find({node->rootKey, node->key});
    // A root shows its subcategories until the user closes it; a subcategory is closed.
    node->expanded = it != mExpanded.end() ? it->second : node->root;
  }
  for (QVCategoryOpaque* root : {location, age, label, language, extension, type}) {
    root->count = int32_t(matches.size());
    Relativize(root->children);
    // A root with no subcategories is not listed, so IsRoot is false for it.
    if (!root->children.empty()) mRoots.push_back(root);
  }
}

bool SearchCategories::Contains(const FilteringCategory& category, const SearchMatch& match,
                                bool useCreation) {
  const std::string& root = category.rootKey;
  const std::string& key = category.key;
  if (root == CategoryKeys::kLocation) {
    const std::string folder = match.Folder();
    return folder == key || UnderFolder(folder, key);
  }
  if (root == CategoryKeys::kAge) {
    const int64_t date = useCreation ? match.created : match.modified;
    // An end cut off at INT32_MAX by Clamp32 is treated as no end at all.
    if (category.endSecond >= INT32_MAX && date >= category.firstSecond) return true;
    return date >= category.firstSecond && date < category.endSecond;
  }
  if (root == CategoryKeys::kLabel) {
    return key == std::string(CategoryKeys::kLabel) + std::to_string(match.label) + "!";
  }
  if (root == CategoryKeys::kLanguage) return key == std::string(CategoryKeys::kLanguage) + match.language;
  if (root == CategoryKeys::kExtension) {
    return key == std::string(CategoryKeys::kExtension) + match.Extension() + "!";
  }
  if (root == CategoryKeys::kType) return key == TypeKey(match.itemType);
  // A category of an unknown root contains no match.
  return false;
}
