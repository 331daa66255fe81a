/*
 * Converts a cache entry to and from its file form: a type byte, a version byte, the page stops
 * with their count, a compressor byte, then the length and bytes of the packed text. Numbers are
 * big-endian. encode and decode must keep to the same order, and decode returns nothing as soon as
 * a field does not fit.
 */
#include "preview/PdfTextCacheFile.h"

#include <QtEndian>
#include <string>

#include "bedrock/CDataCompressionServices.h"

namespace {
// The codec behind each compressor byte of the file.
std::optional<int> CodecOf(quint8 compressor) {
  switch (compressor) {
    case 0:
      return CDataCompressor::kNone;
    case 1:
      return CDataCompressor::kZstd;
    default:
      return std::nullopt;
  }
}

template <class T>
void Put(QByteArray& out, T value) {
  char bytes[sizeof(T)];
  qToBigEndian(value, bytes);
  out.append(bytes, sizeof(T));
}

// Reads big-endian values from the front, refusing to pass the end.
class Reader {
public:
  explicit Reader(const QByteArray& bytes) : mBytes(bytes) {}
  template <class T>
  bool take(T& value) {
    // A refused read leaves both the position and the value untouched.
    if (remaining() < qint64(sizeof(T))) return false;
    value = qFromBigEndian<T>(mBytes.constData() + mAt);
    mAt += sizeof(T);
    return true;
  }
  qint64 remaining() const { return mBytes.size() - mAt; }
  const char* here() const { return mBytes.constData() + mAt; }

private:
  // Only a reference is held, so the byte array must outlive the reader.
  const QByteArray& mBytes;
  qint64 mAt = 0;
};

std::optional<QString> DecodeUtf16(const std::string& bytes) {
  // Each UTF-16 unit takes two bytes, so an odd count cannot be whole text.
  if (bytes.size() % 2 != 0) return std::nullopt;
  QString text(qsizetype(bytes.size() / 2), Qt::Uninitialized);
  memcpy(text.data(), bytes.data(), bytes.size());
  if (text.startsWith(QChar(0xFEFF))) return text.mid(1);
  if (text.startsWith(QChar(0xFFFE))) {  // written on a host of the other byte order
    // For example, an A (0x0041) from such a host reads as 0x4100 until its bytes are swapped.
    for (QChar& c : text) c = QChar(qbswap(c.unicode()));
    return text.mid(1);
  }
  return text;
}
}  // namespace

QByteArray PdfTextCacheFile::encode(const PdfTextCacheEntry& entry) {
  // Two pages "ab" and "cde" have the stops 2 and 5, which makes 1 + 1 + 4 + 8 + 1 + 8 = 23 bytes
  // before the packed text.
  QByteArray out;
  out.append(char(kType));
  out.append(char(kVersion));
  Put<qint32>(out, qint32(entry.pageStops.size()));
  for (int stop : entry.pageStops) Put<qint32>(out, stop);
  out.append(char(kCompressor));
  // UTF-16 in the host's order after a byte-order mark, as a reader on any host can tell.
  const QString marked = QChar(0xFEFF) + entry.text;
  const std::string text(reinterpret_cast<const char*>(marked.utf16()), size_t(marked.size()) * 2);
  // The dereference requires kCompressor to be a value that CodecOf knows.
  const std::string packed = CDataCompressionServices::Compress(*CodecOf(kCompressor), text);
  Put<qint64>(out, qint64(packed.size()));
  out.append(packed.data(), qsizetype(packed.size()));
  return out;
}

std::optional<PdfTextCacheEntry> PdfTextCacheFile::decode(const QByteArray& bytes) {
  Reader reader(bytes);
  quint8 type = 0, version = 0, compressor = 0;
  qint32 count = 0;
  if (!reader.take(type) || !reader.take(version) || type != kType || version > 1) return std::nullopt;
  // Checked before reserving, so a damaged count cannot ask for huge memory: 1000 stops need 4000
  // bytes still to come. The product is taken in 64 bits so it cannot overflow, and the reads in
  // the loop below cannot run short.
  if (!reader.take(count) || count < 0 || reader.remaining() < qint64(count) * 4) return std::nullopt;
  PdfTextCacheEntry entry;
  entry.pageStops.reserve(count);
  for (qint32 i = 0; i < count; ++i) {
    qint32 stop = 0;
    reader.take(stop);
    entry.pageStops << stop;
  }
  qint64 length = 0;
  if (!reader.take(compressor) || !reader.take(length) || length < 0 || length > reader.remaining())
    return std::nullopt;
  if (length > 0) {
    std::string text;
    try {
      const std::optional<int> codec = CodecOf(compressor);
      if (!codec || !CDataCompressionServices::Decompress(*codec, std::string(reader.here(), size_t(length)), text,
                                                          size_t(kMaximumTextBytes)))
        return std::nullopt;
    } catch (...) {
      return std::nullopt;
    }
    // Version 1 holds UTF-16 and version 0 holds UTF-8.
    if (version == 1) {
      std::optional<QString> decoded = DecodeUtf16(text);
      if (!decoded) return std::nullopt;
      entry.text = *decoded;
    } else {
      entry.text = QString::fromUtf8(text.data(), qsizetype(text.size()));
    }
  }
  // Stops are offsets into the text where pages end, so they may repeat (an empty page) but not
  // fall or pass the end. With five characters, 2, 2, 5 is accepted, while 3, 2 or a 6 is refused.
  // Starting from 0 also refuses a negative first stop.
  int previous = 0;
  for (int stop : entry.pageStops) {
    if (stop < previous || stop > entry.text.size()) return std::nullopt;
    previous = stop;
  }
  return entry;
}
