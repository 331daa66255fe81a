// Crawler::MatchFilename: the wildcard test of the walk's name patterns.
#include "Crawler.h"

// A star is a wildcard only as the first or last character; elsewhere it stands for itself, so
// "a*b" matches just the name "a*b". An empty pattern matches only an empty name. Case counts.
bool Crawler::MatchFilename(const std::u16string& name, const std::u16string& pattern) {
  const size_t n = pattern.size();
  if (n == 0) return name.empty();
  const bool leadingStar = pattern[0] == u'*';
  const bool trailingStar = pattern[n - 1] == u'*';
  if (n == 1 && leadingStar) return true;
  auto endsWith = [&](std::u16string_view tail) {
    return name.size() >= tail.size() &&
           std::u16string_view(name).substr(name.size() - tail.size()) == tail;
  };
  if (leadingStar && n == 2) return endsWith(std::u16string_view(pattern).substr(1));
  if (leadingStar && trailingStar)  // n >= 3
    return name.find(std::u16string_view(pattern).substr(1, n - 2)) != std::u16string::npos;
  if (leadingStar) return endsWith(std::u16string_view(pattern).substr(1));
  // For "abc*" the name "ab" fails, since its shorter prefix differs from "abc".
  if (trailingStar)
    return std::u16string_view(name).substr(0, n - 1) == std::u16string_view(pattern).substr(0, n - 1);
  return name == pattern;
}
