// QuorvalRegExp: one compiled regular expression of a search term (PCRE2, 16-bit code units,
// UTF), with the limits that keep a pathological pattern from stalling its thread.
//
// The pattern is the term's text as the parser keeps it: a leading "(*UCP)" and "(?imsu)"
// become compile options (QuorvalQueryText::RegExpOptionsOf). Matching runs with a match
// limit, a depth limit and a heap limit; a match that reaches one stops with kLimit. The JIT
// is used when the platform has it.
//
// Owned by one thread (it holds match data and a JIT stack); not copyable.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class QuorvalRegExp {
public:
  enum Result { kMatch, kNoMatch, kLimit, kError };

  // Compiles the pattern; Valid() tells whether it compiled, ErrorText() why not.
  explicit QuorvalRegExp(const std::u16string& termPattern);
  ~QuorvalRegExp();
  QuorvalRegExp(const QuorvalRegExp&) = delete;
  QuorvalRegExp& operator=(const QuorvalRegExp&) = delete;

  bool Valid() const { return mCode != nullptr; }
  const std::string& ErrorText() const { return mError; }

  // Looks for a match in text starting at code unit `from`; on kMatch [start, end) is the
  // match (it may be empty).
  Result Search(std::u16string_view text, size_t from, size_t& start, size_t& end);
  // Whether the pattern matches somewhere in text (kMatch / kNoMatch / kLimit / kError).
  Result Matches(std::u16string_view text) {
    size_t s, e;
    return Search(text, 0, s, e);
  }

  // Limits (matches a pathological pattern hits them in well under 100 ms).
  static constexpr uint32_t kMatchLimit = 2'000'000;
  static constexpr uint32_t kDepthLimit = 200'000;
  static constexpr uint32_t kHeapLimitKiB = 64 * 1024;

private:
  struct Impl;
  void* mCode = nullptr;  // pcre2_code_16*
  Impl* mImpl = nullptr;
  std::string mError;
};
