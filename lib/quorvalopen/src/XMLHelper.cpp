// XMLHelper: typed getters, adders and setters.
#include "quorvalopen/XMLHelper.h"

#include <cinttypes>
#include <cstdio>
#include <limits>

#include "XMLText.h"
#include "bedrock/CUTFConverter.h"

namespace {

// The node whose text a getter reads, or null when the child is missing.
mxml_node_t* ValueNode(mxml_node_t* node, const char* name) {
  if (!node) return nullptr;
  // A null name means the node itself. This must be settled before GetElement, which takes a null
  // name as "the first child element".
  if (!name) return mxmlGetType(node) == MXML_ELEMENT ? node : nullptr;
  return XMLHelper::GetElement(node, name);
}

// Fails only when the element is missing. An element without text gives true and an empty string,
// so whether empty is acceptable is left to the parser each getter applies.
bool ReadText(mxml_node_t* node, const char* name, std::string& text) {
  mxml_node_t* valueNode = ValueNode(node, name);
  if (!valueNode) return false;
  text = XMLHelper::GetOwnText(valueNode);
  return true;
}

// Expects text already cleaned for XML. An empty text adds no opaque node, so the element is left
// childless; a null return means AddElement refused the name.
mxml_node_t* AddText(mxml_node_t* parent, const char* name, const std::string& cleanText) {
  mxml_node_t* element = XMLHelper::AddElement(parent, name);
  if (element && !cleanText.empty()) mxmlNewOpaque(element, cleanText.c_str());
  return element;
}

// Converts first and cleans afterwards, because CleanForXML works on the UTF-8 bytes.
std::string FromUTF16(const char16_t* text, size_t length, bool cleanControls) {
  std::string utf8;
  CUTFConverter::ConvertUTF16toUTF8(text, length, utf8, 1);
  return xmltext::CleanForXML(utf8.data(), utf8.size(), cleanControls);
}

// Counts UTF-16 code units up to the terminating zero, so a surrogate pair counts as two. The
// pointer must not be null.
size_t Length16(const char16_t* text) {
  size_t n = 0;
  while (text[n]) ++n;
  return n;
}

// Replaces the text children of `element` by one opaque node holding `cleanText`.
mxml_node_t* ReplaceText(mxml_node_t* element, const std::string& cleanText) {
  mxml_node_t* child = mxmlGetFirstChild(element);
  while (child) {
    // Fetched before the delete, since a deleted node can no longer lead to its sibling.
    mxml_node_t* next = mxmlGetNextSibling(child);
    if (mxmlGetType(child) != MXML_ELEMENT) mxmlDelete(child);  // editing: the text leaves
    child = next;
  }
  // Child elements were left in place, and the new node goes after them: setting "3" on
  // <a>1<b/>2</a> gives <a><b/>3</a>.
  if (!cleanText.empty()) mxmlNewOpaque(element, cleanText.c_str());
  return element;
}

// With a null name the node's own text is replaced; otherwise that of its first child of that
// name, which is added when missing. Returns the element that holds the text, or null for a null
// node.
mxml_node_t* SetText(mxml_node_t* node, const char* name, const std::string& cleanText) {
  if (!node) return nullptr;
  if (!name) return ReplaceText(node, cleanText);
  mxml_node_t* child = XMLHelper::GetElement(node, name);
  if (!child) return AddText(node, name, cleanText);
  return ReplaceText(child, cleanText);
}

// Parses at 64 bits and then checks the range of T, so "2147483648" is refused for int32_t instead
// of wrapping to a negative number. For int64_t the range test rejects nothing. The caller's value
// is written on success alone.
template <typename T>
bool GetSigned(mxml_node_t* node, const char* name, T& value) {
  std::string text;
  int64_t v;
  if (!ReadText(node, name, text) || !xmltext::ParseInt64(text, v)) return false;
  if (v < int64_t(std::numeric_limits<T>::min()) || v > int64_t(std::numeric_limits<T>::max()))
    return false;
  value = T(v);
  return true;
}

}  // namespace

// ---- getters

bool XMLHelper::GetBool(mxml_node_t* node, const char* name, bool& value) {
  std::string text;
  bool v;
  // Parsed into a local, so a missing element or a bad text leaves the caller's value as it was. A
  // default set before the call therefore survives a false return; the other getters keep the same
  // rule.
  if (!ReadText(node, name, text) || !xmltext::ParseBool(text, v)) return false;
  value = v;
  return true;
}

