// Thumbnail generation for views of many cells over real files and a real freedesktop cache
// under the private XDG_CACHE_HOME: each kind of file gets its thumbnail (an image, a PDF page,
// the type's icon for what nothing draws), slow ones are stored in the desktop's
// shared cache and served from there the next time, a changed file is drawn again, a
// request withdrawn before its delay is never built; the queue's width and the image budget.
#include <QSignalSpy>
#include <QThreadPool>
#include <QTimer>
#include <QtTest>
#include <algorithm>
#include <sys/stat.h>

#include "qtestsupport/PictureFiles.h"
#include "qtestsupport/QtTestEnvironment.h"
#include "toolkit/FreedesktopThumbnails.h"
#include "toolkit/ThumbnailImageBudget.h"
#include "toolkit/ThumbnailQueue.h"
#include "toolkit/UserDefaults.h"

namespace {
QString Folder() { return qtestsupport::TestRoot() + "/files"; }
QString CacheRoot() { return qEnvironmentVariable("XDG_CACHE_HOME") + "/thumbnails"; }

QString WritePng(const QString& name, QSize size, QColor color) {
  return qtestsupport::WritePng(Folder() + "/" + name, size, color);
}

QString WriteBytes(const QString& name, const QByteArray& bytes) {
  QDir().mkpath(Folder());
  QFile file(Folder() + "/" + name);
  return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() ? file.fileName() : QString();
}

// Every slow-enough rule met: each generated thumbnail is stored.
ThumbnailSettings StoringAll() {
  ThumbnailSettings settings;
  settings.cacheWhenLongerThanSeconds = 0;
  return settings;
}

// The delays (ms) the queue's waiting requests are armed with, shortest first: each waits on
// a single-shot timer of the queue's own.
QList<int> ArmedDelays(const ThumbnailQueue& queue) {
  QList<int> delays;
  for (const QTimer* timer : queue.findChildren<QTimer*>())
    if (timer->isActive()) delays << timer->interval();
  std::sort(delays.begin(), delays.end());
  return delays;
}

struct Answer {
  QImage image;
  ThumbnailOrigin origin = ThumbnailOrigin::Icon;
};

// The one answer of a request for `path` at `side`.
Answer Ask(ThumbnailQueue& queue, const QString& path, int side) {
  QSignalSpy ready(&queue, &ThumbnailQueue::thumbnailReady);
  queue.request(path, side, ThumbnailPriority::Visible);
  if (!ready.wait(20000) || ready.size() != 1 || ready[0][0].toString() != path) return {};
  return {ready[0][2].value<QImage>(), ready[0][3].value<ThumbnailOrigin>()};
}
}  // namespace

class ThumbnailQueueTest : public QObject {
  Q_OBJECT
private slots:
  void cleanup() { QDir(CacheRoot()).removeRecursively(); }
  void eachKindOfFileGetsItsThumbnail_data();
  void eachKindOfFileGetsItsThumbnail();
  void aStoredThumbnailIsServedUntilItsFileChanges();
  void aStoredThumbnailAnswersAVisibleCellWithoutItsDelay();
  void aFastThumbnailIsNotStored();
  void sidesPickTheirSizeFolder();
  void aWithdrawnRequestIsNeverBuilt();
  void theQueueWidthFollowsTheSetting();
  void theTuningComesFromTheUserDefaults();
  void theBudgetReleasesTheLeastRecentlyUsedHalf();
};

void ThumbnailQueueTest::eachKindOfFileGetsItsThumbnail_data() {
  QTest::addColumn<QString>("path");
  QTest::addColumn<ThumbnailOrigin>("origin");
  QTest::addColumn<QSize>("size");
  QTest::newRow("image") << WritePng("wide pond.png", {200, 100}, Qt::darkGreen) << ThumbnailOrigin::Generated
                         << QSize(64, 32);
  // An A4 page is 595 × 842 points: 45 × 64 pixels.
  QTest::newRow("PDF page") << qtestsupport::WriteA4Pdf(Folder() + "/report.pdf", 0.5) << ThumbnailOrigin::Generated
                            << QSize(45, 64);
  QTest::newRow("unknown type") << WriteBytes("notes.qvxunknown", QByteArray(300, '\x01')) << ThumbnailOrigin::Icon
                                << QSize();
}

