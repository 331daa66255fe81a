/*
 * Turns property list values into UTF-16 text, either as keyed items or as a plain list of
 * strings. Both forms walk arrays by calling themselves for each element, so nested arrays come
 * out flat. The keyed form switches on the kind of value and leaves the separators to one helper,
 * which chooses them by whether the key is empty. Strings pass through a shared conversion in both
 * forms.
 */
#include "MDImporterUtil.h"

#include <cinttypes>
#include <cstdio>
#include <ctime>

#include "bedrock/CUTFConverter.h"
#include "quorvalopen/TextHelpers.h"

namespace {

constexpr char16_t kItemSeparator = u'\u2016';   // ‖
constexpr char16_t kKeySeparator = u'\uFF1D';    // ＝
constexpr char16_t kValueSeparator = u'\u299A';  // ⦚

// Zero units must go before the text is handed on through c_str() in ExtractCFType, where the
// first one would end it.
std::u16string StringText(const std::string& utf8) {
  std::u16string text = CUTFConverter::ToUTF16(utf8);
  for (char16_t& c : text)
    if (c == 0) c = u' ';
  return text;
}

void AppendValue(const std::u16string& key, const std::u16string& text, std::u16string& out,
                 bool& found) {
  if (!key.empty()) {
    if (!out.empty()) out += kItemSeparator;
    out += key;
    out += kKeySeparator;
  } else {
    out += kValueSeparator;
  }
  out += text;
  found = true;
}

}  // namespace

void MDImporterUtil::ExtractCFTypeWithKeyHeader(const std::u16string& key, const CPropertyList* value,
                                                std::u16string& out, bool& found) {
  if (!value) return;
  char buffer[64];
  switch (value->GetKind()) {
    case CPropertyList::Kind::kString:
      AppendValue(key, StringText(*value->AsString()), out, found);
      return;
    case CPropertyList::Kind::kBool:
      AppendValue(key, *value->AsBool() ? u"1" : u"0", out, found);
      return;
    case CPropertyList::Kind::kInteger:
      std::snprintf(buffer, sizeof buffer, "%lld", static_cast<long long>(*value->AsInteger()));
      AppendValue(key, CUTFConverter::ToUTF16(buffer), out, found);
      return;
    case CPropertyList::Kind::kReal:
      std::snprintf(buffer, sizeof buffer, "%0.15lg", *value->AsReal());
      AppendValue(key, CUTFConverter::ToUTF16(buffer), out, found);
      return;
    case CPropertyList::Kind::kDate: {
      time_t seconds = time_t(value->AsDate()->seconds);
      struct tm utc {};
      // A date that cannot be broken down or formatted writes nothing and leaves `found` alone.
      if (!gmtime_r(&seconds, &utc) || std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M", &utc) == 0)
        return;
      AppendValue(key, CUTFConverter::ToUTF16(buffer), out, found);
      return;
    }
    case CPropertyList::Kind::kArray: {
      // The item head goes with the first element that writes something, so that an
      // element that writes nothing (a dictionary) cannot leave a value without its key.
      bool headWritten = false;
      for (const CPropertyList& element : *value->AsArray()) {
        // A separate flag is needed because `found` may already be true from an earlier value. For
        // key K and the array [dictionary, 1, "b"] the result is "K＝1⦚b": the dictionary leaves
        // the key unused, 1 takes it, and "b" is passed an empty key.
        bool wrote = false;
        ExtractCFTypeWithKeyHeader(headWritten ? std::u16string() : key, &element, out, wrote);
        if (wrote) {
          headWritten = true;
          found = true;
        }
      }
      return;
    }
    default:
      return;  // dictionaries and data have no text form
  }
}

void MDImporterUtil::ExtractCFType(const CPropertyList* value, std::u16string& out, bool& found) {
  if (!value) return;
  if (const std::string* text = value->AsString()) {
    // Empty strings add no separator either: ["a", "", "b"] gives "a‖ↂ‖b".
    if (text->empty()) return;
    AppendWithSeparatorString(StringText(*text).c_str(), out);
    found = true;
  } else if (const CPropertyList::Array* array = value->AsArray()) {
    for (const CPropertyList& element : *array) ExtractCFType(&element, out, found);
  }
}

void MDImporterUtil::CFStringToUtf16string(const CPropertyList* string, std::u16string& out) {
  if (!string || !string->AsString()) return;
  out = StringText(*string->AsString());
}
