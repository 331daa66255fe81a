// SearchTabAppearance: what a search tab derives from the font-size preferences and the
// palette (the sidebar and result fonts, row heights, the excerpt colours of light and dark
// palettes), and the drawing helpers that result rows and thumbnails share: the icon of a
// content type, the colour badges of a file's tags and the images of the field choices.
// Main thread only (the icon cache is not locked).
#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QList>
#include <QPixmap>
#include <QPointF>
#include <QSizeF>
#include <QString>

class QMenu;
class QPainter;
class QPalette;

struct SearchTabFonts {
  // Sidebar (sources table)
  double sidebarSize = 0;
  QFont sidebarFont;
  bool smallCheckBoxes = false;  // below 12 points the check boxes are small…
  int checkBoxColumnNarrowing = 0;  // …and their column 3 points narrower
  int sidebarRowHeight = 0;
  // Result views
  double listSize = 0;
  double excerptSize = 0;
  QFont mainFont, boldFont, excerptFont, excerptBoldFont;
  double mainFontLineHeight = 0, excerptFontLineHeight = 0;
  int multiColumnRowHeight = 0;
};

namespace SearchTabAppearance {
// The fonts of the sizes "SidebarFontSize" and "ListFontSize" (0: the system size, 12
// points for results); `smallSidebar` is "NSTableViewDefaultSizeMode" 1.
SearchTabFonts fontsFor(double sidebarFontSize, double listFontSize, bool smallSidebar);
// The same from the user defaults.
SearchTabFonts currentFonts();

// Whether a palette draws light text on a dark window.
bool isDark(const QPalette& palette);
// The excerpt colours: white (dark palette) or black at alpha 0.5 and 0.75.
void excerptColors(const QPalette& palette, QColor* base, QColor* bold);

// The 16 x 16 icon of a content type (a MIME type name here); unknown or generic types
// give the fallback's icon when there is one. Cached by name for the process's life.
QIcon iconForUTI(const QString& type, const QString& fallbackType = QString());

// The tag colours (1 to 7) of a tags text (items "name\ncolour" joined by "‖ↂ‖"), in
// reverse order of the items; the label alone when no item has a colour.
QList<int> badgeColors(const QString& tags, int label);
// At most three badges, the first colour drawn last (on top), each half a badge apart.
void drawColorBadges(QPainter* painter, const QList<int>& colors, const QSizeF& size, const QPointF& at);
// A copy of the icon at `iconSize` with the badges drawn at its origin.
QPixmap addColorBadges(const QList<int>& colors, const QSizeF& badgeSize, const QPixmap& icon,
                       const QSize& iconSize);

// The image name of a field-choice tag ("SearchInContents" for 255…), empty for none.
QString fieldChoiceImageName(int tag);
// The image of that name (drawn here; the same icon each time).
QIcon fieldChoiceImage(const QString& name);
// Gives the menu's actions whose data is a field-choice tag their images.
void addIconsToMenu(QMenu* menu);
}  // namespace SearchTabAppearance
