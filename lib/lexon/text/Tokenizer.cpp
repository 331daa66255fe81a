// Tokenizer: ICU word breaks plus the ignore-mask fold (see Tokenizer.h for the rules).
#include "lexon/Tokenizer.h"

#include <unicode/brkiter.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utext.h>

#include <array>
#include <mutex>

namespace {

// Per ASCII character: is it punctuation / white space in ICU's sense. Built once so that
// the ASCII fast path and the ICU path drop exactly the same characters.
struct AsciiClasses {
  std::array<bool, 128> punct{};
  std::array<bool, 128> blank{};
  AsciiClasses() {
    for (int c = 0; c < 128; ++c) {
      punct[size_t(c)] = u_ispunct(UChar32(c));
      blank[size_t(c)] = u_isUWhiteSpace(UChar32(c));
    }
  }
};

const AsciiClasses& Ascii() {
  static const AsciiClasses sClasses;
  return sClasses;
}

bool IsFoldedDiacritic(UChar32 c) {
  return (c >= 0x0300 && c <= 0x036F) || (c >= 0x1AB0 && c <= 0x1AFF) ||
         (c >= 0x1DC0 && c <= 0x1DFF) || (c >= 0x20D0 && c <= 0x20FF) ||
         (c >= 0xFE20 && c <= 0xFE2F);
}

// Letters whose "accent" is part of the letter (no canonical decomposition).
UChar32 StrippedLetter(UChar32 c) {
  switch (c) {
    case 0x00F8: return 'o';  // ø
    case 0x00D8: return 'O';
    case 0x0142: return 'l';  // ł
    case 0x0141: return 'L';
    case 0x0111: return 'd';  // đ
    case 0x0110: return 'D';
    case 0x0127: return 'h';  // ħ
    case 0x0126: return 'H';
    case 0x0131: return 'i';  // ı
    default: return c;
  }
}

bool FoldAscii(std::u16string_view text, uint32_t mask, std::u16string& out) {
  const AsciiClasses& classes = Ascii();
  out.clear();
  out.reserve(text.size());
  for (char16_t c : text) {
    if (c >= 0x80) return false;
    if ((mask & Tokenizer::kIgnorePunctuation) && classes.punct[c]) continue;
    if ((mask & Tokenizer::kIgnoreBlanks) && classes.blank[c]) continue;
    if ((mask & Tokenizer::kIgnoreCase) && c >= 'A' && c <= 'Z') c = char16_t(c + 32);
    out.push_back(c);
  }
  return true;
}

icu::UnicodeString Filtered(const icu::UnicodeString& in, uint32_t mask) {
  icu::UnicodeString out;
  for (int32_t i = 0; i < in.length();) {
    UChar32 c = in.char32At(i);
    i += U16_LENGTH(c);
    if ((mask & Tokenizer::kIgnoreDiacritics) && IsFoldedDiacritic(c)) continue;
    if ((mask & Tokenizer::kIgnorePunctuation) && u_ispunct(c)) continue;
    if ((mask & Tokenizer::kIgnoreBlanks) && u_isUWhiteSpace(c)) continue;
    if (mask & Tokenizer::kIgnoreDiacritics) c = StrippedLetter(c);
    if ((mask & Tokenizer::kIgnoreKana) && c >= 0x30A1 && c <= 0x30F6) c -= 0x60;
    out.append(c);
  }
  return out;
}

inline bool IsInnerStop(char16_t c) {
  if (c < 0x80) return c == u'.' || c == u':';
  return c == 0x00B7 || c == 0x2024 || c == 0xFE52 || c == 0xFF0E || c == 0xFE55 || c == 0xFF1A;
}

bool IsLetterUnit(char16_t c) { return u_isalpha(UChar32(c)); }

// Where a letter run is cut: a "." or ":" between letters, an "@" between letters or digits.
inline bool CutsAt(std::u16string_view text, size_t i) {
  if (text[i] == u'@') return u_isalnum(UChar32(text[i - 1])) && u_isalnum(UChar32(text[i + 1]));
  return IsInnerStop(text[i]) && IsLetterUnit(text[i - 1]) && IsLetterUnit(text[i + 1]);
}

// ICU keeps letters joined by "." or ":" as one word ("file.txt", "example.com"), and an
// e-mail address whole; split them, so that each part is found ("kernel" in
// "balbi@kernel.org", the whole address as a phrase), except in acronyms of single letters
// ("U.S.A").
template <class Emit>
void EmitLetterRun(std::u16string_view text, size_t start, size_t end, Emit& emit) {
  bool split = false, acronym = true;
  size_t pieceStart = start;
  for (size_t i = start + 1; i + 1 < end; ++i) {
    if (CutsAt(text, i)) {
      split = true;
      if (i - pieceStart != 1) acronym = false;
      pieceStart = i + 1;
    }
  }
  if (end - pieceStart != 1) acronym = false;
  if (!split || acronym) {
    emit(start, end);
    return;
  }
  pieceStart = start;
  for (size_t i = start + 1; i + 1 < end; ++i) {
    if (CutsAt(text, i)) {
      emit(pieceStart, i);
      pieceStart = i + 1;
    }
  }
  emit(pieceStart, end);
}

// ---- ASCII and Latin-1 word breaks -------------------------------------------------------
// For ASCII and Latin-1 text ICU's word rules come down to a few pairs (Unicode word-break
// classes: letters and "@", digits, "_" ExtendNumLet, "·" MidLetter, "." MidNumLet, "'"
// Single_Quote, "," and ";" MidNum; everything else, ":" too, stands alone). AsciiWordEnd
// follows them and gives the rule status ICU gives, so that such stretches need no break
// iterator; the tests compare both on tables and on random texts.

enum AsciiClass : uint8_t { kOther, kLetter, kDigit, kUnderscore, kMidLetter, kMidNumLet, kMidNum,
                            kQuote, kBlank };

// Latin-1 (U+0080-00FF) is split the same way, but for the two characters that ICU's rules
// treat apart from the pairs: U+0085 (a line end) and U+00AD (a format character, which
// words absorb).
inline bool IsFastUnit(char16_t c) {
  return c < 0x80 || (c < 0x100 && c != 0x85 && c != 0xAD);
}

constexpr std::array<AsciiClass, 256> MakeWordClasses() {
  std::array<AsciiClass, 256> of{};
  for (int c = 'a'; c <= 'z'; ++c) of[size_t(c)] = of[size_t(c - 32)] = kLetter;
  for (int c = 0xC0; c <= 0xFF; ++c) of[size_t(c)] = kLetter;
  of[0xD7] = of[0xF7] = kOther;  // × ÷
  of[0xAA] = of[0xB5] = of[0xBA] = kLetter;  // ª µ º
  of[0xB7] = kMidLetter;  // ·
  for (int c = '0'; c <= '9'; ++c) of[size_t(c)] = kDigit;
  of['@'] = kLetter;  // ICU's root rules take it for a letter (e-mail addresses stay whole)
  of['_'] = kUnderscore;
  of['.'] = kMidNumLet;
  of[','] = of[';'] = kMidNum;
  of['\''] = kQuote;
  for (char c : {' ', '\t', '\n', '\v', '\f', '\r'}) of[size_t(c)] = kBlank;
  return of;
}

constexpr std::array<AsciiClass, 256> kWordClasses = MakeWordClasses();

// The status ICU gives a word that ends with `last` after `prev` (kOther: a word of one
// character).
int32_t AsciiStatus(AsciiClass prev, AsciiClass last) {
  if (last == kDigit) return UBRK_WORD_NUMBER;
  if (last == kLetter) return UBRK_WORD_LETTER;
  // '_' last: ExtendNumLet after a digit counts as a number, after a letter or '_' as a letter.
  if (prev == kDigit) return UBRK_WORD_NUMBER;
  if (prev == kLetter || prev == kUnderscore) return UBRK_WORD_LETTER;
  return UBRK_WORD_NONE;
}

// From text[i], a letter, digit or '_': the end of ICU's word and its rule status;
// letterDot tells whether a "." or "·" joins two letters in it, or an "@" two parts (where
// EmitLetterRun may cut).
size_t AsciiWordEnd(std::u16string_view text, size_t i, int32_t& status, bool& letterDot) {
  letterDot = false;
  const size_t end = text.size();
  AsciiClass prev = kOther, cur = kWordClasses[text[i]];
  size_t j = i + 1;
  while (j < end && IsFastUnit(text[j])) {
    const AsciiClass next = kWordClasses[text[j]];
    if (next == kLetter || next == kDigit || next == kUnderscore) {
      letterDot = letterDot || text[j] == u'@';
      prev = cur, cur = next, ++j;
      continue;
    }
    // A letter, "." "·" or "'", a letter; a digit, "." "," ";" or "'", a digit.
    if (j + 1 < end && IsFastUnit(text[j + 1]) && (cur == kLetter || cur == kDigit)) {
      const AsciiClass after = kWordClasses[text[j + 1]];
      const bool joins =
          cur == kLetter ? (next == kMidLetter || next == kMidNumLet || next == kQuote)
                         : (next == kMidNum || next == kMidNumLet || next == kQuote);
      if (joins && after == cur) {
        letterDot = letterDot || (cur == kLetter && next != kQuote);
        prev = cur, j += 2;
        continue;
      }
    }
    break;
  }
  status = AsciiStatus(prev, cur);
  return j;
}

bool IsAsciiBlank(char16_t c) { return c < 0x80 && kWordClasses[c] == kBlank; }

// True when ICU breaks before text[j] whatever comes before and after: an ASCII blank, then
// an ASCII character that is not one (no rule joins those two, and none reaches across).
bool IsSafeBreak(std::u16string_view text, size_t j) {
  return j > 0 && j < text.size() && text[j] < 0x80 && !IsAsciiBlank(text[j]) &&
         IsAsciiBlank(text[j - 1]);
}

size_t NextSafeBreak(std::u16string_view text, size_t from) {
  for (size_t j = from + 1; j < text.size(); ++j)
    if (IsSafeBreak(text, j)) return j;
  return text.size();
}

// FoldText of each Latin-1 character by one mask. Folding works character by character on
// Latin-1 text (case folding is context-free, and the marks that decomposition brings out are
// dropped or composed back onto their own letter), so a word of them folds through the table;
// the tests compare it with FoldText. One table per mask, made on first use.
struct LatinFolds {
  static constexpr char16_t kDropped = 0xFFFF;  // the mask drops the character
  static constexpr char16_t kOther = 0xFFFE;    // see pairs / not tabled
  std::array<char16_t, 256> single;             // the fold when it is one unit
  std::array<std::array<char16_t, 2>, 256> pairs;  // two units ("ß" -> "ss"); 0: not tabled

