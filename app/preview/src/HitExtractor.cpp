/*
 * Cuts a one-line excerpt around a hit and says where the hit lies in it. getExcerptFrom() looks
 * for word separators near the wanted distance on both sides, trims the edges, then squeezes white
 * space while keeping the hit's range in step. isWordSeparatorIn() answers each of those questions
 * for one grapheme cluster.
 */
#include "preview/HitExtractor.h"

#include <QTextBoundaryFinder>
#include <algorithm>
#include <cmath>

namespace {
constexpr qsizetype kWindow = 64;

bool isWordPart(QChar c) {
  return c.isLetterOrNumber() || c.category() == QChar::Mark_NonSpacing || c.isSurrogate();
}
}  // namespace

// Judges the cluster starting at index, not a single code unit: "\r\n" is one separator of length
// 2, and a letter with a combining accent is none. separator may be null and is written only when
// the answer is true.
bool HitExtractor::isWordSeparatorIn(const QString& text, qsizetype index, Range* separator) {
  if (index < 0 || index >= text.size()) return false;
  // Only the text around the index: a finder over the whole text would go through all of it
  // for each question (a long text asks thousands). The window's context reaches further
  // than any cluster the 32-character cap below lets count.
  const qsizetype windowStart = std::max<qsizetype>(0, index - kWindow);
  const qsizetype windowEnd = std::min<qsizetype>(text.size(), index + kWindow);
  QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text.constData() + windowStart,
                                windowEnd - windowStart);
  // The finder knows only the window, so positions are shifted by windowStart on the way in and
  // back again on the way out.
  graphemes.setPosition(index - windowStart);
  qsizetype end = graphemes.toNextBoundary();
  end = end < 0 ? windowEnd : windowStart + end;
  const qsizetype length = std::min<qsizetype>(end - index, 32);
  bool separates = false;
  for (qsizetype i = index; i < index + length; ++i) {
    const QChar c = text[i];
    // A surrogate pair is one letter or not as a whole.
    if (c.isHighSurrogate() && i + 1 < text.size()) {
      const char32_t code = QChar::surrogateToUcs4(c, text[i + 1]);
      separates |= !(QChar::isLetterOrNumber(code) || QChar::category(code) == QChar::Mark_NonSpacing);
      ++i;
    } else if (!isWordPart(c)) {
      separates = true;
    }
  }
  if (separates && separator) *separator = {index, length};
  return separates;
}

QString HitExtractor::getExcerptFrom(const QString& text, Range hit, qsizetype extension, Range* highlight) {
  // Example: in "The quick brown fox jumps over" with the hit "brown" {10, 5} and extension 8, the
  // start search tries 2, 1, then 3, a space, so s = 4. The end search begins at 22 and meets the
  // space at 19, so m = 15. The result is "…quick brown fox…" with the highlight {7, 5}.
  const qsizetype L = text.size(), a = hit.location, n = hit.length, e = a + n, x = extension;
  Range sep;
  auto separatorAt = [&](qsizetype k) { return isWordSeparatorIn(text, k, &sep); };
  qsizetype s = a;
  if (x > 0) {
    bool found = false;
    for (qsizetype i = 0; i < x && !found; ++i)
      for (qsizetype k : {a - x - i, a - x + i}) {
        // Reaching the beginning of the text ends the search as a separator would.
        if (k < 1) {
          s = 0;
          found = true;
          break;
        }
        if (separatorAt(k)) {
          s = k + 1;
          found = true;
          break;
        }
      }
  }
  qsizetype m = n;
  if (x > 0) {
    bool found = false;
    for (qsizetype j = 0; j < x && !found; ++j)
      for (qsizetype k : {e + x - 1 - j, e + x - 1 + j}) {
        if (k >= L - 1) {
          m = L - s;
          found = true;
          break;
        }
        if (separatorAt(k)) {
          m = k - s;
          found = true;
          break;
        }
      }
  }
  // Drops separators left at either edge, by whole clusters at the front.
  while (m > 0 && separatorAt(s)) {
    s += sep.length;
    m -= sep.length;
  }
  while (m > 0 && separatorAt(s + m - 1)) m -= sep.length;
  // Trimming, or a search that found nothing, may leave the span short of the hit; this widens it
  // again so that the whole hit is kept.
  const qsizetype start = std::max<qsizetype>(0, std::min(s, a));
  const qsizetype stop = std::min(L, std::max(s + m, e));
  QString excerpt = QChar(0x2026) + text.mid(start, stop - start) + QChar(0x2026);
  // The added 1 is for the leading ellipsis.
  Range range{a - start + 1, n};
  // One line with single spaces; the hit's range follows the deletions.
  for (qsizetype i = 0; i < excerpt.size();) {
    const char16_t u = excerpt[i].unicode();
    if (u == 0 || u == u'\t' || u == u'\n' || u == u'\r' || u == 0x2028 || u == 0x2029) excerpt[i] = u' ';
    if (i > 0 && excerpt[i] == u' ' && excerpt[i - 1] == u' ') {
      excerpt.remove(i, 1);
      // For "a\n\nb" with the hit "b" the range starts at 4; removing the second space at 3 moves
      // it to 3.
      if (i < range.location) --range.location;
      else if (i < range.location + range.length) --range.length;
      // No step forward: the next character has just moved into position i.
      continue;
    }
    ++i;
  }
  if (highlight) *highlight = range;
  return excerpt;
}

// A cubic curve, fine at the low end: 0 gives 10 characters, 0.5 gives 133 and 1 gives 1000. NaN
// or a negative value means unset and gives 25.
qsizetype HitExtractor::extensionForCursor(double cursor) {
  if (std::isnan(cursor) || cursor < 0) return 25;
  return qsizetype(cursor * cursor * cursor * 990.0 + 10.0);
}
