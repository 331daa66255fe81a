/*
 * Wraps a PCRE2 pattern for repeated searches under resource limits. The constructor compiles the
 * pattern and, only if that succeeds, creates the match data, the limits and the optional JIT
 * stack that Search uses again on each call. Search then turns PCRE2's return codes into the four
 * results.
 */
#include "QuorvalRegExp.h"

#include "lexon/QuorvalQuery.h"

#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

struct QuorvalRegExp::Impl {
  pcre2_match_data* matchData = nullptr;
  pcre2_match_context* matchContext = nullptr;
  pcre2_jit_stack* jitStack = nullptr;
};

QuorvalRegExp::QuorvalRegExp(const std::u16string& termPattern) {
  const QuorvalQueryText::RegExpPrefix prefix = QuorvalQueryText::RegExpOptionsOf(termPattern);
  const std::u16string_view pattern = std::u16string_view(termPattern).substr(prefix.patternStart);
  int errorCode = 0;
  PCRE2_SIZE errorOffset = 0;
  // Texts may hold lone surrogates: match them as they are instead of refusing the text.
  const uint32_t options = PCRE2_UTF | PCRE2_MATCH_INVALID_UTF | prefix.pcre2Options;
  // The length is passed because the view need not end in a zero. errorOffset counts code units
  // from the end of the option prefix, not from the start of the term.
  pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                                   options, &errorCode, &errorOffset, nullptr);
  if (!code) {
    PCRE2_UCHAR buffer[256];
    const int n = pcre2_get_error_message(errorCode, buffer, 256);
    // PCRE2 returns a negative n when it has no full message to give; the loop then adds nothing
    // and only the offset is reported.
    for (int i = 0; i < n; ++i) mError += char(buffer[i] < 128 ? buffer[i] : '?');
    mError += " at " + std::to_string(errorOffset);
    return;
  }
  mCode = code;
  mImpl = new Impl;
  mImpl->matchData = pcre2_match_data_create_from_pattern(code, nullptr);
  mImpl->matchContext = pcre2_match_context_create(nullptr);
  pcre2_set_match_limit(mImpl->matchContext, kMatchLimit);
  pcre2_set_depth_limit(mImpl->matchContext, kDepthLimit);
  pcre2_set_heap_limit(mImpl->matchContext, kHeapLimitKiB);
  // A JIT failure is no error: pcre2_match falls back to the interpreter. The stack starts at 32
  // KiB and may grow to 1 MiB; a match that needs more ends as kLimit.
  if (pcre2_jit_compile(code, PCRE2_JIT_COMPLETE) == 0) {
    mImpl->jitStack = pcre2_jit_stack_create(32 * 1024, 1024 * 1024, nullptr);
    if (mImpl->jitStack) pcre2_jit_stack_assign(mImpl->matchContext, nullptr, mImpl->jitStack);
  }
}

QuorvalRegExp::~QuorvalRegExp() {
  if (mImpl) {
    pcre2_match_data_free(mImpl->matchData);
    pcre2_match_context_free(mImpl->matchContext);
    if (mImpl->jitStack) pcre2_jit_stack_free(mImpl->jitStack);
    delete mImpl;
  }
  // Both pointers are null after a failed compile, and pcre2_code_free accepts null.
  pcre2_code_free(static_cast<pcre2_code*>(mCode));
}

QuorvalRegExp::Result QuorvalRegExp::Search(std::u16string_view text, size_t from, size_t& start,
                                            size_t& end) {
  if (!mCode) return kError;
  // from == text.size() is allowed, as a pattern such as "$" can match empty at the end.
  if (from > text.size()) return kNoMatch;
  // An empty view may have a null data pointer, so PCRE2 gets the address of a real unit with
  // length 0.
  static const char16_t sEmpty = 0;
  const PCRE2_SPTR subject = reinterpret_cast<PCRE2_SPTR>(text.empty() ? &sEmpty : text.data());
  // The whole text is passed with an offset, not a substring, so that lookbehind, "\b" and "^" see
  // what stands before from.
  const int rc = pcre2_match(static_cast<pcre2_code*>(mCode), subject, text.size(), from, 0,
                             mImpl->matchData, mImpl->matchContext);
  if (rc >= 0) {
    const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(mImpl->matchData);
    start = ovector[0];
    end = ovector[1] < ovector[0] ? ovector[0] : ovector[1];  // \K can put end before start
    return kMatch;
  }
  if (rc == PCRE2_ERROR_NOMATCH || rc == PCRE2_ERROR_PARTIAL) return kNoMatch;
  if (rc == PCRE2_ERROR_MATCHLIMIT || rc == PCRE2_ERROR_DEPTHLIMIT || rc == PCRE2_ERROR_HEAPLIMIT ||
      rc == PCRE2_ERROR_JIT_STACKLIMIT || rc == PCRE2_ERROR_NOMEMORY)
    return kLimit;
  return kError;
}
