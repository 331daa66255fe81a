/*
 * Walks a text once from its root tag on, checking each construct while writing a corrected copy
 * of it. Scan cleans the bytes first, then Run takes the prolog, the body and what follows the
 * root in that order, because all three go by the read position mI. Faulty input sets mDamaged,
 * which rules out a clean verdict. The copy grows in mOut, open elements are linked by parent
 * indexes in mFrames, and mSafes keeps the places where mOut can be cut and closed into a complete
 * text. These members are never reset, so a Scanner serves one Run.
 */
#include "XMLScan.h"

#include <cctype>
#include <cstring>
#include <mxml.h>

#include "XMLText.h"

namespace xmlscan {
namespace {

bool IsNameStart(unsigned char c) {
  // Every byte from 0x80 up passes, so names in UTF-8 go through without decoding. The argument
  // must be unsigned: a negative char would fail that test.
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':' || c >= 0x80;
}
bool IsNameChar(unsigned char c) {
  return IsNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool IsXMLChar(unsigned long cp) {
  // Needed for character references only, since raw characters were cleaned before the scan:
  // "&#x1F;" is plain ASCII there but names a character XML forbids.
  return cp == 0x9 || cp == 0xA || cp == 0xD || (cp >= 0x20 && cp <= 0xD7FF) ||
         (cp >= 0xE000 && cp <= 0xFFFD) || (cp >= 0x10000 && cp <= 0x10FFFF);
}

class Scanner {
public:
  explicit Scanner(const std::string& s) : mS(s) {}

  Result Run(bool wantRepairs, bool alreadyDamaged) {
    Result result;
    mDamaged = alreadyDamaged;
    if (!SkipProlog()) return result;
    result.rootName = ParseName(mI + 1);
    bool cut = !ScanBody();
    // The order matters: OnlyMiscAfterRoot starts at mI, which stands just behind the root only
    // once ScanBody has closed it. Junk after the root denies clean, yet the single repair is
    // still the whole root, as mOut ends there.
    result.clean = !cut && !mDamaged && mRootClosed && OnlyMiscAfterRoot();
    if (wantRepairs) {
      if (mRootClosed) {
        result.repairs.push_back(mOut);
      } else {
        // Fullest first, then back off over earlier complete points in case the fullest
        // still does not parse.
        size_t step = 1;
        // The step doubles, so a long text gets few candidates: with 10 safe points those at index
        // 9, 8, 6 and 2 are tried, then the loop ends because k = 3 is not above the step of 8.
        for (size_t k = mSafes.size(); k > 0 && result.repairs.size() < 12;) {
          const Safe& safe = mSafes[k - 1];
          result.repairs.push_back(mOut.substr(0, safe.outLength) + Closes(safe.top));
          if (k <= step) break;
          k -= step;
          step *= 2;
        }
        // The earliest point is the last resort; it is normally the one right after the root's
        // open tag, which gives an empty root.
        if (mSafes.size() > 1 && result.repairs.size() < 13)
          result.repairs.push_back(mOut.substr(0, mSafes[0].outLength) + Closes(mSafes[0].top));
      }
    }
    return result;
  }

private:
  // An element that was opened. Frames are only ever added, never removed when an element closes,
  // so the index held in a Safe stays valid to the end of the run.
  struct Frame {
    std::string name;
    int parent;
  };
  // A length of mOut and the innermost element open at that moment; together they are enough to
  // rebuild a closed text later without copying mOut at each point.
  struct Safe {
    size_t outLength;
    int top;
  };

  bool StartsWith(size_t at, const char* prefix) const {
    // compare shortens the range at the end of the text, so a prefix cut off there does not match;
    // `at` itself must not lie beyond the end, or compare throws.
    return mS.compare(at, std::strlen(prefix), prefix) == 0;
  }

  std::string ParseName(size_t at) const {
    size_t e = at;
    if (e >= mS.size() || !IsNameStart(static_cast<unsigned char>(mS[e]))) return std::string();
    while (e < mS.size() && IsNameChar(static_cast<unsigned char>(mS[e]))) ++e;
    return mS.substr(at, e - at);
  }

  // Skips what may stand before the root; false when no root is found.
  bool SkipProlog() {
    for (;;) {
      while (mI < mS.size() && IsSpace(mS[mI])) ++mI;
      if (mI >= mS.size()) return false;
      if (StartsWith(mI, "<?")) {
        size_t k = mS.find("?>", mI + 2);
        if (k == std::string::npos) return false;
        mI = k + 2;
      } else if (StartsWith(mI, "<!--")) {
        // The search starts behind the opening mark, so that the dashes of "<!-->" are not taken
        // for the end of the comment as well.
        size_t k = mS.find("-->", mI + 4);
        if (k == std::string::npos) return false;
        mI = k + 3;
      } else if (StartsWith(mI, "<!")) {
        size_t k = mS.find('>', mI + 2);
        if (k == std::string::npos) return false;
        mI = k + 1;
      } else if (mS[mI] == '<' && mI + 1 < mS.size() &&
                 IsNameStart(static_cast<unsigned char>(mS[mI + 1]))) {
        return true;
      } else {
        // Stray text before the root is passed over up to the next '<'. Nothing of the prolog
        // reaches mOut, so repairs begin with the root.
        mDamaged = true;
        size_t k = mS.find('<', mI + 1);
        if (k == std::string::npos) return false;
        mI = k;
      }
    }
  }

  bool OnlyMiscAfterRoot() const {
    size_t i = mI;
    for (;;) {
      while (i < mS.size() && IsSpace(mS[i])) ++i;
      if (i >= mS.size()) return true;
      if (StartsWith(i, "<!--")) {
        size_t k = mS.find("-->", i + 4);
        if (k == std::string::npos) return false;
        i = k + 3;
      } else {
        return false;
      }
    }
  }

  // Appends text with entity references checked; a bad one is written so that it reads as
  // the characters it was.
  void AppendText(size_t from, size_t to, bool inAttribute) {
    const char* specials = inAttribute ? "<&\"'" : "<&";
    for (size_t i = from; i < to; ++i) {
      // Copy the run up to the next character that needs a look in one piece.
      size_t run = i;
      while (run < to && !std::strchr(specials, mS[run])) ++run;
      if (run > i) {
        mOut.append(mS, i, run - i);
        i = run;
        if (i >= to) break;
      }
      char c = mS[i];
      if (c == '<') {
        mDamaged = true;
        mOut += "&lt;";
      } else if (c == '&') {
        size_t semi = mS.find(';', i + 1);
        bool ok = false;
        // The ';' must lie inside this text and leave a name of 1 to 31 characters. In "a & b; c"
        // the name would be " b", which fails as a name below, so the '&' is written as "&amp;".
        if (semi != std::string::npos && semi < to && semi - i <= 32 && semi > i + 1) {
          std::string name = mS.substr(i + 1, semi - i - 1);
          if (name[0] == '#') {
            char* end = nullptr;
            unsigned long cp = name.size() > 1 && (name[1] == 'x' || name[1] == 'X')
                                   ? std::strtoul(name.c_str() + 2, &end, 16)
                                   : std::strtoul(name.c_str() + 1, &end, 10);
            // Digits must run to the end of the name. "&#x1F;" gives 31, which IsXMLChar refuses,
            // so the text becomes "&amp;#x1F;".
            ok = end && *end == '\0' && name.size() > 1 && std::isxdigit(name.back()) &&
                 IsXMLChar(cp);
          } else {
            bool plain = true;
            for (char ch : name) plain = plain && IsNameChar(static_cast<unsigned char>(ch));
            // Mini-XML's own table decides, with -1 for an unknown name, because it is Mini-XML
            // that will read the result.
            int value = plain ? mxmlEntityGetValue(name.c_str()) : -1;
            ok = value >= 0 && IsXMLChar(static_cast<unsigned long>(value));
          }
        }
        if (ok) {
          mOut.append(mS, i, semi - i + 1);
          i = semi;
        } else {
          mDamaged = true;
          mOut += "&amp;";
        }
      } else if (inAttribute && (c == '"' || c == '\'')) {
        // Values are always written in double quotes, whatever the input used, so title='say "hi"'
        // needs its inner quotes as "&quot;". This is no damage: the input was well-formed.
        mOut += c == '"' ? "&quot;" : "&apos;";
      } else {
        mOut.push_back(c);
      }
    }
  }

  std::string Closes(int top) const {
    std::string closes;
    // Goes from the innermost element outwards, which is the order close tags need; a top of -1
    // gives an empty string.
    for (int f = top; f >= 0; f = mFrames[size_t(f)].parent)
      closes += "</" + mFrames[size_t(f)].name + ">";
    return closes;
  }

  void MarkSafe() { mSafes.push_back({mOut.size(), mTop}); }

  // Rewrites the open tag in [start, end) (end at its '>') from its parts; false when its name
  // is not a name.
  bool AppendOpenTag(size_t start, size_t end, bool& selfClosing) {
    std::string name = ParseName(start + 1);
    if (name.empty()) return false;
    size_t i = start + 1 + name.size();
    selfClosing = end > start && mS[end - 1] == '/';
    size_t stop = selfClosing ? end - 1 : end;
    mOut += "<" + name;
    while (i < stop) {
      while (i < stop && IsSpace(mS[i])) ++i;
      if (i >= stop) break;
      std::string attribute = ParseName(i);
      if (attribute.empty()) {
        mDamaged = true;
        // Attributes already written stay and the rest of the tag is dropped: <a b="1" c d="2">
        // becomes <a b="1">.
        break;
      }
      i += attribute.size();
      while (i < stop && IsSpace(mS[i])) ++i;
      if (i >= stop || mS[i] != '=') {
        mDamaged = true;
        break;
      }
      ++i;
      while (i < stop && IsSpace(mS[i])) ++i;
      if (i >= stop || (mS[i] != '"' && mS[i] != '\'')) {
        mDamaged = true;
        break;
      }
      char quote = mS[i];
      size_t close = mS.find(quote, i + 1);
      if (close == std::string::npos || close >= stop) {
        mDamaged = true;
        break;
      }
      mOut += " " + attribute + "=\"";
      AppendText(i + 1, close, true);
      mOut += "\"";
      i = close + 1;
      // Two attributes without a space between them are both kept, but the input was not
      // well-formed.
      if (i < stop && !IsSpace(mS[i])) mDamaged = true;
    }
    mOut += selfClosing ? " />" : ">";
    if (!selfClosing) {
      mFrames.push_back({name, mTop});
      mTop = int(mFrames.size() - 1);
      ++mDepth;
    }
    return true;
  }

  // Scans from the root's open tag to its close (or the cut). False after a cut.
  bool ScanBody() {
    const size_t n = mS.size();
    while (mI < n) {
      if (mS[mI] != '<') {
        size_t j = mS.find('<', mI);
        if (j == std::string::npos) j = n;
        AppendText(mI, j, false);
        mI = j;
        continue;
      }
      if (StartsWith(mI, "<!--")) {
        size_t k = mS.find("-->", mI + 4);
        if (k == std::string::npos) return false;
        mOut.append(mS, mI, k + 3 - mI);
        mI = k + 3;
        MarkSafe();
      } else if (StartsWith(mI, "<![CDATA[")) {
        size_t k = mS.find("]]>", mI + 9);
        if (k == std::string::npos) return false;
        mOut.append(mS, mI, k + 3 - mI);
        // No safe point here: CDATA is only part of an element's text, and a cut behind it could
        // leave half a value looking complete.
        mI = k + 3;
      } else if (StartsWith(mI, "<?")) {
        size_t k = mS.find("?>", mI + 2);
        if (k == std::string::npos) return false;
        mDamaged = true;  // dropped: Mini-XML would make an element of it
        mI = k + 2;
      } else if (StartsWith(mI, "<!")) {
        size_t k = mS.find('>', mI + 2);
        if (k == std::string::npos) return false;
        mDamaged = true;
        mI = k + 1;
      } else if (StartsWith(mI, "</")) {
        size_t k = mS.find('>', mI + 2);
        if (k == std::string::npos) return false;
        std::string name = ParseName(mI + 2);
        for (size_t p = mI + 2 + name.size(); p < k; ++p)
          if (!IsSpace(mS[p])) mDamaged = true;
        mI = k + 1;
        // Looks outwards for the nearest open element of that name, before anything is closed, so
        // that a stray close tag changes nothing.
        int match = mTop;
        while (match >= 0 && mFrames[size_t(match)].name != name)
          match = mFrames[size_t(match)].parent;
        if (match < 0) {
          mDamaged = true;  // closes nothing that is open: dropped
          continue;
        }
        // Inner elements left open are closed first: in <a><b><c></b> the close tag of b writes
        // "</c></b>".
        while (mTop != match) {
          mDamaged = true;
          mOut += "</" + mFrames[size_t(mTop)].name + ">";
          mTop = mFrames[size_t(mTop)].parent;
          --mDepth;
        }
        mOut += "</" + name + ">";
        mTop = mFrames[size_t(mTop)].parent;
        --mDepth;
        if (mTop < 0) {
          mRootClosed = true;
          return true;
        }
        MarkSafe();
      } else if (mI + 1 < n && IsNameStart(static_cast<unsigned char>(mS[mI + 1]))) {
        // Find the tag's end outside quoted values; a '<' before it means a broken tag.
        size_t j = mI + 1;
        char quote = 0;
        bool broken = false;
        for (; j < n; ++j) {
          char c = mS[j];
          if (quote) {
            if (c == quote) quote = 0;
          } else if (c == '"' || c == '\'') {
            quote = c;
          } else if (c == '>') {
            break;
          } else if (c == '<') {
            broken = true;
            break;
          }
        }
        // The text ended inside the tag, perhaps in a quoted value that never closes; this counts
        // as a cut and the partial tag is not written.
        if (j >= n) return false;
        if (broken) {
          mDamaged = true;
          mOut += "&lt;";
          // Only the '<' is turned into text and the scan goes on one character later, so in
          // "<r><a <b>" the "a " becomes text and <b> is still read as a tag.
          ++mI;
          continue;
        }
        // With 512 elements open, one more tag is treated as a cut, even a self-closing one; the
        // repairs then end at earlier safe points.
        if (mDepth >= kMaxDepth) return false;
        bool wasRoot = mTop < 0 && mFrames.empty();
        bool selfClosing = false;
        if (!AppendOpenTag(mI, j, selfClosing)) {
          mDamaged = true;
          mOut += "&lt;";
          ++mI;
          continue;
        }
        mI = j + 1;
        if (wasRoot && selfClosing) {
          mRootClosed = true;
          return true;
        }
        // The root's open tag counts too, so that a text cut inside its first child still has a
        // repair.
        if (selfClosing || wasRoot) MarkSafe();
      } else {
        mDamaged = true;
        mOut += "&lt;";
        ++mI;
      }
    }
    return false;
  }

  const std::string& mS;
  size_t mI = 0;
  std::string mOut;
  std::vector<Frame> mFrames;
  int mTop = -1;
  size_t mDepth = 0;
  std::vector<Safe> mSafes;
  bool mDamaged = false;
  bool mRootClosed = false;
};

}  // namespace

Result Scan(const char* text, size_t length, bool wantRepairs) {
  if (!text) return Result();
  size_t start = 0;
  // A UTF-8 byte order mark is skipped and does not count as damage.
  if (length >= 3 && std::memcmp(text, "\xEF\xBB\xBF", 3) == 0) start = 3;
  std::string cleaned = xmltext::CleanForXML(text + start, length - start, false);
  // Cleaning puts one blank for each bad byte, so the length alone would not show a change; the
  // size test comes first because memcmp needs equal lengths.
  bool damaged = cleaned.size() != length - start ||
                 std::memcmp(cleaned.data(), text + start, cleaned.size()) != 0;
  Scanner scanner(cleaned);
  return scanner.Run(wantRepairs, damaged);
}

}  // namespace xmlscan
