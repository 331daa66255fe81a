/*
 * Saves previews to cache files and reads them back, as Quick Look data or as rich text. The write
 * functions build a property list, format it as XML and hand it to writeFramed, which may compress
 * it and puts a header in front. Reading runs the other way, and readFramed checks the header
 * before the XML is parsed. A missing, damaged or foreign file gives an empty optional, so callers
 * can treat it as not cached.
 */
#include "preview/PreviewCacheFiles.h"

#include <QFile>
#include <QMimeDatabase>
#include <QtEndian>

#include "bedrock/CDataCompressionServices.h"
#include "bedrock/CPropertyListXML.h"
#include "toolkit/PreviewCache.h"

namespace PreviewCacheFiles {
namespace {
constexpr int kHeaderBytes = 11;  // type, version, compressor, length
constexpr int kWriterCompressor = 1;

CPropertyList Str(const QString& text) { return CPropertyList::String(text.toStdString()); }
// A missing key and a value that is no string both give a null QString, so older or partial
// dictionaries can still be read.
QString StringOf(const CPropertyList::Dictionary& dict, const char* key) {
  const auto it = dict.find(key);
  const std::string* text = it == dict.end() ? nullptr : it->second.AsString();
  return text ? QString::fromStdString(*text) : QString();
}

// Takes the optional straight from readFramed, so a file that could not be read and one that does
// not parse to a dictionary end alike.
std::optional<CPropertyList::Dictionary> ParseDictionary(const std::optional<QByteArray>& payload) {
  if (!payload) return std::nullopt;
  std::optional<CPropertyList> value = CPropertyListXML::Parse(payload->toStdString());
  if (!value || !value->AsDictionary()) return std::nullopt;
  return *value->AsDictionary();
}
}  // namespace

// Tells which content gains little from compression because its format is usually compressed
// already. inherits also catches formats built on these, such as documents that are zip archives
// inside. A type unknown to the MIME database counts as compressible.
bool storedAsIs(const QString& contentType) {
  const QMimeType type = QMimeDatabase().mimeTypeForName(contentType);
  if (!type.isValid()) return false;
  const QString name = type.name();
  return name.startsWith("image/") || name.startsWith("video/") || name.startsWith("audio/") ||
         type.inherits("application/x-archive") || type.inherits("application/zip") ||
         type.inherits("application/x-compressed-tar") || type.inherits("application/gzip");
}

// type, version and compressor each take one byte, so they must lie within 0 to 255 to be read
// back unchanged. Compressor 0 stores the payload as it is.
bool writeFramed(const QString& path, int type, int version, int compressor, const QByteArray& payload) {
  QByteArray body = payload;
  // Compression comes before the file is opened, so a failure here leaves an existing cache file
  // untouched.
  if (compressor != 0) {
    try {
      body = QByteArray::fromStdString(CDataCompressionServices::Compress(compressor, payload.toStdString()));
    } catch (...) {
      return false;
    }
  }
  QByteArray header(kHeaderBytes, '\0');
  header[0] = char(type);
  header[1] = char(version);
  header[2] = char(compressor);
  // The length is that of the stored body, after compression, in bytes 3 to 10 with the highest
  // first. A body of 300 bytes ends the field with 0x01 0x2C.
  qToBigEndian<qint64>(body.size(), header.data() + 3);
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  // A body cut short by a failed write is refused when read, because the header then promises more
  // than the file holds.
  return file.write(header) == header.size() && file.write(body) == body.size();
}

std::optional<QByteArray> readFramed(const QString& path, int type, int version) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  const QByteArray header = file.read(kHeaderBytes);
  // The casts keep values above 127 from turning negative where char is signed. A file of another
  // type or version is rejected before its length is looked at.
  if (header.size() != kHeaderBytes || uchar(header[0]) != type || uchar(header[1]) != version) return std::nullopt;
  const int compressor = uchar(header[2]);
  const qint64 length = qFromBigEndian<qint64>(header.constData() + 3);
  // The length must fit what the file holds: a damaged length never sizes a buffer.
  if (length < 0 || length > kMaxPayloadBytes || length > file.size() - kHeaderBytes) return std::nullopt;
  const QByteArray body = file.read(length);
  if (body.size() != length) return std::nullopt;
  if (compressor == 0) return body;
  std::string out;
  try {
    // The compressed length says nothing about the unpacked size, so the same limit is passed on
    // for the output.
    if (!CDataCompressionServices::Decompress(compressor, body.toStdString(), out, size_t(kMaxPayloadBytes)))
      return std::nullopt;
  } catch (...) {
    return std::nullopt;
  }
  return QByteArray::fromStdString(out);
}

