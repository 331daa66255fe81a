// FileRoadReading: what the file road found in a file, read on a worker thread so that the
// main thread never waits on the disk: whether the file can be opened (and, when not, whether
// it still exists), its type family (PreviewFileType), and for the families shown from what
// was read: the decoded text, the mail's fields, the image (a thumbnailer's picture for a type of
// no family), the link's address, or the PDF an office document was laid out as (from the
// quick-preview cache, else converted and cached).
// A plain value; read() is safe for concurrent use.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QUrl>

#include "preview/PlainTextFile.h"
#include "preview/PreviewFileType.h"

class PreviewCache;

struct FileRoadReading {
  enum Shows {
    Unreadable,  // it exists but cannot be opened
    Moved,       // it (or a parent folder) is gone
    PDF,
    Web,
    Location,  // a link file: `url`
    Image,     // `image`
    Media,
    Mail,       // `subject`, `from`, `to`, `date`, `text` (the body)
    PlainText,  // `text`; `encodingMessage` when it is the message about the encodings
    RichText,   // `text`, HTML when `html`
    LaidOut,    // `pdf`: the document laid out
    Nothing,    // no viewer of its own: the indexed text instead
  };

  // What the worker needs, gathered on the main thread.
  struct Settings {
    PlainTextFile::Settings plainText;
    QStringList crashingTypes;
    // The caches the reading looks in (null: PreviewCacheMgr's, opened on the worker).
    PreviewCache* quickLookCache = nullptr;
    PreviewCache* richTextCache = nullptr;
    static Settings fromDefaults();  // main thread only
  };

  QString path;  // the file read (a Thunderbird copy for such a mail)
  Shows shows = Nothing;
  PreviewFileType::Facts facts;
  QString text, subject, from, to;
  QDateTime date;
  bool html = false, encodingMessage = false;
  QUrl url;
  QImage image;
  QByteArray pdf;
  bool fromCache = false;         // the PDF came from the quick-preview cache
  bool converterCrashed = false;  // remember facts.contentType on the crash list

  static FileRoadReading read(const QString& path, const Settings& settings);
  // The office document at `path` (of `contentType`) laid out as a PDF, from the quick-preview
  // cache else converted (and cached); empty when it could not be. Any thread but the main one.
  static QByteArray officePdf(const QString& path, const QString& contentType, const Settings& settings,
                              bool* converterCrashed);
};
