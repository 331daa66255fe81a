// The application's conversion of one criterion into a term of the query-string syntax,
// written out here so that the tests can check that the parser reads every such term back
// as the criterion it stands for.
#pragma once

#include "lexon/QuorvalQuery.h"

#include <cstdio>
#include <string>

namespace querytest {

// Widens byte by byte, which is right for ASCII alone; here it gets digits and a hexadecimal
// escape.
inline std::u16string U16(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

// The op picks the form: 8 and 9 a regular expression, 7, 10 and 11 an exact string, the others
// words; 9 and 11 put a minus in front. Ops 3 and 5 give an empty term, and 4 returns the text as
// typed.
inline std::u16string FormatSearchString(const std::u16string& text, int op, int proximity,
                                         int ignoreMask, int regexOptions) {
  using W = QuorvalSearchWord;
  if (op == 8 || op == 9) {
    if (text.empty()) return text;
    const char16_t d = QuorvalQueryText::sRegExpSearchStringDelimiter;
    char esc[16];
    std::snprintf(esc, sizeof esc, "\\x%02x", unsigned(d));
    std::u16string escaped;
    // A delimiter inside the pattern would end the term early, so it is written as an escape such
    // as \xe001.
    for (char16_t c : text) escaped += c == d ? U16(esc) : std::u16string(1, c);
    std::u16string term = op == 9 ? u"-" : u"";
    term += d;
    // (*UCP) has to open the pattern, ahead of the (?...) group. Options 17 give (*UCP)(?i); 16
    // alone gives (*UCP)(?).
    if (regexOptions & 16) term += u"(*UCP)";
    if (regexOptions != 0) {
      term += u"(?";
      if (regexOptions & 1) term += u"i";
      if (regexOptions & 2) term += u"m";
      if (regexOptions & 4) term += u"s";
      if (regexOptions & 8) term += u"u";
      term += u")";
    }
    return term + escaped + d;
  }
  if (op == 7 || op == 10 || op == 11) {
    if (text.empty()) return text;
    const char16_t d = op == 7 ? QuorvalQueryText::sAnchoredExactStringSearchStringDelimiter
                               : QuorvalQueryText::sUnanchoredExactStringSearchStringDelimiter;
    std::u16string term = op == 11 ? u"-" : u"";
    term += d;
    term += QuorvalQueryText::sExactStringOptionsSearchStringStartDelimiter;
    const char* letters = "cdpbmk";
    // Bit b stands for letter b: mask 5 writes "cp". The text that follows is not escaped, even
    // where it holds the delimiter.
    for (int b = 0; b < 6; ++b)
      if (ignoreMask & (1 << b)) term += char16_t(letters[b]);
    term += QuorvalQueryText::sExactStringOptionsSearchStringStopDelimiter;
    return term + text + d;
  }
  std::vector<W> words;
  QuorvalQueryText::ParseSearchString(text.c_str(), words);
  std::u16string rebuilt;
  // Flags: 1 and 32 are a trailing and a leading wildcard, 2 an excluded word, 4 and 8 the start
  // and end of a phrase. Ops 0 and 1 keep the phrase quotes but drop the minus; op 6 keeps the
  // minus.
  for (const W& w : words) {
    if (!rebuilt.empty()) rebuilt += u' ';
    if ((op == 0 || op == 1) && (w.flags & 4)) rebuilt += u'"';
    if (w.flags & 32) rebuilt += u'*';
    if (op == 6 && (w.flags & 2)) rebuilt += u'-';
    rebuilt += w.text;
    if (w.flags & 1) rebuilt += u'*';
    if ((op == 0 || op == 1) && (w.flags & 8)) rebuilt += u'"';
  }
  switch (op) {
    case 0:
    case 1: return rebuilt;
    case 2: return u"\"" + rebuilt + u"\"";
    case 3:
    case 5: return u"";
    case 6: break;
    default: return text;
  }
  // Without typed quotes all words share one group, "{5} a b"; with them each word or phrase is
  // quoted by itself, {5} "a" "b c".
  if (text.find(u'"') == std::u16string::npos)
    return u"\"{" + U16(std::to_string(proximity)) + u"} " + rebuilt + u"\"";
  std::u16string term = u"{" + U16(std::to_string(proximity)) + u"}";
  bool inPhrase = false;
  for (const W& w : words) {
    term += u' ';
    bool oneWord = false;
    // Tested before 4, because an excluded phrase starts with both flags and needs one opening
    // quote.
    if (w.flags & 64) {
      term += u"-\"";
      inPhrase = true;
    } else if (w.flags & 4) {
      term += u'"';
      inPhrase = true;
    } else if (!inPhrase) {
      if (w.flags & 2) term += u'-';
      term += u'"';
      oneWord = true;
    }
    if (w.flags & 32) term += u'*';
    term += w.text;
    if (w.flags & 1) term += u'*';
    if (oneWord) term += u'"';
    if (w.flags & 8) {
      term += u'"';
      inPhrase = false;
    }
  }
  return term;
}

}  // namespace querytest
