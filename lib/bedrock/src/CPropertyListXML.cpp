/*
 * Converts property lists between XML text and CPropertyList values, with a Mini-XML tree as the
 * step between. Reading loads the text into a tree, then Parser walks it recursively and stops at
 * the first thing it cannot accept, leaving one message in the caller's error string. Writing goes
 * the other way: AddValue grows a tree under <plist>, and WhiteSpace lays it out while Mini-XML
 * saves it. The load error is per-thread state, which has to be cleared before each load and
 * looked at after it.
 */
#include "bedrock/CPropertyListXML.h"

#include <mxml.h>

#include <charconv>
#include <cstring>
#include <ctime>
#include <memory>

#include "bedrock/CBase64.h"

namespace {

// bedrock lies below quorvalopen and cannot use its XMLTree: the property-list reader keeps
// a deleter of its own.
struct MxmlDeleter {
  void operator()(mxml_node_t* node) const { mxmlDelete(node); }
};
using MxmlTree = std::unique_ptr<mxml_node_t, MxmlDeleter>;

// Mini-XML reports errors through a per-thread callback, and may report one yet return a
// tree. The first message of the current load is kept here and the load taken as failed.
thread_local std::string sLoadError;

// The stored text doubles as the failure flag, so a null or empty message is replaced by a word:
// an empty string must mean that nothing was reported.
void NoteLoadError(const char* message) {
  if (sLoadError.empty()) sLoadError = message && *message ? message : "error";
}

bool IsBlank(const char* text) {
  for (; *text; ++text)
    if (*text != ' ' && *text != '\t' && *text != '\n' && *text != '\r') return false;
  return true;
}

// The result is a view into the argument, whose storage must outlive it. All-blank input gives an
// empty view.
std::string_view Trimmed(std::string_view text) {
  const char* kBlank = " \t\n\r";
  size_t first = text.find_first_not_of(kBlank);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kBlank) - first + 1);
}

