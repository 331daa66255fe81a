// Thumbnailers: the desktop's thumbnailer entries ("[Thumbnailer Entry]" files named
// "*.thumbnailer" in the "thumbnailers" folder of $XDG_DATA_HOME and of each $XDG_DATA_DIRS
// folder), which name a program that draws a thumbnail of the files of the MIME types they list.
// The program runs as an argument vector (the entry's Exec line split into words, %i the file's
// path, %u its URI, %o the output file, %s the size, %% a percent sign; nothing goes through a
// shell) for at most kTimeoutMs; its PNG is read back. A program that crashes is not given a
// file of that type again in this run.
// Safe for concurrent access; thumbnail() blocks for the program: never on the main thread.
#pragma once

#include <QImage>
#include <QString>
#include <QStringList>

namespace Thumbnailers {
constexpr int kTimeoutMs = 8000;

struct Entry {
  QString file;      // the entry's own path
  QStringList exec;  // the Exec line's words, placeholders not yet replaced
  QStringList mimeTypes;
};

// The entries installed, user ones first; entries whose TryExec program is missing are left out.
QList<Entry> entries();
// The words `entry` runs for `path`, writing `output`, at `side` pixels.
QStringList argumentsFor(const Entry& entry, const QString& path, const QString& output, int side);
// A thumbnail of `path` (of MIME type `mimeType`) whose longer side is at most `side`, drawn by
// the first entry for its type; null when none draws one.
QImage thumbnail(const QString& path, const QString& mimeType, int side);
}  // namespace Thumbnailers
