/*
 * Turns the selected rows of a browser into a chain of listed folders, asking the engine only
 * where the chain changed. update compares each step's folder with the column held there, cuts the
 * chain at the first difference and fetches from then on through listFolder. rowLeadingToPath
 * answers the reverse question: which row to select to come nearer to a known path.
 */
#include "RemoteBrowserColumns.h"

#include <QCollator>
#include <algorithm>

#include "searchcenter/QVCollections.h"

namespace {
// The wait for one listing, in seconds.
constexpr int32_t kListingTimeout = 60;
}  // namespace

RemoteBrowserColumns::RemoteBrowserColumns(QVServerSettingsRef server, bool showInvisible, QObject* parent)
    : QObject(parent), mServer(server), mShowInvisible(showInvisible) {}

const BrowserItem* RemoteBrowserColumns::itemAt(int column, int row) const {
  if (column < 0 || row < 0 || column >= count()) return nullptr;
  const auto& items = mColumns[size_t(column)].items;
  return size_t(row) < items.size() ? &items[size_t(row)] : nullptr;
}

// Example with columns for "" and "/a" and selectedRows {2, -1}, where row 2 is the folder "/b":
// column 0 is kept, column 1 is fetched for "/b", and at c = 2 the row -1 ends the walk with two
// columns.
bool RemoteBrowserColumns::update(const std::vector<int>& selectedRows) {
  bool changed = false;
  for (size_t c = 0;; ++c) {
    std::string folder;
    if (c > 0) {
      const int row = c - 1 < selectedRows.size() ? selectedRows[c - 1] : -1;
      const BrowserItem* item = itemAt(int(c - 1), row);
      if (!item || !item->isFolder) {
        if (mColumns.size() > c) {
          mColumns.resize(c);
          changed = true;
        }
        return changed;
      }
      // Copied, since the item lives in mColumns, which changes below.
      folder = item->path;
    }
    if (c < mColumns.size() && mColumns[c].path == folder) continue;
    mColumns.resize(c);
    BrowserColumn column;
    column.items = listFolder(folder);
    column.path = std::move(folder);
    column.serial = mNextSerial++;
    mColumns.push_back(std::move(column));
    changed = true;
  }
}

void RemoteBrowserColumns::dropLast() {
  if (!mColumns.empty()) mColumns.pop_back();
}

std::vector<BrowserItem> RemoteBrowserColumns::listFolder(const std::string& folder) {
  std::vector<BrowserItem> items;
  Q_EMIT listingStarted();
  const int32_t n = QVServerGetFolderContents(mServer, folder.c_str(), kListingTimeout);
  // A count of zero or less skips the loop and gives an empty column.
  for (int32_t i = 0; i < n; ++i) {
    const char* path = nullptr;
    const char* name = nullptr;
    BrowserItem item;
    if (!QVServerGetFolderContentsItem(mServer, i, &path, &item.isFolder, &item.isFile, &item.isAlias,
                                       &item.isDiskImage, &item.isVisible, &name) ||
        !path) {
      continue;
    }
    if (!(item.isFolder || item.isFile || item.isAlias) || !(item.isVisible || mShowInvisible)) continue;
    item.path = path;
    item.name = QString::fromUtf8(name ? name : "");
    items.push_back(std::move(item));
  }
  sortByName(items);
  Q_EMIT listingFinished();
  return items;
}

void RemoteBrowserColumns::sortByName(std::vector<BrowserItem>& items) {
  QCollator collator;
  collator.setNumericMode(true);
  collator.setCaseSensitivity(Qt::CaseInsensitive);
  // Numeric mode puts "file2" before "file10"; names that compare equal keep the engine's order.
  std::stable_sort(items.begin(), items.end(), [&collator](const BrowserItem& a, const BrowserItem& b) {
    return collator.compare(a.name, b.name) < 0;
  });
}

char RemoteBrowserColumns::separatorOf(const std::string& path) {
  return path.empty() || path[0] == '/' ? '/' : '\\';
}

int RemoteBrowserColumns::rowLeadingToPath(const BrowserColumn& column, const std::string& path) {
  const char separator = separatorOf(path);
  for (int row = int(column.items.size()) - 1; row >= 0; --row) {
    const std::string& p = column.items[size_t(row)].path;
    if (p.empty() || path.compare(0, p.size(), p) != 0) continue;
    // A mere text prefix is not enough: for "/data/music" the item "/data/mus" is refused, as "i"
    // follows it, while "/data" passes with "/" next. path[p.size()] is in range because equal
    // lengths are handled first.
    if (path.size() == p.size() || p.back() == separator || path[p.size()] == separator) return row;
  }
  return -1;
}
