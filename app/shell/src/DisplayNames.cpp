/*
 * Chooses the name under which a document is shown. The path is brought to slash form, its
 * extension decides whether the file name says enough, and if not, title and author are used
 * instead. Records inside library databases go by the display name passed in, and the file name is
 * the last resort.
 */
#include "shell/DisplayNames.h"

#include <QHash>
#include <QMimeDatabase>

namespace {
// The MIME types whose files are named by their contents rather than their file name.
constexpr const char* kNamedByContents[] = {"text/vcard", "message/rfc822", "text/calendar",
                                            "application/vnd.ms-outlook"};

// Empty sections are skipped, so a trailing slash does no harm: "/a/b/" gives "b".
QString FileNameOf(const QString& path) { return path.section('/', -1, -1, QString::SectionSkipEmpty); }

QString ExtensionOf(const QString& fileName) {
  const int dot = int(fileName.lastIndexOf('.'));
  // A dot in first place starts a hidden file's name, not an extension: ".profile" has none,
  // "a.tar.gz" has "gz".
  return dot > 0 ? fileName.mid(dot + 1) : QString();
}

bool IsLibraryDatabaseRecord(const QString& path) {
  if (!path.contains(QLatin1String("/Library/"))) return false;
  return (path.contains(QLatin1String("/CoreData/")) && path.contains(QLatin1String("/ExternalRecords/"))) ||
         (path.contains(QLatin1String("/Application Support/")) && path.contains(QLatin1String("/Spotlight/"))) ||
         path.contains(QLatin1String("/Metadata/"));
}
}  // namespace

QString DisplayNames::convertPathToPosix(const QString& path) {
  if (path.isEmpty() || path.startsWith('/')) return path;
  // Backslash and slash trade places in one pass, since two replacements in a row would merge
  // them: "Docs\a/b.txt" becomes "/Docs/a\b.txt". A path that already starts with a slash is
  // returned unchanged.
  QString posix = QStringLiteral("/") + path;
  for (qsizetype i = 1; i < posix.size(); ++i) {
    if (posix[i] == '\\')
      posix[i] = '/';
    else if (posix[i] == '/')
      posix[i] = '\\';
  }
  return posix;
}

// Answers are cached by extension, exactly as written. The seeded entries are settled without
// asking the MIME database.
bool DisplayNames::showFilenameForExtension(const QString& extension) {
  static QHash<QString, bool> sShowFilenameForExtension{{QStringLiteral("CVMessageMD"), false},
                                                        {QStringLiteral("mozeml"), false},
                                                        {QStringLiteral("olk15MsgSource"), false}};
  const auto cached = sShowFilenameForExtension.constFind(extension);
  if (cached != sShowFilenameForExtension.constEnd()) return *cached;
  bool show = true;
  if (!extension.isEmpty()) {
    static const QMimeDatabase sMimeDatabase;
    // MatchExtension looks at the name alone, so the made-up file "x.vcf" need not exist.
    const QMimeType type =
        sMimeDatabase.mimeTypeForFile(QStringLiteral("x.") + extension, QMimeDatabase::MatchExtension);
    if (type.isValid() && !type.isDefault())
      for (const char* name : kNamedByContents)
        if (type.inherits(QLatin1String(name))) show = false;
  }
  sShowFilenameForExtension.insert(extension, show);
  return show;
}

QString DisplayNames::displayNameForPath(const QString& path, const QString& title, const QString& displayName,
                                         const QString& author, QString* extension) {
  const QString posix = convertPathToPosix(path);
  const QString fileName = FileNameOf(posix);
  const QString ext = ExtensionOf(fileName);
  if (extension) *extension = ext;
  if (!showFilenameForExtension(ext)) {
    // Title "Lunch" and author "Ann" give "Lunch · Ann". With both empty, the choice falls through
    // to the names below.
    if (!title.isEmpty())
      return author.isEmpty() ? title : QStringLiteral("%1 %2 %3").arg(title, QChar(0x00B7), author);
    if (!author.isEmpty()) return author;
  }
  if (!displayName.isEmpty() && IsLibraryDatabaseRecord(posix)) return displayName;
  return fileName;
}
