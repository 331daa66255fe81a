// The desktop's thumbnailer entries: the Exec line's words and fields, an entry whose TryExec
// program is missing left out, a real thumbnailer (gdk-pixbuf's) drawing a TGA picture Qt cannot
// read, and stand-in programs for a thumbnailer that crashes (not run again for the type) and
// one past its time (stopped).
#include <QImageReader>
#include <QStandardPaths>
#include <QtTest>

#include "qtestsupport/QtTestEnvironment.h"
#include "toolkit/Thumbnailers.h"

namespace {
// Takes the first directory of the colon-separated list: "/t/data:/usr/share" gives
// "/t/data/thumbnailers". cleanup() deletes this folder with all its content, so the first entry
// of XDG_DATA_DIRS has to be a directory that belongs to the test.
QString EntriesFolder() { return qEnvironmentVariable("XDG_DATA_DIRS").section(':', 0, 0) + "/thumbnailers"; }

// Missing parent folders are made first. A file that cannot be opened or a short write gives
// false. The file is closed before its mode changes, because Linux refuses to run a script that is
// still open for writing.
bool Write(const QString& path, const QByteArray& bytes, bool executable = false) {
  QDir().mkpath(QFileInfo(path).path());
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) return false;
  file.close();
  return !executable || file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// An uncompressed 24-bit TGA of one colour.
QByteArray Tga(int width, int height) {
  // The header is 18 bytes, with width and height as 16-bit little-endian numbers: 200 becomes C8
  // 00. The pixels follow with no padding between rows, so a 200 by 100 picture takes 18 + 60000
  // bytes.
  QByteArray tga(18, '\0');
  tga[2] = 2;
  tga[12] = char(width & 0xFF), tga[13] = char(width >> 8), tga[14] = char(height & 0xFF), tga[15] = char(height >> 8);
  tga[16] = 24;
  for (int i = 0; i < width * height; ++i) tga += QByteArray("\x40\xA0\x30", 3);
  return tga;
}
}  // namespace

class ThumbnailersTest : public QObject {
  Q_OBJECT
private slots:
  // Qt Test runs this after each test function, so an entry written by one test is not found by
  // the next. The programs and pictures under TestRoot() stay, which is why the tests give them
  // different names.
  void cleanup() { QDir(EntriesFolder()).removeRecursively(); }
  void theExecLineBecomesAnArgumentVector();
  void anEntryWithoutItsProgramIsLeftOut();
  void aRealThumbnailerDrawsWhatQtCannotRead();
  void aCrashingThumbnailerIsNotRunAgainForTheType();
  void aThumbnailerPastItsTimeIsStopped();
};

void ThumbnailersTest::theExecLineBecomesAnArgumentVector() {
  QVERIFY(
      Write(EntriesFolder() + "/words.thumbnailer",
            "[Thumbnailer Entry]\nTryExec=sh\nExec=draw -s %s \"%u\" %o --in=%i 100%% %x\nMimeType=image/x-tga;\n"));
  const QList<Thumbnailers::Entry> entries = Thumbnailers::entries();
  QCOMPARE(entries.size(), 1);
  const QStringList words = Thumbnailers::argumentsFor(entries[0], "/a b/pond; $(x).tga", "/out/t.png", 128);
  // Characters a shell would act on stay inside one word. %u becomes a file URL with only the
  // spaces escaped here, %i is also filled in within a longer word, %% gives a plain percent sign,
  // and the unknown %x leaves an empty word instead of dropping out.
  QCOMPARE(words, (QStringList{"draw", "-s", "128", "file:///a%20b/pond;%20$(x).tga", "/out/t.png",
                               "--in=/a b/pond; $(x).tga", "100%", ""}));
}

void ThumbnailersTest::anEntryWithoutItsProgramIsLeftOut() {
  // The entry is complete apart from its program, so the empty list can only come from the TryExec
  // check.
  QVERIFY(Write(
      EntriesFolder() + "/missing.thumbnailer",
      "[Thumbnailer Entry]\nTryExec=/nonexistent/drawer\nExec=/nonexistent/drawer %i %o\nMimeType=image/x-tga;\n"));
  QVERIFY(Thumbnailers::entries().isEmpty());
}

