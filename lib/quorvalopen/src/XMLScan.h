// XMLScan: a single-pass scanner of XML text that tells whether a text is one complete,
// well-formed document that Mini-XML will read as written, and otherwise rebuilds a text that
// it will read: bad characters and stray '&' fixed, mismatched close tags resolved, and after
// a cut the elements still open closed at the last point where an element was complete.
//
// Mini-XML accepts a document whose root is never closed and may return part of a tree after
// an error, so every text that reaches it from outside goes through this scanner first.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace xmlscan {

// Deepest nesting accepted; deeper texts are cut there (keeps recursion over trees bounded).
constexpr size_t kMaxDepth = 512;

struct Result {
  bool clean = false;    // complete and well-formed: the input may be parsed as it is
  std::string rootName;  // name of the root element; empty when no root was found
  // Candidate repaired texts, best first (the fullest first); tried in turn by the caller.
  std::vector<std::string> repairs;
};

// wantRepairs false: only `clean` and `rootName` are filled.
Result Scan(const char* text, size_t length, bool wantRepairs);

}  // namespace xmlscan
