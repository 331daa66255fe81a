/*
 * Writes attributes into one flat text, with a mark before each item but the first, and matches a
 * file's extension against a null-terminated list.
 */
#include "gleaners/BasicExtractor.h"

void BasicExtractor::AppendSpotlightAttribute(const char16_t* key, const char16_t* value,
                                              size_t valueLength, std::u16string& out) {
  if (!out.empty()) out += u'\u2016';  // ‖ between items
  if (key) out += key;
  out += u'\uFF1D';  // ＝ after the key
  if (value) out.append(value, valueLength);
}

bool BasicExtractor::TakesExtension(const MetaType& metaType, const char* const* extensions,
                                    QVItemType kind, QVItemType& itemType) {
  if (metaType.lowerExtension.empty()) return false;
  for (const char* const* ext = extensions; *ext; ++ext) {
    const char* e = *ext;
    size_t i = 0;
    for (; e[i] && i < metaType.lowerExtension.size(); ++i)
      if (char16_t(static_cast<unsigned char>(e[i])) != metaType.lowerExtension[i]) break;
    // Both strings must end together: "doc" against "docx" leaves a letter over on one side, so a
    // mere prefix is no match. The comparison folds no case, so lists are written in lower case.
    if (!e[i] && i == metaType.lowerExtension.size()) {
      itemType = kind;
      return true;
    }
  }
  return false;
}
