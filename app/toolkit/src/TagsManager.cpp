/*
 * Keeps the lists of known tags with their colours and use counts, and draws the colour badges.
 * The lists are loaded from user defaults at construction and later replaced by the result of a
 * background scan, which walks folders on one thread and reads file tags on a second pool. A
 * shared generation number marks older scans as outdated, and results are handed to the
 * application object's thread before any member changes. Lookups, prefix matching and the badge
 * functions work on the current lists without starting a scan.
 */
#include "toolkit/TagsManager.h"

#include <QCoreApplication>
#include <QDir>
#include <QMutex>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>
#include <QtConcurrent/QtConcurrentRun>
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>

#include "toolkit/FileTags.h"
#include "toolkit/UserDefaults.h"

namespace {
const char kFavoriteKey[] = "tags Finder favorite";
const char kSidebarKey[] = "tags Finder sidebar";
const char kUsedKey[] = "tags used";
const char kAllKey[] = "tags all";
const char kDictKey[] = "tags dict";

// Fill and border colours of the colour numbers 0 to 7.
const QColor sTagColors[8] = {{255, 255, 255}, {200, 200, 200}, {191, 238, 65},  {234, 182, 253},
                              {150, 211, 253}, {255, 238, 68},  {255, 139, 140}, {255, 198, 76}};
const QColor sTagBorderColors[8] = {{166, 166, 166}, {166, 166, 166}, {167, 207, 63},  {216, 125, 252},
                                    {114, 167, 207}, {232, 211, 58},  {218, 114, 115}, {255, 160, 56}};

// Maps anything outside 0 to 7 to 0, so a tag without a colour (-1) gets the first table entry
// instead of an out-of-range read.
int ValidIndex(int index) { return index >= 0 && index < 8 ? index : 0; }

// The folders of one scan are walked by one thread; the files' tags are read by up to 16.
constexpr int kTagReaders = 16;
// Number of paths collected before the readers start on them.
constexpr int kBatch = 512;
constexpr size_t kMostEntries = 2000000;  // bounds a scan of a huge home folder

// With a single thread, a newer scan waits until the older one has finished or noticed that it is
// outdated. The pool is never deleted.
QThreadPool& ScanQueue() {
  static QThreadPool* sQueue = [] {
    auto* pool = new QThreadPool;
    pool->setMaxThreadCount(1);  // one scan step after the other
    pool->setThreadPriority(QThread::LowPriority);
    return pool;
  }();
  return *sQueue;
}

// Kept apart from ScanQueue, whose one thread is occupied by the scan itself while it waits for
// these readers.
QThreadPool& ReaderPool() {
  static QThreadPool* sReaders = [] {
    auto* pool = new QThreadPool;
    pool->setMaxThreadCount(kTagReaders);
    pool->setThreadPriority(QThread::LowPriority);
    return pool;
  }();
  return *sReaders;
}

// Hands the regular files below `root` (hidden folders and links left out) to `batch` in
// groups of kBatch, so that a scan holds one group of paths at a time.
void WalkFiles(const std::string& root, size_t& entries, const std::function<bool()>& stale,
               const std::function<void(std::vector<QString>&)>& batch) {
  // An explicit stack replaces recursion, so deep folder trees cannot exhaust the thread's call
  // stack. The folder pushed last is visited first.
  std::vector<std::string> folders{root};
  std::vector<QString> files;
  files.reserve(kBatch);
  while (!folders.empty() && entries < kMostEntries && !stale()) {
    const std::string folder = folders.back();
    folders.pop_back();
    DIR* dir = opendir(folder.c_str());
    // Folders that cannot be opened are passed over and the walk goes on.
    if (!dir) continue;
    while (dirent* entry = readdir(dir)) {
      // Besides hidden entries this drops "." and "..", without which the walk would loop.
      if (entry->d_name[0] == '.') continue;
      // The counter belongs to the caller and continues across roots, so the limit holds for the
      // whole scan. The break still reaches closedir.
      if (++entries >= kMostEntries) break;
      const std::string path = folder + "/" + entry->d_name;
      unsigned char type = entry->d_type;
      // Some file systems do not report a type in the directory entry. lstat does not follow
      // links, so a link to a folder is not entered, and anything that is neither folder nor
      // regular file is treated like a link and ignored.
      if (type == DT_UNKNOWN) {
        struct stat info;
        if (lstat(path.c_str(), &info) != 0) continue;
        type = S_ISDIR(info.st_mode) ? DT_DIR : S_ISREG(info.st_mode) ? DT_REG : DT_LNK;
      }
      if (type == DT_DIR) folders.push_back(path);
      else if (type == DT_REG) files.push_back(QString::fromStdString(path));
      if (files.size() >= size_t(kBatch)) {
        batch(files);
        files.clear();
      }
    }
    closedir(dir);
  }
  // Delivers the last, incomplete group. With 1,000 files, one group of 512 was handed over in the
  // loop and 488 remain here.
  if (!files.empty() && !stale()) batch(files);
}
}  // namespace

