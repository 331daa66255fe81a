/*
 * Breaks overlong lines of a text. It looks at windows of up to maxLength characters: one with a
 * line end is passed over up to there, any other gets a break as far right as possible.
 */
#include "preview/LongLines.h"

namespace {
bool isLineEnd(QChar c) {
  const char16_t u = c.unicode();
  return u == u'\n' || u == u'\r' || u == 0x0085 || u == 0x2028 || u == 0x2029;
}
}  // namespace

QString LongLines::wrapLongLines(const QString& text, int maxLength) {
  if (text.size() < 2 || maxLength <= 0) return text;
  QString result = text;  // implicitly shared: copied only on the first break
  qsizetype index = 1;
  while (index < result.size()) {
    const qsizetype end = std::min<qsizetype>(index + maxLength, result.size());
    qsizetype lineEnd = -1;
    for (qsizetype i = index; i < end; ++i)
      if (isLineEnd(result[i])) {
        lineEnd = i;
        break;
      }
    if (lineEnd >= 0) {
      index = lineEnd + 1;
      continue;
    }
    if (end == result.size()) break;  // the rest fits
    qsizetype breakAt = -1;
    // Spaces are preferred: replacing one keeps the text's length, while the fallbacks below
    // insert a character and shift all that follows.
    for (qsizetype i = end - 1; i >= index && breakAt < 0; --i)
      if (result[i].isSpace()) {
        result[i] = u'\n';
        breakAt = i;
      }
    for (qsizetype i = end - 1; i >= index && breakAt < 0; --i)
      if (result[i].isPunct()) {
        result.insert(i + 1, u'\n');
        breakAt = i + 1;
      }
    for (qsizetype i = end - 1; i >= index && breakAt < 0; --i)
      if (!result[i].isLetterOrNumber()) {
        result.insert(i, u'\n');
        breakAt = i;
      }
    if (breakAt < 0) {
      result.insert(end, u'\n');
      breakAt = end;
    }
    // Skips the new line's first character too, as the start at 1 does, so no break lands directly
    // behind another.
    index = breakAt + 2;
  }
  return result;
}