void ThumbnailQueueTest::eachKindOfFileGetsItsThumbnail() {
  QFETCH(QString, path);
  QFETCH(ThumbnailOrigin, origin);
  QFETCH(QSize, size);
  QVERIFY(!path.isEmpty());
  ThumbnailQueue queue(StoringAll(), nullptr);
  const Answer answer = Ask(queue, path, 64);
  QVERIFY(!answer.image.isNull());
  QCOMPARE(answer.origin, origin);
  const QString entry = FreedesktopThumbnails::entryPath(path, "normal");
  if (origin == ThumbnailOrigin::Icon) {
    QVERIFY(answer.image.width() <= 64 && answer.image.height() <= 64);
    QVERIFY(!QFileInfo::exists(entry));  // an icon says nothing of the file: not stored
    return;
  }
  QCOMPARE(answer.image.size(), size);
  // The entry as every desktop reads it: the file's URI and modification time,
  // readable by its owner alone.
  const QImage stored(entry);
  QVERIFY(!stored.isNull());
  QCOMPARE(stored.text("Thumb::URI"), QString::fromUtf8(QUrl::fromLocalFile(path).toEncoded()));
  QCOMPARE(stored.text("Thumb::MTime"), QString::number(QFileInfo(path).lastModified().toSecsSinceEpoch()));
  struct stat entryStat {};
  QCOMPARE(::stat(QFile::encodeName(entry).constData(), &entryStat), 0);
  QCOMPARE(entryStat.st_mode & 0777, mode_t(0600));
  QCOMPARE(QDir(QFileInfo(entry).path()).entryList(QDir::Files | QDir::Hidden).size(), 1);  // no temporary left
}

void ThumbnailQueueTest::aStoredThumbnailIsServedUntilItsFileChanges() {
  const QString path = WritePng("changing.png", {200, 100}, Qt::red);
  {
    ThumbnailQueue first(StoringAll(), nullptr);
    QCOMPARE(Ask(first, path, 100).origin, ThumbnailOrigin::Generated);
  }
  // A queue of a later start, which would store nothing of its own.
  ThumbnailSettings storingNothing;
  storingNothing.cacheWhenLongerThanSeconds = 1e6;
  ThumbnailQueue later(storingNothing, nullptr);
  Answer answer = Ask(later, path, 100);
  QCOMPARE(answer.origin, ThumbnailOrigin::Cache);
  QCOMPARE(answer.image.size(), QSize(100, 50));
  QCOMPARE(answer.image.pixelColor(10, 10), QColor(Qt::red));

  // The file changed: its entry no longer counts and the thumbnail is drawn again.
  QVERIFY(!WritePng("changing.png", {400, 100}, Qt::blue).isEmpty());
  QFile file(path);
  QVERIFY(file.open(QIODevice::ReadWrite));
  QVERIFY(file.setFileTime(QFileInfo(path).lastModified().addSecs(10), QFileDevice::FileModificationTime));
  file.close();
  ThumbnailQueue storing(StoringAll(), nullptr);
  answer = Ask(storing, path, 100);
  QCOMPARE(answer.origin, ThumbnailOrigin::Generated);
  QCOMPARE(answer.image.size(), QSize(100, 25));
  const QImage stored(FreedesktopThumbnails::entryPath(path, "normal"));
  QCOMPARE(stored.text("Thumb::MTime"), QString::number(QFileInfo(path).lastModified().toSecsSinceEpoch()));
  QCOMPARE(stored.pixelColor(10, 10), QColor(Qt::blue));
}

