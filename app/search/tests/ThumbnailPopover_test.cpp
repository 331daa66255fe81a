// The hover thumbnail of the result rows. The thumbnail maker (a table of files: a fresh and
// a stale thumbnail-cache entry, images of both orientations, a PDF document, a text file
// without one), the view's size from the image's shape, answers for a row left behind being
// dropped, and the popover over the rows of a real search: it opens after the mouse has
// rested, a click hides it for that row, and the "ShowThumbnailPopover" setting off keeps it
// closed.
#include <QBuffer>
#include <QFileInfo>
#include <QMouseEvent>
#include <QPainter>
#include <QPdfWriter>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>
#include <cstdlib>

#include "ResultRowsFixture.h"
#include "search/MatchesTable.h"
#include "search/PopoverThumbnailController.h"
#include "search/PopoverThumbnailView.h"
#include "search/SearchSourceList.h"
#include "search/SearchTabLayout.h"
#include "search/SearchWindow.h"
#include "search/ThumbnailPopoverTracker.h"
#include "shell/SearchCenterController.h"
#include "toolkit/ThumbnailProvider.h"

namespace {
QString Root() { return qtestsupport::TestRoot() + "/thumbs"; }

QString WriteImage(const QString& name, QSize size, QColor color) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(color);
  const QString path = Root() + "/" + name;
  image.save(path);
  return path;
}

QString WritePdf(const QString& name) {
  const QString path = Root() + "/" + name;
  QPdfWriter writer(path);
  writer.setPageSize(QPageSize(QPageSize::A4));
  QPainter painter(&writer);
  painter.drawText(QPointF(100, 100), "A page of text");
  return path;
}

// The CRC-32 of PNG chunks.
quint32 Crc32(const QByteArray& bytes) {
  quint32 crc = 0xFFFFFFFFu;
  for (char byte : bytes) {
    crc ^= quint8(byte);
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

QByteArray TextChunk(const QByteArray& key, const QByteArray& value) {
  const QByteArray body = "tEXt" + key + '\0' + value;
  QByteArray chunk;
  const quint32 length = quint32(body.size() - 4);
  for (int shift = 24; shift >= 0; shift -= 8) chunk += char((length >> shift) & 0xFF);
  chunk += body;
  const quint32 crc = Crc32(body);
  for (int shift = 24; shift >= 0; shift -= 8) chunk += char((crc >> shift) & 0xFF);
  return chunk;
}

// A cache entry for `path` in "x-large", made for the file's modification time plus `skew`,
// its text chunks as the desktop's thumbnailers write them (right after the header).
void WriteCacheEntry(const QString& path, QSize size, qint64 skew) {
  const QString entry = ThumbnailProvider::cachedThumbnailPath(path, "x-large");
  QDir().mkpath(QFileInfo(entry).absolutePath());
  QImage image(size, QImage::Format_ARGB32);
  image.fill(Qt::blue);
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "png");
  constexpr int kAfterHeader = 8 + 25;  // signature, IHDR chunk
  const QByteArray mtime = QByteArray::number(QFileInfo(path).lastModified().toSecsSinceEpoch() + skew);
  png.insert(kAfterHeader,
             TextChunk("Thumb::URI", QUrl::fromLocalFile(path).toEncoded()) + TextChunk("Thumb::MTime", mtime));
  QFile file(entry);
  file.open(QIODevice::WriteOnly);
  file.write(png);
}
}  // namespace

class ThumbnailPopoverTest : public QObject {
  Q_OBJECT
private slots:
  void initTestCase();
  void thumbnailsComeFromTheCacheOrTheFile_data();
  void thumbnailsComeFromTheCacheOrTheFile();
  void theViewTakesTheImageShape_data();
  void theViewTakesTheImageShape();
  void anAnswerForARowLeftBehindIsDropped();
  void thePopoverOpensAfterRestAndAClickHidesIt();
};

void ThumbnailPopoverTest::initTestCase() { QVERIFY(QDir().mkpath(Root())); }

