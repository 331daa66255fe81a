// The file road on files written by the test: each family reaches its viewer (a PDF named in
// capitals, a mail with its header lines, an image with an upper-case extension, links, sound),
// unreadable and moved files show why, and a file the road cannot show while the index may
// show it leaves the pane to the indexed text.
#include <QImage>
#include <QLocalServer>
#include <QMediaPlayer>
#include <QToolButton>
#include <QStandardPaths>
#include <QtTest>
#include <unistd.h>

#include "PdfFixture.h"
#include "preview/FileRoad.h"
#include "preview/ImagePreviewView.h"
#include "preview/MediaPreviewHolder.h"
#include "preview/MoreTextView.h"
#include "preview/MorePDFView.h"
#include "preview/MoreWebView.h"
#include "preview/PreviewController.h"
#include "preview/PreviewFileType.h"
#include "preview/PreviewHits.h"
#include "preview/PreviewPane.h"
#include "preview/ThunderbirdCopy.h"
#include "preview/WebPreviewHolder.h"
#include "qtestsupport/QtTestEnvironment.h"
#include "WebPreviewFixture.h"

namespace {
// Creates missing parent folders first, so callers can pass nested paths. True means the whole
// content was accepted; the file is closed on return, before a caller reads it back.
bool Write(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).path());
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A second of silence as a WAV file.
QByteArray SilentWav() {
  // With one byte per sample, the sample count is also the size of the data chunk in bytes.
  const int rate = 8000, samples = 8000;
  QByteArray wav;
  // Appends the low byte first, as RIFF wants it: 8000, which is 0x1F40, becomes 40 1F 00 00.
  auto put32 = [&wav](quint32 v) {
    for (int i = 0; i < 4; ++i) wav += char((v >> (8 * i)) & 0xFF);
  };
  auto put16 = [&wav](quint16 v) { wav += char(v & 0xFF), wav += char(v >> 8); };
  wav += "RIFF";
  // The size counts what follows this field: 36 further header bytes and 8000 of data, 8036 in a
  // file of 8044.
  put32(36 + samples);
  wav += "WAVEfmt ";
  // The 16-byte format chunk: PCM, one channel, samples per second, bytes per second, bytes per
  // frame, bits per sample. Mono at 8 bits makes the two rates equal and a frame one byte;
  // changing the channels or the bits means changing both derived values too.
  put32(16), put16(1), put16(1), put32(rate), put32(rate), put16(1), put16(8);
  wav += "data";
  put32(samples);
  // Unsigned 8-bit samples rest at 0x80; zeros would be the lowest level, not silence.
  wav += QByteArray(samples, char(0x80));
  return wav;
}

// The line ends are CR LF throughout, which the Thunderbird test needs to see them turned into LF.
// "quillwort" stands once, in the body and not in the headers, so a search for it must give
// exactly one hit.
constexpr const char* kMail =
    "From: Ann Rowe <ann@example.org>\r\nTo: Bob Lane <bob@example.org>\r\nSubject: Pond survey\r\n"
    "Date: Tue, 3 Mar 2020 10:20:00 +0000\r\nContent-Type: text/plain; charset=utf-8\r\n\r\n"
    "The quillwort came back this spring.\r\n";
}  // namespace

// The tests share one controller and one folder of files, so each file shown replaces the one
// before it, and a test that changes the controller's state has to put it back.
class FileRoadTest : public QObject {
  Q_OBJECT
private slots:
  void initTestCase();
  void eachFamilyReachesItsViewer_data();
  void eachFamilyReachesItsViewer();
  void aMailShowsItsHeaderLinesAndBody();
  void unreadableAndMovedFilesSayWhy_data();
  void unreadableAndMovedFilesSayWhy();
  void aFileTheIndexMayShowIsLeftToTheIndexedText();
  void linksShowTheirAddressOnly_data();
  void linksShowTheirAddressOnly();
  void aSoundIsGivenToThePlayerUnplayed();
  void thunderbirdMailIsReadFromACopyWithLineFeeds();
  void aTypeOfNoFamilyShowsItsThumbnailersPicture();

private:
  // Runs the file road on `path` and waits for the pane to leave its waiting page.
  PreviewPane::Page show(const QString& path, bool skipIfNotFound = false);
  std::unique_ptr<PreviewController> mPreview;
  // Without a trailing slash. Set in initTestCase(), which QtTest runs before the _data functions,
  // so linksShowTheirAddressOnly_data() can build addresses from it.
  QString mDocs;
};

