/*
 * Lowercases UTF-16 text: ASCII letters in place in one pass, then the whole text through ICU, but
 * only when that pass met a unit of 0x80 or above.
 */
#include "gleaners/TextCase.h"

#include <unicode/ustring.h>

void LowerCaseUTF16(std::u16string& text) {
  if (text.empty()) return;
  bool ascii = true;
  for (char16_t& c : text) {
    if (c >= u'A' && c <= u'Z') c = char16_t(c - u'A' + u'a');
    else if (c >= 0x80) ascii = false;
  }
  if (ascii) return;
  // The 8 spare units make room for characters that grow in lower case, as U+0130 can become two
  // units.
  std::u16string lower(text.size() + 8, u'\0');
  UErrorCode status = U_ZERO_ERROR;
  int32_t length = u_strToLower(reinterpret_cast<UChar*>(lower.data()), int32_t(lower.size()),
                                reinterpret_cast<const UChar*>(text.data()), int32_t(text.size()),
                                "", &status);
  if (status == U_BUFFER_OVERFLOW_ERROR) {
    // On overflow ICU returns the length it needs, so one second try is enough.
    lower.assign(size_t(length), u'\0');
    status = U_ZERO_ERROR;
    length = u_strToLower(reinterpret_cast<UChar*>(lower.data()), int32_t(lower.size()),
                          reinterpret_cast<const UChar*>(text.data()), int32_t(text.size()), "",
                          &status);
  }
  if (U_FAILURE(status)) return;  // keep the ASCII-lowered text
  lower.resize(size_t(length));
  text = std::move(lower);
}

std::u16string LowerCasedUTF16(const std::u16string& text) {
  std::u16string copy = text;
  LowerCaseUTF16(copy);
  return copy;
}
