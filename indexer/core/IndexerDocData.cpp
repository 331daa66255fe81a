/*
 * Packs the fields of a document into one byte record, unpacks them, compares two records by path
 * and swaps their byte order in place. Alloc, Extract and Swap walk the same groups in the same
 * order behind the same version tests, so a change to the layout has to be made in all three and
 * in the size sum of Alloc. Writer checks no bounds and depends on that sum, while Reader tests
 * each step and the walk stops at the first field that does not fit. Compare and PathOf work
 * through Extract. The tokenizer at the end shares nothing with the records.
 */
#include "core/IndexerDocData.h"

#include <cstring>

namespace {

constexpr uint8_t kFlagContentIndexed = 0x01;
constexpr uint8_t kFlagVisible = 0x02;
// The label sits in bits 2 to 4, above the two flags. Label 5 with both flags set gives 5 << 2 =
// 20, plus 3, so 23.
constexpr int kLabelShift = 2;
constexpr char kSameAsTitle[] = "\x01";

size_t TextLength(const char* text) { return text ? std::strlen(text) : 0; }

// Sequential writer over a buffer sized exactly for the record.
struct Writer {
  char* p;
  void U32(uint32_t v) {
    // Fields follow texts of any length, so p may be unaligned; memcpy is valid there, a store
    // through a uint32_t pointer would not be.
    std::memcpy(p, &v, 4);
    p += 4;
  }
  void U16(uint16_t v) {
    std::memcpy(p, &v, 2);
    p += 2;
  }
  void U8(uint8_t v) { *p++ = char(v); }
  // A null text becomes a lone zero byte, the same single byte that Alloc counts for it.
  void Text(const char* text) {
    const size_t n = TextLength(text);
    if (n) std::memcpy(p, text, n);
    p += n;
    *p++ = 0;
  }
};

// Sequential reader that never leaves [p, end).
struct Reader {
  const char* p;
  const char* end;
  // Compares with the bytes left instead of forming p + n, which could point beyond the buffer. It
  // needs p <= end, and every step of Reader keeps that.
  bool Has(size_t n) const { return size_t(end - p) >= n; }
  bool More() const { return p < end; }
  bool U32(uint32_t& v) {
    if (!Has(4)) return false;
    std::memcpy(&v, p, 4);
    p += 4;
    return true;
  }
  bool U16(uint16_t& v) {
    if (!Has(2)) return false;
    std::memcpy(&v, p, 2);
    p += 2;
    return true;
  }
  bool U8(uint8_t& v) {
    if (!Has(1)) return false;
    v = uint8_t(*p++);
    return true;
  }
  // A text must end with its zero inside the record; otherwise nothing is read.
  bool Text(const char*& text) {
    const void* zero = More() ? std::memchr(p, 0, size_t(end - p)) : nullptr;
    if (!zero) return false;
    text = p;
    p = static_cast<const char*>(zero) + 1;
    return true;
  }
  bool Skip() {
    const char* ignored;
    return Text(ignored);
  }
};

// Bit 31 tells the unit: clear for bytes, set for whole mebibytes. 3 GiB is above 0x7FFFFFFF, so
// it is stored as 3072 with the top bit, 0x80000C00. A negative size is stored as 0.
uint32_t EncodeSize(int64_t size) {
  if (size < 0) return 0;
  if (size <= 0x7FFFFFFF) return uint32_t(size);
  uint64_t mebibytes = uint64_t(size) >> 20;
  // Caps the count at 31 bits so it cannot run into the unit bit.
  if (mebibytes > 0x7FFFFFFF) mebibytes = 0x7FFFFFFF;
  return uint32_t(mebibytes) | 0x80000000u;
}

// The remainder below one mebibyte is gone, so 3 GiB plus 5 bytes comes back as exactly 3 GiB.
int64_t DecodeSize(uint32_t stored) {
  if (stored & 0x80000000u) return int64_t(stored & 0x7FFFFFFFu) << 20;
  return int64_t(stored);
}

void Swap32(char* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  v = __builtin_bswap32(v);
  std::memcpy(p, &v, 4);
}

void Swap16(char* p) {
  uint16_t v;
  std::memcpy(&v, p, 2);
  v = __builtin_bswap16(v);
  std::memcpy(p, &v, 2);
}

}  // namespace

