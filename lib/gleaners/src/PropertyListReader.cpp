/*
 * Reads a property list in binary or XML form into a CPropertyList tree. Parse chooses by the
 * first bytes: "bplist" goes to ParseBinary and BinaryReader, a first visible '<' to
 * CPropertyListXML, and anything else gives nullopt. BinaryReader starts from the trailer in the
 * last 32 bytes, which locates the offset table and the top object, then follows references
 * recursively from there. Malformed data met on the way fails the whole list instead of giving a
 * partial tree.
 */
#include "gleaners/PropertyListReader.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "bedrock/CPropertyListXML.h"
#include "bedrock/CUTFConverter.h"

namespace {

// Seconds from 1970-01-01 to 2001-01-01, the binary form's epoch.
constexpr double kEpochDelta = 978307200.0;

// Keeps only a view, so the bytes must outlive the reader. Meant for one Read per object, as the
// visit count is not reset.
class BinaryReader {
public:
  explicit BinaryReader(std::string_view bytes) : mBytes(bytes) {}

  std::optional<CPropertyList> Read() {
    // The smallest size allowed is 40 bytes: the 8-byte header and the 32-byte trailer.
    if (mBytes.size() < 8 + 32 || mBytes.substr(0, 6) != "bplist") return std::nullopt;
    size_t trailer = mBytes.size() - 32;
    mOffsetSize = Byte(trailer + 6);
    mRefSize = Byte(trailer + 7);
    uint64_t objects = 0, top = 0, table = 0;
    if (!Number(trailer + 8, 8, objects) || !Number(trailer + 16, 8, top) ||
        !Number(trailer + 24, 8, table))
      return std::nullopt;
    // Must come before the next test, which divides by mOffsetSize.
    if (mOffsetSize < 1 || mOffsetSize > 8 || mRefSize < 1 || mRefSize > 8) return std::nullopt;
    // Dividing instead of multiplying avoids overflow with a huge object count. In a 100-byte list
    // the trailer starts at 68; a table at 60 with 1-byte offsets has room for 8 objects at most.
    if (objects == 0 || top >= objects || table < 8 || table >= trailer ||
        objects > (trailer - table) / mOffsetSize)
      return std::nullopt;
    mObjectCount = objects;
    mTable = table;
    mTrailer = trailer;
    bool isNull = false;
    auto value = Object(top, 0, isNull);
    return isNull ? std::nullopt : value;
  }

private:
  uint8_t Byte(size_t at) const { return static_cast<uint8_t>(mBytes[at]); }

  bool Number(size_t at, size_t size, uint64_t& out) const {
    // Compares by subtraction because at + size could wrap. Bytes combine with the highest first,
    // so 01 02 gives 258. For sizes over 8 the upper bytes shift out and the low 8 remain.
    if (at > mBytes.size() || size > mBytes.size() - at) return false;
    out = 0;
    for (size_t k = 0; k < size; ++k) out = (out << 8) | Byte(at + k);
    return true;
  }

  bool ObjectOffset(uint64_t ref, size_t& offset) const {
    uint64_t value;
    // Read has checked that the table holds mObjectCount entries, so the range test on `ref` also
    // bounds the multiplication. With the table at 60 and 2-byte offsets, entry 3 is read at 66.
    if (ref >= mObjectCount || !Number(size_t(mTable + ref * mOffsetSize), mOffsetSize, value))
      return false;
    // An object has to start after the 8-byte header and before the trailer.
    if (value < 8 || value >= mTrailer) return false;
    offset = size_t(value);
    return true;
  }