bool StartsWith(const char* text, const char* prefix) {
  return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// Comments, processing instructions and the DOCTYPE line: elements whose name starts with
// "!" or "?" in Mini-XML, except CDATA sections.
bool IsIgnorable(mxml_node_t* node) {
  if (mxmlGetType(node) == MXML_OPAQUE) return IsBlank(mxmlGetOpaque(node));
  if (mxmlGetType(node) != MXML_ELEMENT) return false;
  const char* name = mxmlGetElement(node);
  if (StartsWith(name, "![CDATA[")) return false;
  return name[0] == '!' || name[0] == '?';
}

class Parser {
public:
  explicit Parser(std::string* error) : mError(error) {}

  // `top` holds the whole document as its children.
  std::optional<CPropertyList> Document(mxml_node_t* top) {
    mxml_node_t* plist = nullptr;
    // A false result means something foreign or a second <plist> at the top; a true one with
    // `plist` still null means nothing but ignorable nodes was there.
    if (!FindPlist(mxmlGetFirstChild(top), plist)) return Fail("the document is not one <plist> element");
    if (!plist) return Fail("no <plist> element");
    mxml_node_t* valueNode = nullptr;
    for (mxml_node_t* n = mxmlGetFirstChild(plist); n; n = mxmlGetNextSibling(n)) {
      if (IsIgnorable(n)) continue;
      if (valueNode) return Fail("<plist> holds more than one value");
      valueNode = n;
    }
    if (!valueNode) return Fail("<plist> holds no value");
    return Value(valueNode, 0);
  }

private:
  // Mini-XML makes a leading "<?xml …?>" the parent of the rest of the document, so the
  // search goes into such nodes. False when anything but one <plist> stands at the top.
  static bool FindPlist(mxml_node_t* first, mxml_node_t*& plist) {
    for (mxml_node_t* n = first; n; n = mxmlGetNextSibling(n)) {
      // The recursion shares `plist` with its caller, so one <plist> inside the "<?xml …?>" node
      // and another beside it still count as two.
      if (IsIgnorable(n)) {
        if (mxmlGetType(n) == MXML_ELEMENT && mxmlGetElement(n)[0] == '?' &&
            !FindPlist(mxmlGetFirstChild(n), plist))
          return false;
        continue;
      }
      if (plist || mxmlGetType(n) != MXML_ELEMENT || std::strcmp(mxmlGetElement(n), "plist") != 0) return false;
      plist = n;
    }
    return true;
  }

  // Only the first reason is kept: the innermost failure knows most, and callers unwinding after
  // it cannot overwrite it. This depends on the error string being empty when parsing starts. The
  // nullopt_t result converts to whichever optional the caller returns.
  std::nullopt_t Fail(const std::string& why) {
    if (mError && mError->empty()) *mError = why;
    return std::nullopt;
  }

  // The character data of an element: its text and CDATA children; nullopt when it holds
  // an element.
  std::optional<std::string> Text(mxml_node_t* element) {
    // Pieces are joined in document order and comments drop out, so "a<!-- x -->b" gives "ab".
    // Blanks are kept, as they belong to a <string> or <key>; the other kinds trim or check the
    // text themselves.
    std::string text;
    for (mxml_node_t* n = mxmlGetFirstChild(element); n; n = mxmlGetNextSibling(n)) {
      if (mxmlGetType(n) == MXML_OPAQUE) {
        text += mxmlGetOpaque(n);
      } else if (mxmlGetType(n) == MXML_ELEMENT && StartsWith(mxmlGetElement(n), "![CDATA[")) {
        text += mxmlGetCDATA(n);
      } else if (!IsIgnorable(n)) {
        Fail(std::string("an element inside <") + mxmlGetElement(element) + ">");
        return std::nullopt;
      }
    }
    return text;
  }

  // `depth` is the number of containers around the node, 0 for the value directly under <plist>.
  // Checking it before going into a container bounds the recursion among Value, Dict and List,
  // whatever the input; plain values are still read at depth kMaxDepth.
  std::optional<CPropertyList> Value(mxml_node_t* node, int depth) {
    if (mxmlGetType(node) != MXML_ELEMENT) return Fail("text where a value was expected");
    std::string name = mxmlGetElement(node);
    if (name == "dict" || name == "array") {
      if (depth >= CPropertyListXML::kMaxDepth) return Fail("nesting too deep");
      return name == "dict" ? Dict(node, depth) : List(node, depth);
    }
    std::optional<std::string> text = Text(node);
    if (!text) return std::nullopt;
    if (name == "string") return CPropertyList::String(std::move(*text));
    if (name == "true" || name == "false") {
      // Blank content passes, so "<true> </true>" reads as true, while "<true>1</true>" is
      // refused.
      if (!Trimmed(*text).empty()) return Fail("text inside <" + name + ">");
      return CPropertyList::Bool(name == "true");
    }
    if (name == "integer") return Integer(Trimmed(*text));
    if (name == "real") return Real(Trimmed(*text));
    if (name == "data") {
      std::optional<std::string> bytes = CBase64::Decode(*text);
      if (!bytes) return Fail("a <data> value that is not Base64");
      return CPropertyList::MakeData(bytes->data(), bytes->size());
    }
    if (name == "date") return DateValue(Trimmed(*text));
    return Fail("unknown element <" + name + ">");
  }

  std::optional<CPropertyList> Dict(mxml_node_t* node, int depth) {
    CPropertyList::Dictionary dict;
    // An engaged `key` means the next element is its value; an empty one means a <key> must come
    // next.
    std::optional<std::string> key;
    for (mxml_node_t* n = mxmlGetFirstChild(node); n; n = mxmlGetNextSibling(n)) {
      if (IsIgnorable(n)) continue;
      if (!key) {
        if (mxmlGetType(n) != MXML_ELEMENT || std::strcmp(mxmlGetElement(n), "key") != 0)
          return Fail("a <dict> entry without its <key>");
        key = Text(n);
        if (!key) return std::nullopt;
        continue;
      }
      std::optional<CPropertyList> value = Value(n, depth + 1);
      // Value has already recorded the reason, so the failure is only passed on.
      if (!value) return std::nullopt;
      // A repeated key replaces the earlier entry, so the last value wins.
      dict.insert_or_assign(std::move(*key), std::move(*value));
      // Moving the string out leaves the optional engaged. Without the reset the next <key> would
      // be taken for a value.
      key.reset();
    }
    if (key) return Fail("a <key> without its value");
    return CPropertyList::MakeDictionary(std::move(dict));
  }

  std::optional<CPropertyList> List(mxml_node_t* node, int depth) {
    CPropertyList::Array array;
    for (mxml_node_t* n = mxmlGetFirstChild(node); n; n = mxmlGetNextSibling(n)) {
      if (IsIgnorable(n)) continue;
      std::optional<CPropertyList> value = Value(n, depth + 1);
      if (!value) return std::nullopt;
      array.push_back(std::move(*value));
    }
    return CPropertyList::MakeArray(std::move(array));
  }

  std::optional<CPropertyList> Integer(std::string_view text) {
    // std::from_chars does not accept a leading plus sign, so it is removed first.
    if (!text.empty() && text[0] == '+') text.remove_prefix(1);
    int64_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The number must fill the whole text: "12x" stops at the x and fails, as does "0x1F" after
    // its zero. A value outside int64_t sets `ec` and fails too.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size())
      return Fail("an <integer> that does not read");
    return CPropertyList::Integer(value);
  }

  std::optional<CPropertyList> Real(std::string_view text) {
    if (!text.empty() && text[0] == '+') text.remove_prefix(1);
    double value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Same whole-text rule as for integers. Exponents are read, so "1.5e3" gives 1500, but "1e400"
    // is out of range for a double and fails.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size())
      return Fail("a <real> that does not read");
    return CPropertyList::Real(value);
  }

  std::optional<CPropertyList> DateValue(std::string_view text) {
    // YYYY-MM-DDTHH:MM:SS, an optional fraction, then Z.
    std::string s(text);
    struct tm parts = {};
    int consumed = 0;
    // %n stores how many characters were read but is not counted in the result, hence six
    // conversions and not seven.
    if (std::sscanf(s.c_str(), "%d-%d-%dT%d:%d:%d%n", &parts.tm_year, &parts.tm_mon, &parts.tm_mday,
                    &parts.tm_hour, &parts.tm_min, &parts.tm_sec, &consumed) != 6)
      return Fail("a <date> that does not read");
    // For "2024-02-03T04:05:06.5Z" `consumed` is 19, the position of the point; the loop moves
    // `pos` to 21, where the Z must be the last of 22 characters. The fraction is skipped and does
    // not reach the result.
    size_t pos = size_t(consumed);
    if (pos < s.size() && s[pos] == '.')
      for (++pos; pos < s.size() && s[pos] >= '0' && s[pos] <= '9'; ++pos) {
      }
    // The length test comes first, so s[pos] is read only when it is the last character. A second
    // of 60 is let through for leap seconds.
    if (pos + 1 != s.size() || s[pos] != 'Z' || parts.tm_mon < 1 || parts.tm_mon > 12 ||
        parts.tm_mday < 1 || parts.tm_mday > 31 || parts.tm_hour > 23 || parts.tm_min > 59 ||
        parts.tm_sec > 60 || parts.tm_hour < 0 || parts.tm_min < 0 || parts.tm_sec < 0)
      return Fail("a <date> that does not read");
    // struct tm counts years from 1900 and months from 0, so February 2024 becomes 124 and 1.
    // timegm takes the fields as UTC, which is what the Z says.
    parts.tm_year -= 1900;
    parts.tm_mon -= 1;
    return CPropertyList::MakeDate({int64_t(timegm(&parts))});
  }

  std::string* mError;
};

// Output layout: one element per line, children of <dict> and <array> indented by tabs.
int DepthBelowPlist(mxml_node_t* node) {
  int depth = 0;
  for (mxml_node_t* p = mxmlGetParent(node); p && mxmlGetType(p) == MXML_ELEMENT; p = mxmlGetParent(p)) {
    if (std::strcmp(mxmlGetElement(p), "plist") == 0) return depth;
    ++depth;
  }
  return -1;
}

const char* Indent(int depth) {
  static const char sTabs[] = "\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t";
  constexpr int kMax = int(sizeof(sTabs)) - 1;
  if (depth <= 0) return nullptr;
  // Points into the tail of the tab string, so depth 3 yields its last three tabs and no buffer is
  // needed. Deeper levels than kMax share the longest indentation. The array is static, so the
  // pointer stays valid after the return.
  return sTabs + kMax - (depth < kMax ? depth : kMax);
}

// Mini-XML calls this at each place around an element where white space may go; nullptr adds none.
// Nothing is put between the tags of a text element, since a reader would take it as part of the
// string.
const char* WhiteSpace(mxml_node_t* node, int where) {
  const char* name = mxmlGetElement(node);
  if (!name) return nullptr;
  if (name[0] == '?') return where == MXML_WS_AFTER_OPEN ? "\n" : nullptr;
  bool isContainer = std::strcmp(name, "dict") == 0 || std::strcmp(name, "array") == 0;
  bool isPlist = std::strcmp(name, "plist") == 0;
  bool hasChildren = mxmlGetFirstChild(node) != nullptr;
  switch (where) {
    case MXML_WS_BEFORE_OPEN: return isPlist ? nullptr : Indent(DepthBelowPlist(node));
    // An element without children is written as "<name />", and only AFTER_OPEN follows it.
    case MXML_WS_AFTER_OPEN: return !hasChildren || isPlist || isContainer ? "\n" : nullptr;
    case MXML_WS_BEFORE_CLOSE: return isContainer && hasChildren ? Indent(DepthBelowPlist(node)) : nullptr;
    case MXML_WS_AFTER_CLOSE: return "\n";
  }
  return nullptr;
}

void AddText(mxml_node_t* parent, const char* element, const std::string& text) {
  mxml_node_t* node = mxmlNewElement(parent, element);
  // Without a child the element is saved as "<string />", which Text reads back as an empty
  // string. The text is passed up to its first NUL; strings and keys have had theirs replaced by
  // RepairedText.
  if (!text.empty()) mxmlNewOpaque(node, text.c_str());
}

void AddValue(mxml_node_t* parent, const CPropertyList& value) {
  // Large enough for each use below: an int64_t takes at most 20 characters and the shortest form
  // of a double about 24, so the error codes of std::to_chars are not looked at.
  char number[64];
  switch (value.GetKind()) {
    case CPropertyList::Kind::kBool:
      mxmlNewElement(parent, *value.AsBool() ? "true" : "false");
      break;
    case CPropertyList::Kind::kInteger: {
      auto end = std::to_chars(number, number + sizeof(number), *value.AsInteger()).ptr;
      AddText(parent, "integer", std::string(number, end));
      break;
    }
    case CPropertyList::Kind::kReal: {
      // Without a format argument std::to_chars writes the shortest digits that read back as the
      // same double, so 0.1 comes out as "0.1".
      auto end = std::to_chars(number, number + sizeof(number), *value.AsReal()).ptr;
      AddText(parent, "real", std::string(number, end));
      break;
    }
    case CPropertyList::Kind::kString:
      AddText(parent, "string", CPropertyListXML::RepairedText(*value.AsString()));
      break;
    case CPropertyList::Kind::kData: {
      const CPropertyList::Data& data = *value.AsData();
      AddText(parent, "data", CBase64::Encode(data.data(), data.size()));
      break;
    }
    case CPropertyList::Kind::kDate: {
      time_t seconds = time_t(value.AsDate()->seconds);
      struct tm parts = {};
      // gmtime_r fails when the year does not fit its int field. The epoch, 1970-01-01T00:00:00Z,
      // is written in its place, so the element still holds a readable date.
      if (!gmtime_r(&seconds, &parts)) {
        seconds = 0;
        gmtime_r(&seconds, &parts);
      }
      std::snprintf(number, sizeof(number), "%04d-%02d-%02dT%02d:%02d:%02dZ", parts.tm_year + 1900,
                    parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec);
      AddText(parent, "date", number);
      break;
    }
    case CPropertyList::Kind::kArray: {
      mxml_node_t* array = mxmlNewElement(parent, "array");
      for (const CPropertyList& item : *value.AsArray()) AddValue(array, item);
      break;
    }
    case CPropertyList::Kind::kDictionary: {
      mxml_node_t* dict = mxmlNewElement(parent, "dict");
      for (const auto& [key, item] : *value.AsDictionary()) {
        AddText(dict, "key", CPropertyListXML::RepairedText(key));
        AddValue(dict, item);
      }
      break;
    }
  }
}

}  // namespace

