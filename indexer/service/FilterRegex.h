// FilterRegex: one regular expression of a filter, compiled once per search with PCRE2 over
// UTF-16 and matched against the texts of each candidate document. The option bits are the
// filters' own: 1 caseless, 2 multi-line, 4 dot matches line ends, 8 ungreedy, 16 Unicode
// properties. A pattern that does not compile matches nothing.
//
// Owned by one search's filter state; indexer thread only (the match data is reused).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

class FilterRegex {
public:
  FilterRegex(const std::u16string& pattern, uint32_t options);
  ~FilterRegex();
  FilterRegex(const FilterRegex&) = delete;
  FilterRegex& operator=(const FilterRegex&) = delete;

  bool Valid() const { return mCode != nullptr; }
  // Whether the expression matches somewhere in `text`; with `firstGroup`, the text its first
  // capture group took (empty when the group took part in no match).
  bool Matches(const std::u16string& text, std::u16string* firstGroup = nullptr) const;

private:
  struct Code;
  Code* mCode = nullptr;
};