  // The count of a marker's low nibble, or of the integer object after it (nibble 0xF).
  bool Count(size_t& at, uint8_t nibble, uint64_t& count) const {
    // On entry `at` is just past the object's marker; on success it is at the first content byte.
    // Nibble 0xF followed by 11 01 00 gives a 2-byte count of 256 and moves `at` on by 3.
    if (nibble != 0xF) {
      count = nibble;
      return true;
    }
    if (at >= mTrailer) return false;
    uint8_t marker = Byte(at);
    if ((marker & 0xF0) != 0x10 || (marker & 0x0F) > 3) return false;
    size_t size = size_t(1) << (marker & 0x0F);
    if (!Number(at + 1, size, count)) return false;
    at += 1 + size;
    return true;
  }

  std::optional<CPropertyList> Object(uint64_t ref, int depth, bool& isNull) {
    // There are three outcomes: a value, nullopt with isNull set for a null object, and nullopt
    // without it for malformed data. Callers need the flag to tell the last two apart.
    isNull = false;
    size_t at;
    // Objects may be shared, so a small list can describe a huge tree: count every visit.
    if (++mVisits > PropertyListReader::kMaxObjects) return std::nullopt;
    // The depth limit also ends reference cycles: an array that contains itself fails here instead
    // of recursing without end.
    if (depth > PropertyListReader::kMaxDepth || !ObjectOffset(ref, at)) return std::nullopt;
    // The high four bits of the marker give the type, the low four a size or count.
    uint8_t marker = Byte(at);
    uint8_t nibble = marker & 0x0F;
    ++at;
    switch (marker >> 4) {
      case 0x0:
        if (marker == 0x08) return CPropertyList::Bool(false);
        if (marker == 0x09) return CPropertyList::Bool(true);
        if (marker == 0x00) {
          isNull = true;
          return std::nullopt;
        }
        return std::nullopt;
      case 0x1: {  // integer of 1, 2, 4, 8 (or 16: the low 8) bytes, big-endian
        if (nibble > 4) return std::nullopt;
        size_t size = size_t(1) << nibble;
        uint64_t value;
        if (size == 16) {
          if (!Number(at + 8, 8, value)) return std::nullopt;
        } else if (!Number(at, size, value)) {
          return std::nullopt;
        }
        // Only the 8 and 16-byte forms can come out negative: a single byte FF is 255, eight of
        // them are -1.
        return CPropertyList::Integer(int64_t(value));
      }
      case 0x2: {  // real
        uint64_t bits;
        if (nibble == 2 && Number(at, 4, bits)) {
          uint32_t b32 = uint32_t(bits);
          float f;
          // Copies the bit pattern rather than converting the number: 0x3FC00000 becomes 1.5.
          std::memcpy(&f, &b32, 4);
          return CPropertyList::Real(f);
        }
        if (nibble == 3 && Number(at, 8, bits)) {
          double d;
          std::memcpy(&d, &bits, 8);
          return CPropertyList::Real(d);
        }
        return std::nullopt;
      }
      case 0x3: {  // date
        uint64_t bits;
        if (marker != 0x33 || !Number(at, 8, bits)) return std::nullopt;
        double d;
        std::memcpy(&d, &bits, 8);
        // Stored dates count seconds from 2001, so 0.5 becomes 978307200.5 and is cut to
        // 978307200.
        double since1970 = std::trunc(d + kEpochDelta);
        // Casting NaN, infinity or a value outside int64_t would be undefined. The bound lies just
        // under the type's maximum of about 9.22e18.
        if (!std::isfinite(since1970) || std::fabs(since1970) > 9.0e18) return std::nullopt;
        return CPropertyList::MakeDate({int64_t(since1970)});
      }
      case 0x4: {  // data
        uint64_t length;
        if (!Count(at, nibble, length) || length > mTrailer - at) return std::nullopt;
        return CPropertyList::MakeData(mBytes.data() + at, size_t(length));
      }
      case 0x5: {  // ASCII string
        uint64_t length;
        if (!Count(at, nibble, length) || length > mTrailer - at) return std::nullopt;
        return CPropertyList::String(std::string(mBytes.substr(at, size_t(length))));
      }
      case 0x6: {  // UTF-16 big-endian string, length in code units
        uint64_t length;
        if (!Count(at, nibble, length) || length > (mTrailer - at) / 2) return std::nullopt;
        std::u16string text;
        text.reserve(size_t(length));
        for (uint64_t k = 0; k < length; ++k)
          text += char16_t((Byte(at + 2 * k) << 8) | Byte(at + 2 * k + 1));
        std::string utf8;
        CUTFConverter::ConvertUTF16toUTF8(text, utf8, 1);
        return CPropertyList::String(std::move(utf8));
      }
      case 0x8: {  // UID: kept as its number
        uint64_t value;
        if (!Number(at, size_t(nibble) + 1, value)) return std::nullopt;
        return CPropertyList::Integer(int64_t(value));
      }
      case 0xA: {  // array
        uint64_t count;
        if (!Count(at, nibble, count) || count > (mTrailer - at) / mRefSize) return std::nullopt;
        CPropertyList::Array array;
        for (uint64_t k = 0; k < count; ++k) {
          uint64_t child;
          bool childNull;
          if (!Number(at + size_t(k) * mRefSize, mRefSize, child)) return std::nullopt;
          auto value = Object(child, depth + 1, childNull);
          // Has to precede the test of `value`, since a null child also comes back empty. Nulls
          // are dropped, so the array can be shorter than its count.
          if (childNull) continue;
          if (!value) return std::nullopt;
          array.push_back(std::move(*value));
        }
        return CPropertyList::MakeArray(std::move(array));
      }
      case 0xD: {  // dictionary: the key references, then the value references
        uint64_t count;
        if (!Count(at, nibble, count) || count > (mTrailer - at) / mRefSize / 2) return std::nullopt;
        CPropertyList::Dictionary dictionary;
        for (uint64_t k = 0; k < count; ++k) {
          uint64_t keyRef, valueRef;
          bool keyNull, valueNull;
          // All keys come first, then all values. With 3 pairs and 1-byte references, pair 1 has
          // its key at offset 1 and its value at offset 4.
          if (!Number(at + size_t(k) * mRefSize, mRefSize, keyRef) ||
              !Number(at + size_t(count + k) * mRefSize, mRefSize, valueRef))
            return std::nullopt;
          auto key = Object(keyRef, depth + 1, keyNull);
          auto value = Object(valueRef, depth + 1, valueNull);
          // A pair with a null on either side is left out, while a key that is not a string fails
          // the list.
          if (keyNull || valueNull) continue;
          if (!key || !value || !key->AsString()) return std::nullopt;
          dictionary.emplace(*key->AsString(), std::move(*value));
        }
        return CPropertyList::MakeDictionary(std::move(dictionary));
      }
      default:
        return std::nullopt;
    }
  }

  std::string_view mBytes;
  size_t mOffsetSize = 0;
  size_t mRefSize = 0;
  uint64_t mObjectCount = 0;
  uint64_t mTable = 0;
  size_t mTrailer = 0;
  // Counts visits, not distinct objects: one shared by ten arrays adds ten.
  size_t mVisits = 0;
};

}  // namespace

std::optional<CPropertyList> PropertyListReader::ParseBinary(std::string_view bytes) {
  // Parse sends any "bplist" here, so other versions of the format are refused rather than tried
  // as XML.
  if (bytes.substr(0, 8) != "bplist00") return std::nullopt;
  return BinaryReader(bytes).Read();
}

std::optional<CPropertyList> PropertyListReader::Parse(std::string_view bytes) {
  if (bytes.substr(0, 6) == "bplist") return ParseBinary(bytes);
  // Leading whitespace is skipped for this test only; the XML parser gets the bytes whole.
  size_t start = bytes.find_first_not_of(" \t\r\n");
  if (start == std::string_view::npos || bytes[start] != '<') return std::nullopt;
  return CPropertyListXML::Parse(bytes);
}
