// The preview caches: the four folders under the user's cache folder, an entry valid while its
// source keeps its modification time and size (and, for thumbnails, its width), distinct files
// for sources of one name, the index kept across openings, and what empties a cache when it is
// opened: "RemoveFromPreviewCacheAfterDays" 0, another system version, the former quick-preview
// folder; clearing through the open caches.
#include <QDir>
#include <QFile>
#include <QtConcurrent>
#include <QtTest>

#include "bedrock/CPropertyListXML.h"
#include "qtestsupport/QtTestEnvironment.h"
#include "toolkit/PreviewCache.h"
#include "toolkit/PreviewCacheMgr.h"
#include "toolkit/UserDefaults.h"

namespace {
// Creates missing folders and replaces existing content. The file is closed on return, so its new
// size and time can be seen by the caller's next step.
bool Write(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).path());
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The name may hold subfolders, such as "a/notes.pdf"; Write creates them.
QString Source(const QString& name) { return qtestsupport::TestRoot() + "/sources/" + name; }
}  // namespace

// Each test asks PreviewCacheMgr for a cache, makes an entry for a source file and then looks it
// up again after some change. Closing the caches through the manager stands in for ending the
// process: the next request opens the cache anew from its folder.
class PreviewCacheTest : public QObject {
  Q_OBJECT
private slots:
  void init();
  void theFourFoldersAreUnderTheUserCacheFolder();
  void anEntryLivesWhileItsSourceIsUnchanged_data();
  void anEntryLivesWhileItsSourceIsUnchanged();
  void aThumbnailOfAnotherWidthMisses();
  void sourcesOfOneNameGetTwoFiles();
  void theIndexIsKeptAcrossOpenings();
  void openingEmptiesWhatMayNotBeReused_data();
  void openingEmptiesWhatMayNotBeReused();
  void theFormerQuickLookFolderGoes();
  void clearingGoesThroughTheOpenCaches();
  void aCacheOpenedOnAWorkerWritesItsIndexOnTheMainThread();
};

// Runs before every test and every data row. The caches are closed before their folder is removed,
// since closing writes a pending index, which would otherwise put old entries back. The setting is
// removed because one data row leaves it at 0.
void PreviewCacheTest::init() {
  PreviewCacheMgr::closeCachesForTesting();
  QDir(PreviewCacheMgr::cachesFolder()).removeRecursively();
  UserDefaults::standardUserDefaults().removeObjectForKey(PreviewCache::kDaysKey);
}

void PreviewCacheTest::theFourFoldersAreUnderTheUserCacheFolder() {
  const QString base = qEnvironmentVariable("XDG_CACHE_HOME") + "/com.hvnsoft.Quorval/";
  // Filling the table opens all four caches, which is what creates the folders checked below.
  const std::pair<PreviewCache*, QString> caches[] = {{PreviewCacheMgr::pdfCache(), "QVPDFCache"},
                                                      {PreviewCacheMgr::quickLookCache(), "QVQuickLookCacheV6"},
                                                      {PreviewCacheMgr::richTextCache(), "QVRichTextCache"},
                                                      {PreviewCacheMgr::thumbnailCache(), "QVThumbnailCache"}};
  for (const auto& [cache, name] : caches) {
    QVERIFY(cache);
    QCOMPARE(cache->folder(), base + name);
    QVERIFY(QFileInfo(cache->folder()).isDir());
  }
  QCOMPARE(PreviewCacheMgr::pdfCache(), caches[0].first);  // one instance for the process
}

// Each row changes one source in its own way; all three must end in the same miss.
void PreviewCacheTest::anEntryLivesWhileItsSourceIsUnchanged_data() {
  QTest::addColumn<QString>("change");
  QTest::newRow("touched") << "touched";
  QTest::newRow("resized") << "resized";
  QTest::newRow("removed") << "removed";
}

