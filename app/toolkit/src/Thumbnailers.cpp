/*
 * Makes thumbnails by running the external programs that .thumbnailer files in the XDG data
 * folders describe. For each call, thumbnail() reads those files anew, takes the first entry that
 * handles the MIME type, fills in its command line and reads the picture the program leaves in a
 * temporary folder. A null image means there is no thumbnail, and once an entry has matched, no
 * later one is tried. Programs that crashed are kept in a set shared by all threads under a mutex,
 * and are not started again for that type while the process lives.
 */
#include "toolkit/Thumbnailers.h"

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QMimeDatabase>
#include <QMutex>
#include <QMutexLocker>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>
#include <optional>

namespace Thumbnailers {
namespace {
constexpr qint64 kMaxEntryBytes = 64 * 1024;
// Guards sCrashed. It is held just for the lookup and the insertion, not while a program runs, so
// slow programs do not block other threads.
QMutex sCrashedLock;
QSet<QString> sCrashed;  // "<entry file>\n<MIME type>" of programs that crashed

// The user's folder comes first, and thumbnail() takes the first match, so the user's entries win
// over the system's.
QStringList DataFolders() {
  QStringList folders;
  const QString home = qEnvironmentVariable("XDG_DATA_HOME", QDir::homePath() + "/.local/share");
  folders << home;
  const QString dirs = qEnvironmentVariable("XDG_DATA_DIRS", "/usr/local/share:/usr/share");
  for (const QString& dir : dirs.split(':', Qt::SkipEmptyParts)) folders << dir;
  return folders;
}

// The Exec line's words: white space separates them, double quotes keep a word whole.
QStringList SplitExec(const QString& line) {
  QStringList words;
  QString word;
  // Records that a quote was seen, so that "" yields an empty word instead of nothing. A backslash
  // escapes the next character only inside quotes.
  bool quoted = false, any = false;
  for (int i = 0; i < line.size(); ++i) {
    const QChar c = line[i];
    if (c == '"') {
      quoted = !quoted;
      any = true;
    } else if (c == '\\' && quoted && i + 1 < line.size()) {
      word += line[++i];
    } else if (c.isSpace() && !quoted) {
      if (any || !word.isEmpty()) words << word;
      word.clear();
      any = false;
    } else {
      word += c;
    }
  }
  if (any || !word.isEmpty()) words << word;
  return words;
}

std::optional<Entry> ReadEntry(const QString& file) {
  QFile in(file);
  if (!in.open(QIODevice::ReadOnly)) return std::nullopt;
  Entry entry;
  entry.file = file;
  QString tryExec;
  bool inGroup = false;
  // Reading stops at kMaxEntryBytes; keys beyond that point are not seen.
  for (const QString& raw : QString::fromUtf8(in.read(kMaxEntryBytes)).split('\n')) {
    const QString line = raw.trimmed();
    if (line.startsWith('[')) {
      inGroup = line == "[Thumbnailer Entry]";
      continue;
    }
    const qsizetype equals = line.indexOf('=');
    if (!inGroup || equals <= 0) continue;
    const QString key = line.left(equals).trimmed(), value = line.mid(equals + 1).trimmed();
    if (key == "Exec")
      entry.exec = SplitExec(value);
    else if (key == "TryExec")
      tryExec = value;
    else if (key == "MimeType")
      entry.mimeTypes = value.split(';', Qt::SkipEmptyParts);
  }
  // An entry needs at least one word in exec, because thumbnail() takes the first argument as the
  // program.
  if (entry.exec.isEmpty() || entry.mimeTypes.isEmpty()) return std::nullopt;
  // TryExec may be a name on the search path or an absolute path to an executable; if it is
  // neither, the entry is dropped.
  if (!tryExec.isEmpty() && QStandardPaths::findExecutable(tryExec).isEmpty() &&
      !(QFileInfo(tryExec).isAbsolute() && QFileInfo(tryExec).isExecutable()))
    return std::nullopt;
  return entry;
}

bool Handles(const Entry& entry, const QMimeType& type) {
  // inherits() also accepts parent types, so an entry for text/plain handles text/x-csrc too.
  for (const QString& name : entry.mimeTypes)
    if (type.inherits(name)) return true;
  return false;
}
}  // namespace

QList<Entry> entries() {
  QList<Entry> found;
  for (const QString& folder : DataFolders()) {
    const QDir dir(folder + "/thumbnailers");
    for (const QString& name : dir.entryList({"*.thumbnailer"}, QDir::Files, QDir::Name))
      if (std::optional<Entry> entry = ReadEntry(dir.filePath(name))) found << *entry;
  }
  return found;
}

// Fields are replaced after the line was split, so a path with spaces stays one argument. With a
// side of 128, the word "-s%s" becomes "-s128". A lone % at the end of a word is kept.
QStringList argumentsFor(const Entry& entry, const QString& path, const QString& output, int side) {
  QStringList arguments;
  for (const QString& word : entry.exec) {
    QString replaced;
    for (int i = 0; i < word.size(); ++i) {
      if (word[i] != '%' || i + 1 >= word.size()) {
        replaced += word[i];
        continue;
      }
      switch (word[++i].unicode()) {
        case 'i':
          replaced += path;
          break;
        case 'u':
          replaced += QString::fromUtf8(QUrl::fromLocalFile(path).toEncoded());
          break;
        case 'o':
          replaced += output;
          break;
        case 's':
          replaced += QString::number(side);
          break;
        case '%':
          replaced += '%';
          break;
        default:
          break;  // an unknown field is dropped
      }
    }
    arguments << replaced;
  }
  return arguments;
}

QImage thumbnail(const QString& path, const QString& mimeType, int side) {
  const QMimeType type = QMimeDatabase().mimeTypeForName(mimeType);
  if (!type.isValid()) return {};
  for (const Entry& entry : entries()) {
    if (!Handles(entry, type)) continue;
    // The key holds the type as well, so a program that crashed on one type may still run for
    // another.
    const QString crashKey = entry.file + "\n" + mimeType;
    {
      QMutexLocker locker(&sCrashedLock);
      if (sCrashed.contains(crashKey)) return {};
    }
    // The folder and its contents are removed when this goes out of scope, on every return below,
    // so the picture must be read into memory first.
    QTemporaryDir folder(QDir::tempPath() + "/thumbnail-XXXXXX");
    if (!folder.isValid()) return {};
    const QString output = folder.path() + "/thumbnail.png";
    QStringList arguments = argumentsFor(entry, QFileInfo(path).absoluteFilePath(), output, side);
    QProcess program;
    program.setProgram(arguments.takeFirst());
    program.setArguments(arguments);
    // A program that reads its standard input gets end of file at once instead of waiting.
    program.setStandardInputFile(QProcess::nullDevice());
    program.start();
    // This is also false when the program could not be started. Neither case is entered in
    // sCrashed, so the program is tried again next time.
    if (!program.waitForFinished(kTimeoutMs)) {
      program.kill();  // past its time: no thumbnail
      program.waitForFinished(2000);
      return {};
    }
    if (program.exitStatus() == QProcess::CrashExit) {
      QMutexLocker locker(&sCrashedLock);
      sCrashed.insert(crashKey);
      return {};
    }
    // The exit code is not looked at: what counts is whether a readable picture was written.
    QImageReader reader(output);
    QImage image = reader.read();
    if (image.isNull()) return {};
    // Larger pictures are shrunk in proportion, so 512 x 256 with a side of 128 becomes 128 x 64.
    // Smaller ones are not enlarged.
    if (image.width() > side || image.height() > side)
      image = image.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
  }
  return {};
}
}  // namespace Thumbnailers