// The number is a colour index, and -1 stands for a tag without a colour.
const QList<QPair<QString, int>>& TagsManager::builtInFinderTags() {
  static const QList<QPair<QString, int>> sTags = {
      {"Red", 6}, {"Orange", 7}, {"Yellow", 5}, {"Green", 2}, {"Blue", 4},
      {"Purple", 3}, {"Grey", 1}, {"Work", -1}, {"Home", -1}, {"Important", -1}};
  return sTags;
}

TagsManager* TagsManager::tagsManager() {
  static TagsManager* sTagsManager = new TagsManager;  // lives for the process
  return sTagsManager;
}

// The counter is shared rather than owned, so a scan still running can check it even if the
// manager is gone.
TagsManager::TagsManager() : mScanGeneration(std::make_shared<std::atomic<int>>(0)) { loadFromUserDefaults(); }

void TagsManager::loadFromUserDefaults() {
  UserDefaults& defaults = UserDefaults::standardUserDefaults();
  mFinderFavoriteTags = defaults.stringArrayForKey(kFavoriteKey);
  mFinderSidebarTags = defaults.stringArrayForKey(kSidebarKey);
  mUsedTags = defaults.stringArrayForKey(kUsedKey);
  mAllTags = defaults.stringArrayForKey(kAllKey);
  // Entries are rebuilt from the stored dictionary. A missing or non-integer field keeps the
  // default of Entry, so partly damaged data does not stop the loading.
  mTagDict.clear();
  if (auto dict = defaults.dictionaryForKey(kDictKey)) {
    for (const auto& [name, value] : *dict) {
      Entry entry;
      if (const auto* fields = value.AsDictionary()) {
        auto color = fields->find("color");
        if (color != fields->end() && color->second.AsInteger()) entry.color = int(*color->second.AsInteger());
        auto count = fields->find("occurrences");
        if (count != fields->end() && count->second.AsInteger()) entry.occurrences = int(*count->second.AsInteger());
      }
      mTagDict.insert(FromStd(name), entry);
    }
  } else {
    // First start: the built-in tags and their colours are known before the first scan.
    for (const auto& [name, color] : builtInFinderTags()) {
      mTagDict.insert(name, color >= 0 ? Entry{color, 0} : Entry{});
      // The two lists are checked separately, so a list that was already stored is not extended
      // with built-in names.
      if (!defaults.objectForKey(kSidebarKey)) mFinderSidebarTags << name;
      if (!defaults.objectForKey(kAllKey)) mAllTags << name;
    }
  }
}

void TagsManager::saveToUserDefaults() const {
  UserDefaults& defaults = UserDefaults::standardUserDefaults();
  defaults.setStringArray(kFavoriteKey, mFinderFavoriteTags);
  defaults.setStringArray(kSidebarKey, mFinderSidebarTags);
  defaults.setStringArray(kUsedKey, mUsedTags);
  defaults.setStringArray(kAllKey, mAllTags);
  CPropertyList::Dictionary dict;
  for (auto it = mTagDict.begin(); it != mTagDict.end(); ++it) {
    CPropertyList::Dictionary fields;
    // Negative values are left out, and on loading the missing field falls back to its default.
    if (it->color >= 0) fields["color"] = CPropertyList::Integer(it->color);
    if (it->occurrences >= 0) fields["occurrences"] = CPropertyList::Integer(it->occurrences);
    dict[ToStd(it.key())] = CPropertyList::MakeDictionary(std::move(fields));
  }
  defaults.setObject(kDictKey, CPropertyList::MakeDictionary(std::move(dict)));
}

