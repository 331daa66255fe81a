/*
 * Runs a pattern over a text and returns what the first match captured, either group 1 alone or
 * the list of its numbered groups. A missing match or an unusable pattern gives nullopt, unless
 * the caller asked for the whole text.
 */
#include "shell/RegexExtraction.h"

#include <QRegularExpression>

std::optional<QString> extractFirstCapturingGroupOfFirstOccurenceOfRegexInString(
    const QString& pattern, const QString& text, bool wholeWhenNoMatch) {
  const QRegularExpression expression(pattern);
  const QRegularExpressionMatch match = expression.isValid() ? expression.match(text)
                                                             : QRegularExpressionMatch();
  // An invalid pattern arrives here as an empty match, so it too returns the whole text when
  // wholeWhenNoMatch is set.
  if (!match.hasMatch()) return wholeWhenNoMatch ? std::optional<QString>(text) : std::nullopt;
  // With (a)|b on "b" there is a match but group 1 took no part, so its start is -1 and the answer
  // is nullopt, whatever wholeWhenNoMatch says.
  if (expression.captureCount() < 1 || match.capturedStart(1) < 0) return std::nullopt;
  return match.captured(1);
}

std::optional<QStringList> extractCapturingGroupsOfFirstOccurenceOfRegexInString(
    const QString& pattern, const QString& text) {
  const QRegularExpression expression(pattern);
  if (!expression.isValid()) return std::nullopt;
  const QRegularExpressionMatch match = expression.match(text);
  if (!match.hasMatch()) return std::nullopt;
  QStringList groups;
  // Group 0, the whole match, is left out. A group that took no part is kept as an empty entry, so
  // group n is found at index n - 1.
  for (int i = 1; i <= expression.captureCount(); ++i) groups << match.captured(i);
  return groups;
}
