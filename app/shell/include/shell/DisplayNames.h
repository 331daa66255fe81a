// DisplayNames: how a found file is named in result rows, tooltips and previews. A path from
// an index of another system (C:\Users\a\doc.txt) is first made a POSIX path; files whose
// name says nothing to a person (a contact card, a mail message, a calendar event) are named
// by their title and author instead. Main thread only (the per-extension answer is cached
// without a lock).
#pragma once

#include <QString>

namespace DisplayNames {
// An empty path or one starting with "/" unchanged; otherwise "/" in front, and from the
// second character on every "\" made "/" and every "/" made "\" (C:\a\b → /C:/a/b).
QString convertPathToPosix(const QString& path);

// Whether a file of this extension is shown by its file name: false for contacts, mail
// messages, calendar events and to-dos (by their MIME type) and the few mail caches that
// store one message per file; true otherwise, also for an extension with no type.
bool showFilenameForExtension(const QString& extension);

// The name of a result: for a file not shown by its name, its title (with " · " and the
// author when there is one) or else its author; otherwise the display name of a library
// database record (a path holding "/Library/" and "/Metadata/", and the like); otherwise the
// file's name. `extension`, when given, receives the path's extension in every case.
QString displayNameForPath(const QString& path, const QString& title, const QString& displayName, const QString& author,
                           QString* extension = nullptr);
}  // namespace DisplayNames