  static const LatinFolds& For(uint32_t mask) {
    static std::array<std::once_flag, 64> sOnce;
    static std::array<LatinFolds, 64> sTables;
    const size_t index = mask & Tokenizer::kAllIgnoreBits;
    std::call_once(sOnce[index], [&] {
      LatinFolds& t = sTables[index];
      t.single.fill(kOther);
      for (char16_t c = 0; c < 0x100; ++c) {
        // Past ASCII only letters and "·" come inside words.
        if (c >= 0x80 && kWordClasses[c] != kLetter && kWordClasses[c] != kMidLetter) continue;
        std::u16string folded;
        if (!FoldAscii(std::u16string_view(&c, 1), mask, folded))
          folded = Tokenizer::FoldText(std::u16string_view(&c, 1), mask);
        if (folded.empty()) t.single[c] = kDropped;
        else if (folded.size() == 1 && folded[0] < kOther) t.single[c] = folded[0];
        else if (folded.size() == 2 && folded[0] != 0) t.pairs[c] = {folded[0], folded[1]};
      }
    });
    return sTables[index];
  }
};

}  // namespace

struct Tokenizer::Impl {
  std::unique_ptr<icu::BreakIterator> breaks;
  const LatinFolds* folds = nullptr;

  // FoldText through the table; false (out undefined) when a character is not in it.
  bool FoldLatinWord(std::u16string_view word, std::u16string& out) const {
    out.resize(word.size());
    size_t at = 0;
    for (char16_t c : word) {
      if (c >= 0x100) return false;
      const char16_t f = folds->single[c];
      if (f < LatinFolds::kOther) {
        out[at++] = f;
      } else if (f == LatinFolds::kOther) {
        const std::array<char16_t, 2>& pair = folds->pairs[c];
        if (pair[0] == 0) return false;
        out.resize(out.size() + 1);
        out[at++] = pair[0];
        out[at++] = pair[1];
      }
    }
    out.resize(at);
    return true;
  }
};