// Sums the exact size first, then writes the same groups. out.Bytes is overwritten without being
// freed, so a filled Record must go through Dealloc before it is used here again.
void IndexerDocData::Alloc(int32_t major, int32_t minor, const Fields& f, Record& out) {
  const char* displayName = f.DisplayName ? f.DisplayName : "";
  // An empty name stays empty even beside an empty title. The marker can refer to the title
  // because each version that stores a display name stores a title too.
  const bool nameIsTitle =
      displayName[0] && f.Title && std::strcmp(displayName, f.Title) == 0;
  if (nameIsTitle) displayName = kSameAsTitle;

  // Each + 1 is the terminating zero of a text. The path "/a" with all other texts empty takes 4 +
  // 4 + 2 + 1 = 11 bytes in version 1.0 and 31 in version 2.4.
  size_t size = 4 + 4 + TextLength(f.Path) + 1;
  if (HasTypeAndFlags(major, minor)) size += 2 + 1;
  if (HasTitleAndAuthor(major, minor)) size += TextLength(f.Title) + 1 + TextLength(f.Author) + 1;
  if (HasTwoDates(major, minor)) size += 8;
  if (HasLanguageTagsName(major, minor)) {
    size += TextLength(f.Language) + 1 + TextLength(f.Tags) + 1 + TextLength(displayName) + 1;
  }
  if (HasCreationDate(major, minor)) size += 4;

  out.Size = int32_t(size);
  out.Bytes = new char[size];
  Writer w{out.Bytes};
  w.U32(uint32_t(f.ModifDate));
  w.U32(EncodeSize(f.Size));
  if (HasTypeAndFlags(major, minor)) {
    w.U16(uint16_t(f.ItemType));
    uint8_t flags = uint8_t((f.Label & 7u) << kLabelShift);
    if (f.ContentIndexed) flags |= kFlagContentIndexed;
    if (f.Visible) flags |= kFlagVisible;
    w.U8(flags);
  }
  w.Text(f.Path);
  if (HasTitleAndAuthor(major, minor)) {
    w.Text(f.Title);
    w.Text(f.Author);
  }
  if (HasTwoDates(major, minor)) {
    w.U32(uint32_t(f.AttribDate));
    w.U32(uint32_t(f.ContentDate));
  }
  if (HasLanguageTagsName(major, minor)) {
    w.Text(f.Language);
    w.Text(f.Tags);
    w.Text(displayName);
  }
  if (HasCreationDate(major, minor)) w.U32(uint32_t(f.CreationDate));
}

void IndexerDocData::Extract(int32_t major, int32_t minor, const char* record, int32_t size,
                             Fields& out) {
  // Starting from the defaults lets every early return below leave a usable result: the fields
  // read so far, and empty texts instead of null.
  out = Fields();
  if (!record || size <= 0) return;
  Reader r{record, record + size};
  uint32_t value = 0;
  if (!r.U32(value)) return;
  out.ModifDate = int32_t(value);
  // The other dates start as the modification date and are replaced only if the record holds them.
  // A 2.1 record therefore reports the same value for all four.
  out.AttribDate = out.ContentDate = out.CreationDate = out.ModifDate;
  if (!r.U32(value)) return;
  out.Size = DecodeSize(value);
  if (HasTypeAndFlags(major, minor)) {
    uint16_t type = 0;
    uint8_t flags = 0;
    if (!r.U16(type) || !r.U8(flags)) return;
    out.ItemType = type;
    out.ContentIndexed = (flags & kFlagContentIndexed) != 0;
    // Before 2.3 the visible bit was not written: such records are visible.
    out.Visible = (major == 2 && minor <= 2) ? true : (flags & kFlagVisible) != 0;
    out.Label = (flags >> kLabelShift) & 7u;
  }
  if (!r.Text(out.Path)) return;
  if (HasTitleAndAuthor(major, minor)) {
    const char* title;
    const char* author;
    if (!r.Text(title)) return;
    out.Title = title;
    if (!r.Text(author)) return;
    out.Author = author;
  }
  if (HasTwoDates(major, minor)) {
    uint32_t attrib, content;
    if (!r.U32(attrib) || !r.U32(content)) return;
    out.AttribDate = int32_t(attrib);
    out.ContentDate = int32_t(content);
  }
  if (HasLanguageTagsName(major, minor)) {
    const char* text;
    if (!r.Text(text)) return;
    out.Language = text;
    if (!r.Text(text)) return;
    out.Tags = text;
    if (!r.Text(text)) return;
    // The title is already unpacked at this point, so the marker resolves to the same pointer and
    // no text is copied.
    out.DisplayName = std::strcmp(text, kSameAsTitle) == 0 ? out.Title : text;
  }
  if (HasCreationDate(major, minor)) {
    if (!r.U32(value)) return;
    out.CreationDate = int32_t(value);
  }
}