bool XMLHelper::GetInt(mxml_node_t* node, const char* name, int32_t& value) {
  return GetSigned(node, name, value);
}

bool XMLHelper::GetInt64(mxml_node_t* node, const char* name, int64_t& value) {
  return GetSigned(node, name, value);
}

// Has its own path because GetSigned works through int64_t and the signed parser. The limit is
// checked before narrowing: 4294967295 is accepted and 4294967296 is refused.
bool XMLHelper::GetUInt(mxml_node_t* node, const char* name, uint32_t& value) {
  std::string text;
  uint64_t v;
  if (!ReadText(node, name, text) || !xmltext::ParseUInt64(text, v) || v > UINT32_MAX)
    return false;
  value = uint32_t(v);
  return true;
}

bool XMLHelper::GetFloat(mxml_node_t* node, const char* name, double& value) {
  std::string text;
  double v;
  if (!ReadText(node, name, text) || !xmltext::ParseDouble(text, v)) return false;
  value = v;
  return true;
}

// Reads through the double overload, chosen by the type of the local, so both accept the same
// texts; the result is then rounded to float.
bool XMLHelper::GetFloat(mxml_node_t* node, const char* name, float& value) {
  double v;
  if (!GetFloat(node, name, v)) return false;
  value = float(v);
  return true;
}

bool XMLHelper::GetString(mxml_node_t* node, const char* name, std::string& value, bool trim) {
  std::string text;
  if (!ReadText(node, name, text)) return false;
  // An element that exists but has no text still counts as read: value becomes empty and the
  // result is true.
  value = trim ? xmltext::Trim(text) : text;
  return true;
}

bool XMLHelper::GetString(mxml_node_t* node, const char* name, std::u16string& value,
                          bool trim) {
  std::string text;
  // Trimming happens on the UTF-8 text, before the conversion, so both string overloads strip the
  // same characters.
  if (!GetString(node, name, text, trim)) return false;
  std::u16string converted;
  CUTFConverter::ConvertUTF8toUTF16(text, converted, 1);
  value.swap(converted);
  return true;
}

bool XMLHelper::GetDateTime(mxml_node_t* node, const char* name, int64_t& seconds,
                            bool localTime) {
  std::string text;
  int64_t v;
  if (!ReadText(node, name, text) || !xmltext::ParseDateTime(text, localTime, v)) return false;
  seconds = v;
  return true;
}

// ---- adders

mxml_node_t* XMLHelper::AddElement(mxml_node_t* parent, const char* name) {
  // Every adder passes through here, so a null or empty name makes each of them add nothing and
  // return null.
  if (!name || !*name) return nullptr;
  // Without a parent the element starts a tree of its own, which the caller then has to free.
  return mxmlNewElement(parent ? parent : MXML_NO_PARENT, name);
}

mxml_node_t* XMLHelper::AddBool(mxml_node_t* parent, const char* name, bool value) {
  return AddText(parent, name, value ? "true" : "false");
}

mxml_node_t* XMLHelper::AddInt(mxml_node_t* parent, const char* name, int32_t value) {
  return AddText(parent, name, std::to_string(value));
}

mxml_node_t* XMLHelper::AddUInt(mxml_node_t* parent, const char* name, uint32_t value) {
  return AddText(parent, name, std::to_string(value));
}

mxml_node_t* XMLHelper::AddInt64(mxml_node_t* parent, const char* name, int64_t value) {
  return AddText(parent, name, std::to_string(value));
}

mxml_node_t* XMLHelper::AddFloat(mxml_node_t* parent, const char* name, double value) {
  char buffer[64];
  // 17 significant digits are enough for any finite double to read back as the same value, at the
  // price of longer text: 0.1 is written as 0.10000000000000001.
  std::snprintf(buffer, sizeof buffer, "%.17g", value);
  return AddText(parent, name, buffer);
}

mxml_node_t* XMLHelper::AddString(mxml_node_t* parent, const char* name, const char* value,
                                  bool cleanControls) {
  // A null pointer is handled as an empty string: the element is still added, without text.
  // AddConditionalString is the form that leaves it out.
  std::string v = value ? value : "";
  return AddText(parent, name, xmltext::CleanForXML(v.data(), v.size(), cleanControls));
}

