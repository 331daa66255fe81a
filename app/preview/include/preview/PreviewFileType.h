// PreviewFileType: which viewer the file road gives a file, from its name and content type
// (the shared MIME database, which also looks at the file's first bytes). Families are tested
// in this order, the first match winning: PDF, web page (HTML, and links: ".desktop" entries of
// type Link and ".url" shortcuts), image (a format QImageReader reads), sound and video, mail
// (".eml", ".emlx", "message/rfc822"), text (plain text, RTF, and word-processing documents),
// then anything else (office documents a converter lays out as PDF, or nothing).
// Stateless; safe for concurrent access (it reads the file's first bytes: not on the main thread).
#pragma once

#include <QString>

namespace PreviewFileType {
enum class Family { PDF, Web, Image, Media, Mail, Text, Other };

struct Facts {
  QString extension;    // lower case, no dot
  QString contentType;  // the MIME type name ("application/octet-stream" when unknown)
  Family family = Family::Other;
  bool location = false;        // a link file (Web family): its URL is shown
  bool richText = false;        // RTF (Text family)
  bool wordDocument = false;    // a word-processing document (Text family): laid out first
  bool officeDocument = false;  // a document the office converter lays out (Word ones too)
  bool plainText = false;       // the content type is plain text
};

Facts factsOf(const QString& path);
// The viewer of its own a file's type has by its name alone (extension, else the content type
// its name gives): no file is read, so it may be asked on the main thread.
enum class FileViewer { None, PDF, Web };
FileViewer fileViewerFor(const QString& path);
// Whether `contentType` is one an office suite opens (text, spreadsheet, presentation).
bool isOfficeType(const QString& contentType);
}  // namespace PreviewFileType
