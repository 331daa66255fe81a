// ExcerptLengthEstimate: how many words of excerpt fit in the space a result view gives an
// excerpt, from the average widths of capitals, small letters, a space and punctuation in
// the excerpt's font. Tooltips ask for excerpts of that length. No state.
#pragma once

#include <QFont>
#include <QString>
#include <cstdint>

namespace ExcerptLengthEstimate {
// The width of the string drawn in the font divided by its number of characters.
double averageCharacterWidth(const QString& text, const QFont& font);
// The words that fit in `width` points (0 without a font or space); `averageWordLength` is
// "ExcerptsAverageWordLength", 4.25 characters when it is 0.
int64_t wordsThatFit(const QFont* font, double width, double averageWordLength);
}  // namespace ExcerptLengthEstimate
