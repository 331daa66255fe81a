// TagsManager: the application's single source of tag names and colours. It knows four
// lists (favourite tags, sidebar tags, tags found on the user's files most frequent first,
// and all: the sidebar tags, then the used ones, then tags added since), the colour number
// of every known tag (0 none, 1 grey, 2 green, 3 purple, 4 blue, 5 yellow, 6 red,
// 7 orange; numbers outside 0-7 count as 0), and draws the round colour badges.
//
// The lists are rebuilt by a scan of the tagged files ("user.xdg.tags") under the home
// folder (and the local volumes' mount folders when asked), read at most 16 files at a
// time on background threads; the new lists are published on the main thread in one go and
// stored in the user defaults ("tags Finder favorite", "tags Finder sidebar", "tags used",
// "tags all", "tags dict"), so the next start has them before its scan ends. The sidebar
// list is the built-in one (there is no desktop counterpart of the Finder's). Main thread
// only, except the scan's own workers.
#pragma once

#include <QColor>
#include <QHash>
#include <QObject>
#include <QPixmap>
#include <QStringList>
#include <atomic>
#include <memory>

class QPainter;

class TagsManager : public QObject {
  Q_OBJECT
public:
  static TagsManager* tagsManager();

  // Starts a scan over the home folder, with `allLocalVolumes` also /media, /mnt and
  // /run/media (the network flag is not consulted).
  void updateTagListIncludingAllLocalVolumes(bool allLocalVolumes, bool network);
  // Starts a scan over these folders (what the method above calls).
  void updateTagListInFolders(const QStringList& roots);
  // Names without an entry are appended to the all list with an entry without colour.
  void updateTagListFromTags(const QStringList& tags);

  const QStringList& finderFavoriteTags() const { return mFinderFavoriteTags; }
  const QStringList& finderSidebarTags() const { return mFinderSidebarTags; }
  const QStringList& usedTags() const { return mUsedTags; }
  const QStringList& allTags() const { return mAllTags; }
  // Entries of the all list that begin with `prefix`, ignoring case and accents; empty for
  // an empty prefix.
  QStringList tagsMatchingPrefix(const QString& prefix) const;
  int colorIndexForTag(const QString& tag) const;
  int occurrencesOfTag(const QString& tag) const;
  static QColor colorForIndex(int index);
  static QColor borderColorForIndex(int index);
  QColor colorForTag(const QString& tag) const { return colorForIndex(colorIndexForTag(tag)); }
  QColor borderColorForTag(const QString& tag) const { return borderColorForIndex(colorIndexForTag(tag)); }

  // Draws the badge of a colour number into `rect`: a rounded (round when square) fill with
  // a half-pixel-inset border. `withWhiteFrame` first clears a ring one pixel wider.
  static void drawColorBadge(QPainter* painter, int colorIndex, bool withWhiteFrame, const QRectF& rect);
  // A cached 10 x 10 badge without frame (the same pixmap for the same number).
  static const QPixmap& colorBadgeForColorIndex(int colorIndex);

  // The built-in sidebar list: name and colour number (-1: no colour).
  static const QList<QPair<QString, int>>& builtInFinderTags();

Q_SIGNALS:
  void tagListsChanged();

private:
  struct Entry {
    int color = -1;        // -1: no colour number
    int occurrences = -1;  // -1: not counted
  };
  TagsManager();
  void loadFromUserDefaults();
  void publish(const QStringList& sidebar, const QHash<QString, Entry>& finderEntries,
               const QList<QPair<QString, int>>& counted);
  void saveToUserDefaults() const;

  QStringList mFinderFavoriteTags, mFinderSidebarTags, mUsedTags, mAllTags;
  QHash<QString, Entry> mTagDict;
  std::shared_ptr<std::atomic<int>> mScanGeneration;
};
