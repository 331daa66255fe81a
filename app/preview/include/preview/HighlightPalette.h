// HighlightPalette: the colours of the hits, one per search word (its index modulo 6), so that
// a word has the same colour in the text, on its scroller mark and in its excerpt. "Light"
// colours hits on a light page, "appearance" colours follow the palette of the view (dark
// mode), "medium" colours the scroller marks. The user default "HighlightColorSoft" (read on
// every call) chooses the soft palettes. No state.
#pragma once

#include <QColor>
#include <cstdint>

namespace HighlightPalette {
QColor lightHighlightColor(int64_t index);
QColor mediumHighlightColor(int64_t index);
// Over a light window the light colours; over a dark one, darker shades of them.
QColor appearanceHighlightColor(int64_t index, bool darkAppearance);
}  // namespace HighlightPalette
