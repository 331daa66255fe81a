// The PDF text cache: its files' bytes (header, round trip, the files it refuses), its entries
// (valid while the source keeps its date and size, distinct files for sources of one name), and
// the search over it: a cached text is searched without reading the pages' text, gives the hits
// a reading gives, and an entry whose page count is not the document's is dropped.
#include "preview/PdfTextCache.h"

#include <QtEndian>
#include <QtTest>

#include "PdfFixture.h"
#include "bedrock/CDataCompressionServices.h"
#include "preview/PdfDocumentText.h"
#include "preview/PdfHitHighlighter.h"
#include "preview/PdfTextSearch.h"
#include "preview/PreviewController.h"
#include "preview/PreviewHits.h"
#include "qtestsupport/QtTestEnvironment.h"

namespace {
QString Path(const QString& name) { return qtestsupport::TestRoot() + "/" + name; }

std::vector<QuorvalSearchWord> Words(const QString& query) {
  std::vector<QuorvalSearchWord> words;
  QuorvalQueryText::ParseSearchString(reinterpret_cast<const char16_t*>(query.utf16()), words);
  return words;
}

QByteArray ReadAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool WriteAll(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

std::vector<PdfHit> Run(const QString& path, std::shared_ptr<PdfTextCache> cache, const QString& query,
                        bool* fromCache = nullptr) {
  QFuture<PdfSearchStep> steps = PdfTextSearch::start(ReadAll(path), path, nullptr, cache, Words(query), 2);
  steps.waitForFinished();
  std::vector<PdfHit> hits;
  for (const PdfSearchStep& step : steps.results()) hits.insert(hits.end(), step.hits.begin(), step.hits.end());
  if (fromCache) {
    *fromCache = false;
    for (const PdfSearchStep& step : steps.results()) *fromCache = *fromCache || step.fromCache;
  }
  return hits;
}

// A file in the old layout: the text as UTF-8.
QByteArray VersionZero(const QByteArray& utf8, const QVector<int>& stops) {
  PdfTextCacheEntry entry{QString(), stops};
  QByteArray bytes = PdfTextCacheFile::encode(entry);
  bytes[1] = 0;
  bytes.truncate(2 + 4 + 4 * stops.size() + 1);
  const std::string packed = CDataCompressionServices::Compress(CDataCompressor::kZstd, utf8.toStdString());
  const qint64 length = qToBigEndian(qint64(packed.size()));
  bytes.append(reinterpret_cast<const char*>(&length), 8);
  bytes.append(packed.data(), qsizetype(packed.size()));
  return bytes;
}
}  // namespace

class PdfTextCacheTest : public QObject {
  Q_OBJECT
private slots:
  void initTestCase();
  void aFileStartsWithItsHeaderAndReadsBackEqual();
  void damagedFilesAreRefused_data();
  void damagedFilesAreRefused();
  void anEntryHoldsWhileItsSourceIsUnchanged();
  void aCachedTextNeedsOnlyTheFirstPagesAndThoseWithHits();
  void anEntryThatDoesNotFitTheDocumentIsDropped();
  void aShortReadingIsNotCached();
  void thePreviewHighlightsACachedText();

private:
  const QString mPdf = Path("three.pdf");
};

void PdfTextCacheTest::initTestCase() {
  // Five pages, two of them empty, with keepers for the search: more than the first pages,
  // which are always read from the document.
  QVERIFY(pdftest::WritePdf(mPdf, {{{{72, 100}, "the keeper of the lamp"}},
                                   {},
                                   {{{72, 200}, "light keeper"}, {{72, 400}, "keeper again"}},
                                   {},
                                   {{{72, 300}, "the last keeper"}}}));
}

void PdfTextCacheTest::aFileStartsWithItsHeaderAndReadsBackEqual() {
  const PdfTextCacheEntry entry{QString("ab cd \U0001F600 "), {3, 3, 9}};
  const QByteArray bytes = PdfTextCacheFile::encode(entry);
  const QByteArray header = QByteArray::fromHex("00 01 00000003 00000003 00000003 00000009 01");
  QCOMPARE(bytes.left(header.size()), header);
  const qint64 length = qFromBigEndian<qint64>(bytes.constData() + header.size());
  QCOMPARE(length, bytes.size() - header.size() - 8);
  QCOMPARE(PdfTextCacheFile::decode(bytes), std::optional(entry));
  // The old layout, UTF-8, still reads.
  QCOMPARE(PdfTextCacheFile::decode(VersionZero("ab cd ", {3, 3, 6})),
           std::optional(PdfTextCacheEntry{"ab cd ", {3, 3, 6}}));
  // An empty document: no page, no text.
  QCOMPARE(PdfTextCacheFile::decode(PdfTextCacheFile::encode({})), std::optional(PdfTextCacheEntry{}));
}

void PdfTextCacheTest::damagedFilesAreRefused_data() {
  QTest::addColumn<QByteArray>("bytes");
  const QByteArray good = PdfTextCacheFile::encode({"ab cd ", {3, 3, 6}});
  const qsizetype lengthAt = 2 + 4 + 12 + 1;
  auto changed = [&good](qsizetype at, const QByteArray& with) {
    QByteArray bytes = good;
    bytes.replace(at, with.size(), with);
    return bytes;
  };
  QTest::newRow("another type") << changed(0, QByteArray(1, 1));
  QTest::newRow("a later version") << changed(1, QByteArray(1, 2));
  QTest::newRow("shorter than a header") << good.left(4);
  QTest::newRow("stops cut off") << good.left(10);
  QTest::newRow("no length") << good.left(lengthAt + 3);
  QTest::newRow("text cut off") << good.left(good.size() - 1);
  QTest::newRow("length beyond the file") << changed(lengthAt, QByteArray::fromHex("7fffffffffffffff"));
  QTest::newRow("negative length") << changed(lengthAt, QByteArray::fromHex("ffffffffffffffff"));
  QTest::newRow("negative page count") << changed(2, QByteArray::fromHex("ffffffff"));
  QTest::newRow("unknown compressor") << changed(lengthAt - 1, QByteArray(1, 2));
  QTest::newRow("damaged text") << changed(lengthAt + 8 + 4, QByteArray("xxxx"));
  QTest::newRow("a stop beyond the text") << changed(2 + 4 + 8, QByteArray::fromHex("00000040"));
  QTest::newRow("decreasing stops") << changed(2 + 4 + 4, QByteArray::fromHex("00000001"));
}

void PdfTextCacheTest::damagedFilesAreRefused() {
  QFETCH(QByteArray, bytes);
  QVERIFY(!PdfTextCacheFile::decode(bytes));
}

void PdfTextCacheTest::anEntryHoldsWhileItsSourceIsUnchanged() {
  const QString folder = Path("entries");
  QDir().mkpath(Path("a"));
  QDir().mkpath(Path("b"));
  QVERIFY(WriteAll(Path("a/doc.pdf"), "one"));
  QVERIFY(WriteAll(Path("b/doc.pdf"), "two"));
  PdfTextCache cache(folder);
  const PdfTextCacheEntry a{"a ", {2}}, b{"b b ", {2, 4}};
  QVERIFY(cache.write(Path("a/doc.pdf"), a));
  QVERIFY(cache.write(Path("b/doc.pdf"), b));
  // Two sources of one name: two files, both named after it.
  QVERIFY(cache.cacheFileOf(Path("a/doc.pdf")) != cache.cacheFileOf(Path("b/doc.pdf")));
  QVERIFY(QFileInfo(cache.cacheFileOf(Path("b/doc.pdf"))).fileName().startsWith("doc.pdf"));
  QVERIFY(cache.cacheFileOf(Path("a/doc.pdf")).endsWith(".QVPDFCache"));
  QCOMPARE(cache.read(Path("a/doc.pdf")), std::optional(a));
  // Once the index is written, a second cache over the same folder finds the entries.
  cache.flush();
  QCOMPARE(PdfTextCache(folder).read(Path("b/doc.pdf")), std::optional(b));

  // A source touched (another modification date) or rewritten to another size: its entry and
  // file go at the next look.
  const QString fileA = cache.cacheFileOf(Path("a/doc.pdf"));
  QFile touched(Path("a/doc.pdf"));
  QVERIFY(touched.open(QIODevice::ReadWrite));
  QVERIFY(touched.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
  touched.close();
  QVERIFY(!cache.read(Path("a/doc.pdf")));
  QVERIFY(!QFile::exists(fileA));
  QVERIFY(cache.cacheFileOf(Path("a/doc.pdf")).isEmpty());
  QVERIFY(WriteAll(Path("b/doc.pdf"), "longer"));
  QVERIFY(!cache.read(Path("b/doc.pdf")));
  // A damaged cache file is dropped as well.
  QVERIFY(cache.write(Path("b/doc.pdf"), b));
  QVERIFY(WriteAll(cache.cacheFileOf(Path("b/doc.pdf")), "\x00\x01"));
  QVERIFY(!cache.read(Path("b/doc.pdf")));
  QVERIFY(cache.cacheFileOf(Path("b/doc.pdf")).isEmpty());
}

void PdfTextCacheTest::aCachedTextNeedsOnlyTheFirstPagesAndThoseWithHits() {
  auto cache = std::make_shared<PdfTextCache>(Path("search"), 0);
  bool fromCache = true;
  const std::vector<PdfHit> read = Run(mPdf, cache, "keeper", &fromCache);
  QVERIFY(!fromCache);
  QCOMPARE(int(read.size()), 4);
  const std::optional<PdfTextCacheEntry> entry = cache->read(mPdf);
  QVERIFY(entry);
  QCOMPARE(entry->pageStops.size(), 5);
  QCOMPARE(entry->pageStops[0], entry->pageStops[1]);  // the empty page adds nothing

  // The cached text, the pages after the first ones read only for their hits' boxes: the same
  // hits, the same rectangles.
  const std::vector<PdfHit> cached = Run(mPdf, cache, "keeper", &fromCache);
  QVERIFY(fromCache);
  QCOMPARE(cached.size(), read.size());
  for (size_t i = 0; i < read.size(); ++i) {
    QCOMPARE(cached[i].found.position, read[i].found.position);
    QCOMPARE(cached[i].parts.size(), read[i].parts.size());
    QCOMPARE(cached[i].parts.first().page, read[i].parts.first().page);
    QCOMPARE(cached[i].parts.first().bounds, read[i].parts.first().bounds);
  }
}

void PdfTextCacheTest::anEntryThatDoesNotFitTheDocumentIsDropped() {
  auto cache = std::make_shared<PdfTextCache>(Path("pages"), 0);
  QVERIFY(cache->write(mPdf, {"keeper keeper ", {7, 14}}));  // two stops for a five-page document
  bool fromCache = true;
  QCOMPARE(int(Run(mPdf, cache, "keeper", &fromCache).size()), 4);
  QVERIFY(!fromCache);
  // Read from the pages, the text is cached anew with its five stops.
  QCOMPARE(cache->read(mPdf)->pageStops.size(), 5);
  QCOMPARE(QDir(Path("pages")).entryList({"*.QVPDFCache"}).size(), 1);
  // Five stops, but a first page that reads otherwise: dropped as well.
  QVERIFY(cache->write(mPdf, {"other words here ", {6, 6, 12, 12, 17}}));
  QCOMPARE(int(Run(mPdf, cache, "keeper", &fromCache).size()), 4);
  QVERIFY(!fromCache);
  QVERIFY(cache->read(mPdf)->text.startsWith("the keeper"));
}

void PdfTextCacheTest::aShortReadingIsNotCached() {
  auto cache = std::make_shared<PdfTextCache>(Path("short"), 60 * 60 * 1000);
  QCOMPARE(int(Run(mPdf, cache, "keeper").size()), 4);
  QVERIFY(!cache->read(mPdf));
  QVERIFY(QDir(Path("short")).entryList({QString("*.") + PdfTextCache::kName}, QDir::Files).isEmpty());
}

void PdfTextCacheTest::thePreviewHighlightsACachedText() {
  auto cache = std::make_shared<PdfTextCache>(Path("preview"), 0);
  for (bool cachedBefore : {false, true}) {
    PreviewController preview(nullptr);
    preview.hits()->pdfHighlighter()->setTextCache(cache);
    preview.setSearchString("keeper", true);
    preview.updatePreviewWithPDFFile(mPdf);
    QTRY_VERIFY(preview.hits()->pdfHighlighter()->finished());
    QCOMPARE(preview.hits()->pdfHighlighter()->textFromCache(), cachedBefore);
    QCOMPARE(preview.hits()->occurrences().size(), 4);
    QCOMPARE(preview.hits()->occurrences()[2].page, 2);
    QCOMPARE(preview.hits()->occurrences()[3].page, 4);
    QVERIFY(!preview.hits()->occurrences()[3].rect.isEmpty());
    QCOMPARE(preview.hits()->pdfHighlighter()->text()->pageText(2), QString("light keeper keeper again"));
  }
}

QUORVAL_QTEST_MAIN(PdfTextCacheTest)
#include "PdfTextCache_test.moc"