void FileRoadTest::initTestCase() {
  mDocs = qtestsupport::TestRoot() + "/docs";
  QVERIFY(QDir().mkpath(mDocs));
  QVERIFY(pdftest::WritePdf(mDocs + "/Report.PDF", {{{{72, 100}, "Pressed leaves of the quillwort"}}}));
  // The size is checked again in eachFamilyReachesItsViewer(), as proof that the file itself was
  // decoded.
  QImage picture(40, 30, QImage::Format_RGB32);
  picture.fill(Qt::darkGreen);
  QVERIFY(picture.save(mDocs + "/Photo.PNG", "PNG"));
  QVERIFY(Write(mDocs + "/page.html", "<html><body><p>a quillwort page</p></body></html>"));
  QVERIFY(Write(mDocs + "/notes.txt", "the quillwort grows by the pond\n"));
  QVERIFY(Write(mDocs + "/letter.eml", kMail));
  QVERIFY(Write(mDocs + "/sound.wav", SilentWav()));
  QVERIFY(Write(mDocs + "/letter.rtf",
                "{\\rtf1\\ansi{\\fonttbl{\\f0 Times;}}\\f0 Dear Ann, the {\\b quillwort} is back.\\par}"));
  // The length is given because the first byte is zero: taken as a C string, the literal would
  // make an empty array.
  QVERIFY(Write(mDocs + "/data.bin", QByteArray("\x00\x01\x02\x03\xff\xfe", 6)));
  mPreview = std::make_unique<PreviewController>(nullptr);
  mPreview->getContainerView()->resize(600, 400);
}

// Returns the page the pane has settled on. This relies on updatePreviewWithFile() having put up
// the waiting page, or already the result, when it returns; otherwise the previous file's page
// would be taken for the new one.
PreviewPane::Page FileRoadTest::show(const QString& path, bool skipIfNotFound) {
  PreviewPane* pane = mPreview->getContainerView();
  mPreview->updatePreviewWithFile(path, 0, 0, QFileInfo(path).fileName(), skipIfNotFound);
  // On failure the macro executes a plain "return;", which does not compile in a function with a
  // result, hence the lambda. A timeout is recorded as a failure and leaves the lambda alone, so
  // show() then returns kWaiting.
  [&] { QTRY_VERIFY_WITH_TIMEOUT(pane->page() != PreviewPane::kWaiting, 20000); }();
  return pane->page();
}

void FileRoadTest::eachFamilyReachesItsViewer_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<int>("page");
  QTest::addColumn<int>("family");
  using F = PreviewFileType::Family;
  // Page and family are separate columns because they do not map one to one: the mail and the
  // plain text both end on kText, yet their families are Mail and Text.
  QTest::newRow("PDF in capitals") << "Report.PDF" << int(PreviewPane::kPDF) << int(F::PDF);
  QTest::newRow("image in capitals") << "Photo.PNG" << int(PreviewPane::kImage) << int(F::Image);
  QTest::newRow("web page") << "page.html" << int(PreviewPane::kWeb) << int(F::Web);
  QTest::newRow("plain text") << "notes.txt" << int(PreviewPane::kText) << int(F::Text);
  QTest::newRow("mail") << "letter.eml" << int(PreviewPane::kText) << int(F::Mail);
  QTest::newRow("rich text") << "letter.rtf" << int(PreviewPane::kText) << int(F::Text);
  QTest::newRow("sound") << "sound.wav" << int(PreviewPane::kMedia) << int(F::Media);
  // No viewer and no row of origin: the pane says so.
  QTest::newRow("binary") << "data.bin" << int(PreviewPane::kMessage) << int(F::Other);
}