void ThumbnailPopoverTest::thumbnailsComeFromTheCacheOrTheFile_data() {
  QTest::addColumn<QString>("path");
  QTest::addColumn<QSize>("size");  // invalid: no thumbnail
  const QString cached = WriteImage("cached.png", QSize(64, 64), Qt::red);
  WriteCacheEntry(cached, QSize(512, 128), 0);
  const QString stale = WriteImage("stale.png", QSize(64, 64), Qt::red);
  WriteCacheEntry(stale, QSize(512, 128), -3600);
  QTest::newRow("fresh cache entry") << cached << QSize(512, 128);
  QTest::newRow("stale cache entry: the image") << stale << QSize(64, 64);
  QTest::newRow("large portrait image, shrunk")
      << WriteImage("portrait.png", QSize(600, 1200), Qt::green) << QSize(256, 512);
  QTest::newRow("large wide image, shrunk") << WriteImage("wide.jpg", QSize(2000, 500), Qt::gray) << QSize(512, 128);
  QTest::newRow("PDF: its first page") << WritePdf("paper.pdf") << QSize(362, 512);
  QFile text(Root() + "/notes.txt");
  QVERIFY(text.open(QIODevice::WriteOnly) && text.write("plain words") > 0);
  QTest::newRow("text: none") << text.fileName() << QSize();
  QTest::newRow("missing file: none") << Root() + "/gone.png" << QSize();
}

void ThumbnailPopoverTest::thumbnailsComeFromTheCacheOrTheFile() {
  QFETCH(QString, path);
  QFETCH(QSize, size);
  const QImage image = ThumbnailProvider::makeThumbnail(path, 512);
  if (!size.isValid()) {
    QVERIFY(image.isNull());
    return;
  }
  // A page's size in points is rounded to pixels.
  QVERIFY2(std::abs(image.width() - size.width()) <= 1 && std::abs(image.height() - size.height()) <= 1,
           qPrintable(QString("%1 x %2").arg(image.width()).arg(image.height())));

  // Through the provider: made off the main thread, answered once with the path.
  ThumbnailProvider provider;
  QSignalSpy ready(&provider, &ThumbnailProvider::thumbnailReady);
  provider.requestThumbnail(path, 512);
  QTRY_COMPARE(ready.size(), 1);
  QCOMPARE(ready[0][0].toString(), path);
  QCOMPARE(ready[0][1].value<QImage>().size(), image.size());
  QCOMPARE(ready[0][2].toBool(), false);
}

void ThumbnailPopoverTest::theViewTakesTheImageShape_data() {
  QTest::addColumn<QSize>("image");
  QTest::addColumn<bool>("icon");
  QTest::addColumn<QSize>("view");
  QTest::newRow("tall portrait") << QSize(300, 600) << false << QSize(256, 512);
  QTest::newRow("wide") << QSize(1024, 256) << false << QSize(512, 128);
  QTest::newRow("small square, enlarged") << QSize(64, 64) << false << QSize(512, 512);
  QTest::newRow("icon keeps its size") << QSize(128, 128) << true << QSize(128, 128);
  QTest::newRow("no image") << QSize() << false << QSize(0, 0);
}

void ThumbnailPopoverTest::theViewTakesTheImageShape() {
  QFETCH(QSize, image);
  QFETCH(bool, icon);
  QFETCH(QSize, view);
  PopoverThumbnailView thumbnail;
  QCOMPARE(thumbnail.size(), QSize(512, 512));
  QImage picture;
  if (image.isValid()) {
    picture = QImage(image, QImage::Format_RGB32);
    picture.fill(Qt::white);
  }
  thumbnail.setQuickLookThumbnail(picture, icon);
  QCOMPARE(thumbnail.size(), view);
}

void ThumbnailPopoverTest::anAnswerForARowLeftBehindIsDropped() {
  const QString first = WriteImage("first.png", QSize(400, 100), Qt::red);
  const QString second = WriteImage("second.png", QSize(100, 400), Qt::blue);
  PopoverThumbnailController controller;
  QSignalSpy changed(&controller, &PopoverThumbnailController::popoverChanged);
  controller.setPathname(first);
  controller.setPathname(second);
  // The first row's thumbnail comes after the mouse moved on: dropped, whenever it comes.
  controller.setQuickLookThumbnailForPath(first, ThumbnailProvider::makeThumbnail(first, 512), false);
  QCOMPARE(controller.view()->size(), QSize(0, 0));
  QTRY_COMPARE(changed.size(), 1);  // the second one's, through the provider
  QCOMPARE(controller.view()->size(), QSize(128, 512));
  controller.setQuickLookThumbnailForPath(first, ThumbnailProvider::makeThumbnail(first, 512), false);
  QCOMPARE(controller.view()->size(), QSize(128, 512));
  QCOMPARE(changed.size(), 1);
}

