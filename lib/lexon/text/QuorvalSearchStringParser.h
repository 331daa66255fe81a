// QuorvalSearchStringParser: reads one query string into search words (the syntax is
// documented in lexon/QuorvalQuery.h). One object per parse; not shared between threads.
#pragma once

#include "lexon/QuorvalQuery.h"

#include <string>
#include <string_view>
#include <vector>

class QuorvalSearchStringParser {
public:
  explicit QuorvalSearchStringParser(std::u16string_view text) : mText(text) {}

  // Appends the words of the whole text to `words`. Returns false on a syntax error (then
  // nothing is appended and `error` says what and where).
  bool Parse(std::vector<QuorvalSearchWord>& words, std::u16string& error, bool& needsStoredTexts);

  static bool IsBlank(char16_t c);

private:
  bool ParseItem();
  bool ParseProximityMarker(size_t& pos, int32_t& distance) const;
  bool ParsePhrase(bool excluded);
  bool ParseRegExp(bool excluded);
  bool ParseExactString(bool excluded, char16_t delimiter);
  bool ParseWord(bool excluded);
  // One word of the text (outside or inside quotes) into a search word; false on a misplaced
  // wildcard.
  bool MakeWord(std::u16string_view token, size_t tokenPos, bool insidePhrase,
                QuorvalSearchWord& word);
  bool IsSpecial(char16_t c) const;
  bool Fail(size_t pos, const char* message);

  std::u16string_view mText;
  size_t mPos = 0;
  std::vector<QuorvalSearchWord> mWords;
  bool mPendingOr = false;
  bool mHaveTerm = false;
  int32_t mProximitySet = -1;  // distance of the open proximity set of phrases, -1 none
  bool mNeedsStoredTexts = false;
  std::u16string mError;
};