void FileRoadTest::eachFamilyReachesItsViewer() {
  QFETCH(QString, name);
  QFETCH(int, page);
  QFETCH(int, family);
  const int shown = int(show(mDocs + "/" + name));
  // A mismatch prints the detected content type and the pane's message, which helps tell a wrongly
  // recognised type from a viewer that failed.
  QVERIFY2(shown == page, qPrintable(mPreview->fileRoad()->reading().facts.contentType + " " +
                                     mPreview->getContainerView()->message()));
  QCOMPARE(int(mPreview->fileRoad()->reading().facts.family), family);
  PreviewPane* pane = mPreview->getContainerView();
  if (page == PreviewPane::kPDF) {
    QCOMPARE(pane->pdfView()->pageCount(), 1);
  } else if (page == PreviewPane::kImage) {
    QCOMPARE(pane->imageView()->image().size(), QSize(40, 30));
    QCOMPARE(pane->imageView()->accessibleName(), QString("Image Preview"));
  } else if (name == "notes.txt") {
    QCOMPARE(pane->textView()->toPlainText(), QString("the quillwort grows by the pond\n"));
    QVERIFY(pane->textView()->displaysPlainText());
    // Plain text has no formatting to drop, so the toggle is off here and on for the RTF file
    // below.
    QVERIFY(!mPreview->validateMenuItem(PreviewController::Command::ToggleTextOnly, 1));
  } else if (name == "letter.rtf") {
    // The RTF reader's text in the variable-width font; its text alone is one toggle away.
    QVERIFY2(pane->textView()->toPlainText().contains("Dear Ann, the quillwort is back."),
             qPrintable(pane->textView()->toPlainText()));
    QVERIFY(!pane->textView()->displaysPlainText());
    QVERIFY(mPreview->validateMenuItem(PreviewController::Command::ToggleTextOnly, 1));
  }
}

void FileRoadTest::aMailShowsItsHeaderLinesAndBody() {
  // Set before the file is shown, so that the words to mark are known when its text arrives.
  mPreview->setSearchString("quillwort", true);
  QCOMPARE(show(mDocs + "/letter.eml"), PreviewPane::kText);
  const QStringList lines = mPreview->getContainerView()->textView()->toPlainText().split('\n');
  // value() gives an empty string for a missing line, so a text that is too short fails the
  // comparison instead of reading past the list.
  QCOMPARE(lines.value(0), QString("Subject: Pond survey"));
  QCOMPARE(lines.value(1), QString("From: Ann Rowe <ann@example.org>"));
  QCOMPARE(lines.value(2), QString("To: Bob Lane <bob@example.org>"));
  // Only the label and the year are compared, leaving the rest of the date's format open.
  QVERIFY2(lines.value(3).startsWith("Date: ") && lines.value(3).contains("2020"), qPrintable(lines.value(3)));
  QVERIFY(lines.mid(4).join('\n').contains("The quillwort came back this spring."));
  QVERIFY(!mPreview->getContainerView()->textView()->displaysPlainText());
  QTRY_COMPARE(mPreview->hits()->occurrences().size(), 1);  // the body's word is found and marked
  // The controller is shared: the search is cleared so that later tests start without one.
  mPreview->setSearchString(QString(), true);
}

void FileRoadTest::unreadableAndMovedFilesSayWhy_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<QString>("message");
  QTest::newRow("unreadable") << "locked"
                              << "You do not have read access to this file";
  // Neither the file nor its folder is ever created.
  QTest::newRow("moved") << "gone/away.txt"
                         << "This file (or one of its parent folders) has been moved, renamed, deleted, or is "
                            "currently unreachable";
}

