/*
 * Makes the picture of a match: an icon chosen by file extension, with colour badges for its tags
 * and label. Finished pictures, badges included, stay in a static cache, so matches alike in
 * extension, kind, size and badges share one. QPixmap ties this to the GUI thread.
 */
#include "search/MatchIcon.h"

#include <QHash>
#include <QIcon>
#include <QMimeDatabase>
#include <QStringList>
#include <algorithm>

#include "search/MatchInfos.h"
#include "search/SearchTabAppearance.h"
#include "shell/DisplayNames.h"
#include "toolkit/TagsManager.h"

namespace {
const QMimeDatabase& MimeDatabase() {
  static const QMimeDatabase sMimeDatabase;
  return sMimeDatabase;
}

// Adds a newline and a colour number to each tag that lacks one: a tag "Work" with colour index 4
// becomes "Work\n4". Tags that already carry a number keep it, and those with no colour above 0
// stay plain.
QString TagsWithColors(const QString& text) {
  if (text.isEmpty()) return text;
  const QString separator = QStringLiteral("‖ↂ‖");
  QStringList items = text.split(separator);
  for (QString& item : items) {
    if (item.contains('\n')) continue;
    const int color = TagsManager::tagsManager()->colorIndexForTag(item);
    if (color > 0) item += '\n' + QString::number(color);
  }
  return items.join(separator);
}

// Side 33 would give 9.9 and is raised to 10; 64 gives 19.2; from 80 upwards it stays at 24.
double BadgeSide(int side) {
  if (side <= 16) return 8;
  if (side <= 32) return 10;
  return std::clamp(side * 0.3, 10.0, 24.0);
}
}  // namespace

QList<int> MatchIcon::badgeColors(const MatchInfos& infos) {
  return SearchTabAppearance::badgeColors(TagsWithColors(infos.tags), infos.label);
}

QPixmap MatchIcon::forMatch(const MatchInfos& infos, int side) {
  QString extension;
  // Called for the extension alone; the name it returns is dropped.
  DisplayNames::displayNameForPath(infos.path, QString(), QString(), QString(), &extension);
  const QList<int> colors = badgeColors(infos);
  // One picture per type, size and badges: rows are drawn again on every scroll.
  static QHash<QString, QPixmap> sPictures;
  QString key = extension.toLower() + (infos.isFolder() ? "/d" : "/f") + QString::number(side);
  for (int color : colors) key += QChar(u'0' + color);
  const auto cached = sPictures.constFind(key);
  if (cached != sPictures.constEnd()) return *cached;
  const QString type =
      extension.isEmpty()
          ? QString()
          : MimeDatabase().mimeTypeForFile("x." + extension.toLower(), QMimeDatabase::MatchExtension).name();
  const QString fallback = infos.isFolder()                               ? QStringLiteral("inode/directory")
                           : extension == QLatin1String("olk15MsgSource") ? QStringLiteral("message/rfc822")
                                                                          : QString();
  QPixmap image;
  if (side > 16) {  // large rows and thumbnails: the theme's icon drawn at that size
    // Qt answers application/octet-stream for an extension it doesn't know; the fallback then
    // takes over. An empty fallback gives an invalid type and leaves the image null.
    const QMimeType mime =
        MimeDatabase().mimeTypeForName(type.isEmpty() || type == "application/octet-stream" ? fallback : type);
    if (mime.isValid()) {
      const QIcon large = QIcon::fromTheme(mime.iconName(), QIcon::fromTheme(mime.genericIconName()));
      if (!large.isNull()) image = large.pixmap(side, side);
    }
  }
  // Serves small rows, and larger ones for which the theme had no icon.
  if (image.isNull()) image = SearchTabAppearance::iconForUTI(type, fallback).pixmap(side, side);
  if (!colors.isEmpty()) {
    const double badge = BadgeSide(side);
    image = SearchTabAppearance::addColorBadges(colors, QSizeF(badge, badge), image, QSize(side, side));
  }
  sPictures.insert(key, image);
  return image;
}
