// PlainTextFile: a plain-text file decoded for the preview. A file with no declared character
// set (no byte order mark, no "user.charset" extended attribute, the freedesktop counterpart of a
// file's text encoding attribute) is decoded with the first of the preferred encodings that
// decodes every byte, when the user set "PlainTextPreferredEncodings" or "PlainTextFileLimitMB"
// (default list "utf-8,windows-1252,macintosh"). Otherwise, or when none of them decodes it,
// the reader takes it: the byte order mark, the attribute's character set or UTF-8; a file that
// fails there too shows the message naming the list tried, and one that no list was tried for
// is decoded by detection (so that it never shows empty).
// Stateless; reads the file (not on the main thread).
#pragma once

#include <QString>
#include <QStringList>

namespace PlainTextFile {
constexpr const char* kPreferredEncodingsKey = "PlainTextPreferredEncodings";
constexpr const char* kFileLimitKey = "PlainTextFileLimitMB";
constexpr const char* kDefaultEncodings = "utf-8,windows-1252,macintosh";
constexpr const char* kCharsetAttribute = "user.charset";
constexpr qint64 kMaxBytes = qint64(64) << 20;  // a longer file shows its start

struct Settings {
  bool encodingsSet = false, limitSet = false;
  QString encodings = kDefaultEncodings;  // as the user wrote it
  // The settings of the user defaults, then the shared ones (main thread only).
  static Settings fromDefaults();
};

struct Decoded {
  QString text;
  bool failed = false;  // `text` is the message about the encodings tried
};

Decoded read(const QString& path, const Settings& settings);
// The message for a file none of `encodings` decodes.
QString noEncodingMessage(const QString& encodings);
}  // namespace PlainTextFile
