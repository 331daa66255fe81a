#include "extractionfront/ReplaceControlChars.h"

namespace {
char16_t Replaced(char16_t unit) {
  const bool control = (unit < 0x20 && unit != u'\t' && unit != u'\n' && unit != u'\r') || unit == 0x7F;
  return control ? u' ' : unit;
}
}  // namespace

void ReplaceControlChars(std::u16string& text) {
  // Every unit is stored, changed or not, in blocks of a fixed size: the compiler turns the
  // blocks into vector operations (this runs over every extracted text).
  char16_t* units = text.data();
  const size_t n = text.size();
  size_t i = 0;
  for (; i + 16 <= n; i += 16)
    for (size_t k = 0; k < 16; ++k) units[i + k] = Replaced(units[i + k]);
  for (; i < n; ++i) units[i] = Replaced(units[i]);
}