Tokenizer::Tokenizer(uint32_t ignoreMask) : mImpl(std::make_unique<Impl>()), mMask(ignoreMask) {
  // Creating a word iterator loads ICU's rules and dictionaries; clone a shared prototype
  // so that tokenizers are cheap to make.
  static std::once_flag sOnce;
  static std::unique_ptr<icu::BreakIterator> sPrototype;
  std::call_once(sOnce, [] {
    UErrorCode status = U_ZERO_ERROR;
    sPrototype.reset(icu::BreakIterator::createWordInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status)) sPrototype.reset();
  });
  if (sPrototype) mImpl->breaks.reset(sPrototype->clone());
  mImpl->folds = &LatinFolds::For(ignoreMask);
}

Tokenizer::~Tokenizer() = default;

size_t Tokenizer::NextCut(std::u16string_view text, size_t from) {
  return NextSafeBreak(text, from);
}

std::vector<Tokenizer::Token> Tokenizer::Tokenize(std::u16string_view text) const {
  std::vector<Token> tokens;
  Tokenize(text, tokens);
  return tokens;
}

void Tokenizer::Tokenize(std::u16string_view text, std::vector<Token>& out) const {
  ForEachToken(text, [&out](const Token& t) { out.push_back(t); });
}

void Tokenizer::TokenizeByICUForTest(std::u16string_view text, std::vector<Token>& out) const {
  ForEachTokenImpl(text, &out, [](void* s, const Token& t) {
    static_cast<std::vector<Token>*>(s)->push_back(t);
  }, true);
}

