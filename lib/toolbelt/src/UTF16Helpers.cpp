#include "toolbelt/UTF16Helpers.h"

#include <unicode/ustring.h>

#include <climits>

namespace {

using CaseMapper = int32_t (*)(UChar*, int32_t, const UChar*, int32_t, const char*, UErrorCode*);

// Maps `text` with `mapper`; the text stays as it was when ICU refuses it.
void MapCase(std::u16string& text, CaseMapper mapper) {
  if (text.empty() || text.size() > size_t(INT32_MAX / 3)) return;
  const auto* source = reinterpret_cast<const UChar*>(text.data());
  int32_t length = int32_t(text.size());
  // Case mapping grows a text at most threefold; first try a buffer of the same size.
  std::u16string out(text.size(), u'\0');
  UErrorCode status = U_ZERO_ERROR;
  int32_t needed = mapper(reinterpret_cast<UChar*>(out.data()), int32_t(out.size()), source,
                          length, "", &status);
  if (status == U_BUFFER_OVERFLOW_ERROR) {
    out.assign(size_t(needed), u'\0');
    status = U_ZERO_ERROR;
    needed = mapper(reinterpret_cast<UChar*>(out.data()), needed, source, length, "", &status);
  }
  if (U_FAILURE(status)) return;
  out.resize(size_t(needed));
  text.swap(out);
}

// Lowers plain ASCII without ICU (the root locale maps only A-Z there); false, leaving the text
// untouched, when any unit is beyond ASCII.
bool LowerAscii(std::u16string& text) {
  for (char16_t c : text)
    if (c >= 0x80) return false;
  for (char16_t& c : text)
    if (c >= u'A' && c <= u'Z') c = char16_t(c + (u'a' - u'A'));
  return true;
}

}  // namespace

size_t UTF16Length(const char16_t* text) {
  if (!text) return 0;
  size_t n = 0;
  while (text[n]) ++n;
  return n;
}

size_t UTF16CodePointCount(std::u16string_view text) {
  size_t count = 0;
  for (size_t i = 0; i < text.size(); ++i, ++count) {
    if (text[i] >= 0xD800 && text[i] <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      ++i;
    }
  }
  return count;
}

size_t UTF16SafePrefixLength(std::u16string_view text, size_t maxUnits) {
  if (maxUnits >= text.size()) return text.size();
  if (maxUnits > 0 && text[maxUnits - 1] >= 0xD800 && text[maxUnits - 1] <= 0xDBFF &&
      text[maxUnits] >= 0xDC00 && text[maxUnits] <= 0xDFFF) {
    return maxUnits - 1;
  }
  return maxUnits;
}

void ConvToLower(std::u16string& text) {
  if (!LowerAscii(text)) MapCase(text, &u_strToLower);
}

void ConvToUpper(std::u16string& text) { MapCase(text, &u_strToUpper); }

std::u16string ToLowerCopy(std::u16string_view text) {
  std::u16string copy(text);
  ConvToLower(copy);
  return copy;
}