void IndexerDocData::Dealloc(const Record& record) { delete[] record.Bytes; }

std::string IndexerDocData::PathOf(int32_t major, int32_t minor, const char* record,
                                   int32_t size) {
  Fields f;
  Extract(major, minor, record, size, f);
  // The path is copied into the string, so the result outlives the record.
  return f.Path;
}

// With prefixMatch the order of the arguments matters: "/a" against "/a/b" gives 0, but "/a/b"
// against "/a" gives 1. Without it the first pair gives -1. A record without a readable path
// compares as the empty path.
int IndexerDocData::Compare(int32_t major, int32_t minor, bool prefixMatch, const void* record1,
                            int32_t size1, const void* record2, int32_t size2) {
  Fields a, b;
  Extract(major, minor, static_cast<const char*>(record1), size1, a);
  Extract(major, minor, static_cast<const char*>(record2), size2, b);
  const size_t n1 = std::strlen(a.Path), n2 = std::strlen(b.Path);
  const size_t common = n1 < n2 ? n1 : n2;
  const int c = common ? std::memcmp(a.Path, b.Path, common) : 0;
  if (c != 0) return c < 0 ? -1 : 1;
  if (prefixMatch) return n1 > n2 ? 1 : 0;
  if (n1 == n2) return 0;
  return n1 < n2 ? -1 : 1;
}

void IndexerDocData::Swap(int32_t major, int32_t minor, void* record, long long size) {
  if (!record || size <= 0) return;
  char* p = static_cast<char*>(record);
  char* const end = p + size;
  Reader r{p, end};
  auto swap32 = [&]() {
    if (!r.Has(4)) return false;
    Swap32(const_cast<char*>(r.p));
    r.p += 4;
    return true;
  };
  if (!swap32() || !swap32()) return;
  if (HasTypeAndFlags(major, minor)) {
    // Three bytes are the type and the flags; only the type is swapped, and the single flags byte
    // is stepped over.
    if (!r.Has(3)) return;
    Swap16(const_cast<char*>(r.p));
    r.p += 3;
  }
  if (!r.Skip()) return;
  if (HasTitleAndAuthor(major, minor) && (!r.Skip() || !r.Skip())) return;
  if (HasTwoDates(major, minor) && (!swap32() || !swap32())) return;
  // The three texts are skipped only to reach the creation date. In version 2.3 they end the
  // record, so there is nothing left to swap.
  if (HasCreationDate(major, minor)) {
    if (!r.Skip() || !r.Skip() || !r.Skip()) return;
    swap32();
  }
}

// "a,,b" cut at "," gives "a", "" and "b". An empty text gives one empty token, so the result is
// at least 1.
size_t IndexerDocData::tokenizestring(const std::u16string& text, const std::u16string& separator,
                                      std::vector<std::u16string>& tokens) {
  tokens.clear();
  if (separator.empty()) {
    tokens.push_back(text);
    return 1;
  }
  size_t from = 0;
  for (;;) {
    const size_t at = text.find(separator, from);
    if (at == std::u16string::npos) {
      tokens.push_back(text.substr(from));
      break;
    }
    tokens.push_back(text.substr(from, at - from));
    from = at + separator.size();
  }
  return tokens.size();
}