void Tokenizer::ForEachTokenImpl(std::u16string_view text, void* sink, TokenCallback call,
                                 bool icuOnly) const {
  if (text.empty() || !mImpl->breaks) return;
  Token token;
  auto emitPiece = [&](size_t from, size_t to) {
    std::u16string_view piece = text.substr(from, to - from);
    if (!mImpl->FoldLatinWord(piece, token.word)) token.word = FoldText(piece, mMask);
    if (token.word.empty()) return;
    token.start = uint32_t(from);
    token.length = uint32_t(to - from);
    token.overLong = token.word.size() > kMaxIndexedWordBytes / 3 &&
                     UTF8Length(token.word) > kMaxIndexedWordBytes;
    call(sink, token);
  };
  // Identifiers: the parts of a word joined by "_" are words of their own, in order, so
  // that "irqsave" and the phrase "spin lock" find spin_lock_irqsave, and the whole, which
  // tokenizes into the same parts, finds it as a phrase.
  auto emit = [&](size_t from, size_t to) {
    size_t partStart = from;
    for (size_t i = from; i < to; ++i) {
      if (text[i] != u'_') continue;
      if (i > partStart) emitPiece(partStart, i);
      partStart = i + 1;
    }
    if (partStart == from) emitPiece(from, to);
    else if (to > partStart) emitPiece(partStart, to);
  };
  auto word = [&](size_t from, size_t to, int32_t status) {
    if (status < UBRK_WORD_NONE_LIMIT) return;
    if (status >= UBRK_WORD_LETTER && status < UBRK_WORD_LETTER_LIMIT)
      EmitLetterRun(text, from, to, emit);
    else
      emit(from, to);
  };
  if (icuOnly) {
    IcuWords(text, 0, text.size(), word);
    return;
  }
  // ASCII stretches by AsciiWordEnd; the rest by ICU, cut at safe breaks so that ICU sees
  // whole words with what they touch.
  const size_t n = text.size();
  for (size_t p = 0; p < n;) {
    size_t k = p;
    while (k < n && IsFastUnit(text[k])) ++k;
    size_t icuFrom = n;
    if (k < n) {
      icuFrom = k;
      while (icuFrom > p && !IsSafeBreak(text, icuFrom)) --icuFrom;
    }
    for (size_t i = p; i < icuFrom;) {
      const AsciiClass c = kWordClasses[text[i]];
      if (c != kLetter && c != kDigit && c != kUnderscore) {
        ++i;
        continue;
      }
      int32_t status = 0;
      bool letterDot = false;
      const size_t end = AsciiWordEnd(text.substr(0, icuFrom), i, status, letterDot);
      if (letterDot || status < UBRK_WORD_NONE_LIMIT) word(i, end, status);
      else emit(i, end);
      i = end;
    }
    if (icuFrom == n) break;
    // The ICU part runs to the first safe break after which the next piece is ASCII.
    size_t icuTo = NextSafeBreak(text, k);
    while (icuTo < n) {
      const size_t next = NextSafeBreak(text, icuTo);
      size_t j = icuTo;
      while (j < next && IsFastUnit(text[j])) ++j;
      if (j == next) break;
      icuTo = next;
    }
    IcuWords(text, icuFrom, icuTo, word);
    p = icuTo;
  }
}

