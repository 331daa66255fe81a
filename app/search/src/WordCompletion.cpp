/*
 * Finds the word being typed before a field's cursor, replaces it with a chosen completion, and
 * derives from its length and the user's settings how widely to look for suggestions.
 */
#include "search/WordCompletion.h"

#include <QLineEdit>
#include <QRegularExpression>
#include <algorithm>

#include "toolkit/UserDefaults.h"

namespace {
// What ends a word of the query syntax.
const QRegularExpression& WordBreak() {
  static const QRegularExpression sBreak("[\\s\"()]");
  return sBreak;
}
}  // namespace

// Short words get narrower requests. With a setting of 2, length 2 allows distance 0, length 3
// allows 1 and length 5 allows 2; a setting of -1 ends as 0 before the unsigned cast.
WordCompletion::Request WordCompletion::requestFor(qsizetype length, bool startingWithSetting,
                                                   int64_t maxEditDistanceSetting, double rankFactor) {
  Request request;
  request.startingWith = startingWithSetting && length >= 2;
  // A signed comparison: a negative setting asks for no near words.
  const int64_t distance = length < 3 ? 0 : std::min<int64_t>(length - 2, maxEditDistanceSetting);
  request.maxEditDistance = uint32_t(std::max<int64_t>(distance, 0));
  request.rankFactor = float(rankFactor);
  return request;
}

WordCompletion::Request WordCompletion::requestFor(qsizetype length) {
  const UserDefaults& defaults = UserDefaults::standardUserDefaults();
  return requestFor(length, defaults.boolForKey("AutocompleteSuggestStartingWith"),
                    defaults.integerForKey("AutocompleteSuggestMaxEditDistance"),
                    defaults.doubleForKey("AutocompleteDistanceRankFactor"));
}

QString WordCompletion::partialWord(const QLineEdit* field) {
  if (!field) return QString();
  // Takes the text after the last break: "(red lan" gives "lan", and a break right before the
  // cursor gives an empty word.
  return field->text().left(field->cursorPosition()).section(WordBreak(), -1);
}

void WordCompletion::replacePartialWord(QLineEdit* field, const QString& chosen) {
  if (!field) return;
  const QString head = field->text().left(field->cursorPosition());
  const QString partial = head.section(WordBreak(), -1);
  const QString tail = field->text().mid(field->cursorPosition());
  const QString before = head.left(head.size() - partial.size());
  field->setText(before + chosen + tail);
  // setText puts the cursor at the end. Completing "red lan|  x" with "lantern" needs it at 4 + 7
  // = 11, right after the inserted word.
  field->setCursorPosition(int(before.size() + chosen.size()));
}
