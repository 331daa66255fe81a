// PreviewCacheFiles: the quick-preview and rich-text cache files. Both are framed alike (all
// integers big-endian): type byte, version byte, compressor byte (0: stored as is, else a
// method of bedrock's CDataCompressionServices; writers use 1), the payload's length L as a
// signed 64-bit integer, then L bytes of payload, an XML property list:
// - quick preview (type 1, version 0): {"properties": dictionary, "bundleID": string,
//   "contentType": string, "data": data}; stored as is when the content type is an archive, an
//   image, a movie or a sound (already compressed), else compressed;
// - rich text (type 2, version 0), always compressed: {"RichText": the text, as HTML when it
//   has styles, "DocumentAttributes": {"DocumentType": "PlainText" or "HTML"}}.
// A file of another type or version, shorter than its header, with a length past its end or a
// payload that does not decompress or parse, is refused. The source's entry in the cache
// (PreviewCache) comes first: the writers make it, the readers look it up.
// Stateless; safe for concurrent access (the caches lock their indexes).
#pragma once

#include <QByteArray>
#include <QString>
#include <QVariantMap>
#include <optional>

class PreviewCache;

namespace PreviewCacheFiles {

struct QuickLookData {
  QByteArray data;
  QVariantMap properties;  // strings only
  QString bundleID, contentType;
};
struct RichText {
  QString text;
  bool html = false;  // the text is HTML (styles), else plain
};

// Whether the quick-preview data of `contentType` is stored uncompressed.
bool storedAsIs(const QString& contentType);

bool writeQuickLook(PreviewCache* cache, const QString& source, const QuickLookData& preview);
std::optional<QuickLookData> readQuickLook(PreviewCache* cache, const QString& source);
bool writeRichText(PreviewCache* cache, const QString& source, const RichText& text);
std::optional<RichText> readRichText(PreviewCache* cache, const QString& source);

// The framing alone, for a file at `path` (tests write damaged files with it).
bool writeFramed(const QString& path, int type, int version, int compressor, const QByteArray& payload);
// The payload (decompressed) of a file of `type` and `version`; nullopt when refused.
std::optional<QByteArray> readFramed(const QString& path, int type, int version);

constexpr int kQuickLookType = 1, kRichTextType = 2;
constexpr qint64 kMaxPayloadBytes = qint64(1) << 30;  // a longer payload is refused
}  // namespace PreviewCacheFiles
