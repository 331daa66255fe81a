/*
 * Works out the fonts, colours, icons and tag badges of a search tab. The font measures come from
 * two stored sizes, with system sizes as a substitute for the sidebar and 12 points for the list.
 * Icons by type and field images are drawn or looked up once and then kept in static caches
 * without a lock, so calls belong on the GUI thread, as pixmap work does. Menu icons are found in
 * two steps through one table, from tag to name and from name to image.
 */
#include "search/SearchTabAppearance.h"

#include <QAction>
#include <QApplication>
#include <QFontMetricsF>
#include <QHash>
#include <QMenu>
#include <QMimeDatabase>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QStyle>
#include <cmath>
#include <cstring>

#include "toolkit/TagsManager.h"
#include "toolkit/UserDefaults.h"

namespace {
// The system's regular font size, and its small size (two points less, at least 8).
double SystemFontSize() {
  // Qt reports a point size of -1 for a font set in pixels, hence the substitute of 10.
  const QFont font = QApplication::font();
  return font.pointSizeF() > 0 ? font.pointSizeF() : 10.0;
}
double SmallSystemFontSize() { return std::max(8.0, SystemFontSize() - 2.0); }

QFont SystemFontOfSize(double size) {
  QFont font = QApplication::font();
  font.setPointSizeF(size);
  return font;
}
QFont BoldOf(QFont font) {
  font.setBold(true);
  return font;
}
// One unit is added to the font's own line spacing, so row heights built on this value are
// slightly looser than the font asks for.
double LineHeight(const QFont& font) { return QFontMetricsF(font).lineSpacing() + 1.0; }

struct FieldChoiceImage {
  // Compared with the integer data of a menu action; negative tags are valid keys too.
  int tag;
  // Joins the two look-ups: fieldChoiceImageName() returns it and fieldChoiceImage() searches by
  // it, so names must stay unique.
  const char* name;
  const char* glyph;  // what the little badge shows
  QRgb color;
};
// One table of the field choices and their images.
constexpr FieldChoiceImage sFieldChoiceImages[] = {
    {255, "SearchInContents", "All", 0xff3b7dd8},  {254, "SearchInMetadata", "M", 0xff7a5cc7},
    {64, "SearchInName", "N", 0xff2f9e6e},         {8, "SearchInPeople", "P", 0xffd0763a},
    {16, "SearchInKeywords", "K", 0xffb8902a},     {36, "SearchInOther", "O", 0xff6d7a86},
    {128, "SearchInTags", "T", 0xffd04a5a},        {2, "SearchInFilename", "F", 0xff3a9ab0},
    {1, "SearchInContentsOnly", "C", 0xff2d62b0},  {-1, "SearchFilterByDate", "D", 0xff8a6d3b},
    {-2, "SearchFilterAdvanced", "A", 0xff555f6b}, {-3, "SearchFileType", "K", 0xff4f8a3c},
    {-4, "SearchFilterSpotlight", "S", 0xff9b59b6},
};
}  // namespace

