// PdfTextCacheFile: the bytes of one PDF text cache file, a document's joined text with its
// page stops. Layout (integers big-endian): type byte 0, version byte, N (signed 32-bit), N
// page stops (signed 32-bit each), compressor byte, L (signed 64-bit), L bytes of compressed
// text. Version 1 holds the text as UTF-16 with a byte-order mark, version 0 as UTF-8; files
// are written in version 1 with compressor 1. Compressor 1 is zstd (a second look at a long
// PDF must not wait for a slower codec to inflate its text), 0 the text stored as it is.
// Stateless; safe for concurrent use.
#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>
#include <optional>

struct PdfTextCacheEntry {
  QString text;
  QVector<int> pageStops;
  bool operator==(const PdfTextCacheEntry&) const = default;
};

namespace PdfTextCacheFile {
constexpr quint8 kType = 0;
constexpr quint8 kVersion = 1;
constexpr quint8 kCompressor = 1;
// A text longer than this (decompressed) is not taken from a file: the file is damaged.
constexpr qint64 kMaximumTextBytes = qint64(1) << 30;

QByteArray encode(const PdfTextCacheEntry& entry);
// Nothing for a file of another type or version, one too short for its header or its stops,
// a length that passes the file's end, a text that does not decompress or decode, or stops
// that are negative, decreasing or beyond the text.
std::optional<PdfTextCacheEntry> decode(const QByteArray& bytes);
}  // namespace PdfTextCacheFile
