// File name and container name fields: the searchable texts made from a document's path.
// Pure text work on UTF-16 code units; letters and digits are ASCII only, so that the extra
// words split names the way a user types them ("XMLParser2" -> "XML Parser 2").
#include "pipeline/NameFields.h"

namespace {

// Turns a path into a searchable file name and container name. ExtractFileNameAndContainerName
// cuts the path at its last separators, recomposes Korean syllables, and appends a spaced copy of
// those words that have inner boundaries. WordsWithBoundaries selects these words and
// SpaceBoundaries then splits them, so both must agree on what a boundary is. ContainerNameForMode
// may afterwards replace the folder name with a relative or full parent path, and therefore runs
// after the split.
bool IsUpper(char16_t c) { return c >= u'A' && c <= u'Z'; }
bool IsLower(char16_t c) { return c >= u'a' && c <= u'z'; }
bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool IsLetter(char16_t c) { return IsUpper(c) || IsLower(c); }
bool IsWordChar(char16_t c) { return IsLetter(c) || IsDigit(c); }

// True when position i of `word` (i >= 1) starts a new part of the word.
bool BoundaryAt(const std::u16string& word, size_t i) {
  const char16_t c = word[i];
  const char16_t p = word[i - 1];
  if ((IsLetter(c) && IsDigit(p)) || (IsLetter(p) && IsDigit(c))) return true;
  if (IsUpper(c) && IsLower(p)) return true;
  // The end of a run of capitals: in "XMLParser" this is true at the "a", after "P" and "L". The
  // part itself begins one position earlier, at the "P".
  return i >= 2 && IsLower(c) && IsUpper(p) && IsUpper(word[i - 2]);
}

// The words of `name` that have an inner boundary, one blank between them.
std::u16string WordsWithBoundaries(const std::u16string& name) {
  std::u16string extra, word;
  // The extra pass at i == size acts as a closing delimiter, so a word at the very end is handled
  // too.
  for (size_t i = 0; i <= name.size(); ++i) {
    if (i < name.size() && IsWordChar(name[i])) {
      word.push_back(name[i]);
      continue;
    }
    bool boundary = false;
    for (size_t k = 1; k < word.size() && !boundary; ++k) boundary = BoundaryAt(word, k);
    if (boundary) {
      if (!extra.empty()) extra.push_back(u' ');
      extra += word;
    }
    word.clear();
  }
  return extra;
}

// Edits in place: "XMLParser2" becomes "XML Parser2" at the "a", then "XML Parser 2" at the digit.
// After an insertion k moves by 2, past the blank and the character it has just judged.
void SpaceBoundaries(std::u16string& text) {
  for (size_t k = 1; k < text.size();) {
    const char16_t c = text[k];
    const char16_t p = text[k - 1];
    const bool qUpper = k >= 2 && IsUpper(text[k - 2]);
    if ((IsLower(p) && IsUpper(c)) || (IsLetter(p) && IsDigit(c)) ||
        (IsDigit(p) && IsLetter(c))) {
      text.insert(k, 1, u' ');
      k += 2;
    } else if (IsLower(c) && IsUpper(p) && qUpper) {
      text.insert(k - 1, 1, u' ');
      k += 2;
    } else {
      k += 1;
    }
  }
}

}  // namespace

char16_t NameFields::PathSeparatorOf(const std::u16string& path) {
  for (char16_t c : path) {
    if (c == u'/' || c == u'\\') return c;
  }
  return u'/';
}

// Combines a leading consonant, a vowel and an optional final consonant into one code unit. For
// 0x1112, 0x1161, 0x11AB: 0xAC00 + 18 * 588 + 0 = 0xD558, plus 4 for the final gives 0xD55C. 588
// is 21 vowels times 28 finals, where final 0 means none.
void NameFields::RecomposeKoreanHangulSyllablesFromJamos(std::u16string& text) {
  if (text.size() < 2) return;
  for (size_t i = 1; i < text.size(); ++i) {
    const char16_t l = text[i - 1];
    const char16_t v = text[i];
    if (l < 0x1100 || l > 0x1112 || v < 0x1161 || v > 0x1175) continue;
    const char16_t lv = char16_t(0xAC00 + (l - 0x1100) * 588 + (v - 0x1161) * 28);
    if (i + 1 < text.size() && text[i + 1] >= 0x11A8 && text[i + 1] <= 0x11C2) {
      text[i - 1] = char16_t(lv + (text[i + 1] - 0x11A7));
      text.erase(i, 2);
    } else {
      text[i - 1] = lv;
      text.erase(i, 1);
    }
  }
}

// "/a/docs/XMLParser2.txt" gives container "docs" and the file name followed by the separator and
// "XML Parser 2". A path without a separator leaves the caller's containerName in place, apart
// from the recomposing.
void NameFields::ExtractFileNameAndContainerName(const std::u16string& path,
                                                 std::u16string& fileName,
                                                 std::u16string& containerName,
                                                 char16_t separator) {
  const size_t last = path.rfind(separator);
  if (last == std::u16string::npos) {
    fileName = path;
  } else {
    fileName = path.substr(last + 1);
    containerName = path.substr(0, last);
    const size_t inner = containerName.rfind(separator);
    if (inner != std::u16string::npos) containerName.erase(0, inner + 1);
  }
  RecomposeKoreanHangulSyllablesFromJamos(fileName);
  RecomposeKoreanHangulSyllablesFromJamos(containerName);

  std::u16string extra = WordsWithBoundaries(fileName);
  if (extra.empty()) return;
  SpaceBoundaries(extra);
  fileName += sMetadataSeparator;
  fileName += extra;
}

void NameFields::ContainerNameForMode(const std::u16string& path,
                                      const std::u16string& locationPath, char16_t separator,
                                      bool relativeMode, bool fullMode,
                                      std::u16string& containerName) {
  if (!relativeMode && !fullMode) return;  // the split's folder name stays
  // The location's own root has no parent inside the location, so its relative container name is
  // empty.
  if (relativeMode && path == locationPath) {
    containerName.clear();
    return;
  }
  std::u16string parent = path;
  const size_t last = parent.rfind(separator);
  if (last != std::u16string::npos) parent.resize(last);
  if (relativeMode) {
    // For location "/data/docs" and file "/data/docs/x/y.txt" the parent "/data/docs/x" becomes
    // "/x", then "x". A file directly in the location gets an empty name, and a parent without
    // this prefix stays whole. Relative mode wins if both modes are set.
    if (parent.compare(0, locationPath.size(), locationPath) == 0) {
      parent.erase(0, locationPath.size());
    }
    if (parent.size() >= 2 && parent[0] == separator) parent.erase(0, 1);
  }
  containerName = parent;
}

// containerName must already hold the split's folder name, because with both modes off it is left
// untouched.
void NameFields::ContainerNameForPath(const std::u16string& path,
                                      const std::u16string& locationPath, char16_t separator,
                                      std::u16string& containerName) const {
  ContainerNameForMode(path, locationPath, separator, mRelativeMode, mFullMode, containerName);
}
