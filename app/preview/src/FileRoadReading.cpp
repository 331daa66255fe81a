/*
 * Reads a file into a value that a viewer can show, without touching a widget. read() first checks
 * that the file opens, then has its type worked out and branches on the family; the helpers fill
 * in the same reading and set shows to the outcome. Rich text and office documents go through a
 * cache before the slow work. FileRoad runs read() on a worker, so what depends on the user's
 * defaults is collected beforehand by Settings::fromDefaults().
 */
#include "preview/FileRoadReading.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QTextDocument>

#include "gleaners/AttributedStringExtractor.h"
#include "gleaners/MailMessage.h"
#include "preview/LinkFile.h"
#include "preview/OfficeConversion.h"
#include "preview/PreviewCacheFiles.h"
#include "preview/ThunderbirdCopy.h"
#include "toolkit/PreviewCacheMgr.h"
#include "toolkit/Thumbnailers.h"

namespace {
constexpr qint64 kSlowReadMs = 2000;  // a rich text read this slowly is cached
// The extractor's own limit, tested before the file is loaded into memory.
constexpr qint64 kMaxRichTextBytes = AttributedStringExtractor::kMaxBytes;
constexpr int kThumbnailerSide = 1024;  // the freedesktop "xx-large" size

void ReadMail(FileRoadReading& reading) {
  // From here on the reading names the path returned, so both the parser and the fallback date
  // below use that file.
  reading.path = ThunderbirdCopy::fixThunderbirdEmlToTempFolder(reading.path);
  MailMessage mail;
  if (!MailMessage::Read(QFile::encodeName(reading.path).toStdString(), reading.facts.extension == "emlx", mail)) {
    reading.shows = FileRoadReading::Nothing;
    return;
  }
  reading.shows = FileRoadReading::Mail;
  reading.subject = QString::fromStdU16String(mail.subject);
  reading.from = QString::fromStdU16String(mail.from);
  reading.to = QString::fromStdU16String(mail.to);
  // A message without a date is dated by its file.
  reading.date = mail.date > 0 ? QDateTime::fromSecsSinceEpoch(mail.date, Qt::UTC)
                               : QFileInfo(reading.path).lastModified().toUTC();
  reading.text = QString::fromStdU16String(mail.body);
}

// A cache given in the settings wins over the shared one, which is fetched only when none was
// given.
PreviewCache* RichTextCache(const FileRoadReading::Settings& settings) {
  return settings.richTextCache ? settings.richTextCache : PreviewCacheMgr::richTextCache();
}
PreviewCache* QuickLookCache(const FileRoadReading::Settings& settings) {
  return settings.quickLookCache ? settings.quickLookCache : PreviewCacheMgr::quickLookCache();
}

// Assumes success by setting shows first; a failure further down has to set it back to Nothing.
void ReadRichText(FileRoadReading& reading, const FileRoadReading::Settings& settings) {
  reading.shows = FileRoadReading::RichText;
  if (std::optional<PreviewCacheFiles::RichText> cached =
          PreviewCacheFiles::readRichText(RichTextCache(settings), reading.path)) {
    reading.text = cached->text;
    reading.html = cached->html;
    reading.fromCache = true;
    return;
  }
  // Started after the cache lookup, so it measures opening, reading and extracting, not the
  // lookup.
  QElapsedTimer took;
  took.start();
  QFile file(reading.path);
  std::u16string text, title, author, keywords;
  // The order matters: size() is asked of an open file, and readAll() is reached only when the
  // size is within the limit.
  if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxRichTextBytes ||
      !AttributedStringExtractor::ReadRTF(file.readAll().toStdString(), text, title, author, keywords)) {
    reading.shows = FileRoadReading::Nothing;
    return;
  }
  reading.text = QString::fromStdU16String(text);
  // Quick reads are cheaper to repeat than to store: 1999 ms is not cached, 2000 ms is. The false
  // marks the text as not being HTML, which a later cache hit copies into reading.html.
  if (took.elapsed() >= kSlowReadMs)
    PreviewCacheFiles::writeRichText(RichTextCache(settings), reading.path, {reading.text, false});
}

