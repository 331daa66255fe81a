/*
 * Estimates how many words of an excerpt fit a width, from the font's average letter widths.
 */
#include "search/ExcerptLengthEstimate.h"

#include <QFontMetricsF>

double ExcerptLengthEstimate::averageCharacterWidth(const QString& text, const QFont& font) {
  if (text.isEmpty()) return 0;
  return QFontMetricsF(font).horizontalAdvance(text) / double(text.size());
}

int64_t ExcerptLengthEstimate::wordsThatFit(const QFont* font, double width, double averageWordLength) {
  // Written as a negation so that a NaN width gives 0 as well.
  if (!font || !(width > 0)) return 0;
  const double upper = averageCharacterWidth("ABCDEFGHIJKLMNOPQRSTUVWXYZ", *font);
  const double lower = averageCharacterWidth("abcdefghijklmnopqrstuvwxyz", *font);
  const double space = averageCharacterWidth(" ", *font);
  const double punctuation = averageCharacterWidth(",;:.-()\"'", *font);
  const double length = averageWordLength == 0 ? 4.25 : averageWordLength;
  // One word with its share of space and punctuation.
  const double word = (upper * 0.05 + lower * 0.95) * length + space + punctuation * 0.2;
  if (!(word > 0)) return 0;
  // Adding 0.5 rounds to the nearest count: a width of 100 with words of 30 gives 3.83, so 3.
  return int64_t(width / word + 0.5);
}