void TagsManager::updateTagListIncludingAllLocalVolumes(bool allLocalVolumes, bool) {
  // The mount folders are added as plain roots. Those that do not exist fail in opendir and are
  // skipped.
  QStringList roots{QDir::homePath()};
  if (allLocalVolumes) roots << "/media" << "/mnt" << "/run/media";
  updateTagListInFolders(roots);
}

// Returns at once and does the scan in the background. The increment makes every scan started
// earlier stale, so with quick repeated calls the newest one gets to publish.
void TagsManager::updateTagListInFolders(const QStringList& roots) {
  const int generation = ++*mScanGeneration;
  auto current = mScanGeneration;
  QStringList sidebar;
  QHash<QString, Entry> finderEntries;
  for (const auto& [name, color] : builtInFinderTags()) {
    sidebar << name;
    finderEntries.insert(name, color >= 0 ? Entry{color, 0} : Entry{});
  }
  // The job may outlive this object, so it carries a guarded pointer and copies of all other data
  // instead of touching members.
  QPointer<TagsManager> self(this);
  std::vector<std::string> folders;
  // Encodes the path to the bytes the file system uses, as opendir expects.
  for (const QString& root : roots) folders.push_back(QFile::encodeName(root).toStdString());
  (void)QtConcurrent::run(&ScanQueue(), [=] {
    auto stale = [&] { return current->load() != generation; };
    size_t entries = 0;
    QHash<QString, int> counts;
    QMutex lock;
    auto count = [&](std::vector<QString>& batch) {
      // Blocks until the whole group is read, which is why WalkFiles may clear and reuse the
      // vector afterwards. Tags are read outside the lock so that file access runs in parallel,
      // and just the counting is serialized.
      QtConcurrent::blockingMap(&ReaderPool(), batch, [&](const QString& path) {
        const auto tags = FileTags::read(path);
        if (!tags || tags->isEmpty()) return;
        QMutexLocker locker(&lock);
        for (const QString& tag : *tags) ++counts[tag];
      });
    };
    for (const std::string& folder : folders) WalkFiles(folder, entries, stale, count);
    // A scan cut short by a newer one has incomplete counts and must not be published.
    if (stale()) return;
    QList<QPair<QString, int>> counted;
    for (auto it = counts.begin(); it != counts.end(); ++it) counted.append({it.key(), it.value()});
    // Most used tags come first. Equal counts keep the order in which the hash delivered them,
    // which is not alphabetical.
    std::stable_sort(counted.begin(), counted.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    QMetaObject::invokeMethod(QCoreApplication::instance(), [=] {
      // Checked again because a new scan may have started between posting this call and running
      // it.
      if (self && current->load() == generation) self->publish(sidebar, finderEntries, counted);
    }, Qt::QueuedConnection);
  });
}

// Replaces the lists as a whole, so tags no longer found on any scanned file disappear unless they
// are built in. If the scan counted Red 5 times and Trip twice, the used list is Red, Trip, and
// the full list is the built-in names followed by Trip.
void TagsManager::publish(const QStringList& sidebar, const QHash<QString, Entry>& finderEntries,
                          const QList<QPair<QString, int>>& counted) {
  mFinderFavoriteTags.clear();
  mFinderSidebarTags = sidebar;
  mTagDict = finderEntries;
  mUsedTags.clear();
  for (const auto& [name, count] : counted) {
    mUsedTags << name;
    // The lookup creates an entry for a tag that is not built in, and leaves the colour of a
    // built-in one untouched.
    mTagDict[name].occurrences = count;
  }
  mAllTags = sidebar;
  for (const QString& name : mUsedTags)
    if (!mAllTags.contains(name)) mAllTags << name;
  saveToUserDefaults();
  Q_EMIT tagListsChanged();
}

// Makes newly assigned tags available for completion without waiting for a scan. Nothing is saved
// here, and the next published scan rebuilds the lists from what it finds.
void TagsManager::updateTagListFromTags(const QStringList& tags) {
  bool added = false;
  for (const QString& name : tags) {
    if (mTagDict.contains(name)) continue;
    mAllTags << name;
    mTagDict.insert(name, Entry{});
    added = true;
  }
  if (added) Q_EMIT tagListsChanged();
}

namespace {
// Case folded, accents removed: the key of the prefix comparison.
QString FoldedForPrefix(const QString& text) {
  // Compatibility decomposition splits an accented letter into base letter and mark, and the mark
  // is then dropped. "École" becomes "ecole", so typing "ec" finds it.
  const QString decomposed = text.normalized(QString::NormalizationForm_KD);
  QString out;
  out.reserve(decomposed.size());
  for (QChar c : decomposed)
    if (c.category() != QChar::Mark_NonSpacing) out += c;
  return out.toCaseFolded();
}
}  // namespace

QStringList TagsManager::tagsMatchingPrefix(const QString& prefix) const {
  QStringList matches;
  // Every string starts with the empty string, so without this check an empty prefix would return
  // all tags.
  if (prefix.isEmpty()) return matches;
  const QString folded = FoldedForPrefix(prefix);
  for (const QString& tag : mAllTags)
    if (FoldedForPrefix(tag).startsWith(folded)) matches << tag;
  return matches;
}

int TagsManager::colorIndexForTag(const QString& tag) const {
  auto found = mTagDict.constFind(tag);
  // An unknown tag and a tag without a colour both end up at index 0.
  return found == mTagDict.constEnd() ? 0 : ValidIndex(found->color);
}

int TagsManager::occurrencesOfTag(const QString& tag) const {
  auto found = mTagDict.constFind(tag);
  return found == mTagDict.constEnd() ? 0 : std::max(0, found->occurrences);
}

QColor TagsManager::colorForIndex(int index) { return sTagColors[ValidIndex(index)]; }
QColor TagsManager::borderColorForIndex(int index) { return sTagBorderColors[ValidIndex(index)]; }

// Draws a pill shape whose corner radius is half its height. The optional white ring extends 1
// unit beyond rect, so the caller must leave room for it. The painter state is restored at the
// end.
void TagsManager::drawColorBadge(QPainter* painter, int colorIndex, bool withWhiteFrame, const QRectF& rect) {
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing, true);
  if (withWhiteFrame) {
    const QRectF ring = rect.adjusted(-1, -1, 1, 1);
    QPainterPath path;
    path.addRoundedRect(ring, ring.height() / 2, ring.height() / 2);
    painter->fillPath(path, Qt::white);
  }
  QPainterPath fill;
  fill.addRoundedRect(rect, rect.height() / 2, rect.height() / 2);
  painter->fillPath(fill, colorForIndex(colorIndex));
  // A 1 unit wide pen is centred on its path, so moving the path in by half a unit keeps the
  // border within rect.
  const QRectF inset = rect.adjusted(0.5, 0.5, -0.5, -0.5);
  QPainterPath border;
  border.addRoundedRect(inset, inset.height() / 2, inset.height() / 2);
  painter->strokePath(border, QPen(borderColorForIndex(colorIndex), 1.0));
  painter->restore();
}

const QPixmap& TagsManager::colorBadgeForColorIndex(int colorIndex) {
  // Rendered once on first use, which needs a running GUI application because pixmaps are
  // involved. Each pixmap has 20 pixels at ratio 2, which makes a badge of 10 by 10 logical units
  // that stays sharp on high-resolution screens.
  static const std::vector<QPixmap> sBadgeImages = [] {
    std::vector<QPixmap> images;
    for (int i = 0; i < 8; ++i) {
      QPixmap pixmap(20, 20);
      pixmap.setDevicePixelRatio(2.0);
      pixmap.fill(Qt::transparent);
      QPainter painter(&pixmap);
      drawColorBadge(&painter, i, false, QRectF(0, 0, 10, 10));
      painter.end();
      images.push_back(pixmap);
    }
    return images;
  }();
  return sBadgeImages[size_t(ValidIndex(colorIndex))];
}
