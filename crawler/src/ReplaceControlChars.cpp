#include "ReplaceControlChars.h"

void ReplaceControlChars(std::u16string& text) {
  // Every unit is stored, changed or not: the loop then runs on vectors.
  for (char16_t& unit : text) {
    const bool control = (unit < 0x20 && unit != u'\t' && unit != u'\n' && unit != u'\r') || unit == 0x7F;
    unit = control ? u' ' : unit;
  }
}