SearchTabFonts SearchTabAppearance::fontsFor(double sidebarFontSize, double listFontSize, bool smallSidebar) {
  SearchTabFonts f;
  // A stored size of 0 means no choice was made. With a system size of 13, the small sidebar then
  // gets 11 and the normal one 13.
  f.sidebarSize = sidebarFontSize != 0.0 ? sidebarFontSize : (smallSidebar ? SmallSystemFontSize() : SystemFontSize());
  f.sidebarFont = SystemFontOfSize(f.sidebarSize);
  f.smallCheckBoxes = f.sidebarSize < 12.0;
  f.checkBoxColumnNarrowing = f.smallCheckBoxes ? 3 : 0;
  // Truncates where the list's row height rounds: a sidebar size of 13 gives 19.5 and so 19.
  f.sidebarRowHeight = int(f.sidebarSize * 1.5);
  f.listSize = listFontSize > 0 ? listFontSize : 12.0;
  // Excerpts keep a 10 to 12 ratio to the list font, rounded to a whole point: a list size of 13
  // gives 10.83 and so 11.
  f.excerptSize = std::floor(f.listSize / 12.0 * 10.0 + 0.5);
  f.mainFont = SystemFontOfSize(f.listSize);
  f.boldFont = BoldOf(f.mainFont);
  f.excerptFont = SystemFontOfSize(f.excerptSize);
  f.excerptBoldFont = BoldOf(f.excerptFont);
  f.mainFontLineHeight = LineHeight(f.mainFont);
  f.excerptFontLineHeight = LineHeight(f.excerptFont);
  // Rounds half up: 13 * 1.5 is 19.5, which becomes 20.
  f.multiColumnRowHeight = int(std::floor(f.listSize * 1.5 + 0.5));
  return f;
}

SearchTabFonts SearchTabAppearance::currentFonts() {
  UserDefaults& defaults = UserDefaults::standardUserDefaults();
  return fontsFor(defaults.doubleForKey("SidebarFontSize"), defaults.doubleForKey("ListFontSize"),
                  defaults.integerForKey("NSTableViewDefaultSizeMode") == 1);
}

bool SearchTabAppearance::isDark(const QPalette& palette) {
  // Judged by contrast within the palette, not by a fixed threshold: a window darker than its own
  // text counts as dark.
  return palette.color(QPalette::Window).lightness() < palette.color(QPalette::WindowText).lightness();
}

void SearchTabAppearance::excerptColors(const QPalette& palette, QColor* base, QColor* bold) {
  const QColor ink = isDark(palette) ? QColor(Qt::white) : QColor(Qt::black);
  *base = ink;
  // Transparency softens the ink, so the excerpt blends with whatever row background lies under
  // it; bold parts are less transparent and stand out.
  base->setAlphaF(0.5f);
  *bold = ink;
  bold->setAlphaF(0.75f);
}

QIcon SearchTabAppearance::iconForUTI(const QString& type, const QString& fallbackType) {
  static QHash<QString, QIcon> sExtensionIcons;  // never emptied
  static const QMimeDatabase sMimeDatabase;
  const QString key = type.isEmpty() ? QStringLiteral("application/octet-stream") : type;
  const QMimeType mime = sMimeDatabase.mimeTypeForName(key);
  // An unknown or generic type gives way to the fallback before the cache is consulted. The
  // fallback is passed alone, so the recursion goes one level deep at most.
  if (!fallbackType.isEmpty() && (!mime.isValid() || mime.isDefault())) return iconForUTI(fallbackType);
  auto cached = sExtensionIcons.constFind(key);
  if (cached != sExtensionIcons.constEnd()) return *cached;
  QIcon icon;
  // Tries the type's own theme icon, then its generic one; the style's file icon below covers
  // themes that have neither.
  if (mime.isValid()) icon = QIcon::fromTheme(mime.iconName(), QIcon::fromTheme(mime.genericIconName()));
  if (icon.isNull()) icon = QApplication::style()->standardIcon(QStyle::SP_FileIcon);
  icon = QIcon(icon.pixmap(16, 16));  // one 16 x 16 image, cached by size
  sExtensionIcons.insert(key, icon);
  return icon;
}

// Each tag item carries its colour number after a line break. Items without a break, or with a
// number outside 1 to 7, are skipped; text that is no number reads as 0 and drops out as well.
// Prepending reverses the order, so colours 2, 9 and 5 give the list 5, 2. The label counts only
// when no tag gave a colour.
QList<int> SearchTabAppearance::badgeColors(const QString& tags, int label) {
  QList<int> colors;
  if (!tags.isEmpty()) {
    for (const QString& item : tags.split(QStringLiteral("‖ↂ‖"))) {
      const int lineBreak = item.indexOf('\n');
      if (lineBreak < 0) continue;
      const int color = item.mid(lineBreak + 1).trimmed().toInt();
      if (color >= 1 && color <= 7) colors.prepend(color);
    }
  }
  if (colors.isEmpty() && label != 0) colors.append(label);
  return colors;
}