void ThumbnailPopoverTest::thePopoverOpensAfterRestAndAClickHidesIt() {
  QVERIFY(searchtest::WriteTextFiles(Root() + "/docs", {{"one.txt", "osprey one"}, {"two.txt", "osprey two"}}));
  SearchCenterController shell;
  QVCollectionRef collection = searchtest::LaunchIndexingFolder(shell, Root() + "/docs");
  QVERIFY(collection);
  QTRY_VERIFY_WITH_TIMEOUT(searchtest::IndexedAtLeast(collection, 2), 120000);
  SearchWindow::installFactory();
  {
    SearchWindow window;
    window.showWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    SearchTab* tab = window.tabAt(0);
    QVERIFY(searchtest::WaitFor([&] { return !tab->sourceList()->checkedSources().empty(); }, 10000));
    tab->layoutManager()->multiColumnTable();
    QVERIFY(searchtest::SearchFor(tab, "osprey", "2 items found"));
    MatchesTable* table = tab->matchesTable();
    ThumbnailPopoverTracker* tracker = table->popoverTracker();
    QWidget* viewport = table->viewport();

    // Not at once: after 0.1 s of rest, beside the row, with the row's file. (The motion is
    // handed over directly, so that no timer can run between it and the checks.)
    const QPoint first = searchtest::RowCentre(table, 0);
    QMouseEvent motion(QEvent::MouseMove, first, viewport->mapToGlobal(first), Qt::NoButton, Qt::NoButton,
                       Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &motion);
    QVERIFY(!tracker->popoverVisible());
    QVERIFY(tracker->restPending());
    QTRY_VERIFY(tracker->popoverVisible());
    QCOMPARE(tracker->popoverRow(), 0);
    QVERIFY(tracker->popover() && tracker->popover()->isVisible());
    QCOMPARE(tracker->controller()->pathname(), tab->matches()->pathAt(0));
    // Once shown it follows the mouse at once.
    searchtest::MoveMouse(viewport, searchtest::RowCentre(table, 1));
    QCOMPARE(tracker->popoverRow(), 1);
    QCOMPARE(tracker->controller()->pathname(), tab->matches()->pathAt(1));

    // A click hides it for that row, also after a rest on it; another row brings it back.
    QTest::mouseClick(viewport, Qt::LeftButton, {}, searchtest::RowCentre(table, 1));
    QVERIFY(!tracker->popoverVisible());
    QVERIFY(!tracker->popover());
    searchtest::MoveMouse(viewport, searchtest::RowCentre(table, 1) + QPoint(3, 0));
    QTRY_VERIFY(!tracker->restPending());
    QVERIFY(!tracker->popoverVisible());
    searchtest::MoveMouse(viewport, searchtest::RowCentre(table, 0));
    QTRY_VERIFY(tracker->popoverVisible());
    QCOMPARE(tracker->popoverRow(), 0);

    // The setting off: it closes at the next movement and does not come back.
    shell.setShowThumbnailPopover(false);
    searchtest::MoveMouse(viewport, searchtest::RowCentre(table, 1));
    QVERIFY(!tracker->popoverVisible());
    searchtest::MoveMouse(viewport, searchtest::RowCentre(table, 0));
    QTRY_VERIFY(!tracker->restPending());
    QVERIFY(!tracker->popoverVisible());
    shell.setShowThumbnailPopover(true);

    // Leaving the table hides it.
    searchtest::MoveMouse(viewport, searchtest::RowCentre(table, 1));
    QTRY_VERIFY(tracker->popoverVisible());
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(viewport, &leave);
    QVERIFY(!tracker->popoverVisible());
  }
  shell.applicationWillTerminate();
}

QUORVAL_QTEST_MAIN(ThumbnailPopoverTest)
#include "ThumbnailPopover_test.moc"