void ThumbnailQueueTest::aStoredThumbnailAnswersAVisibleCellWithoutItsDelay() {
  const QString path = WritePng("stored.png", {120, 60}, Qt::green);
  QVERIFY(FreedesktopThumbnails::write(path, QImage(path), 100));
  // Delays no test outlives, one for each priority: only the cache can answer.
  ThumbnailSettings waitingLong;
  waitingLong.buildInVisibleAreaAfterSeconds = 3600;
  waitingLong.buildInPrefetchAreaAfterSeconds = 7200;
  ThumbnailQueue queue(waitingLong, nullptr);
  QSignalSpy ready(&queue, &ThumbnailQueue::thumbnailReady);
  const int before = ThumbnailQueue::buildsStarted();
  queue.request(path, 100, ThumbnailPriority::Visible);
  QVERIFY(ready.wait(20000));
  QCOMPARE(ready[0][3].value<ThumbnailOrigin>(), ThumbnailOrigin::Cache);
  QCOMPARE(ready[0][2].value<QImage>().pixelColor(5, 5), QColor(Qt::green));
  QCOMPARE(queue.waitingCount(), 0);
  QCOMPARE(ThumbnailQueue::buildsStarted(), before);
  // A prefetch cell keeps its delay; a file without a stored thumbnail waits for its build.
  // Once every read of the cache has ended and its answer been handed over, nothing more was
  // answered and both requests still wait, each on a timer armed with its own priority's delay.
  const QString unstored = WritePng("unstored.png", {50, 50}, Qt::gray);
  queue.request(path, 100, ThumbnailPriority::Prefetch);
  queue.request(unstored, 100, ThumbnailPriority::Visible);
  ThumbnailQueue::pool(waitingLong)->waitForDone();
  QCoreApplication::sendPostedEvents();
  QCOMPARE(ready.size(), 1);
  QCOMPARE(queue.waitingCount(), 2);
  QCOMPARE(ArmedDelays(queue), (QList<int>{3600 * 1000, 7200 * 1000}));
  QCOMPARE(ThumbnailQueue::buildsStarted(), before);
}

void ThumbnailQueueTest::aFastThumbnailIsNotStored() {
  const QString path = WritePng("quick.png", {80, 80}, Qt::yellow);
  ThumbnailSettings settings;
  settings.cacheWhenLongerThanSeconds = 1e6;
  ThumbnailQueue queue(settings, nullptr);
  QCOMPARE(Ask(queue, path, 64).origin, ThumbnailOrigin::Generated);
  QVERIFY(!QFileInfo::exists(CacheRoot()));
}

void ThumbnailQueueTest::sidesPickTheirSizeFolder() {
  const QList<QPair<int, QString>> cases{{64, "normal"},   {128, "normal"},   {129, "large"},
                                         {256, "large"},   {400, "x-large"}, {2000, "xx-large"}};
  for (const auto& [side, folder] : cases) QCOMPARE(FreedesktopThumbnails::folderForSide(side), folder);

  // A 256-pixel request is stored in "large" at the folder's size, and a "normal" entry is too
  // small to answer it.
  const QString path = WritePng("big.png", {1000, 500}, Qt::cyan);
  QVERIFY(FreedesktopThumbnails::write(path, QImage(path), 128));
  QVERIFY(FreedesktopThumbnails::read(path, 256).isNull());
  QCOMPARE(FreedesktopThumbnails::read(path, 100).size(), QSize(100, 50));
  QVERIFY(FreedesktopThumbnails::write(path, QImage(path), 200));
  QCOMPARE(QImage(FreedesktopThumbnails::entryPath(path, "large")).size(), QSize(256, 128));
  QCOMPARE(FreedesktopThumbnails::read(path, 256).size(), QSize(256, 128));
}

void ThumbnailQueueTest::aWithdrawnRequestIsNeverBuilt() {
  const QString withdrawn = WritePng("scrolled past.png", {50, 50}, Qt::gray);
  const QString visible = WritePng("in view.png", {50, 50}, Qt::gray);
  const QString upgraded = WritePng("came into view.png", {50, 50}, Qt::gray);
  ThumbnailQueue queue(StoringAll(), nullptr);
  QSignalSpy ready(&queue, &ThumbnailQueue::thumbnailReady);
  const int before = ThumbnailQueue::buildsStarted();
  queue.request(withdrawn, 64, ThumbnailPriority::Visible);
  queue.request(upgraded, 64, ThumbnailPriority::Prefetch);
  queue.withdraw(withdrawn, 64);
  queue.request(visible, 64, ThumbnailPriority::Visible);
  queue.request(upgraded, 64, ThumbnailPriority::Visible);  // replaces its prefetch request
  QCOMPARE(queue.waitingCount(), 2);
  QTRY_COMPARE_WITH_TIMEOUT(ready.size(), 2, 20000);
  QStringList answered{ready[0][0].toString(), ready[1][0].toString()};
  answered.sort();
  QCOMPARE(answered, (QStringList{upgraded, visible}));
  QCOMPARE(ThumbnailQueue::buildsStarted() - before, 2);
  QCOMPARE(queue.waitingCount(), 0);
}