void SearchTabAppearance::drawColorBadges(QPainter* painter, const QList<int>& colors, const QSizeF& size,
                                          const QPointF& at) {
  // Runs backwards so that the first colour is painted last and lies on top. Indexes above 2 are
  // skipped, which leaves at most three badges, each shifted by half a width: at width 8 they
  // start at 0, 4 and 8.
  for (qsizetype k = colors.size() - 1; k >= 0; --k) {
    if (k > 2) continue;
    const QRectF rect(at.x() + double(k) * size.width() / 2.0, at.y(), size.width(), size.height());
    TagsManager::drawColorBadge(painter, colors[k], true, rect);
  }
}

QPixmap SearchTabAppearance::addColorBadges(const QList<int>& colors, const QSizeF& badgeSize, const QPixmap& icon,
                                            const QSize& iconSize) {
  const qreal ratio = icon.devicePixelRatio() > 0 ? icon.devicePixelRatio() : 1.0;
  // Scaled in device pixels to stay sharp: a 16 x 16 icon at ratio 2 becomes 32 x 32 pixels.
  // Setting the ratio before painting lets the badges be placed in logical units.
  QPixmap copy = icon.scaled(iconSize * ratio, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  copy.setDevicePixelRatio(ratio);
  QPainter painter(&copy);
  drawColorBadges(&painter, colors, badgeSize, QPointF(0, 0));
  painter.end();
  return copy;
}

QString SearchTabAppearance::fieldChoiceImageName(int tag) {
  for (const FieldChoiceImage& image : sFieldChoiceImages)
    if (image.tag == tag) return QString::fromLatin1(image.name);
  // A null name marks an unknown tag, and addIconsToMenu() then leaves the action's icon alone.
  return QString();
}

QIcon SearchTabAppearance::fieldChoiceImage(const QString& name) {
  static QHash<QString, QIcon> sImages;
  auto cached = sImages.constFind(name);
  if (cached != sImages.constEnd()) return *cached;
  QIcon icon;
  for (const FieldChoiceImage& image : sFieldChoiceImages) {
    if (name != QLatin1String(image.name)) continue;
    QPixmap pixmap(32, 32);
    // 32 pixels at ratio 2 make a 16 x 16 logical image, which is why the drawing below uses
    // coordinates up to 16.
    pixmap.setDevicePixelRatio(2.0);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing, true);
    QPainterPath path;
    path.addRoundedRect(QRectF(0.5, 0.5, 15, 15), 3.5, 3.5);
    painter.fillPath(path, QColor::fromRgba(image.color));
    QFont font = QApplication::font();
    font.setBold(true);
    // A glyph of several letters, such as "All", needs the smaller font to fit the badge.
    font.setPixelSize(std::strlen(image.glyph) > 1 ? 6 : 10);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRectF(0, 0, 16, 16), Qt::AlignCenter, QString::fromLatin1(image.glyph));
    painter.end();
    icon = QIcon(pixmap);
  }
  // Unknown names are stored as well, with a null icon, so they are not searched for again.
  sImages.insert(name, icon);
  return icon;
}

void SearchTabAppearance::addIconsToMenu(QMenu* menu) {
  if (!menu) return;
  for (QAction* action : menu->actions()) {
    bool ok = false;
    const int tag = action->data().toInt(&ok);
    // Actions without integer data are passed over, since a failed conversion would otherwise be
    // taken for tag 0.
    if (!ok || action->isSeparator()) continue;
    const QString name = fieldChoiceImageName(tag);
    if (!name.isEmpty()) action->setIcon(fieldChoiceImage(name));
  }
}
