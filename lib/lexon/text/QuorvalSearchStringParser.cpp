/*
 * Reads a query string from left to right and turns each item into one or more search words. Parse
 * skips blanks and calls ParseItem, which handles "OR", "{N}" and a leading minus itself and hands
 * the rest to the reader for words, phrases, regular expressions or exact strings. The readers
 * share mPos and append to mWords; an "OR" or "{N}" is remembered in a member until later items
 * use it. The first error ends the parse, and the caller's list is filled only on success.
 */
#include "QuorvalSearchStringParser.h"

#include <unicode/uchar.h>

#include <cstdio>

namespace {

using Word = QuorvalSearchWord;

std::u16string Ascii16(const std::string& text) { return std::u16string(text.begin(), text.end()); }

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

}  // namespace

bool QuorvalSearchStringParser::IsBlank(char16_t c) {
  return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || u_isUWhiteSpace(c);
}

// Characters that end a plain word without a blank: ab"cd" is the word ab and then a phrase. "-"
// and "{" are not among them, so "foo-bar" stays one word.
bool QuorvalSearchStringParser::IsSpecial(char16_t c) const {
  return c == u'"' || c == QuorvalQueryText::sRegExpSearchStringDelimiter ||
         c == QuorvalQueryText::sAnchoredExactStringSearchStringDelimiter ||
         c == QuorvalQueryText::sUnanchoredExactStringSearchStringDelimiter;
}

// Returns false so that callers can write "return Fail(...)". The position is a zero-based code
// unit index into the query.
bool QuorvalSearchStringParser::Fail(size_t pos, const char* message) {
  mError = Ascii16("position " + std::to_string(pos) + ": " + message);
  return false;
}

// Resets only the position and the collected words, not the pending "OR", the proximity set or the
// stored-texts flag, so an object serves one parse.
bool QuorvalSearchStringParser::Parse(std::vector<QuorvalSearchWord>& words, std::u16string& error,
                                      bool& needsStoredTexts) {
  mPos = 0;
  mWords.clear();
  while (true) {
    while (mPos < mText.size() && IsBlank(mText[mPos])) ++mPos;
    if (mPos >= mText.size()) break;
    // ParseItem is entered on a non-blank character and moves mPos forward whenever it succeeds,
    // which is what ends this loop.
    if (!ParseItem()) {
      error = mError;
      needsStoredTexts = false;
      return false;
    }
  }
  // Also reached for a query like a OR "", because an empty phrase adds no word to take the "OR".
  if (mPendingOr) {
    error = Ascii16("position " + std::to_string(mText.size()) + ": \"OR\" at the end");
    needsStoredTexts = false;
    return false;
  }
  words.insert(words.end(), mWords.begin(), mWords.end());
  needsStoredTexts = mNeedsStoredTexts;
  return true;
}

// Reads one item at mPos. "OR" counts only in capitals and before a blank or the end, so "ORB" is
// a word.
bool QuorvalSearchStringParser::ParseItem() {
  const size_t start = mPos;
  // "OR" standing alone.
  if (mText.compare(mPos, 2, u"OR") == 0 && (mPos + 2 == mText.size() || IsBlank(mText[mPos + 2]))) {
    if (!mHaveTerm) return Fail(start, "\"OR\" without a term before it");
    if (mPendingOr) return Fail(start, "\"OR\" twice");
    mPendingOr = true;
    mPos += 2;
    return true;
  }
  if (mText[mPos] == u'{') {
    int32_t distance = -1;
    if (!ParseProximityMarker(mPos, distance)) return Fail(start, "bad proximity, expected {N}");
    if (mPos < mText.size() && !IsBlank(mText[mPos]) && mText[mPos] != u'"' && mText[mPos] != u'-')
      return Fail(start, "bad proximity, expected {N}");
    // Holds for the phrases that follow, until another marker replaces it or an item other than a
    // phrase ends it. An "OR" between phrases returns earlier and leaves the set open.
    mProximitySet = distance;
    return true;
  }
  bool excluded = false;
  if (mText[mPos] == u'-') {
    excluded = true;
    ++mPos;
    if (mPos >= mText.size() || IsBlank(mText[mPos]))
      return Fail(start, "a minus sign must be followed by a term");
  }
  // Comparing the size with this later shows whether the item gave any word. An empty phrase gives
  // none, and a pending "OR" then waits for the next item.
  const size_t firstWord = mWords.size();
  const char16_t c = mText[mPos];
  bool ok;
  if (c == u'"') {
    ok = ParsePhrase(excluded);
  } else {
    mProximitySet = -1;  // a set of phrases ends at the first item that is not one
    if (c == QuorvalQueryText::sRegExpSearchStringDelimiter)
      ok = ParseRegExp(excluded);
    else if (c == QuorvalQueryText::sAnchoredExactStringSearchStringDelimiter ||
             c == QuorvalQueryText::sUnanchoredExactStringSearchStringDelimiter)
      ok = ParseExactString(excluded, c);
    else
      ok = ParseWord(excluded);
  }
  if (!ok) return false;
  if (mWords.size() > firstWord) {
    // Only the first word of the item carries the flag, so an "OR" before a phrase joins the
    // phrase as a whole.
    if (mPendingOr) mWords[firstWord].flags |= Word::kOrWithPrevious;
    mPendingOr = false;
    mHaveTerm = true;
  }
  return true;
}

