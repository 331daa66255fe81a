/*
 * Parses a strict subset of XML in one forward pass and builds the Mini-XML tree as it goes. Load
 * hands the text to a Reader, whose Run loop keeps a cursor and a stack of open elements; the
 * other parsing methods advance that cursor past what they accept. Anything outside the subset (a
 * declaration, comment, CDATA section, raw carriage return or non-ASCII name) makes the whole
 * parse return null, and the part already built is freed. On success the caller owns the returned
 * root.
 */
#include "XMLFastLoad.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "XMLScan.h"
#include "quorvalopen/XMLTree.h"

namespace xmlfast {

namespace {

bool IsNameStart(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':';
}
bool IsNameChar(unsigned char c) {
  return IsNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}
// Carriage return is left out, so "\r\n" line ends are refused between tags as well as inside
// values.
bool IsBlank(unsigned char c) { return c == ' ' || c == '\t' || c == '\n'; }

bool IsXMLChar(uint32_t cp) {
  return cp == 0x9 || cp == 0xA || cp == 0xD || (cp >= 0x20 && cp <= 0xD7FF) ||
         (cp >= 0xE000 && cp <= 0xFFFD) || (cp >= 0x10000 && cp <= 0x10FFFF);
}

// Expects a code point that IsXMLChar has passed. U+20AC takes the three-byte branch and gives E2
// 82 AC.
void AppendUTF8(std::string& out, uint32_t cp) {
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

class Reader {
public:
  Reader(const char* text, size_t length) : mP(text), mEnd(text + length) {}

  mxml_node_t* Run() {
    while (mP < mEnd && IsBlank(static_cast<unsigned char>(*mP))) ++mP;
    mxml_node_t* root = nullptr;
    // The path from the root to the innermost open element. It is empty before the root opens and
    // again once the root has closed, which ends the loop.
    std::vector<mxml_node_t*> open;
    for (;;) {
      if (mP >= mEnd) return Fail(root);
      if (*mP != '<') {
        // Text outside the root is refused. Inside it, blank runs between elements become opaque
        // nodes too, and running out of input before the next '<' fails, so an unclosed element is
        // not accepted.
        if (open.empty() || !Text('<', mText)) return Fail(root);
        mxmlNewOpaque(open.back(), mText.c_str());
        continue;
      }
      ++mP;
      if (mP < mEnd && *mP == '/') {
        if (open.empty()) return Fail(root);
        ++mP;
        const char* name = mxmlGetElement(open.back());
        const size_t n = std::strlen(name);
        // The length test comes first so that memcmp and mP[n] stay inside the buffer. The '>'
        // must follow the name directly: "</a >" is refused.
        if (size_t(mEnd - mP) < n + 1 || std::memcmp(mP, name, n) != 0 || mP[n] != '>')
          return Fail(root);
        mP += n + 1;
        open.pop_back();
        if (open.empty()) break;
        continue;
      }
      // Tested before the element is made, so a self-closing element counts towards the depth too.
      if (open.size() >= xmlscan::kMaxDepth) return Fail(root);
      if (!Name(mName)) return Fail(root);
      mxml_node_t* element = mxmlNewElement(open.empty() ? MXML_NO_PARENT : open.back(),
                                            mName.c_str());
      // Recorded before the attributes are read, so that Fail can free everything built so far
      // through it.
      if (!root) root = element;
      bool selfClosing = false;
      if (!Attributes(element, selfClosing)) return Fail(root);
      if (selfClosing) {
        if (open.empty()) break;
      } else {
        open.push_back(element);
      }
    }
    while (mP < mEnd && IsBlank(static_cast<unsigned char>(*mP))) ++mP;
    // Only blanks may follow the root; a second element or a trailing comment fails the parse.
    if (mP != mEnd) return Fail(root);
    return root;
  }

private:
  static mxml_node_t* Fail(mxml_node_t* root) {
    XMLTree discarded(root);
    return nullptr;
  }

  bool Name(std::string& name) {
    const char* start = mP;
    if (mP >= mEnd || !IsNameStart(static_cast<unsigned char>(*mP))) return false;
    while (mP < mEnd && IsNameChar(static_cast<unsigned char>(*mP))) ++mP;
    name.assign(start, size_t(mP - start));
    return true;
  }

  // After the element name: attributes up to '>' or "/>".
  bool Attributes(mxml_node_t* element, bool& selfClosing) {
    for (;;) {
      const char* before = mP;
      while (mP < mEnd && IsBlank(static_cast<unsigned char>(*mP))) ++mP;
      if (mP >= mEnd) return false;
      if (*mP == '>') {
        ++mP;
        return true;
      }
      if (*mP == '/') {
        if (mP + 1 >= mEnd || mP[1] != '>') return false;
        mP += 2;
        selfClosing = true;
        return true;
      }
      if (mP == before) return false;  // attributes are separated by blanks
      if (!Name(mName)) return false;
      while (mP < mEnd && IsBlank(static_cast<unsigned char>(*mP))) ++mP;
      if (mP >= mEnd || *mP != '=') return false;
      ++mP;
      while (mP < mEnd && IsBlank(static_cast<unsigned char>(*mP))) ++mP;
      if (mP >= mEnd || (*mP != '"' && *mP != '\'')) return false;
      const char quote = *mP++;
      if (!Text(quote, mText)) return false;
      ++mP;  // the closing quote
      // Setting an existing attribute would replace its value, so a repeated name is refused
      // first.
      if (mxmlElementGetAttr(element, mName.c_str())) return false;
      mxmlElementSetAttr(element, mName.c_str(), mText.c_str());
    }
  }

  // Decodes text up to (not including) `stop`; false on anything outside the subset.
  bool Text(char stop, std::string& out) {
    out.clear();
    while (mP < mEnd) {
      const char* run = mP;
      while (mP < mEnd) {
        const unsigned char c = static_cast<unsigned char>(*mP);
        if (c == static_cast<unsigned char>(stop) || c == '&' || c == '<' || c < 0x20 ||
            c >= 0x80)
          break;
        ++mP;
      }
      out.append(run, size_t(mP - run));
      if (mP >= mEnd) return false;
      const unsigned char c = static_cast<unsigned char>(*mP);
      // Tested before '<', which ends element text but is an error inside an attribute value.
      if (c == static_cast<unsigned char>(stop)) return true;
      if (c == '<') return false;
      if (c == '\t' || c == '\n') {
        out += char(c);
        ++mP;
      } else if (c < 0x20) {
        return false;
      } else if (c >= 0x80) {
        if (!UTF8(out)) return false;
      } else if (!Entity(out)) {
        return false;
      }
    }
    return false;
  }

  // One UTF-8 sequence, checked as the cleaning of texts checks it.
  bool UTF8(std::string& out) {
    const auto* s = reinterpret_cast<const unsigned char*>(mP);
    const unsigned char c = s[0];
    size_t n = 0;
    uint32_t cp = 0;
    // C0 and C1 could only start overlong forms, so they leave n at 0 and two-byte sequences need
    // no range check below. For C3 A9, cp starts as 3 and becomes (3 << 6) | 0x29 = 0xE9.
    if (c >= 0xC2 && c <= 0xDF) { n = 2; cp = c & 0x1F; }
    else if (c >= 0xE0 && c <= 0xEF) { n = 3; cp = c & 0x0F; }
    else if (c >= 0xF0 && c <= 0xF4) { n = 4; cp = c & 0x07; }
    if (n == 0 || size_t(mEnd - mP) < n) return false;
    for (size_t k = 1; k < n; ++k) {
      if ((s[k] & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (s[k] & 0x3F);
    }
    if ((n == 3 && cp < 0x800) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
        (cp >= 0xD800 && cp <= 0xDFFF) || cp == 0xFFFE || cp == 0xFFFF)
      return false;
    out.append(mP, n);
    mP += n;
    return true;
  }

  bool Entity(std::string& out) {
    const char* semi = static_cast<const char*>(std::memchr(mP, ';', size_t(mEnd - mP)));
    // Without a name, as in "&;", name[0] below would have nothing to read.
    if (!semi || semi - mP > 12 || semi - mP < 2) return false;
    const std::string_view name(mP + 1, size_t(semi - mP - 1));
    if (name == "amp") out += '&';
    else if (name == "lt") out += '<';
    else if (name == "gt") out += '>';
    else if (name == "quot") out += '"';
    else if (name == "apos") out += '\'';
    else if (name[0] == '#') {
      const bool hex = name.size() > 1 && name[1] == 'x';
      size_t k = hex ? 2 : 1;
      if (k >= name.size()) return false;
      uint32_t cp = 0;
      for (; k < name.size(); ++k) {
        const char d = name[k];
        uint32_t v;
        if (d >= '0' && d <= '9') v = uint32_t(d - '0');
        else if (hex && d >= 'a' && d <= 'f') v = uint32_t(d - 'a' + 10);
        else if (hex && d >= 'A' && d <= 'F') v = uint32_t(d - 'A' + 10);
        else return false;
        cp = cp * (hex ? 16 : 10) + v;
        // Checked after each digit, so cp is at most 0x10FFFF before the next multiplication and
        // 32 bits cannot overflow. "&#x41;" gives 4, then 4 * 16 + 1 = 65, 'A'.
        if (cp > 0x10FFFF) return false;
      }
      // This also refuses "&#0;", so decoded text holds no NUL and c_str() passes it on whole.
      if (!IsXMLChar(cp)) return false;
      AppendUTF8(out, cp);
    } else {
      return false;
    }
    mP = semi + 1;
    return true;
  }

  const char* mP;
  const char* mEnd;
  std::string mName;
  std::string mText;
};

}  // namespace

// Null comes back for a null or empty text as for a refused one.
mxml_node_t* Load(const char* text, size_t length) {
  if (!text) return nullptr;
  return Reader(text, length).Run();
}

}  // namespace xmlfast