template <class Word>
void Tokenizer::IcuWords(std::u16string_view text, size_t from, size_t to, Word& word) const {
  UErrorCode status = U_ZERO_ERROR;
  UText* ut = utext_openUChars(nullptr, text.data() + from, int64_t(to - from), &status);
  if (U_FAILURE(status)) return;
  icu::BreakIterator& breaks = *mImpl->breaks;
  breaks.setText(ut, status);
  if (U_FAILURE(status)) {
    utext_close(ut);
    return;
  }
  int32_t start = breaks.first();
  for (int32_t end = breaks.next(); end != icu::BreakIterator::DONE; start = end, end = breaks.next())
    word(from + size_t(start), from + size_t(end), breaks.getRuleStatus());
  // The iterator keeps a shallow clone of ut; detach it before the text goes away.
  icu::UnicodeString empty;
  breaks.setText(empty);
  utext_close(ut);
}

std::u16string Tokenizer::FoldText(std::u16string_view text, uint32_t mask) {
  std::u16string out;
  if (FoldAscii(text, mask, out)) return out;
  UErrorCode status = U_ZERO_ERROR;
  icu::UnicodeString s(text.data(), int32_t(text.size()));
  if (mask & kIgnoreCompatibilityForms) {
    const icu::Normalizer2* nfkc = icu::Normalizer2::getNFKCInstance(status);
    if (U_SUCCESS(status)) s = nfkc->normalize(s, status);
    status = U_ZERO_ERROR;
  }
  if (mask & kIgnoreCase) s.foldCase(U_FOLD_CASE_DEFAULT);
  const icu::Normalizer2* nfd = nullptr;
  const icu::Normalizer2* nfc = nullptr;
  if (mask & kIgnoreDiacritics) {
    nfd = icu::Normalizer2::getNFDInstance(status);
    if (U_SUCCESS(status)) s = nfd->normalize(s, status);
    status = U_ZERO_ERROR;
  }
  if (mask & (kIgnoreDiacritics | kIgnorePunctuation | kIgnoreBlanks | kIgnoreKana))
    s = Filtered(s, mask);
  if (nfd) {
    nfc = icu::Normalizer2::getNFCInstance(status);
    if (U_SUCCESS(status)) s = nfc->normalize(s, status);
  }
  out.assign(reinterpret_cast<const char16_t*>(s.getBuffer()), size_t(s.length()));
  return out;
}

size_t Tokenizer::UTF8Length(std::u16string_view text) {
  size_t n = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    char16_t c = text[i];
    if (c < 0x80) n += 1;
    else if (c < 0x800) n += 2;
    else if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
             text[i + 1] <= 0xDFFF) {
      n += 4;
      ++i;
    } else n += 3;
  }
  return n;
}
