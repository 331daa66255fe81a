// Terms of record paths and folders, and the field prefixes.
#include "QuorvalInternal.h"

#include "toolbelt/HierarchicalException.h"

#include <cstdio>

namespace quorval_internal {

namespace {

// Two independent 64-bit FNV-1a hashes: 128 bits, so that a collision is practically
// impossible; a lookup still confirms every hit against the record.
std::string Hash128(std::string_view text) {
  uint64_t a = 0xcbf29ce484222325ull, b = 0x84222325cbf29ce4ull;
  for (unsigned char c : text) {
    a = (a ^ c) * 0x100000001b3ull;
    b = (b ^ (c + 0x5bu)) * 0x100000001b3ull;
    b ^= b >> 29;
  }
  char buf[40];
  std::snprintf(buf, sizeof buf, "%016llx%016llx", (unsigned long long)a, (unsigned long long)b);
  // Keep a readable head of the path in the term: helps when looking at an index by hand.
  return std::string(text.substr(0, 64)) + "#" + buf;
}

std::string KeyTerm(std::string_view text, const char* prefix, const char* hashedPrefix) {
  if (text.size() + 1 <= kMaxTermBytes) return prefix + std::string(text);
  return hashedPrefix + Hash128(text);
}

}  // namespace

const std::string& FieldPrefix(int field) {
  static const std::string sPrefixes[Quorval::kFieldCount] = {"",  "N", "C", "P", "K",
                                                              "M", "S", "G", "V"};
  return sPrefixes[(field >= 0 && field < Quorval::kFieldCount) ? field : 0];
}

std::string PathTerm(std::string_view path) { return KeyTerm(path, kPathPrefix, kHashedPathPrefix); }

std::string FolderTerm(std::string_view folder) {
  return KeyTerm(folder, kFolderPrefix, kHashedFolderPrefix);
}

bool IsWordTerm(std::string_view term) {
  if (term.empty()) return false;
  unsigned char c = (unsigned char)term[0];
  if (c < 'A' || c > 'Z') return true;  // content words are case-folded: never a capital
  return term.size() > 1 && (c == 'N' || c == 'C' || c == 'P' || c == 'K' || c == 'M' ||
                             c == 'S' || c == 'G' || c == 'V');
}

}  // namespace quorval_internal

namespace quorval_internal {

void AppendUTF8(std::string& out, std::u16string_view text) {
  // Written through a pointer (byte-wise push_back costs more than the conversion), into
  // room for an ASCII text, grown when other characters come (at most 3 bytes a unit; a pair
  // is 4 bytes for 2 units).
  const char16_t* s = text.data();
  const char16_t* const end = s + text.size();
  size_t at = out.size();
  out.resize(at + text.size());
  char* p = out.data() + at;
  char* limit = out.data() + out.size();
  while (s < end) {
    uint32_t c = *s++;
    if (c < 0x80) {
      *p++ = char(c);
      continue;
    }
    if (limit - p < 4 + (end - s)) {
      at = size_t(p - out.data());
      out.resize(at + 4 + size_t(end - s) * 3);
      p = out.data() + at;
      limit = out.data() + out.size();
    }
    if (c >= 0xD800 && c <= 0xDBFF && s < end && *s >= 0xDC00 && *s <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (uint32_t(*s++) - 0xDC00);
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    if (c < 0x800) {
      *p++ = char(0xC0 | (c >> 6));
    } else if (c < 0x10000) {
      *p++ = char(0xE0 | (c >> 12));
      *p++ = char(0x80 | ((c >> 6) & 0x3F));
    } else {
      *p++ = char(0xF0 | (c >> 18));
      *p++ = char(0x80 | ((c >> 12) & 0x3F));
      *p++ = char(0x80 | ((c >> 6) & 0x3F));
    }
    *p++ = char(0x80 | (c & 0x3F));
  }
  out.resize(size_t(p - out.data()));
}

void Fail(int32_t what, int32_t when, const std::string& text, int32_t err) {
  throw HierarchicalException(Quorval::kErrorClass, what, when, err, text);
}

}  // namespace quorval_internal
