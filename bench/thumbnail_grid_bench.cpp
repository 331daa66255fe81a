// The sheet of files with 2,000 results (1,500 JPEG photos of 800 × 600 pixels and 500
// one-page PDF documents) in a window of 1000 × 700 points, offscreen, with a private
// XDG_CACHE_HOME. First screen: from showing the sheet to every visible cell holding its real
// thumbnail, with the cache cold (every thumbnail generated, and stored: the storing threshold
// set to 0) and then warm (a new sheet, as at the next start). Scrolling: the sheet scrolled
// from top to bottom in steps of 60 points, each step painted at once while thumbnails keep
// arriving; the paint time per frame, median and 99th percentile. Prints, never asserts.
#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QThreadPool>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "qtestsupport/PictureFiles.h"
#include "qtestsupport/QtTestEnvironment.h"
#include "toolkit/QuickLookThumbnailSheetView.h"
#include "toolkit/ThumbnailItem.h"
#include "toolkit/ThumbnailQueue.h"
#include "toolkit/ThumbnailRequests.h"
#include "toolkit/UserDefaults.h"

namespace {
constexpr int kPathRole = Qt::UserRole + 1;

QStringList WriteFiles(const QString& folder) {
  QStringList paths;
  for (int i = 0; i < 1500; ++i)
    paths << qtestsupport::WriteJpeg(folder + QString("/photo %1.jpg").arg(i), QSize(800, 600),
                                     QColor::fromHsv(i * 7 % 360, 160, 200), QRect(50 + i % 300, 50, 300, 200));
  for (int i = 0; i < 500; ++i) {
    QStringList lines;
    for (int line = 0; line < 30; ++line)
      lines << QString("Line %1 of report %2, the quarterly figures").arg(line).arg(i);
    paths << qtestsupport::WriteA4Pdf(folder + QString("/report %1.pdf").arg(i), 0, lines);
  }
  // Photos and documents mixed, as results come.
  std::vector<QString> mixed(paths.cbegin(), paths.cend());
  for (std::size_t i = 0; i < mixed.size(); i += 4) std::swap(mixed[i], mixed[mixed.size() - 1 - i / 4]);
  return QStringList(mixed.cbegin(), mixed.cend());
}

struct Grid {
  explicit Grid(const QStringList& paths) {
    for (const QString& path : paths) {
      auto* item = new QStandardItem(QFileInfo(path).fileName());
      item->setData(path, kPathRole);
      model.appendRow(item);
    }
    view.setRoles({kPathRole, -1, Qt::DisplayRole, -1});
    view.setModel(&model);
    view.resize(1000, 700);
  }
  bool firstScreenReady() const {
    const QRect visible = view.requests()->visibleArea();
    for (int p = 0; p < view.numberOfRows(); ++p) {
      const ThumbnailItem* item = view.itemAtPosition(p);
      if (!item->rowRect().intersects(visible)) continue;
      if (item->imageCache().isNull() || item->genericThumbnail()) return false;
    }
    return true;
  }
  QStandardItemModel model;
  QuickLookThumbnailSheetView view;
};

double FirstScreen(const QStringList& paths, int* visibleCells) {
  Grid grid(paths);
  QElapsedTimer took;
  took.start();
  grid.view.show();
  while (!grid.firstScreenReady()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
  const double ms = took.nsecsElapsed() / 1e6;
  *visibleCells = 0;
  for (int p = 0; p < grid.view.numberOfRows(); ++p)
    *visibleCells += grid.view.itemAtPosition(p)->rowRect().intersects(grid.view.requests()->visibleArea());
  return ms;
}

void Scrolling(const QStringList& paths) {
  Grid grid(paths);
  grid.view.show();
  QCoreApplication::processEvents();
  std::vector<double> frames;
  QScrollBar* bar = grid.view.verticalScrollBar();
  for (int y = 0; y <= bar->maximum(); y += 60) {
    bar->setValue(y);
    QElapsedTimer paint;
    paint.start();
    grid.view.viewport()->repaint();
    frames.push_back(paint.nsecsElapsed() / 1e6);
    QCoreApplication::processEvents();  // thumbnails arriving meanwhile
  }
  std::sort(frames.begin(), frames.end());
  auto at = [&](double q) { return frames[std::min(frames.size() - 1, std::size_t(q * frames.size()))]; };
  std::printf("scrolling: %zu frames, paint p50 %.2f ms, p99 %.2f ms, worst %.2f ms\n", frames.size(), at(0.5),
              at(0.99), frames.back());
}
}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  qtestsupport::PrepareEnvironment();
  {
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    UserDefaults::standardUserDefaults().setDouble("thumbnailsCacheThumbnailWhenLongerThanSeconds", 0);
    const QStringList paths = WriteFiles(qtestsupport::TestRoot() + "/results");
    std::printf("2000 results (1500 JPEG photos 800x600, 500 PDF pages), width 90, queue width %d\n",
                ThumbnailQueue::pool(ThumbnailSettings::fromDefaults())->maxThreadCount());
    int cells = 0;
    const double cold = FirstScreen(paths, &cells);
    std::printf("first screen, cold cache: %.1f ms for %d cells (the 100 ms visible-cell delay included)\n", cold,
                cells);
    const double warm = FirstScreen(paths, &cells);
    std::printf("first screen, warm cache: %.1f ms for %d cells (stored thumbnails answer visible cells without the delay)\n", warm,
                cells);
    Scrolling(paths);
  }
  qtestsupport::CleanEnvironment();
  return 0;
}
