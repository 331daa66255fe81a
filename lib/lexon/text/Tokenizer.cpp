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
  for (char16_t c : text)
    if (c >= 0x80) return false;
  const AsciiClasses& classes = Ascii();
  out.clear();
  out.reserve(text.size());
  for (char16_t c : text) {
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

bool IsInnerStop(char16_t c) {
  return c == u'.' || c == u':' || c == 0x00B7 || c == 0x2024 || c == 0xFE52 || c == 0xFF0E ||
         c == 0xFE55 || c == 0xFF1A;
}

bool IsLetterUnit(char16_t c) { return u_isalpha(UChar32(c)); }

// ICU keeps letters joined by "." or ":" as one word ("file.txt", "example.com"); split
// them, so that each part is found, except in acronyms of single letters ("U.S.A").
template <class Emit>
void EmitLetterRun(std::u16string_view text, size_t start, size_t end, Emit& emit) {
  bool split = false, acronym = true;
  size_t pieceStart = start;
  for (size_t i = start + 1; i + 1 < end; ++i) {
    if (IsInnerStop(text[i]) && IsLetterUnit(text[i - 1]) && IsLetterUnit(text[i + 1])) {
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
    if (IsInnerStop(text[i]) && IsLetterUnit(text[i - 1]) && IsLetterUnit(text[i + 1])) {
      emit(pieceStart, i);
      pieceStart = i + 1;
    }
  }
  emit(pieceStart, end);
}

}  // namespace

struct Tokenizer::Impl {
  std::unique_ptr<icu::BreakIterator> breaks;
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
}

Tokenizer::~Tokenizer() = default;

std::vector<Tokenizer::Token> Tokenizer::Tokenize(std::u16string_view text) const {
  std::vector<Token> tokens;
  Tokenize(text, tokens);
  return tokens;
}

void Tokenizer::Tokenize(std::u16string_view text, std::vector<Token>& out) const {
  ForEachToken(text, [&out](const Token& t) { out.push_back(t); });
}

void Tokenizer::ForEachTokenImpl(std::u16string_view text, void* sink, TokenCallback call) const {
  if (text.empty() || !mImpl->breaks) return;
  UErrorCode status = U_ZERO_ERROR;
  UText* ut = utext_openUChars(nullptr, text.data(), int64_t(text.size()), &status);
  if (U_FAILURE(status)) return;
  icu::BreakIterator& breaks = *mImpl->breaks;
  breaks.setText(ut, status);
  if (U_FAILURE(status)) {
    utext_close(ut);
    return;
  }
  Token token;
  auto emit = [&](size_t from, size_t to) {
    std::u16string_view piece = text.substr(from, to - from);
    if (!FoldAscii(piece, mMask, token.word)) token.word = FoldText(piece, mMask);
    if (token.word.empty()) return;
    token.start = uint32_t(from);
    token.length = uint32_t(to - from);
    token.overLong = token.word.size() > kMaxIndexedWordBytes / 3 &&
                     UTF8Length(token.word) > kMaxIndexedWordBytes;
    call(sink, token);
  };
  int32_t start = breaks.first();
  for (int32_t end = breaks.next(); end != icu::BreakIterator::DONE; start = end, end = breaks.next()) {
    int32_t status = breaks.getRuleStatus();
    if (status < UBRK_WORD_NONE_LIMIT) continue;
    if (status >= UBRK_WORD_LETTER && status < UBRK_WORD_LETTER_LIMIT) {
      EmitLetterRun(text, size_t(start), size_t(end), emit);
      continue;
    }
    emit(size_t(start), size_t(end));
  }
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
