/*
 * Gives bookmarks deep-copy semantics: a bookmark owns its children through raw pointers, so
 * assignment frees the old subtree and clones the other one recursively, and destruction frees the
 * whole subtree.
 */
#include <ctime>

#include "searchcenter/QVTypes.h"

QVBookmark::QVBookmark() = default;

QVBookmark::QVBookmark(const QVBookmark& other) { *this = other; }

QVBookmark& QVBookmark::operator=(const QVBookmark& other) {
  // Without this check a self-assignment would delete the very children it is about to copy.
  if (this == &other) return *this;
  for (QVBookmark* child : children) delete child;
  children.clear();
  kind = other.kind;
  name = other.name;
  queries = other.queries;
  any = other.any;
  searchFolder = other.searchFolder;
  sources = other.sources;
  categories = other.categories;
  defaultTemplate = other.defaultTemplate;
  dateRun = other.dateRun;
  // A folder owns its children: they are copied, not shared.
  for (const QVBookmark* child : other.children) children.push_back(new QVBookmark(*child));
  return *this;
}

QVBookmark::~QVBookmark() {
  for (QVBookmark* child : children) delete child;
}

void QVBookmark::UpdateDateRun() { dateRun = int64_t(std::time(nullptr)); }