void ThumbnailQueueTest::theQueueWidthFollowsTheSetting() {
  struct Case {
    double setting;
    int processors, width;
  };
  for (const Case& c : {Case{2, 8, 2}, Case{8, 8, 8}, Case{0, 8, 8}, Case{20, 8, 8}, Case{-1, 8, 8}, Case{1, 8, 1},
                        Case{0, 0, 4}, Case{3, 0, 3}})
    QCOMPARE(ThumbnailSettings::queueWidth(c.setting, c.processors), c.width);
}

void ThumbnailQueueTest::theTuningComesFromTheUserDefaults() {
  UserDefaults& defaults = UserDefaults::standardUserDefaults();
  const ThumbnailSettings unset = ThumbnailSettings::fromDefaults();
  QCOMPARE(unset.buildInVisibleAreaAfterSeconds, 0.1);
  QCOMPARE(unset.buildInPrefetchAreaAfterSeconds, 0.5);
  QCOMPARE(unset.cacheWhenLongerThanSeconds, 0.5);
  QCOMPARE(unset.maxThumbnailsInRAM, 1000);
  QCOMPARE(unset.threads, 0.0);
  QVERIFY(defaults.setDouble("buildThumbnailsInVisibleAreaAfterSeconds", 0.3));
  QVERIFY(defaults.setDouble("thumbnailsMaxThumbnailsInRAM", 10.7));
  QVERIFY(defaults.setInteger("thumbnailsThreads", 2));
  QVERIFY(defaults.setBool("thumbnailsPrefetchAreaFactor", false));  // a stored zero is a value, not "unset"
  const ThumbnailSettings stored = ThumbnailSettings::fromDefaults();
  QCOMPARE(stored.buildInVisibleAreaAfterSeconds, 0.3);
  QCOMPARE(stored.maxThumbnailsInRAM, 10);
  QCOMPARE(stored.threads, 2.0);
  QCOMPARE(stored.prefetchAreaFactor, 0.0);
  QCOMPARE(stored.buildInPrefetchAreaAfterSeconds, 0.5);
  for (const char* key : {"buildThumbnailsInVisibleAreaAfterSeconds", "thumbnailsMaxThumbnailsInRAM",
                          "thumbnailsThreads", "thumbnailsPrefetchAreaFactor"})
    defaults.removeObjectForKey(key);
}

void ThumbnailQueueTest::theBudgetReleasesTheLeastRecentlyUsedHalf() {
  ThumbnailImageBudget budget(1000);
  for (quint64 cell = 0; cell < 1000; ++cell) budget.imageSet(cell);
  QVERIFY(budget.overBudget(1200).isEmpty());  // at the maximum, not over it
  budget.imageSet(1000);
  QVERIFY(budget.overBudget(1000).isEmpty());  // a view of no more cells than the maximum keeps them all
  budget.imageDrawn(0);                         // drawn again: the most recent now
  budget.imageCleared(7);                       // gone back to a placeholder
  budget.imageSet(7);
  const QList<quint64> released = budget.overBudget(1200);
  QCOMPARE(released.size(), 500);
  QList<quint64> expected;
  for (quint64 cell = 1; expected.size() < 500; ++cell)
    if (cell != 7) expected.append(cell);
  QCOMPARE(released, expected);
  QCOMPARE(budget.count(), 501);
  QVERIFY(budget.overBudget(1200).isEmpty());
}

QUORVAL_QTEST_MAIN(ThumbnailQueueTest)
#include "ThumbnailQueue_test.moc"
