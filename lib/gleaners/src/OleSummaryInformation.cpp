/*
 * Reads the summary properties of an OLE compound file without a library for the format.
 * CompoundFile::Open checks the header and loads the allocation tables and the directory; Stream
 * then finds an entry by name and follows its sector chain, so Open must have succeeded first.
 * Read parses the property set in that stream into an OleProperties, and AppendToFields copies it
 * into an extractor's fields. Numbers go through U16At and U32At, which return 0 beyond the end of
 * the data.
 */
#include "OleSummaryInformation.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "DocumentFields.h"
#include "gleaners/PlainTextDecoder.h"

namespace {

// Also serves as an upper bound: `s < kEndOfChain` rejects both this mark and kFreeSector, which
// is one higher.
constexpr uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr uint32_t kFreeSector = 0xFFFFFFFF;
constexpr size_t kMaxDirectoryEntries = 4096;
constexpr size_t kMaxStreamBytes = size_t(1) << 20;
constexpr size_t kMaxFATSectors = 1u << 16;

uint16_t U16At(const std::string& b, size_t at) {
  // The casts to uint8_t keep bytes of 0x80 and above from being sign-extended. The low byte comes
  // first, so FE FF reads as 0xFFFE.
  return at + 2 <= b.size() ? uint16_t(uint8_t(b[at]) | uint8_t(b[at + 1]) << 8) : 0;
}
uint32_t U32At(const std::string& b, size_t at) {
  return at + 4 <= b.size() ? uint32_t(U16At(b, at)) | uint32_t(U16At(b, at + 2)) << 16 : 0;
}

class CompoundFile {
public:
  explicit CompoundFile(const std::string& path) : mFd(open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
  ~CompoundFile() {
    if (mFd >= 0) close(mFd);
  }

  bool Open() {
    struct stat st;
    if (mFd < 0 || fstat(mFd, &st) != 0) return false;
    mFileSize = uint64_t(st.st_size);
    std::string header = ReadAt(0, 512);
    if (header.size() < 512 || header.compare(0, 8, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) != 0) return false;
    const uint16_t shift = U16At(header, 30);
    // The size is stored as a power of two: 9 means sectors of 512 bytes, 12 means 4096.
    if (shift != 9 && shift != 12) return false;
    mSectorSize = size_t(1) << shift;
    const uint16_t miniShift = U16At(header, 32);
    // 2^6 is 64 bytes, the mini sector size that Stream has written into its arithmetic.
    if (miniShift != 6) return false;
    mMiniCutoff = U32At(header, 56);
    const uint32_t fatSectors = U32At(header, 44);
    if (fatSectors > kMaxFATSectors) return false;
    // The first 109 FAT sector numbers are in the header, the rest in the DIFAT chain.
    std::vector<uint32_t> fatList;
    // 109 numbers of 4 bytes from offset 76 end exactly at 512, the end of the header.
    for (size_t i = 0; i < 109 && fatList.size() < fatSectors; ++i) fatList.push_back(U32At(header, 76 + 4 * i));
    uint32_t difat = U32At(header, 68);
    // The guard ends a DIFAT chain that loops back on itself.
    for (size_t guard = 0; fatList.size() < fatSectors && difat < kEndOfChain && guard < kMaxFATSectors; ++guard) {
      const std::string sector = Sector(difat);
      if (sector.size() < mSectorSize) return false;
      // The last number of a DIFAT sector links to the next one, so a 512-byte sector holds 128
      // numbers but lists 127 FAT sectors.
      for (size_t i = 0; i + 1 < mSectorSize / 4 && fatList.size() < fatSectors; ++i)
        fatList.push_back(U32At(sector, 4 * i));
      difat = U32At(sector, mSectorSize - 4);
    }
    for (uint32_t s : fatList) {
      const std::string sector = Sector(s);
      // A gap would shift all later entries, and mFAT is indexed by sector number, so one
      // unreadable FAT sector fails the whole file.
      if (sector.size() < mSectorSize) return false;
      for (size_t i = 0; i < mSectorSize / 4; ++i) mFAT.push_back(U32At(sector, 4 * i));
    }
    mDirectory = Chain(U32At(header, 48), mFAT, kMaxDirectoryEntries * 128);
    mMiniFAT.clear();
    const std::string miniFAT = Chain(U32At(header, 60), mFAT, kMaxStreamBytes);
    for (size_t i = 0; i + 4 <= miniFAT.size(); i += 4) mMiniFAT.push_back(U32At(miniFAT, i));
    return !mDirectory.empty();
  }

  // The stream of the directory entry named `name` (UTF-16 without the NUL), at most
  // kMaxStreamBytes; empty when there is none.
  std::string Stream(const std::u16string& name) {
    // Entries of 128 bytes are scanned one after another, without following the directory's tree
    // links, so damaged links cannot mislead or trap the search.
    for (size_t at = 0; at + 128 <= mDirectory.size(); at += 128) {
      const uint16_t nameBytes = U16At(mDirectory, at + 64);
      // Type 2 is a stream. The name length is in bytes and includes the final NUL, hence at least
      // 2 and at most 64.
      if (mDirectory[at + 66] != 2 || nameBytes < 2 || nameBytes > 64) continue;
      std::u16string entryName;
      // Stops before the NUL: the 19 units of "\005SummaryInformation" are stored with a length of
      // 40, and the loop reads offsets 0 to 36.
      for (size_t i = 0; i + 2 < nameBytes; i += 2) entryName += char16_t(U16At(mDirectory, at + i));
      if (entryName != name) continue;
      const uint32_t start = U32At(mDirectory, at + 116);
      const uint64_t size = U32At(mDirectory, at + 120);
      if (size > kMaxStreamBytes) return std::string();
      // From the cutoff up, a stream has ordinary sectors of its own. Chain returns whole sectors,
      // so the result is cut to the stated size.
      if (size >= mMiniCutoff) return Chain(start, mFAT, size_t(size)).substr(0, size_t(size));
      // Small streams live in the mini stream, which the root entry holds.
      const std::string mini = Chain(U32At(mDirectory, 116), mFAT, kMaxStreamBytes * 4);
      std::string out;
      uint32_t s = start;
      // Follows 64-byte pieces through the mini FAT: a stream of 100 bytes takes two, 128 bytes,
      // and is cut to 100 at the end. The guard stops a looping chain.
      for (size_t guard = 0; s < kEndOfChain && out.size() < size && guard <= mMiniFAT.size(); ++guard) {
        if (size_t(s) * 64 + 64 > mini.size() || s >= mMiniFAT.size()) return std::string();
        out.append(mini, size_t(s) * 64, 64);
        s = mMiniFAT[s];
      }
      // A chain that ends before the stated size gives an empty result, not a partial text.
      return out.size() >= size ? out.substr(0, size_t(size)) : std::string();
    }
    return std::string();
  }

private:
  std::string ReadAt(uint64_t offset, size_t count) {
    std::string out(count, '\0');
    // A failed or short read shows as a shorter string, which is why callers compare sizes.
    const ssize_t got = pread(mFd, out.data(), count, off_t(offset));
    out.resize(got > 0 ? size_t(got) : 0);
    return out;
  }
  std::string Sector(uint32_t number) {
    // Sector 0 comes after the header's sector, hence the + 1: with 512-byte sectors, sector 0
    // starts at 512 and sector 2 at 1536. The 64-bit product cannot overflow for a 32-bit number.
    const uint64_t offset = (uint64_t(number) + 1) * mSectorSize;
    // The highest numbers are reserved marks, not positions in the file.
    if (number >= kEndOfChain - 4 || offset + mSectorSize > mFileSize) return std::string();
    return ReadAt(offset, mSectorSize);
  }
  // The bytes of a sector chain, at most `limit`; a loop or a sector out of range ends it.
  std::string Chain(uint32_t start, const std::vector<uint32_t>& fat, size_t limit) {
    std::string out;
    uint32_t s = start;
    // A chain without a loop cannot have more sectors than the table has entries, so the guard
    // ends one that repeats. The limit is tested before a sector is added, so the result may pass
    // it by less than one sector.
    for (size_t guard = 0; s < kEndOfChain && s != kFreeSector && out.size() < limit && guard <= fat.size(); ++guard) {
      const std::string sector = Sector(s);
      if (sector.empty() || s >= fat.size()) break;
      out += sector;
      s = fat[s];
    }
    return out;
  }

  int mFd;
  uint64_t mFileSize = 0;
  size_t mSectorSize = 512;
  uint32_t mMiniCutoff = 4096;
  std::vector<uint32_t> mFAT, mMiniFAT;
  std::string mDirectory;
};

std::u16string Text8(const std::string& bytes, int codePage) {
  // The stored count may cover a terminating NUL and padding, so the text ends at the first NUL,
  // or at the end when there is none.
  std::string text = bytes.substr(0, bytes.find('\0'));
  if (codePage == 65001) return DocumentFields::FromUTF8(text);
  std::u16string out;
  // 65001 is UTF-8 and handled above; 1200 is UTF-16, which cannot describe 8-bit text, so it
  // falls back to CP1252 just as a missing code page does.
  const std::string encoding = codePage > 0 && codePage != 1200 ? "CP" + std::to_string(codePage) : "CP1252";
  if (!PlainTextDecoder::Convert(text, encoding, false, out)) PlainTextDecoder::Convert(text, "CP1252", false, out);
  return out;
}

}  // namespace

namespace OleSummaryInformation {

bool Read(const std::string& path, OleProperties& out) {
  CompoundFile file(path);
  if (!file.Open()) return false;
  const std::string s = file.Stream(u"\u0005SummaryInformation");
  if (s.size() < 48 || U16At(s, 0) != 0xFFFE) return false;
  const uint32_t section = U32At(s, 44);
  if (section + 8 > s.size()) return false;
  const uint32_t count = U32At(s, section + 4);
  if (count > 1024 || section + 8 + size_t(count) * 8 > s.size()) return false;
  // The code page first: the 8-bit texts are in it.
  int codePage = 1252;
  for (uint32_t i = 0; i < count; ++i)
    if (U32At(s, section + 8 + 8 * i) == 1) {
      const size_t at = section + U32At(s, section + 12 + 8 * i);
      if (U32At(s, at) == 2) codePage = int(int16_t(U16At(s, at + 4)));
      // The code page is stored as a signed 16-bit number: 65001 arrives as -535, and adding 65536
      // restores it.
      if (codePage < 0) codePage += 65536;
    }
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t id = U32At(s, section + 8 + 8 * i);
    // Property offsets count from the start of the section, not of the stream.
    const size_t at = size_t(section) + U32At(s, section + 12 + 8 * i);
    // A property out of range is skipped alone, so the others are still read.
    if (at + 8 > s.size()) continue;
    const uint32_t type = U32At(s, at);
    std::u16string text;
    if (type == 30) {  // VT_LPSTR: a count of bytes, then the bytes
      const uint32_t n = U32At(s, at + 4);
      if (at + 8 + n > s.size()) continue;
      text = DocumentFields::Trimmed(Text8(s.substr(at + 8, n), codePage));
    } else if (type == 31) {  // VT_LPWSTR: a count of UTF-16 units
      const uint32_t n = U32At(s, at + 4);
      if (at + 8 + size_t(n) * 2 > s.size()) continue;
      for (uint32_t k = 0; k < n; ++k) {
        const char16_t c = char16_t(U16At(s, at + 8 + 2 * k));
        if (!c) break;
        text += c;
      }
      text = DocumentFields::Trimmed(text);
    } else if (type == 64 && id == 12) {  // VT_FILETIME: 100 ns since 1601
      const uint64_t ticks = uint64_t(U32At(s, at + 4)) | uint64_t(U32At(s, at + 8)) << 32;
      // Ten million ticks make a second, and 11644473600 seconds lie between 1601 and 1970:
      // 116444736010000000 ticks give 1. Times up to the start of 1970 are left out, as 0 means no
      // date.
      const int64_t seconds = int64_t(ticks / 10000000ULL) - 11644473600LL;
      if (seconds > 0) out.created = long(seconds);
      continue;
    } else {
      continue;
    }
    // If an identifier occurs twice, the later text replaces the earlier one.
    switch (id) {
      case 2: out.title = text; break;
      case 3: out.subject = text; break;
      case 4: out.author = text; break;
      case 5: out.keywords = text; break;
      case 6: out.comments = text; break;
      default: break;
    }
  }
  return true;
}

void AppendToFields(const OleProperties& properties, std::u16string& title, std::u16string& people,
                    std::u16string& keywords, std::u16string& otherMetadata,
                    std::u16string& spotlightAttributes, long& date) {
  DocumentFields::AppendValue(title, properties.title);
  DocumentFields::AppendValue(people, properties.author);
  DocumentFields::AppendValue(keywords, properties.keywords);
  DocumentFields::AppendValue(otherMetadata, properties.subject);
  DocumentFields::AppendValue(otherMetadata, properties.comments);
  // Without a creation time, the date the caller already has is kept.
  if (properties.created > 0) date = properties.created;
  DocumentFields::AppendAttribute(u"kMDItemTitle", properties.title, spotlightAttributes);
  DocumentFields::AppendAttribute(u"kMDItemAuthors", properties.author, spotlightAttributes);
}

}  // namespace OleSummaryInformation