std::optional<CPropertyList> CPropertyListXML::Parse(std::string_view text, std::string* error) {
  if (error) error->clear();
  // Mini-XML would stop at the NUL and the rest of the text would be dropped unnoticed.
  if (text.find('\0') != std::string_view::npos) {
    if (error) *error = "a NUL byte in the text";
    return std::nullopt;
  }
  std::string copy(text);  // Mini-XML reads a NUL-terminated string
  sLoadError.clear();
  mxmlSetErrorCallback(NoteLoadError);
  // Loading under a node of our own: Mini-XML leaks an element it gave up on at the top
  // of a document, never one that has a parent.
  MxmlTree top(mxmlNewElement(MXML_NO_PARENT, "top"));
  // The opaque callback keeps character data as whole strings, blanks included, instead of
  // splitting it into words; IsIgnorable and Text look for that node type.
  mxml_node_t* loaded = mxmlLoadString(top.get(), copy.c_str(), MXML_OPAQUE_CALLBACK);
  if (!loaded || !sLoadError.empty()) {
    if (error) {
      *error = "not well-formed XML";
      if (!sLoadError.empty()) *error += ": " + sLoadError.substr(0, 160);
    }
    return std::nullopt;
  }
  // `top` is passed and not `loaded`, so that everything at the top level of the document gets
  // checked. The tree is freed on return.
  return Parser(error).Document(top.get());
}

