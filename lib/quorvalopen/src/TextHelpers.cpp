/*
 * Lines are read byte by byte through stdio; joining grows the caller's string in place.
 */
#include "quorvalopen/TextHelpers.h"

bool FReadLine(FILE* file, std::string& line) {
  line.clear();
  if (!file) return false;
  // Tells a blank line (true, empty text) from the end of the file.
  bool any = false;
  int c;
  while ((c = std::fgetc(file)) != EOF) {
    any = true;
    if (c == '\n') break;
    line.push_back(char(c));
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return any;
}

void AppendWithSeparatorString(const char16_t* text, std::u16string& out) {
  if (!text) return;
  if (!out.empty()) out += kMetadataSeparator;
  out += text;
}
