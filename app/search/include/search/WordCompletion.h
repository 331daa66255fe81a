// WordCompletion: what a search tab asks the engine while a word is typed in a query field.
// The word is the one that ends at the cursor; the request asks for at most ten words of the
// index: words starting with it once it has two letters ("AutocompleteSuggestStartingWith"),
// near words within an edit distance once it has three (at most its length less two, and at
// most "AutocompleteSuggestMaxEditDistance"), ranked with "AutocompleteDistanceRankFactor".
// A word of one letter asks only for itself: too short to complete. No state.
#pragma once

#include <QString>
#include <cstdint>

class QLineEdit;

namespace WordCompletion {
// The words asked for each request.
constexpr uint32_t kWords = 10;

struct Request {
  bool startingWith = false;
  uint32_t maxEditDistance = 0;
  uint32_t count = kWords;
  float rankFactor = 0;
};

// The request for a word of `length` UTF-16 units under these settings.
Request requestFor(qsizetype length, bool startingWithSetting, int64_t maxEditDistanceSetting, double rankFactor);
// The same under the user defaults.
Request requestFor(qsizetype length);

// The word that ends at the field's cursor (after the last space, quote or parenthesis
// before it); empty when the cursor follows one of those.
QString partialWord(const QLineEdit* field);
// The field's text with that word replaced by `chosen`, the cursor after it.
void replacePartialWord(QLineEdit* field, const QString& chosen);
}  // namespace WordCompletion