// The office document laid out as a PDF: from the quick-preview cache, else converted (and
// cached: the converter's start alone takes seconds).
bool LayOut(FileRoadReading& reading, const FileRoadReading::Settings& settings) {
  // An entry counts only if it is typed as PDF and has data; one of another type is passed over
  // and the document is converted.
  if (std::optional<PreviewCacheFiles::QuickLookData> cached =
          PreviewCacheFiles::readQuickLook(QuickLookCache(settings), reading.path);
      cached && cached->contentType == "application/pdf" && !cached->data.isEmpty()) {
    reading.pdf = cached->data;
    reading.fromCache = true;
    reading.shows = FileRoadReading::LaidOut;
    return true;
  }
  const OfficeConversion::Result converted =
      OfficeConversion::convert(reading.path, reading.facts.contentType, settings.crashingTypes);
  // Set before the early return, so that a caller told false can still learn that the converter
  // crashed.
  reading.converterCrashed = converted.status == OfficeConversion::Status::Crashed;
  if (converted.status != OfficeConversion::Status::Converted) return false;
  reading.pdf = converted.pdf;
  reading.shows = FileRoadReading::LaidOut;
  // Stored with the type that the lookup above asks for, else the next reading would convert
  // again. Failed conversions return earlier and are not stored.
  PreviewCacheFiles::writeQuickLook(QuickLookCache(settings), reading.path, {converted.pdf, {}, {}, "application/pdf"});
  return true;
}
}  // namespace

// Call this before handing work to another thread: FileRoad does so on its own thread and passes
// the result to the worker by value.
FileRoadReading::Settings FileRoadReading::Settings::fromDefaults() {
  Settings settings;
  settings.plainText = PlainTextFile::Settings::fromDefaults();
  settings.crashingTypes = OfficeConversion::crashingTypes();
  PreviewCacheMgr::removeFromPreviewCacheAfterDays();  // for the caches the worker opens
  return settings;
}

// The layout step alone, for a caller that already knows the content type. It uses the same cache
// as read(), and an empty array means that no PDF could be made. converterCrashed may be null and
// is written on success and failure alike.
QByteArray FileRoadReading::officePdf(const QString& path, const QString& contentType, const Settings& settings,
                                      bool* converterCrashed) {
  FileRoadReading reading;
  reading.path = path;
  reading.facts.contentType = contentType;
  const bool laidOut = LayOut(reading, settings);
  if (converterCrashed) *converterCrashed = reading.converterCrashed;
  return laidOut ? reading.pdf : QByteArray();
}

FileRoadReading FileRoadReading::read(const QString& path, const Settings& settings) {
  FileRoadReading reading;
  reading.path = path;
  {
    // Opened only to test access; the inner scope closes it again before the readers below open
    // the path themselves.
    QFile file(path);
    // exists() follows a symbolic link and isSymLink() does not, so a link whose target is gone
    // ends as Unreadable, and a path with nothing at it as Moved.
    if (!file.open(QIODevice::ReadOnly)) {
      // A path whose status can still be read exists: it is the access that is missing.
      reading.shows = QFileInfo::exists(path) || QFileInfo(path).isSymLink() ? Unreadable : Moved;
      return reading;
    }
  }
  reading.facts = PreviewFileType::factsOf(path);
  switch (reading.facts.family) {
    case PreviewFileType::Family::PDF:
      reading.shows = PDF;
      break;
    case PreviewFileType::Family::Web:
      reading.shows = reading.facts.location ? Location : Web;
      if (reading.facts.location) reading.url = LinkFile::urlOf(path);
      break;
    case PreviewFileType::Family::Image: {
      QImageReader reader(path);
      // Applies the orientation stored in the picture, so that a photo taken sideways comes out
      // upright.
      reader.setAutoTransform(true);
      reading.image = reader.read();
      reading.shows = reading.image.isNull() ? Nothing : Image;
      break;
    }
    case PreviewFileType::Family::Media:
      // Only the kind is reported: FileRoad gives the media holder the path, not data from here.
      reading.shows = Media;
      break;
    case PreviewFileType::Family::Mail:
      ReadMail(reading);
      break;
    case PreviewFileType::Family::Text:
      // If the layout fails this ends as Nothing; the thumbnailer is tried for the Other family
      // only.
      if (reading.facts.wordDocument) {
        // A word-processing document is laid out first; there is no reader of its own here.
        if (!LayOut(reading, settings)) reading.shows = Nothing;
      } else if (reading.facts.richText) {
        ReadRichText(reading, settings);
      } else {
        const PlainTextFile::Decoded decoded = PlainTextFile::read(path, settings.plainText);
        reading.shows = PlainText;
        reading.text = decoded.text;
        reading.encodingMessage = decoded.failed;
      }
      break;
    case PreviewFileType::Family::Other:
      // A successful layout leaves the switch here. On failure the thumbnail is tried, and
      // converterCrashed stays set beside it.
      if (reading.facts.officeDocument && LayOut(reading, settings)) break;
      // The desktop's thumbnailer for the type, if one draws it, shows as its picture.
      reading.image = Thumbnailers::thumbnail(path, reading.facts.contentType, kThumbnailerSide);
      reading.shows = reading.image.isNull() ? Nothing : Image;
      break;
  }
  return reading;
}
