#include "ReplaceControlChars.h"

void ReplaceControlChars(std::u16string& text) {
  for (char16_t& unit : text)
    if ((unit < 0x20 && unit != u'\t' && unit != u'\n' && unit != u'\r') || unit == 0x7F)
      unit = u' ';
}