// Reads "{", ASCII digits and "}", and changes pos and distance only on success. "{12}" gives 12
// and moves pos by 4; "{}" fails and "{0}" is accepted.
bool QuorvalSearchStringParser::ParseProximityMarker(size_t& pos, int32_t& distance) const {
  size_t p = pos;
  if (p >= mText.size() || mText[p] != u'{') return false;
  ++p;
  int64_t value = 0;
  size_t digits = 0;
  while (p < mText.size() && IsDigit(mText[p])) {
    value = value * 10 + (mText[p] - u'0');
    // Checked after each digit, so a long run of digits can overflow neither value nor the int32_t
    // result.
    if (value > 1000000) return false;
    ++p;
    ++digits;
  }
  if (digits == 0 || p >= mText.size() || mText[p] != u'}') return false;
  pos = p + 1;
  distance = int32_t(value);
  return true;
}

// Strips the marks around a word into flags. Inside a phrase "-*ab*" gives the text "ab" with
// kExcluded and both wildcard flags. Outside one, ParseItem has already taken the minus, so a
// further "-" stays in the text.
bool QuorvalSearchStringParser::MakeWord(std::u16string_view token, size_t tokenPos,
                                         bool insidePhrase, QuorvalSearchWord& word) {
  uint32_t flags = 0;
  if (insidePhrase && token.size() > 1 && token[0] == u'-') {
    flags |= Word::kExcluded;
    token.remove_prefix(1);
    ++tokenPos;
  }
  size_t begin = 0, end = token.size();
  while (begin < end && token[begin] == u'*') ++begin;
  if (begin > 0) flags |= Word::kWildcardBefore;
  while (end > begin && token[end - 1] == u'*') --end;
  if (end < token.size()) flags |= Word::kWildcardAfter;
  // For "**" the first loop eats every star, leaving no word between begin and end.
  if (begin == end) return Fail(tokenPos, "a wildcard needs a word");
  if (token.substr(begin, end - begin).find(u'*') != std::u16string_view::npos)
    return Fail(tokenPos, "a wildcard may only begin or end a word");
  word = Word();
  word.text = std::u16string(token.substr(begin, end - begin));
  word.flags = flags;
  return true;
}

bool QuorvalSearchStringParser::ParseWord(bool excluded) {
  const size_t start = mPos;
  while (mPos < mText.size() && !IsBlank(mText[mPos]) && !IsSpecial(mText[mPos])) ++mPos;
  Word word;
  if (!MakeWord(mText.substr(start, mPos - start), start, false, word)) return false;
  if (excluded) word.flags |= Word::kExcluded;
  mWords.push_back(std::move(word));
  return true;
}

bool QuorvalSearchStringParser::ParsePhrase(bool excluded) {
  const size_t open = mPos;
  // The next quote always closes the phrase; there is no escape for a quote inside it.
  const size_t close = mText.find(u'"', open + 1);
  if (close == std::u16string_view::npos) return Fail(open, "unclosed quote");
  mPos = close + 1;

  size_t p = open + 1;
  int32_t groupDistance = -1;
  while (p < close && IsBlank(mText[p])) ++p;
  if (p < close && mText[p] == u'{') {
    // Works on a copy, as the marker must also be followed by a blank or the closing quote: "{3} a
    // b" inside the quotes is good, "{3}a" is an error.
    size_t q = p;
    if (!ParseProximityMarker(q, groupDistance) || q > close || (q < close && !IsBlank(mText[q])))
      return Fail(p, "bad proximity, expected {N}");
    p = q;
  }
  std::vector<Word> phrase;
  while (p < close) {
    while (p < close && IsBlank(mText[p])) ++p;
    if (p >= close) break;
    const size_t tokenStart = p;
    while (p < close && !IsBlank(mText[p])) ++p;
    std::u16string_view token = mText.substr(tokenStart, p - tokenStart);
    if (token == u"-") continue;  // a dash between words is no term
    Word word;
    if (!MakeWord(token, tokenStart, true, word)) return false;
    phrase.push_back(std::move(word));
  }
  if (phrase.empty()) return true;  // "" reads as nothing
  // A phrase of one word gets both flags on that word. Readers of the list need the pair to find
  // where a phrase begins and ends.
  phrase.front().flags |= Word::kGroupStart;
  phrase.back().flags |= Word::kGroupEnd;
  // The minus before the quote marks the whole phrase through its first word, apart from
  // kExcluded, which a minus inside the quotes sets on a single word.
  if (excluded) phrase.front().flags |= Word::kExcludedPhraseStart;
  // The group's own distance sits on the first word only, while the distance of a set of phrases
  // is copied to each word.
  phrase.front().groupDistance = groupDistance;
  if (mProximitySet >= 0)
    for (Word& w : phrase) w.phraseDistance = mProximitySet;
  mWords.insert(mWords.end(), phrase.begin(), phrase.end());
  return true;
}

