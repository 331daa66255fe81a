/*
 * Turns typed text and an operator code into one search string, using the delimiters that
 * QuorvalQueryText defines. formatSearchString is the entry and picks the path: regular
 * expressions and exact strings are wrapped whole, without being split, while word, phrase and
 * proximity operators go through ParseSearchString and are put together again from the flags on
 * its words. No state is kept between calls.
 */
#include "search/SearchTermWriter.h"

#include <QStringList>
#include <vector>

#include "lexon/QuorvalQuery.h"

namespace {
using Word = QuorvalSearchWord;

QString Char(char16_t c) { return QString(QChar(c)); }

// A delimiter inside the pattern is written as \xNN, so it can't end the term early. Options 5 (1
// + 4) give "(?is)" before the pattern, 17 gives "(*UCP)(?i)"; (*UCP) has to stand first, as PCRE
// takes it only at the very start.
QString RegExpTerm(const QString& text, uint32_t op, uint32_t options) {
  if (text.isEmpty()) return text;
  const QString delimiter = Char(QuorvalQueryText::sRegExpSearchStringDelimiter);
  QString escaped = text;
  escaped.replace(delimiter, QString::asprintf("\\x%02x", unsigned(QuorvalQueryText::sRegExpSearchStringDelimiter)));
  QString term = op == SearchTermWriter::kDoesNotIncludeRegExp ? "-" : "";
  term += delimiter;
  if (options & 16) term += "(*UCP)";
  if (options != 0) {
    term += "(?";
    if (options & 1) term += 'i';
    if (options & 2) term += 'm';
    if (options & 4) term += 's';
    if (options & 8) term += 'u';
    term += ')';
  }
  return term + escaped + delimiter;
}

// The ignored differences become letters between the two option delimiters, bit 0 being c: a mask
// of 5 (bits 0 and 2) writes "cp", a mask of 0 leaves the pair empty.
QString ExactStringTerm(const QString& text, uint32_t op, uint32_t ignoreMask) {
  if (text.isEmpty()) return text;
  const QString delimiter = Char(op == SearchTermWriter::kIncludesAnchoredExactString
                                     ? QuorvalQueryText::sAnchoredExactStringSearchStringDelimiter
                                     : QuorvalQueryText::sUnanchoredExactStringSearchStringDelimiter);
  QString term = op == SearchTermWriter::kDoesNotIncludeUnanchoredExactString ? "-" : "";
  term += delimiter + Char(QuorvalQueryText::sExactStringOptionsSearchStringStartDelimiter);
  static const char sLetters[] = "cdpbmk";
  for (int bit = 0; bit < 6; ++bit)
    if (ignoreMask & (1u << bit)) term += QChar(sLetters[bit]);
  return term + Char(QuorvalQueryText::sExactStringOptionsSearchStringStopDelimiter) + text + delimiter;
}

QString WordText(const Word& w) { return QString::fromStdU16String(w.text); }

QString RebuiltText(const std::vector<Word>& words, uint32_t op) {
  // The other operators get no group quotes here, because formatSearchString adds its own around
  // the result.
  const bool quotes = op == SearchTermWriter::kIncludesAllWords || op == SearchTermWriter::kIncludesAnyWord;
  QStringList parts;
  for (const Word& w : words) {
    QString s;
    if (quotes && (w.flags & Word::kGroupStart)) s += '"';
    if (w.flags & Word::kWildcardBefore) s += '*';
    if (op == SearchTermWriter::kProximitySearch && (w.flags & Word::kExcluded)) s += '-';
    s += WordText(w);
    if (w.flags & Word::kWildcardAfter) s += '*';
    if (quotes && (w.flags & Word::kGroupEnd)) s += '"';
    parts << s;
  }
  return parts.join(' ');
}

// Words outside a phrase get quotes of their own, those inside share one pair: with proximity 5,
// the phrase red car and an excluded blue give {5} "red car" -"blue".
QString ProximityPhrases(const std::vector<Word>& words, uint32_t proximity) {
  QString term = QString("{%1}").arg(proximity);
  bool inPhrase = false;
  for (const Word& w : words) {
    term += ' ';
    bool onePhrase = false;
    if (w.flags & Word::kExcludedPhraseStart) {
      term += "-\"";
      inPhrase = true;
    } else if (w.flags & Word::kGroupStart) {
      term += '"';
      inPhrase = true;
    } else if (!inPhrase) {
      if (w.flags & Word::kExcluded) term += '-';
      term += '"';
      onePhrase = true;
    }
    if (w.flags & Word::kWildcardBefore) term += '*';
    term += WordText(w);
    if (w.flags & Word::kWildcardAfter) term += '*';
    if (onePhrase) term += '"';
    if (w.flags & Word::kGroupEnd) {
      term += '"';
      inPhrase = false;
    }
  }
  return term;
}
}  // namespace

QString SearchTermWriter::formatSearchString(const QString& text, uint32_t op, uint32_t proximity,
                                             uint32_t ignoreMask, uint32_t regexOptions) {
  switch (op) {
    case kIncludesRegExp:
    case kDoesNotIncludeRegExp: return RegExpTerm(text, op, regexOptions);
    case kIncludesAnchoredExactString:
    case kIncludesUnanchoredExactString:
    case kDoesNotIncludeUnanchoredExactString: return ExactStringTerm(text, op, ignoreMask);
    case kDoesNotIncludeWords:
    // An empty string comes back for these two operators, whatever the text.
    case kDoesNotIncludeExactPhrase: return QString();
    case kIncludesAllWords:
    case kIncludesAnyWord:
    case kIncludesExactPhrase:
    case kProximitySearch: break;
    default: return text;  // 4, 12 and unknown codes: as typed
  }
  std::vector<Word> words;
  const std::u16string utf16 = text.toStdU16String();
  QuorvalQueryText::ParseSearchString(utf16.c_str(), words);
  const QString rebuilt = RebuiltText(words, op);
  if (op == kIncludesExactPhrase) return '"' + rebuilt + '"';
  if (op == kProximitySearch) {
    // The text goes in after the number, so a "%1" typed by the user is not taken for a
    // placeholder. Red car with proximity 5 gives "{5} red car", quotes included.
    if (!text.contains('"')) return QString("\"{%1} %2\"").arg(proximity).arg(rebuilt);
    return ProximityPhrases(words, proximity);
  }
  return rebuilt;
}
