// Tokenizer: splits UTF-16 text into words and folds each word by an ignore mask.
//
// One tokenizer serves indexing, the query side, SearchOneDoc and excerpts, so that what
// is indexed, what is searched and what is highlighted are the same words.
//
// Word breaks are ICU's (root locale): a word is a segment whose ICU rule status is a
// number, a letter run, kana or ideographs; spaces, punctuation and symbols between words
// are not tokens. CJK runs are split as ICU's dictionary splits them (a Chinese or Japanese
// run yields several words, Thai likewise). Letters joined by "." or ":" that ICU keeps as
// one word are split ("file.txt" -> "file", "txt"), except acronyms of single letters
// ("U.S.A"). Words joined by "_" are split into their parts ("spin_lock_irqsave" ->
// "spin", "lock", "irqsave"; "__init__" -> "init"), so each part is found and the whole,
// which gives the same parts, is found as a phrase. A word keeps the apostrophes and dots that remain inside it ("don't", "3.14",
// "U.S.A"): whether they count is up to the mask bit p.
// ASCII and Latin-1 stretches (cut where ICU always breaks: after an ASCII blank, before an
// ASCII non-blank) are split by the same rules without the break iterator, which costs most
// of the tokenizing, and their words folded through a table per mask; the tests hold both to
// ICU's words and FoldText's folds.
//
// Every token carries its start and length in UTF-16 code units of the ORIGINAL text
// (never of the folded text), so highlighting points at the right characters.
//
// Ignore-mask bits (the exact-string option letters, in their order c, d, p, b, m, k):
//   0x01 "c"  case: Unicode full case folding ("Straße" -> "strasse", "ΣΑΣ" -> "σασ").
//   0x02 "d"  diacritics: canonical decomposition, combining diacritical marks removed
//             (U+0300-036F, U+1AB0-1AFF, U+1DC0-1DFF, U+20D0-20FF, U+FE20-FE2F), then
//             recomposed; also ø->o, ł->l, đ->d, ħ->h, ı->i (and capitals). Vowel signs of
//             Indic, Hebrew and Arabic scripts and the kana voicing marks are kept.
//   0x04 "p"  punctuation: every punctuation character (ICU u_ispunct) is dropped.
//   0x08 "b"  blanks: every white-space character (u_isUWhiteSpace) is dropped. Words never
//             hold white space, so this bit only matters for FoldText on whole strings.
//   0x10 "m"  compatibility forms: NFKC (full/half-width forms, ligatures "ﬁ" -> "fi",
//             superscripts, circled digits) is applied first.
//   0x20 "k"  kana: katakana U+30A1-30F6 become the hiragana U+3041-3096.
// Other bits are ignored. Folding order: m, then c, then d, then p and b, then k.
// The word index is built with kIndexMask (c, d, p, m); queries must fold with it too.
//
// Word length: a word whose folded UTF-8 form is longer than kMaxIndexedWordBytes is still
// returned (excerpts show it) but with overLong set; the index skips such words, so a long
// token never costs a document.
//
// Thread rule: an instance owns an ICU break iterator; use one instance per thread (const
// methods are not safe for concurrent use). The static FoldText is safe for concurrent use.
// Nothing here throws except std::bad_alloc; text with unpaired surrogates is tokenized as
// ICU sees it (the surrogates are not word characters).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class Tokenizer {
public:
  enum : uint32_t {
    kIgnoreCase = 0x01,
    kIgnoreDiacritics = 0x02,
    kIgnorePunctuation = 0x04,
    kIgnoreBlanks = 0x08,
    kIgnoreCompatibilityForms = 0x10,
    kIgnoreKana = 0x20,
    kAllIgnoreBits = 0x3F,
    // The fold of the word index and of every query word looked up in it.
    kIndexMask = kIgnoreCase | kIgnoreDiacritics | kIgnorePunctuation | kIgnoreCompatibilityForms,
  };

  // Longest folded word (UTF-8 bytes) that goes into the index: far under Xapian's 245-byte
  // term limit; longer "words" are hashes, base64 and the like, which nobody searches for.
  static constexpr size_t kMaxIndexedWordBytes = 64;

  struct Token {
    std::u16string word;   // folded by the mask; may be empty when the mask drops all of it
    uint32_t start = 0;    // UTF-16 code units into the original text
    uint32_t length = 0;   // UTF-16 code units of the original text
    bool overLong = false; // folded UTF-8 form longer than kMaxIndexedWordBytes
  };

  explicit Tokenizer(uint32_t ignoreMask = kIndexMask);
  ~Tokenizer();
  Tokenizer(const Tokenizer&) = delete;
  Tokenizer& operator=(const Tokenizer&) = delete;

  uint32_t IgnoreMask() const { return mMask; }

  // Appends the tokens of text to out, in text order. Words the mask folds to nothing
  // (a word of punctuation only under "p") are left out.
  void Tokenize(std::u16string_view text, std::vector<Token>& out) const;
  std::vector<Token> Tokenize(std::u16string_view text) const;

  // Calls sink(const Token&) per token; no vector is built (the indexing path).
  template <class Sink>
  void ForEachToken(std::u16string_view text, Sink&& sink) const {
    ForEachTokenImpl(text, &sink, [](void* s, const Token& t) { (*static_cast<Sink*>(s))(t); });
  }

  // Folds one word (or any text) by this tokenizer's mask.
  std::u16string Fold(std::u16string_view text) const { return FoldText(text, mMask); }

  // Folds any text by a mask as described above (whole strings: white space and punctuation
  // between words are kept unless b / p say otherwise).
  static std::u16string FoldText(std::u16string_view text, uint32_t ignoreMask);

  // The first place after `from` where text can be cut without changing its tokens: an
  // ASCII blank, then an ASCII character that is not one (no rule reaches across that);
  // text.size() when there is none. The pieces' tokens are then the whole text's, in order.
  static size_t NextCut(std::u16string_view text, size_t from);

  // UTF-8 length of a UTF-16 text (surrogate pairs count 4, lone surrogates 3).
  static size_t UTF8Length(std::u16string_view text);

  // Tokenize with ICU's break iterator over all of the text (no ASCII fast path): what the
  // fast path must match.
  void TokenizeByICUForTest(std::u16string_view text, std::vector<Token>& out) const;

private:
  using TokenCallback = void (*)(void*, const Token&);
  void ForEachTokenImpl(std::u16string_view text, void* sink, TokenCallback call,
                        bool icuOnly = false) const;
  // ICU's words of text[from, to): word(start, end, rule status) per segment.
  template <class Word>
  void IcuWords(std::u16string_view text, size_t from, size_t to, Word& word) const;

  struct Impl;
  std::unique_ptr<Impl> mImpl;
  uint32_t mMask;
};
