/*
 * Sorts files into preview families by extension and MIME type. factsOf gives the full answer: it
 * runs down a chain of tests in which the first match wins, and adds flags that tell apart the
 * members of one family. fileViewerFor is a quicker choice made from the name alone, and
 * isOfficeType works from a MIME name without a file. The one thing kept between calls is the list
 * of image types Qt can read.
 */
#include "preview/PreviewFileType.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QMimeDatabase>

#include "preview/HtmlFile.h"
#include "preview/LinkFile.h"
#include "preview/PreviewKinds.h"

namespace PreviewFileType {
namespace {
// inherits also accepts descendants, so a type derived from a listed one matches too.
bool InheritsAny(const QMimeType& type, std::initializer_list<const char*> names) {
  for (const char* name : names)
    if (type.inherits(name)) return true;
  return false;
}

bool IsImage(const QMimeType& type) {
  // Filled on the first call and then reused; C++ guards the initialisation when several threads
  // arrive together.
  static const QList<QByteArray> sReadable = QImageReader::supportedMimeTypes();
  for (const QByteArray& name : sReadable)
    if (type.inherits(QString::fromLatin1(name))) return true;
  return false;
}

bool IsWordProcessing(const QMimeType& type) {
  return InheritsAny(type,
                     {"application/msword", "application/vnd.openxmlformats-officedocument.wordprocessingml.document",
                      "application/vnd.oasis.opendocument.text", "application/vnd.ms-word.document.macroEnabled.12",
                      "application/vnd.oasis.opendocument.text-template",
                      "application/vnd.openxmlformats-officedocument.wordprocessingml.template"});
}
}  // namespace

bool isOfficeType(const QString& contentType) {
  const QMimeType type = QMimeDatabase().mimeTypeForName(contentType);
  if (!type.isValid()) return false;
  const QString name = type.name();
  // The prefixes take in whole groups, such as "application/vnd.oasis.opendocument.spreadsheet";
  // the older binary types have no common prefix and are listed.
  return IsWordProcessing(type) || name.startsWith("application/vnd.oasis.opendocument.") ||
         name.startsWith("application/vnd.openxmlformats-officedocument.") ||
         InheritsAny(type, {"application/vnd.ms-excel", "application/vnd.ms-powerpoint"});
}

Facts factsOf(const QString& path) {
  Facts facts;
  facts.extension = QFileInfo(path).suffix().toLower();
  // The default matching may read the file's content when the name does not settle the type.
  const QMimeType type = QMimeDatabase().mimeTypeForFile(path);
  facts.contentType = type.name();
  // Independent of the family: a spreadsheet gets true here though no branch below claims it.
  facts.officeDocument = isOfficeType(facts.contentType);
  const QString& ext = facts.extension;
  if (ext == "pdf" || type.inherits("application/pdf")) {
    facts.family = Family::PDF;
  } else if (HtmlFile::isHtmlName(path) || ext == "shtml" || type.inherits("text/html")) {
    facts.family = Family::Web;
  } else if (LinkFile::isLinkName(path)) {
    facts.family = Family::Web;
    facts.location = true;
  } else if (IsImage(type)) {
    facts.family = Family::Image;
  } else if (facts.contentType.startsWith("audio/") || facts.contentType.startsWith("video/")) {
    facts.family = Family::Media;
  } else if (ext == "eml" || ext == "emlx" || type.inherits("message/rfc822")) {
    facts.family = Family::Mail;
  } else if (type.inherits("text/rtf") || type.inherits("application/rtf")) {
    facts.family = Family::Text;
    facts.richText = true;
  } else if (IsWordProcessing(type)) {
    facts.family = Family::Text;
    facts.wordDocument = true;
  } else if (type.inherits("text/plain")) {
    // Tested last because text types such as HTML and RTF also inherit text/plain and would end up
    // here as plain text.
    facts.family = Family::Text;
    facts.plainText = true;
  }
  return facts;
}

FileViewer fileViewerFor(const QString& path) {
  if (HtmlFile::isHtmlName(path)) return FileViewer::Web;
  if (PreviewKinds::extensionOf(path) == "pdf") return FileViewer::PDF;
  // Matching by extension alone never opens the file, so it need not exist.
  const QMimeType type = QMimeDatabase().mimeTypeForFile(path, QMimeDatabase::MatchExtension);
  if (type.inherits("application/pdf")) return FileViewer::PDF;
  return FileViewer::None;
}
}  // namespace PreviewFileType
