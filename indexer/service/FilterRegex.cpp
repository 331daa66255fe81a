/*
 * Compiles one pattern into a PCRE2 code and match data that the object owns until its destructor
 * frees them. A pattern that fails to compile leaves mCode null, which Matches checks before it
 * touches either.
 */
#include "service/FilterRegex.h"

// Must come before pcre2.h: it makes the unsuffixed PCRE2 names mean the 16-bit functions, as the
// char16_t casts below need.
#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

struct FilterRegex::Code {
  pcre2_code* code = nullptr;
  pcre2_match_data* match = nullptr;
};

FilterRegex::FilterRegex(const std::u16string& pattern, uint32_t options) {
  pcre2_compile_context* context = pcre2_compile_context_create(nullptr);
  pcre2_set_bsr(context, PCRE2_BSR_UNICODE);
  pcre2_set_newline(context, PCRE2_NEWLINE_ANY);
  uint32_t flags = PCRE2_UTF;
  if (options & 1) flags |= PCRE2_CASELESS;
  if (options & 2) flags |= PCRE2_MULTILINE;
  if (options & 4) flags |= PCRE2_DOTALL;
  if (options & 8) flags |= PCRE2_UNGREEDY;
  if (options & 16) flags |= PCRE2_UCP;
  int error = 0;
  PCRE2_SIZE offset = 0;
  pcre2_code* code =
      pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), flags, &error, &offset, context);
  pcre2_compile_context_free(context);
  if (!code) return;
  mCode = new Code{code, pcre2_match_data_create_from_pattern(code, nullptr)};
}

FilterRegex::~FilterRegex() {
  if (!mCode) return;
  pcre2_match_data_free(mCode->match);
  pcre2_code_free(mCode->code);
  delete mCode;
}

bool FilterRegex::Matches(const std::u16string& text, std::u16string* firstGroup) const {
  if (firstGroup) firstGroup->clear();
  if (!mCode || !mCode->match) return false;
  // A text that is not valid UTF-16 is an error of the match, not a match.
  const int rc =
      pcre2_match(mCode->code, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), 0, 0, mCode->match, nullptr);
  if (rc < 0) return false;
  // rc is the highest group set plus one, so 2 or more still doesn't prove group 1 took part:
  // (a)|(b) on "b" gives 3 with group 1 unset.
  if (firstGroup && rc >= 2) {
    const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(mCode->match);
    if (ovector[2] != PCRE2_UNSET && ovector[3] >= ovector[2])
      firstGroup->assign(text, ovector[2], ovector[3] - ovector[2]);
  }
  return true;
}