void PreviewCacheTest::anEntryLivesWhileItsSourceIsUnchanged() {
  QFETCH(QString, change);
  PreviewCache* cache = PreviewCacheMgr::richTextCache();
  const QString source = Source("report.rtf");
  QVERIFY(Write(source, "{\\rtf1 report}"));
  // The cache gives the path and records the source; the content is for the caller to write, as
  // the test does below.
  const QString file = cache->createCacheFileForFile(source);
  // The name is the source's full file name followed by the cache's own extension.
  QCOMPARE(QFileInfo(file).fileName(), QString("report.rtf.QVRichTextCache"));
  QVERIFY(Write(file, "cached"));
  QCOMPARE(cache->getCacheFileForFile(source), file);
  QCOMPARE(cache->getCacheFileForFile(source), file);  // a look-up leaves it valid
  if (change == "touched") {
    QFile touched(source);
    // ReadWrite opens the file without emptying it, so the size stays the same and only the
    // modification time differs, by 10 seconds.
    QVERIFY(touched.open(QIODevice::ReadWrite));
    QVERIFY(touched.setFileTime(QFileInfo(source).lastModified().addSecs(10), QFileDevice::FileModificationTime));
  } else if (change == "resized") {
    // The text grows from 14 to 23 bytes, so the row does not depend on how finely the file system
    // keeps time.
    QVERIFY(Write(source, "{\\rtf1 a longer report}"));
  } else {
    QVERIFY(QFile::remove(source));
  }
  // An empty string is the answer for a miss.
  QCOMPARE(cache->getCacheFileForFile(source), QString());
  QVERIFY(!QFileInfo::exists(file));  // the stale file goes with its entry
}

void PreviewCacheTest::aThumbnailOfAnotherWidthMisses() {
  PreviewCache* cache = PreviewCacheMgr::thumbnailCache();
  const QString source = Source("photo.png");
  QVERIFY(Write(source, "png"));
  const QString file = cache->createCacheFileForFile(source, 128);
  QVERIFY(file.endsWith(".QVThumbCache"));
  // The matching width has to be asked for first: the look-up with 256 below drops the entry made
  // for 128 together with its file.
  QCOMPARE(cache->getCacheFileForFile(source, 128), file);
  QCOMPARE(cache->getCacheFileForFile(source, 256), QString());
  QVERIFY(!QFileInfo::exists(file));
}

void PreviewCacheTest::sourcesOfOneNameGetTwoFiles() {
  PreviewCache* cache = PreviewCacheMgr::pdfCache();
  QVERIFY(Write(Source("a/notes.pdf"), "1"));
  QVERIFY(Write(Source("b/notes.pdf"), "2"));
  // Both entries land in the one folder of this cache, so the second cannot use the plain name as
  // well. It still begins with the source's name, and look-ups go by the source's whole path.
  const QString first = cache->createCacheFileForFile(Source("a/notes.pdf"));
  const QString second = cache->createCacheFileForFile(Source("b/notes.pdf"));
  QVERIFY(!first.isEmpty() && !second.isEmpty());
  QVERIFY(first != second);
  QVERIFY(QFileInfo(second).fileName().startsWith("notes.pdf"));
  QCOMPARE(cache->getCacheFileForFile(Source("a/notes.pdf")), first);
  QCOMPARE(cache->getCacheFileForFile(Source("b/notes.pdf")), second);
}

void PreviewCacheTest::theIndexIsKeptAcrossOpenings() {
  QVERIFY(Write(Source("kept.odt"), "odt"));
  const QString file = PreviewCacheMgr::quickLookCache()->createCacheFileForFile(Source("kept.odt"));
  QVERIFY(file.endsWith("kept.odt.QVQLCache"));
  PreviewCacheMgr::closeCachesForTesting();  // the pending index write is done
  QVERIFY(QFileInfo::exists(PreviewCacheMgr::cacheFolderWithName("QVQuickLookCacheV6") + "/QVQuickLookCacheV6.plist"));
  // The cache was closed above, so this call opens it again, and the entry can only come from the
  // index on disk.
  QCOMPARE(PreviewCacheMgr::quickLookCache()->getCacheFileForFile(Source("kept.odt")), file);
}

void PreviewCacheTest::openingEmptiesWhatMayNotBeReused_data() {
  QTest::addColumn<QString>("why");
  QTest::newRow("RemoveFromPreviewCacheAfterDays 0") << "days";
  QTest::newRow("another system version") << "system";
  QTest::newRow("a damaged index") << "damaged";
}