void FileRoadTest::unreadableAndMovedFilesSayWhy() {
  QFETCH(QString, name);
  QFETCH(QString, message);
  QLocalServer socket;  // a file that exists and that nobody, root included, can open
  if (name == "locked") {
    // Permission bits do not stop root, so a file without them would still open. A Unix socket
    // exists as a path but cannot be opened as a file by any user. The server must outlive show(),
    // because closing it removes the path.
    if (geteuid() == 0) {
      QVERIFY(socket.listen(mDocs + "/" + name));
    } else {
      QVERIFY(Write(mDocs + "/" + name, "secret"));
      // An empty set of flags takes away read access from the owner too.
      QVERIFY(QFile::setPermissions(mDocs + "/" + name, QFileDevice::Permissions()));
    }
  }
  QCOMPARE(show(mDocs + "/" + name), PreviewPane::kMessage);
  // Both rows end on the same page, so the text is what tells them apart.
  QCOMPARE(mPreview->getContainerView()->message(), message);
}

// With skipIfNotFound set, a missing file does not bring up the "moved, renamed, deleted" message
// that the same kind of path gets in unreadableAndMovedFilesSayWhy().
void FileRoadTest::aFileTheIndexMayShowIsLeftToTheIndexedText() {
  // Without a row of origin there is no indexed text either: the pane says there is nothing.
  QCOMPARE(show(mDocs + "/gone.txt", true), PreviewPane::kMessage);
  QCOMPARE(mPreview->getContainerView()->message(), QString("No preview available for this file type"));
}

void FileRoadTest::linksShowTheirAddressOnly_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<QByteArray>("content");
  QTest::addColumn<QString>("url");  // empty: nothing is loaded
  // Points at the page written in initTestCase(), so the loading needs no network.
  const QString page = QUrl::fromLocalFile(mDocs + "/page.html").toString();
  QTest::newRow("desktop link") << "pond.desktop"
                                << QByteArray("[Desktop Entry]\nType=Link\nName=Pond\nURL=" + page.toUtf8() + "\n")
                                << page;
  // The CR LF ends also check that no stray CR is left on the address.
  QTest::newRow("internet shortcut") << "pond.url" << QByteArray("[InternetShortcut]\r\nURL=" + page.toUtf8() + "\r\n")
                                     << page;
  // Still counts as a link and lands on the web page, but its address is dropped.
  QTest::newRow("a script is no address")
      << "script.url" << QByteArray("[InternetShortcut]\nURL=javascript:alert(1)\n") << QString();
}

void FileRoadTest::linksShowTheirAddressOnly() {
  QFETCH(QString, name);
  QFETCH(QByteArray, content);
  QFETCH(QString, url);
  QVERIFY(Write(mDocs + "/" + name, content));
  QCOMPARE(show(mDocs + "/" + name), PreviewPane::kWeb);
  QVERIFY(mPreview->fileRoad()->reading().facts.location);
  // An empty QUrl turns into an empty string, so this one comparison also covers the script row.
  QCOMPARE(mPreview->fileRoad()->reading().url.toString(), url);
  // The script row asks nothing of the web view, which may still hold the page of an earlier row.
  if (!url.isEmpty()) {
    MoreWebView* view = mPreview->getContainerView()->webHolder()->existingWebView();
    QVERIFY(view);
    // The view takes up its address asynchronously, after the pane has already switched pages.
    QTRY_COMPARE_WITH_TIMEOUT(view->url().toString(), url, 20000);
  }
}

void FileRoadTest::aSoundIsGivenToThePlayerUnplayed() {
  QCOMPARE(show(mDocs + "/sound.wav"), PreviewPane::kMedia);
  // Kept across the second show() below, so the holder has to survive a change of page.
  MediaPreviewHolder* media = mPreview->getContainerView()->mediaHolder();
  QCOMPARE(media->source(), QUrl::fromLocalFile(mDocs + "/sound.wav"));
  QCOMPARE(media->player()->playbackState(), QMediaPlayer::StoppedState);
  QCOMPARE(media->playButton()->accessibleName(), QString("Play"));
  // Another file stops the player and lets the sound go.
  QCOMPARE(show(mDocs + "/notes.txt"), PreviewPane::kText);
  QVERIFY(media->source().isEmpty());
}

