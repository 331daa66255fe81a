/*
 * Sits between query strings and the code that reads and runs them. Query text goes through a
 * fresh QuorvalSearchStringParser into search words, and a single text is searched with a
 * QuorvalHitFinder built from such words. The delimiters defined here are the ones the parser
 * looks for, and RegExpOptionsOf splits a regular expression's option prefix from the pattern that
 * QuorvalRegExp compiles.
 */
#include "lexon/QuorvalQuery.h"

#include "QuorvalHitFinder.h"
#include "QuorvalSearchStringParser.h"
#include "lexon/CLexon.h"

// Must come before pcre2.h, since it makes the unsuffixed PCRE2 names stand for the 16-bit
// library.
#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

// Private-use code points: ordinary text never holds them, so a term can be told from text.
const char16_t QuorvalQueryText::sRegExpSearchStringDelimiter = u'\uE001';
const char16_t QuorvalQueryText::sAnchoredExactStringSearchStringDelimiter = u'\uE002';
const char16_t QuorvalQueryText::sUnanchoredExactStringSearchStringDelimiter = u'\uE003';
const char16_t QuorvalQueryText::sExactStringOptionsSearchStringStartDelimiter = u'\uE004';
const char16_t QuorvalQueryText::sExactStringOptionsSearchStringStopDelimiter = u'\uE005';

bool QuorvalQueryText::ParseSearchString(const char16_t* text, std::vector<QuorvalSearchWord>& words,
                                         std::vector<std::u16string>& errors,
                                         bool& needsStoredTexts) {
  std::u16string error;
  // A null text reads as an empty query, which succeeds and adds no words.
  QuorvalSearchStringParser parser(text ? std::u16string_view(text) : std::u16string_view());
  if (parser.Parse(words, error, needsStoredTexts)) return true;
  errors.push_back(std::move(error));
  return false;
}

bool QuorvalQueryText::ParseSearchString(const char16_t* text,
                                         std::vector<QuorvalSearchWord>& words) {
  std::vector<std::u16string> errors;
  bool needsStoredTexts = false;
  return ParseSearchString(text, words, errors, needsStoredTexts);
}

// Only a prefix made wholly of known letters is taken off. "(*UCP)(?iu)ab" gives optionBits 16 + 1
// + 8 = 25 and patternStart 11.
QuorvalQueryText::RegExpPrefix QuorvalQueryText::RegExpOptionsOf(const std::u16string& regExp) {
  RegExpPrefix prefix;
  size_t p = 0;
  if (regExp.compare(0, 6, u"(*UCP)") == 0) {
    prefix.pcre2Options |= PCRE2_UCP;
    prefix.optionBits |= 16;
    p = 6;
  }
  // "(?" letters ")": the writer's letters (u = ungreedy, which PCRE2 spells U) are read here
  // and turned into compile options, so the pattern handed to PCRE2 never holds them.
  if (regExp.compare(p, 2, u"(?") == 0) {
    uint32_t options = 0, bits = 0;
    size_t q = p + 2;
    for (; q < regExp.size(); ++q) {
      const char16_t c = regExp[q];
      if (c == u'i') options |= PCRE2_CASELESS, bits |= 1;
      else if (c == u'm') options |= PCRE2_MULTILINE, bits |= 2;
      else if (c == u's') options |= PCRE2_DOTALL, bits |= 4;
      else if (c == u'u' || c == u'U') options |= PCRE2_UNGREEDY, bits |= 8;
      else break;
    }
    // The letters count only if the loop stopped at ")". In "(?:ab)" it stops at ":", so p stays
    // put and the group goes to PCRE2 unchanged.
    if (q < regExp.size() && regExp[q] == u')') {
      prefix.pcre2Options |= options;
      prefix.optionBits |= bits;
      p = q + 1;
    }
  }
  prefix.patternStart = p;
  return prefix;
}

std::u16string QuorvalQueryText::ApplyIgnoreMaskToString(const std::u16string& text,
                                                         uint32_t ignoreMask,
                                                         bool exactStringMeaning) {
  return CLexon::MappingTableForExactStringIgnoreMask(ignoreMask, exactStringMeaning).MapText(text);
}

// Prepares the words anew on each call, so for many texts one QuorvalHitFinder kept by the caller
// is cheaper. Hits are appended; what found already holds stays.
void QuorvalQueryText::SearchOneDoc(const char16_t* text, int32_t length,
                                    const std::vector<QuorvalSearchWord>& words,
                                    std::vector<QuorvalFoundWord>& found) {
  if (!text || length <= 0 || words.empty()) return;
  QuorvalHitFinder finder(words);
  finder.Find(std::u16string_view(text, size_t(length)), found);
}