bool QuorvalSearchStringParser::ParseRegExp(bool excluded) {
  const char16_t delimiter = QuorvalQueryText::sRegExpSearchStringDelimiter;
  const size_t open = mPos;
  const size_t close = mText.find(delimiter, open + 1);
  if (close == std::u16string_view::npos) return Fail(open, "unclosed regular expression");
  mPos = close + 1;
  std::u16string pattern(mText.substr(open + 1, close - open - 1));
  if (pattern.empty()) return Fail(open, "empty regular expression");
  // The writer escapes the delimiter as "\x%02x"; turn the escape back into the character.
  char escape[16];
  // %02x sets a minimum width, so U+E001 is written as the six characters "\xe001". PCRE2 would
  // read that as "\xe0" followed by "01", hence the replacement before compiling.
  std::snprintf(escape, sizeof escape, "\\x%02x", unsigned(delimiter));
  const std::u16string escape16 = Ascii16(escape);
  for (size_t at = pattern.find(escape16); at != std::u16string::npos;
       at = pattern.find(escape16, at + 1))
    pattern.replace(at, escape16.size(), 1, delimiter);
  Word word;
  word.regExp = std::move(pattern);
  word.regExpNegate = excluded;
  if (excluded) word.flags |= Word::kExcluded;
  mWords.push_back(std::move(word));
  // Set for the whole query as soon as one term needs it, and handed to the caller only when the
  // parse succeeds.
  mNeedsStoredTexts = true;
  return true;
}

// Expects the delimiter, the start mark, option letters, the stop mark, the string and the
// delimiter again. The letters may be absent, but both marks must be there.
bool QuorvalSearchStringParser::ParseExactString(bool excluded, char16_t delimiter) {
  static constexpr char16_t kLetters[] = u"cdpbmk";
  const size_t open = mPos;
  size_t p = open + 1;
  if (p >= mText.size() || mText[p] != QuorvalQueryText::sExactStringOptionsSearchStringStartDelimiter)
    return Fail(open, "exact string without its options");
  ++p;
  uint32_t mask = 0;
  while (p < mText.size() && mText[p] != QuorvalQueryText::sExactStringOptionsSearchStringStopDelimiter) {
    const char16_t* letter = std::char_traits<char16_t>::find(kLetters, 6, mText[p]);
    if (!letter) return Fail(p, "unknown exact-string option");
    // The bit is the letter's place in kLetters, so the order there must not change: "cp" gives 1
    // + 4 = 5. A repeated letter changes nothing.
    mask |= 1u << (letter - kLetters);
    ++p;
  }
  if (p >= mText.size()) return Fail(open, "exact string without the end of its options");
  const size_t stringStart = p + 1;
  // The string is taken as it is and may hold the delimiter itself: the term ends at the
  // first delimiter followed by a blank or the end, else at the last one.
  size_t close = std::u16string_view::npos, last = std::u16string_view::npos;
  // With D as the delimiter, "aDbD c" passes over the first D, since "b" follows it, and closes at
  // the second, giving "aDb". In "aDb" no D is followed by a blank or the end, so the last one
  // closes the string and "b" is read as the next item.
  for (size_t q = stringStart; q < mText.size(); ++q) {
    if (mText[q] != delimiter) continue;
    last = q;
    if (q + 1 == mText.size() || IsBlank(mText[q + 1])) {
      close = q;
      break;
    }
  }
  if (close == std::u16string_view::npos) close = last;
  if (close == std::u16string_view::npos) return Fail(open, "unclosed exact string");
  if (close == stringStart) return Fail(open, "empty exact string");
  mPos = close + 1;
  Word word;
  word.exactString = std::u16string(mText.substr(stringStart, close - stringStart));
  word.exactStringIgnoreMask = mask;
  // An anchored string is also stored as the word's text and does not ask for stored texts; an
  // unanchored one leaves text empty and does.
  word.exactStringAnchored = delimiter == QuorvalQueryText::sAnchoredExactStringSearchStringDelimiter;
  if (word.exactStringAnchored)
    word.text = word.exactString;
  else
    mNeedsStoredTexts = true;
  if (excluded) word.flags |= Word::kExcluded;
  mWords.push_back(std::move(word));
  return true;
}
