// The quick-preview and rich-text cache files: their header as written, a round trip equal to
// what was stored (compressed, or stored as is for images), and the files a reader refuses:
// too short for the header, a length past the end or past the limit, another type or version,
// a payload that does not decompress.
#include <QtEndian>
#include <QtTest>

#include "preview/PreviewCacheFiles.h"
#include "qtestsupport/QtTestEnvironment.h"
#include "toolkit/PreviewCache.h"
#include "toolkit/PreviewCacheMgr.h"

namespace {
// Each round trip writes a source file, stores a preview for it in a cache from PreviewCacheMgr,
// checks the raw bytes of the cache file and then reads the preview back. The header takes 11
// bytes: type, version and compressor in one byte each, then the payload length as a big-endian
// 64-bit number. The damage test works the other way round, putting handmade bytes where the cache
// keeps the file for a source and expecting the reader to return nothing.
bool Write(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).path());
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}
// A file that cannot be opened gives an empty array, so callers check the size before they index
// into it.
QByteArray Read(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
QString Source(const QString& name) { return qtestsupport::TestRoot() + "/sources/" + name; }
}  // namespace

class PreviewCacheFilesTest : public QObject {
  Q_OBJECT
private slots:
  void aQuickPreviewComesBackEqual_data();
  void aQuickPreviewComesBackEqual();
  void aRichTextComesBackEqual();
  void damagedFilesAreRefused_data();
  void damagedFilesAreRefused();
};

void PreviewCacheFilesTest::aQuickPreviewComesBackEqual_data() {
  QTest::addColumn<QString>("contentType");
  QTest::addColumn<int>("compressor");
  QTest::newRow("a PDF is compressed") << "application/pdf" << 1;
  QTest::newRow("an image is stored as is") << "image/png" << 0;
}

void PreviewCacheFilesTest::aQuickPreviewComesBackEqual() {
  QFETCH(QString, contentType);
  QFETCH(int, compressor);
  PreviewCache* cache = PreviewCacheMgr::quickLookCache();
  // The subtype becomes the suffix, giving laid-out.pdf and laid-out.png, so each row has a source
  // of its own.
  const QString source = Source("laid-out." + contentType.section('/', 1));
  QVERIFY(Write(source, "source"));
  PreviewCacheFiles::QuickLookData stored;
  // The length 17 keeps the zero byte and the two after it, which a plain C string would lose;
  // repeated 50 times this makes 850 bytes.
  stored.data = QByteArray("%PDF-1.4 pages\x00\x01\xff", 17).repeated(50);
  stored.properties = {{"DisplayName", "Report"}};
  stored.contentType = contentType;
  QVERIFY(PreviewCacheFiles::writeQuickLook(cache, source, stored));
  const QByteArray file = Read(cache->getCacheFileForFile(source));
  // Guards the reads below, which touch bytes 0 to 10 and would run past the end of a shorter
  // file.
  QVERIFY(file.size() > 11);
  QCOMPARE(int(file[0]), 1);  // type
  QCOMPARE(int(file[1]), 0);  // version
  QCOMPARE(int(file[2]), compressor);
  // The length counts the payload as it lies in the file, after any compression: bytes 3 to 10
  // hold it and the payload starts at 11.
  QCOMPARE(qFromBigEndian<qint64>(file.constData() + 3), qint64(file.size() - 11));
  const std::optional<PreviewCacheFiles::QuickLookData> back = PreviewCacheFiles::readQuickLook(cache, source);
  QVERIFY(back);
  QCOMPARE(back->data, stored.data);
  QCOMPARE(back->properties, stored.properties);
  QCOMPARE(back->contentType, contentType);
  QCOMPARE(back->bundleID, QString());
}

void PreviewCacheFilesTest::aRichTextComesBackEqual() {
  PreviewCache* cache = PreviewCacheMgr::richTextCache();
  const QString source = Source("letter.rtf");
  QVERIFY(Write(source, "{\\rtf1 letter}"));
  // Both texts are stored for the same source, so the second write has to replace what the first
  // one left.
  for (const PreviewCacheFiles::RichText& stored : {PreviewCacheFiles::RichText{"Dear Ann,\n\tthe quillwort…", false},
                                                    PreviewCacheFiles::RichText{"<b>bold</b>", true}}) {
    QVERIFY(PreviewCacheFiles::writeRichText(cache, source, stored));
    const QByteArray file = Read(cache->getCacheFileForFile(source));
    QCOMPARE(int(file[0]), 2);
    QCOMPARE(int(file[2]), 1);
    const std::optional<PreviewCacheFiles::RichText> back = PreviewCacheFiles::readRichText(cache, source);
    QVERIFY(back);
    QCOMPARE(back->text, stored.text);
    QCOMPARE(back->html, stored.html);
  }
}

void PreviewCacheFilesTest::damagedFilesAreRefused_data() {
  QTest::addColumn<QByteArray>("bytes");
  // The length is whatever the row claims, independent of the payload added after it.
  auto header = [](int type, int version, int compressor, qint64 length) {
    QByteArray bytes(11, '\0');
    bytes[0] = char(type), bytes[1] = char(version), bytes[2] = char(compressor);
    qToBigEndian<qint64>(length, bytes.data() + 3);
    return bytes;
  };
  QTest::newRow("empty") << QByteArray();
  // Seven bytes end inside the length field, with only four of its eight bytes there.
  QTest::newRow("shorter than the header") << header(1, 0, 0, 4).left(7);
  QTest::newRow("length past the end") << header(1, 0, 0, 400) + QByteArray("<plist/>");
  // Adding the 11 header bytes to this length would overflow, so it has to be refused without
  // forming that sum.
  QTest::newRow("oversized length") << header(1, 0, 0, std::numeric_limits<qint64>::max()) + QByteArray("x");
  // A check only for lengths greater than the bytes left would let -5 through.
  QTest::newRow("negative length") << header(1, 0, 0, -5) + QByteArray("x");
  // From here on the length 8 matches the payload, so each row fails for the one reason it names;
  // type 2 is what the rich-text files carry.
  QTest::newRow("another type") << header(2, 0, 0, 8) + QByteArray("<plist/>");
  QTest::newRow("another version") << header(1, 1, 0, 8) + QByteArray("<plist/>");
  QTest::newRow("not compressed data") << header(1, 0, 1, 8) + QByteArray("notbzip2");
  QTest::newRow("not a property list") << header(1, 0, 0, 8) + QByteArray("garbage!");
}

void PreviewCacheFilesTest::damagedFilesAreRefused() {
  QFETCH(QByteArray, bytes);
  PreviewCache* cache = PreviewCacheMgr::quickLookCache();
  const QString source = Source("damaged.odt");
  QVERIFY(Write(source, "odt"));
  // Every row uses the same source, so its bytes replace those of the row before.
  const QString file = cache->createCacheFileForFile(source);
  QVERIFY(Write(file, bytes));
  QVERIFY(!PreviewCacheFiles::readQuickLook(cache, source));
}

QUORVAL_QTEST_MAIN(PreviewCacheFilesTest)
#include "PreviewCacheFiles_test.moc"