bool writeQuickLook(PreviewCache* cache, const QString& source, const QuickLookData& preview) {
  const QString path = cache ? cache->createCacheFileForFile(source) : QString();
  if (path.isEmpty()) return false;
  CPropertyList::Dictionary properties;
  // Values are stored as strings, so a number such as 640 comes back from readQuickLook as the
  // text "640".
  for (auto it = preview.properties.begin(); it != preview.properties.end(); ++it)
    properties[it.key().toStdString()] = Str(it.value().toString());
  CPropertyList::Dictionary root;
  root["properties"] = CPropertyList::MakeDictionary(std::move(properties));
  root["bundleID"] = Str(preview.bundleID);
  root["contentType"] = Str(preview.contentType);
  root["data"] = CPropertyList::MakeData(preview.data.constData(), size_t(preview.data.size()));
  const QByteArray payload =
      QByteArray::fromStdString(CPropertyListXML::Format(CPropertyList::MakeDictionary(std::move(root))));
  // The compressor chosen here is recorded in the header, so the reader needs no knowledge of the
  // content type.
  return writeFramed(path, kQuickLookType, 0, storedAsIs(preview.contentType) ? 0 : kWriterCompressor, payload);
}

std::optional<QuickLookData> readQuickLook(PreviewCache* cache, const QString& source) {
  const QString path = cache ? cache->getCacheFileForFile(source) : QString();
  if (path.isEmpty()) return std::nullopt;
  const std::optional<CPropertyList::Dictionary> root = ParseDictionary(readFramed(path, kQuickLookType, 0));
  if (!root) return std::nullopt;
  QuickLookData preview;
  preview.bundleID = StringOf(*root, "bundleID");
  preview.contentType = StringOf(*root, "contentType");
  // Missing or mistyped entries leave their fields empty; only an unreadable frame or property
  // list makes the whole read fail.
  if (const auto it = root->find("data"); it != root->end() && it->second.AsData())
    preview.data =
        QByteArray(reinterpret_cast<const char*>(it->second.AsData()->data()), qsizetype(it->second.AsData()->size()));
  if (const auto it = root->find("properties"); it != root->end() && it->second.AsDictionary())
    for (const auto& [key, value] : *it->second.AsDictionary())
      if (value.AsString()) preview.properties[QString::fromStdString(key)] = QString::fromStdString(*value.AsString());
  return preview;
}

bool writeRichText(PreviewCache* cache, const QString& source, const RichText& text) {
  const QString path = cache ? cache->createCacheFileForFile(source) : QString();
  if (path.isEmpty()) return false;
  CPropertyList::Dictionary attributes;
  attributes["DocumentType"] = Str(text.html ? "HTML" : "PlainText");
  CPropertyList::Dictionary root;
  root["RichText"] = Str(text.text);
  root["DocumentAttributes"] = CPropertyList::MakeDictionary(std::move(attributes));
  const QByteArray payload =
      QByteArray::fromStdString(CPropertyListXML::Format(CPropertyList::MakeDictionary(std::move(root))));
  return writeFramed(path, kRichTextType, 0, kWriterCompressor, payload);
}

std::optional<RichText> readRichText(PreviewCache* cache, const QString& source) {
  const QString path = cache ? cache->getCacheFileForFile(source) : QString();
  if (path.isEmpty()) return std::nullopt;
  const std::optional<CPropertyList::Dictionary> root = ParseDictionary(readFramed(path, kRichTextType, 0));
  // The text's key is required, unlike the attributes: without them html keeps its initial value.
  if (!root || !root->count("RichText")) return std::nullopt;
  RichText text;
  text.text = StringOf(*root, "RichText");
  if (const auto it = root->find("DocumentAttributes"); it != root->end() && it->second.AsDictionary())
    text.html = StringOf(*it->second.AsDictionary(), "DocumentType") == "HTML";
  return text;
}
}  // namespace PreviewCacheFiles