std::string CPropertyListXML::Format(const CPropertyList& value) {
  MxmlTree tree(mxmlNewXML("1.0"));
  // The "<?xml …?>" node is the root and owns <plist>, so deleting the root frees the whole tree.
  mxml_node_t* plist = mxmlNewElement(tree.get(), "plist");
  mxmlElementSetAttr(plist, "version", "1.0");
  AddValue(plist, value);
  char* text = mxmlSaveAllocString(tree.get(), WhiteSpace);
  if (!text) throw std::bad_alloc();
  std::string result(text);
  // Mini-XML allocates the saved text with malloc, so it is released with free once copied.
  free(text);
  return result;
}

// Makes text fit for XML 1.0 in UTF-8: control characters other than tab, line feed and carriage
// return, and each byte that starts no well-formed sequence, become U+FFFD. Well-formed text comes
// back unchanged.
std::string CPropertyListXML::RepairedText(std::string_view text) {
  static const char kReplacement[] = "\xEF\xBF\xBD";
  std::string out;
  out.reserve(text.size());
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  size_t n = text.size();
  for (size_t i = 0; i < n;) {
    unsigned char c = s[i];
    if (c < 0x80) {
      if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') out += kReplacement;
      else out += char(c);
      ++i;
      continue;
    }
    // Length and lowest value of a well-formed sequence that starts with c.
    size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 0;
    // The lead byte gives its low bits, and each continuation byte adds six more: C3 A9 starts as
    // 3 and ends as E9.
    uint32_t code = length == 4 ? c & 0x07 : length == 3 ? c & 0x0F : c & 0x1F;
    // The bound on i + length keeps the loop below inside the text when a sequence is cut off at
    // the end.
    bool ok = length != 0 && c <= 0xF4 && i + length <= n;
    for (size_t k = 1; ok && k < length; ++k) {
      if ((s[i + k] & 0xC0) != 0x80) ok = false;
      else code = (code << 6) | (s[i + k] & 0x3F);
    }
    static const uint32_t kLowest[] = {0, 0, 0x80, 0x800, 0x10000};
    // Refuses overlong forms, such as C0 80 for zero, surrogates, such as ED A0 80 for D800, and
    // codes past the end of Unicode.
    if (ok && (code < kLowest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))) ok = false;
    if (ok) {
      out.append(text.data() + i, length);
      i += length;
    } else {
      out += kReplacement;
      // Only one byte is skipped, so a good character after a broken sequence survives: E2 82 41
      // gives two replacements and then "A".
      ++i;
    }
  }
  return out;
}
