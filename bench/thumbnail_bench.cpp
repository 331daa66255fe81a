// Thumbnails of 200 files through the generation queue (offscreen, a private XDG_CACHE_HOME):
// 150 photos of 1600 × 1200 pixels and 50 one-page PDF documents, asked for at 128 pixels as
// visible cells. Cold: the freedesktop cache empty, every thumbnail generated and stored (the
// storing threshold set to 0 so the warm pass has them all); warm: a new queue, as at the next
// start, every thumbnail read from the cache. Prints the times with the visible-cell delay
// (0.1 s) taken out of a pass that built thumbnails, and the queue's width. Prints, never asserts.
#include <QApplication>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QThreadPool>
#include <cstdio>

#include "qtestsupport/PictureFiles.h"
#include "qtestsupport/QtTestEnvironment.h"
#include "toolkit/ThumbnailQueue.h"

namespace {
QStringList WriteFiles(const QString& folder) {
  QStringList paths;
  for (int i = 0; i < 150; ++i)
    paths << qtestsupport::WriteJpeg(folder + QString("/photo %1.jpg").arg(i), QSize(1600, 1200),
                                     QColor::fromHsv(i * 2 % 360, 160, 200), QRect(100 + i, 100, 600, 400));
  for (int i = 0; i < 50; ++i) {
    QStringList lines;
    for (int line = 0; line < 50; ++line)
      lines << QString("Line %1 of report %2, the quarterly figures").arg(line).arg(i);
    paths << qtestsupport::WriteA4Pdf(folder + QString("/report %1.pdf").arg(i), 0, lines);
  }
  return paths;
}

double Pass(const QStringList& paths, const ThumbnailSettings& settings, int* fromCache) {
  ThumbnailQueue queue(settings, nullptr);
  QSignalSpy ready(&queue, &ThumbnailQueue::thumbnailReady);
  QElapsedTimer took;
  took.start();
  for (const QString& path : paths) queue.request(path, 128, ThumbnailPriority::Visible);
  while (ready.size() < paths.size()) ready.wait(30000);
  const double ms = took.nsecsElapsed() / 1e6;
  *fromCache = 0;
  for (const QList<QVariant>& answer : ready) *fromCache += answer[3].value<ThumbnailOrigin>() == ThumbnailOrigin::Cache;
  // A stored thumbnail answers a visible cell without its delay: only a pass that built any
  // waited for it.
  return *fromCache < paths.size() ? ms - settings.buildInVisibleAreaAfterSeconds * 1000 : ms;
}
}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  qtestsupport::PrepareEnvironment();
  {
    QApplication app(argc, argv);
    const QStringList paths = WriteFiles(qtestsupport::TestRoot() + "/pictures");
    ThumbnailSettings settings;
    settings.cacheWhenLongerThanSeconds = 0;
    std::printf("200 files (150 JPEG photos 1600x1200, 50 PDF pages) at 128 px, queue width %d\n",
                ThumbnailQueue::pool(settings)->maxThreadCount());
    int cached = 0;
    const double cold = Pass(paths, settings, &cached);
    std::printf("cold cache: %.1f ms (%.2f ms a file), %d from the cache\n", cold, cold / paths.size(), cached);
    const double warm = Pass(paths, settings, &cached);
    std::printf("warm cache: %.1f ms (%.2f ms a file), %d from the cache\n", warm, warm / paths.size(), cached);
  }
  qtestsupport::CleanEnvironment();
  return 0;
}