// All rows share one course: make an entry, close the caches, spoil one condition for reuse, then
// open again and find the cache empty but its folder in place.
void PreviewCacheTest::openingEmptiesWhatMayNotBeReused() {
  QFETCH(QString, why);
  QVERIFY(Write(Source("old.pdf"), "pdf"));
  const QString file = PreviewCacheMgr::pdfCache()->createCacheFileForFile(Source("old.pdf"));
  QVERIFY(Write(file, "text"));
  // Closing puts the index on disk, where the rows below can edit it, and leaves no open cache
  // that could write over the edit.
  PreviewCacheMgr::closeCachesForTesting();
  const QString index = PreviewCacheMgr::cacheFolderWithName("QVPDFCache") + "/QVPDFCache.plist";
  if (why == "days") {
    // The setting is made while the caches are closed because it takes effect when one is opened.
    QVERIFY(UserDefaults::standardUserDefaults().setInteger(PreviewCache::kDaysKey, 0));
  } else {
    QFile indexFile(index);
    QVERIFY(indexFile.open(QIODevice::ReadOnly));
    QByteArray text = indexFile.readAll();
    // Closed before Write opens the same path again to replace its content.
    indexFile.close();
    // The index names the system version it was written under; putting another in its place makes
    // it foreign. The other row cuts the text in half, so it no longer parses as a property list.
    if (why == "system")
      text.replace(PreviewCache::systemVersion().toUtf8(), "Some Other System 1.0");
    else
      text.truncate(text.size() / 2);
    QVERIFY(Write(index, text));
  }
  // The emptying happens in this call, before any look-up.
  PreviewCache* cache = PreviewCacheMgr::pdfCache();
  QCOMPARE(cache->getCacheFileForFile(Source("old.pdf")), QString());
  QVERIFY(!QFileInfo::exists(file));
  QVERIFY(QFileInfo(cache->folder()).isDir());
}

void PreviewCacheTest::theFormerQuickLookFolderGoes() {
  // The former folder has the same name as today's without the "V6" at its end.
  const QString former = PreviewCacheMgr::cacheFolderWithName("QVQuickLookCache");
  QVERIFY(Write(former + "/letter.eml.QVQLCache", "old"));
  // The call matters for what it does: init closed the caches, so this opens the quick-preview
  // cache, and opening it removes the former folder.
  QVERIFY(PreviewCacheMgr::quickLookCache());
  QVERIFY(!QFileInfo::exists(former));
}

void PreviewCacheTest::clearingGoesThroughTheOpenCaches() {
  PreviewCache* cache = PreviewCacheMgr::richTextCache();
  QVERIFY(Write(Source("doc.rtf"), "rtf"));
  const QString file = cache->createCacheFileForFile(Source("doc.rtf"));
  QVERIFY(Write(file, "cached"));
  // The cache stays open, and the pointer taken before remains usable. Its entries must go along
  // with the files, or the look-up below would return a path that no longer exists.
  PreviewCacheMgr::clearCache();
  QVERIFY(!QFileInfo::exists(file));
  QCOMPARE(cache->getCacheFileForFile(Source("doc.rtf")), QString());
  QVERIFY(QFileInfo(cache->folder()).isDir());
  // Empty means that no index file is left either.
  QVERIFY(QDir(cache->folder()).isEmpty());
}

void PreviewCacheTest::aCacheOpenedOnAWorkerWritesItsIndexOnTheMainThread() {
  QVERIFY(Write(Source("worker.odt"), "odt"));
  PreviewCacheMgr::removeFromPreviewCacheAfterDays();
  // init closed the caches, so this first opening happens on a pool thread. result() blocks the
  // main thread until the worker is done.
  const QString file = QtConcurrent::run([] {
                         return PreviewCacheMgr::quickLookCache()->createCacheFileForFile(Source("worker.odt"));
                       }).result();
  QVERIFY(!file.isEmpty());
  PreviewCache* cache = PreviewCacheMgr::quickLookCache();
  // A pool thread runs no event loop, so a delayed write bound to it would never happen. The cache
  // must therefore belong to the main thread, whichever thread opened it.
  QCOMPARE(cache->thread(), QCoreApplication::instance()->thread());
  const QString index = cache->folder() + "/" + cache->name() + ".plist";
  // The write comes from the main thread's event loop, a few seconds after the change.
  QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(index), 4 * PreviewCache::kIndexWriteDelayMs);
  QFile written(index);
  QVERIFY(written.open(QIODevice::ReadOnly));
  // The entry made on the worker has to be in the index, not just the file itself.
  QVERIFY(written.readAll().contains("worker.odt.QVQLCache"));
}

QUORVAL_QTEST_MAIN(PreviewCacheTest)
#include "PreviewCache_test.moc"