void ThumbnailersTest::aRealThumbnailerDrawsWhatQtCannotRead() {
  const QString entry = "/usr/share/thumbnailers/gdk-pixbuf-thumbnailer.thumbnailer";
  if (!QFileInfo::exists(entry) || QStandardPaths::findExecutable("gdk-pixbuf-thumbnailer").isEmpty())
    QSKIP("gdk-pixbuf's thumbnailer (libgdk-pixbuf2.0-bin) is not installed");
  QVERIFY(QDir().mkpath(EntriesFolder()));
  QVERIFY(QFile::copy(entry, EntriesFolder() + "/gdk-pixbuf-thumbnailer.thumbnailer"));
  const QString picture = qtestsupport::TestRoot() + "/pictures/pond at dusk.tga";
  QVERIFY(Write(picture, Tga(200, 100)));
  QVERIFY(QImageReader(picture).read().isNull());  // not a format of Qt's own
  // The longer side is fitted to 64 and the shape kept: 200 by 100 scaled by 0.32 gives 64 by 32.
  const QImage thumbnail = Thumbnailers::thumbnail(picture, "image/x-tga", 64);
  QVERIFY(!thumbnail.isNull());
  QCOMPARE(thumbnail.width(), 64);
  QCOMPARE(thumbnail.height(), 32);
}

void ThumbnailersTest::aCrashingThumbnailerIsNotRunAgainForTheType() {
  const QString bin = qtestsupport::TestRoot() + "/bin";
  // The script appends to a file beside itself, so a second run would leave a second line, and
  // then ends itself by a signal, which is a crash and not a mere exit code.
  QVERIFY(Write(bin + "/crasher", "#!/bin/sh\necho run >> \"$(dirname \"$0\")/runs\"\nkill -SEGV $$\n", true));
  QVERIFY(Write(EntriesFolder() + "/crasher.thumbnailer",
                "[Thumbnailer Entry]\nExec=" + bin.toUtf8() + "/crasher %i %o\nMimeType=image/x-tga;\n"));
  const QString picture = qtestsupport::TestRoot() + "/pictures/one.tga";
  QVERIFY(Write(picture, Tga(4, 4)));
  QVERIFY(Thumbnailers::thumbnail(picture, "image/x-tga", 64).isNull());
  QVERIFY(Thumbnailers::thumbnail(picture, "image/x-tga", 64).isNull());
  QFile runs(bin + "/runs");
  QVERIFY(runs.open(QIODevice::ReadOnly));
  QCOMPARE(runs.readAll(), QByteArray("run\n"));  // once
}

void ThumbnailersTest::aThumbnailerPastItsTimeIsStopped() {
  const QString bin = qtestsupport::TestRoot() + "/bin";
  // exec replaces the shell by sleep under the same process number, so the number in the pid file
  // is that of the program that has to be stopped.
  QVERIFY(Write(bin + "/sleeper", "#!/bin/sh\necho $$ > \"$(dirname \"$0\")/pid\"\nexec sleep 60\n", true));
  // The type differs from the crash test's, so whatever was remembered there for image/x-tga
  // cannot keep this program from starting.
  QVERIFY(Write(EntriesFolder() + "/sleeper.thumbnailer",
                "[Thumbnailer Entry]\nExec=" + bin.toUtf8() + "/sleeper %i %o\nMimeType=image/x-icns;\n"));
  const QString picture = qtestsupport::TestRoot() + "/pictures/slow.icns";
  QVERIFY(Write(picture, "icns"));
  QVERIFY(Thumbnailers::thumbnail(picture, "image/x-icns", 64).isNull());
  QFile pid(bin + "/pid");
  QVERIFY(pid.open(QIODevice::ReadOnly));
  // A killed process keeps its /proc folder until its parent has waited for it, so a missing
  // folder shows both steps. An empty pid file would make the path "/proc/", which exists, and the
  // check would fail.
  QVERIFY(!QFileInfo::exists("/proc/" + QString::fromLatin1(pid.readAll().trimmed())));  // stopped and reaped
}

QUORVAL_QTEST_MAIN(ThumbnailersTest)
#include "Thumbnailers_test.moc"