mxml_node_t* XMLHelper::AddString(mxml_node_t* parent, const char* name,
                                  const std::string& value, bool cleanControls) {
  return AddText(parent, name, xmltext::CleanForXML(value.data(), value.size(), cleanControls));
}

mxml_node_t* XMLHelper::AddString(mxml_node_t* parent, const char* name,
                                  const std::u16string& value, bool cleanControls) {
  return AddText(parent, name, FromUTF16(value.data(), value.size(), cleanControls));
}

mxml_node_t* XMLHelper::AddString(mxml_node_t* parent, const char* name, const char16_t* value,
                                  bool cleanControls) {
  // Tested before Length16, which reads through the pointer at once.
  if (!value) return AddText(parent, name, "");
  return AddText(parent, name, FromUTF16(value, Length16(value), cleanControls));
}

mxml_node_t* XMLHelper::AddDateTime(mxml_node_t* parent, const char* name, int64_t seconds,
                                    bool localTime) {
  return AddText(parent, name, xmltext::FormatDateTime(seconds, localTime));
}

// ---- conditional adders

mxml_node_t* XMLHelper::AddConditionalBool(mxml_node_t* parent, const char* name, bool value) {
  // Only true is written, so null here normally means "left out" and not a failure. A reader has
  // to take the missing element as false, just as it takes a missing number as 0 for the numeric
  // forms below.
  return value ? AddBool(parent, name, value) : nullptr;
}

mxml_node_t* XMLHelper::AddConditionalInt(mxml_node_t* parent, const char* name, int32_t value) {
  return value != 0 ? AddInt(parent, name, value) : nullptr;
}

mxml_node_t* XMLHelper::AddConditionalUInt(mxml_node_t* parent, const char* name,
                                           uint32_t value) {
  return value != 0 ? AddUInt(parent, name, value) : nullptr;
}

mxml_node_t* XMLHelper::AddConditionalInt64(mxml_node_t* parent, const char* name,
                                            int64_t value) {
  return value != 0 ? AddInt64(parent, name, value) : nullptr;
}

mxml_node_t* XMLHelper::AddConditionalFloat(mxml_node_t* parent, const char* name,
                                            double value) {
  // Negative zero compares equal to 0.0 and is left out too, while a NaN compares unequal and is
  // written.
  return value != 0.0 ? AddFloat(parent, name, value) : nullptr;
}

mxml_node_t* XMLHelper::AddConditionalString(mxml_node_t* parent, const char* name,
                                             const std::string& value, bool cleanControls) {
  // The test looks at the value as given, before cleaning, so a non-empty string gets its element
  // whatever cleaning leaves of it.
  return value.empty() ? nullptr : AddString(parent, name, value, cleanControls);
}

mxml_node_t* XMLHelper::AddConditionalString(mxml_node_t* parent, const char* name,
                                             const std::u16string& value, bool cleanControls) {
  return value.empty() ? nullptr : AddString(parent, name, value, cleanControls);
}

mxml_node_t* XMLHelper::AddConditionalString(mxml_node_t* parent, const char* name,
                                             const char16_t* value, bool cleanControls) {
  // Looking at the first unit is enough to know the string is empty, so no length is counted for
  // one that is left out.
  return (!value || !*value) ? nullptr : AddString(parent, name, value, cleanControls);
}

mxml_node_t* XMLHelper::AddConditionalDateTime(mxml_node_t* parent, const char* name,
                                               int64_t seconds, bool localTime) {
  // Zero stands for "no time set", so the instant 0 itself needs AddDateTime.
  return seconds != 0 ? AddDateTime(parent, name, seconds, localTime) : nullptr;
}

// ---- setters

mxml_node_t* XMLHelper::SetBool(mxml_node_t* node, const char* name, bool value) {
  return SetText(node, name, value ? "true" : "false");
}

mxml_node_t* XMLHelper::SetInt(mxml_node_t* node, const char* name, int32_t value) {
  return SetText(node, name, std::to_string(value));
}

mxml_node_t* XMLHelper::SetString(mxml_node_t* node, const char* name, const std::string& value) {
  // The setters fix cleanControls to true, where the adders leave that choice to their caller.
  return SetText(node, name, xmltext::CleanForXML(value.data(), value.size(), true));
}

mxml_node_t* XMLHelper::SetString(mxml_node_t* node, const char* name,
                                  const std::u16string& value) {
  return SetText(node, name, FromUTF16(value.data(), value.size(), true));
}