void FileRoadTest::thunderbirdMailIsReadFromACopyWithLineFeeds() {
  // The location matters: letter.eml holds the same bytes, but outside such a folder it is
  // returned unchanged further down.
  const QString path = mDocs + "/ThunderBird/Local Folders/saved.eml";
  QVERIFY(Write(path, kMail));
  const QString copy = ThunderbirdCopy::fixThunderbirdEmlToTempFolder(path);
  QVERIFY(copy != path);
  QCOMPARE(QFileInfo(copy).path(), ThunderbirdCopy::folder());
  QVERIFY(QFileInfo(copy).fileName().startsWith("thunderbird-"));
  QFile file(copy);
  QVERIFY(file.open(QIODevice::ReadOnly));
  const QByteArray bytes = file.readAll();
  QVERIFY(!bytes.contains('\r'));
  // Beyond the absence of CR, this proves that nothing else in the mail was altered.
  QCOMPARE(bytes, QByteArray(kMail).replace("\r\n", "\n"));
  QCOMPARE(ThunderbirdCopy::fixThunderbirdEmlToTempFolder(path), copy);  // reused
  // Elsewhere, or without CR LF, the file is read as it is.
  QCOMPARE(ThunderbirdCopy::fixThunderbirdEmlToTempFolder(mDocs + "/letter.eml"), mDocs + "/letter.eml");
  QCOMPARE(show(path), PreviewPane::kText);
  // The road reads the copy, although it was given the path of the original.
  QCOMPARE(mPreview->fileRoad()->reading().path, copy);
  QVERIFY(mPreview->getContainerView()->textView()->toPlainText().startsWith("Subject: Pond survey"));
}

void FileRoadTest::aTypeOfNoFamilyShowsItsThumbnailersPicture() {
  const QString entry = "/usr/share/thumbnailers/gdk-pixbuf-thumbnailer.thumbnailer";
  if (!QFileInfo::exists(entry) || QStandardPaths::findExecutable("gdk-pixbuf-thumbnailer").isEmpty())
    QSKIP("gdk-pixbuf's thumbnailer (libgdk-pixbuf2.0-bin) is not installed");
  // The first entry of the list: "/x/share:/usr/share" gives "/x/share/thumbnailers". The folder
  // is created here and removed whole at the end, so the variable must begin with a directory
  // belonging to the test.
  const QString entries = qEnvironmentVariable("XDG_DATA_DIRS").section(':', 0, 0) + "/thumbnailers";
  QVERIFY(QDir().mkpath(entries));
  QFile::copy(entry, entries + "/gdk-pixbuf-thumbnailer.thumbnailer");
  QByteArray tga(18, '\0');  // 30 x 20, uncompressed, 24 bits: a type Qt does not read
  // Width and height are 16-bit little-endian fields; both values are below 256, so setting the
  // low bytes is enough.
  tga[2] = 2, tga[12] = 30, tga[14] = 20, tga[16] = 24;
  // Three equal bytes per pixel, 1800 in all, make an even grey, so neither channel order nor row
  // order matters.
  tga += QByteArray(30 * 20 * 3, char(0x60));
  QVERIFY(Write(mDocs + "/pond.tga", tga));
  QCOMPARE(show(mDocs + "/pond.tga"), PreviewPane::kImage);
  // The page is the one a PNG reaches, but the family stays Other: the picture came from the
  // thumbnailer, not from the image family.
  QCOMPARE(int(mPreview->fileRoad()->reading().facts.family), int(PreviewFileType::Family::Other));
  // The thumbnailer may scale, so the 3:2 shape is checked instead of the size. Twice the width
  // less three times the height is 0 for 30 x 20 and 1 for 128 x 85; a height rounded by one pixel
  // shifts it by 3, hence the tolerance.
  const QSize drawn = mPreview->getContainerView()->imageView()->image().size();
  QVERIFY2(!drawn.isEmpty() && qAbs(drawn.width() * 2 - drawn.height() * 3) <= 3,
           qPrintable(QString::number(drawn.width())));
  QDir(entries).removeRecursively();
}

QUORVAL_QTEST_MAIN(FileRoadTest)
#include "FileRoad_test.moc"
