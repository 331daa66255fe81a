/*
 * Gives hit highlights their colours by index, from three tables of six. The light colours follow
 * the user's soft setting, which is read again on each call; the medium ones do not.
 */
#include "preview/HighlightPalette.h"

#include "toolkit/UserDefaults.h"

namespace {
struct Rgb {
  double r, g, b;
};
constexpr Rgb kFlashy[6] = {{1, 1, 0.5}, {0.5, 1, 1}, {0.5, 1, 0.5}, {1, 0.5, 0.5}, {1, 0.5, 1}, {0.5, 0.5, 1}};
constexpr Rgb kSoft[6] = {{0.9, 0.9, 0.675}, {0.675, 0.9, 0.9}, {0.675, 0.9, 0.675},
                          {0.9, 0.675, 0.675}, {0.9, 0.675, 0.9}, {0.675, 0.675, 0.9}};
constexpr Rgb kMedium[6] = {{0.8, 0.8, 0.4}, {0.4, 0.8, 0.8}, {0.4, 0.8, 0.4}, {0.8, 0.4, 0.4}, {0.8, 0.4, 0.8}, {0.4, 0.4, 0.8}};

// The index is taken as unsigned, so that a negative one still names a colour.
QColor entry(const Rgb (&palette)[6], int64_t index) {
  // Index 7 gives entry 1. Index -1 gives entry 3, not 5, because 2^64 - 1 leaves 3 when divided
  // by 6.
  const Rgb& c = palette[uint64_t(index) % 6];
  return QColor::fromRgbF(float(c.r), float(c.g), float(c.b), 1.0f);
}

bool soft() { return UserDefaults::standardUserDefaults().boolForKey("HighlightColorSoft"); }
}  // namespace

QColor HighlightPalette::lightHighlightColor(int64_t index) { return entry(soft() ? kSoft : kFlashy, index); }

QColor HighlightPalette::mediumHighlightColor(int64_t index) { return entry(kMedium, index); }

QColor HighlightPalette::appearanceHighlightColor(int64_t index, bool darkAppearance) {
  const QColor light = lightHighlightColor(index);
  // darker(260) divides the colour's HSV value by 2.6, so 1.0 becomes about 0.38.
  return darkAppearance ? light.darker(260) : light;
}
