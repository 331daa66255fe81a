#include "XMLFastLoad.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace xmlfast {
namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

void AppendUTF8(std::string& out, unsigned long cp) {
  if (cp < 0x80) {
    out += char(cp);
  } else if (cp < 0x800) {
    out += char(0xC0 | (cp >> 6));
    out += char(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += char(0xE0 | (cp >> 12));
    out += char(0x80 | ((cp >> 6) & 0x3F));
    out += char(0x80 | (cp & 0x3F));
  } else {
    out += char(0xF0 | (cp >> 18));
    out += char(0x80 | ((cp >> 12) & 0x3F));
    out += char(0x80 | ((cp >> 6) & 0x3F));
    out += char(0x80 | (cp & 0x3F));
  }
}

// Decodes the reference at text[i] == '&' into out; false for anything but the predefined
// entities and valid character references.
bool AppendReference(const char* text, size_t length, size_t& i, std::string& out) {
  const char* semicolon =
      static_cast<const char*>(std::memchr(text + i, ';', std::min<size_t>(length - i, 12)));
  if (!semicolon) return false;
  const char* name = text + i + 1;
  const size_t n = size_t(semicolon - name);
  if (n >= 2 && name[0] == '#') {
    unsigned long cp = 0;
    size_t k = 1;
    const bool hex = name[1] == 'x';
    if (hex) ++k;
    if (k >= n) return false;
    for (; k < n; ++k) {
      char c = name[k];
      unsigned digit;
      if (c >= '0' && c <= '9') digit = unsigned(c - '0');
      else if (hex && c >= 'a' && c <= 'f') digit = unsigned(c - 'a' + 10);
      else if (hex && c >= 'A' && c <= 'F') digit = unsigned(c - 'A' + 10);
      else return false;
      cp = cp * (hex ? 16 : 10) + digit;
      if (cp > 0x10FFFF) return false;
    }
    const bool xmlChar = cp == 0x9 || cp == 0xA || cp == 0xD || (cp >= 0x20 && cp <= 0xD7FF) ||
                         (cp >= 0xE000 && cp <= 0xFFFD) || (cp >= 0x10000 && cp <= 0x10FFFF);
    if (!xmlChar) return false;
    AppendUTF8(out, cp);
  } else if (n == 3 && std::memcmp(name, "amp", 3) == 0) {
    out += '&';
  } else if (n == 2 && std::memcmp(name, "lt", 2) == 0) {
    out += '<';
  } else if (n == 2 && std::memcmp(name, "gt", 2) == 0) {
    out += '>';
  } else if (n == 4 && std::memcmp(name, "quot", 4) == 0) {
    out += '"';
  } else if (n == 4 && std::memcmp(name, "apos", 4) == 0) {
    out += '\'';
  } else {
    return false;
  }
  i = size_t(semicolon - text) + 1;
  return true;
}

}  // namespace

mxml_node_t* Load(const char* text, size_t length) {
  size_t i = 0;
  while (i < length && IsSpace(text[i])) ++i;
  if (i >= length || text[i] != '<') return nullptr;
  mxml_node_t* root = nullptr;
  mxml_node_t* parent = nullptr;
  std::string name, value;
  auto fail = [&]() -> mxml_node_t* {
    if (root) mxmlDelete(root);
    return nullptr;
  };
  while (i < length) {
    if (text[i] != '<') {
      if (!parent) {
        // Only white space may follow the root.
        while (i < length && IsSpace(text[i])) ++i;
        if (i < length) return fail();
        break;
      }
      value.clear();
      while (i < length && text[i] != '<') {
        const char* stop = static_cast<const char*>(std::memchr(text + i, '<', length - i));
        const size_t end = stop ? size_t(stop - text) : length;
        const char* amp = static_cast<const char*>(std::memchr(text + i, '&', end - i));
        const size_t plain = amp ? size_t(amp - text) : end;
        value.append(text + i, plain - i);
        i = plain;
        if (amp && !AppendReference(text, length, i, value)) return fail();
      }
      if (!mxmlNewOpaque(parent, value.c_str())) return fail();
      continue;
    }
    if (i + 1 >= length) return fail();
    const char next = text[i + 1];
    if (next == '/') {
      // A close tag exactly as "</name>", naming the open element.
      const char* close = static_cast<const char*>(std::memchr(text + i, '>', length - i));
      if (!parent || !close) return fail();
      const size_t n = size_t(close - text) - (i + 2);
      const char* open = mxmlGetElement(parent);
      if (std::strlen(open) != n || std::memcmp(open, text + i + 2, n) != 0) return fail();
      i = size_t(close - text) + 1;
      parent = mxmlGetParent(parent);
      if (!parent) {
        while (i < length && IsSpace(text[i])) ++i;
        if (i < length) return fail();
        return root;
      }
      continue;
    }
    if (next == '!' || next == '?') return fail();  // markup: Mini-XML's own forms
    // A start tag: "<name>", "<name/>" or "<name />"; anything else (attributes) is not simple.
    size_t e = i + 1;
    while (e < length && !IsSpace(text[e]) && text[e] != '/' && text[e] != '>') ++e;
    if (e == i + 1 || e >= length) return fail();
    name.assign(text + i + 1, e - i - 1);
    if (name.find_first_of("<&\"'=") != std::string::npos) return fail();
    size_t k = e;
    while (k < length && IsSpace(text[k])) ++k;
    bool empty = false;
    if (k < length && text[k] == '/') {
      empty = true;
      ++k;
    }
    if (k >= length || text[k] != '>' || (!empty && k != e)) return fail();
    if (!root && parent) return fail();
    if (root && !parent) return fail();  // a second root
    mxml_node_t* element = mxmlNewElement(parent ? parent : MXML_NO_PARENT, name.c_str());
    if (!element) return fail();
    if (!root) root = element;
    i = k + 1;
    if (empty) {
      if (element == root) {
        while (i < length && IsSpace(text[i])) ++i;
        return i < length ? fail() : root;
      }
    } else {
      parent = element;
    }
  }
  // The root never closed.
  return fail();
}

}  // namespace xmlfast
