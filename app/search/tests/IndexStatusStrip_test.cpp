// The index status strip in a search window, as a person reads it in the sidebar: at the
// window's default size, at its minimum width and with the sidebar at its narrowest, every
// figure of the idle and indexing panes is shown whole (on more lines when the sidebar is
// narrow), never cut, and the strip stays within the sidebar.
#include <QFontMetrics>
#include <QLabel>
#include <QProgressBar>
#include <QTest>

#include "qtestsupport/QtTestEnvironment.h"
#include "search/IndexStatus.h"
#include "search/SearchTab.h"
#include "search/SearchTabLayout.h"
#include "search/SearchWindow.h"
#include "toolkit/BetterSplitView.h"
#include "toolkit/FileSizeFormatter.h"

namespace {
// Whether the label's whole text shows in its rectangle: its lines as its width wraps them,
// no word wider than the label, and the label within `clip`.
QString CutOf(QLabel* label, QWidget* clip) {
  if (label->text().isEmpty()) return QString();
  const QRect r = label->contentsRect();
  const QFontMetrics metrics(label->font());
  const QString name = label->objectName() + " \"" + label->text() + "\"";
  if (!label->isVisible()) return name + " is hidden";
  if (!label->wordWrap()) {
    if (metrics.horizontalAdvance(label->text()) > r.width()) return name + " is cut on its line";
  } else {
    for (const QString& word : label->text().split(' ', Qt::SkipEmptyParts))
      if (metrics.horizontalAdvance(word) > r.width()) return name + ": \"" + word + "\" is cut";
    const int needed = metrics.boundingRect(QRect(0, 0, r.width(), 10000), Qt::TextWordWrap, label->text()).height();
    if (needed > r.height()) return name + QString(" needs %1 px, has %2").arg(needed).arg(r.height());
  }
  const QRect inClip(label->mapTo(clip, QPoint(0, 0)), label->size());
  if (!clip->rect().contains(inClip)) return name + " is outside the sidebar";
  return QString();
}
}  // namespace

class IndexStatusStripTest : public QObject {
  Q_OBJECT
private slots:
  void everyFigureShowsWhole_data();
  void everyFigureShowsWhole();
};

void IndexStatusStripTest::everyFigureShowsWhole_data() {
  QTest::addColumn<int>("windowWidth");  // 0: the window's default size
  QTest::addColumn<int>("sidebar");      // 0: as the layout places it
  QTest::newRow("default size") << 0 << 0;
  QTest::newRow("minimum width") << -1 << 0;
  QTest::newRow("narrowest sidebar") << 0 << 150;
}

void IndexStatusStripTest::everyFigureShowsWhole() {
  QFETCH(int, windowWidth);
  QFETCH(int, sidebar);
  SearchWindow window;
  if (windowWidth < 0) window.resize(window.minimumWidth(), window.height());
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  SearchTab* tab = window.tabAt(0);
  SearchTabLayout* layout = tab->layoutManager();
  if (sidebar > 0) {
    BetterSplitView* main = layout->mainSplitView();
    const QList<int> sizes = main->sizes();
    main->setSizes({sidebar, sizes[0] + sizes[1] - sidebar});
  }
  QWidget* sidebarView = layout->categoriesView();
  IndexStatus* status = tab->indexStatus();

  // The longest texts each pane shows.
  QVIndexingProgress indexing;
  indexing.state = 203;
  indexing.subState = 2;  // "Finishing… (optimizing index)"
  indexing.total = 1200000;
  indexing.done = 52;
  indexing.remainingSeconds = 7200;
  QVIndexingProgress idle;
  idle.state = 100;
  idle.documentCount = 1234567;
  idle.indexSizeKiB = 1500000;
  idle.compactCopySizeKiB = 700000;
  idle.compactStatus = 7;  // "(compact paused: Another index is busy)"
  idle.lastUpdate = 1767000000;
  struct Pane {
    const char* name;
    const QVIndexingProgress& progress;
    QList<QLabel*> figures;
  };
  const Pane panes[] = {
      {"indexing", indexing, {status->indexingStatus(), status->indexingProgress(), status->indexingDuration()}},
      {"idle", idle, {status->idleStatus(), status->idleItems(), status->idleIndexSize(), status->idleDate()}},
  };
  for (const Pane& pane : panes) {
    status->showProgress(pane.progress);
    QApplication::processEvents();  // the sidebar places the strip again
    for (QLabel* figure : pane.figures) {
      QVERIFY2(!figure->text().isEmpty(), qPrintable(figure->objectName()));
      const QString cut = CutOf(figure, sidebarView);
      QVERIFY2(cut.isEmpty(), qPrintable(QString("%1 pane, sidebar %2 px: %3").arg(pane.name).arg(sidebarView->width()).arg(cut)));
    }
    if (pane.progress.state > 100) {
      QProgressBar* bar = status->indexingProgressIndic();
      QVERIFY(bar->isVisible() && bar->width() > 20);
    }
    QUORVAL_VERIFY_PICTURE(qtestsupport::SaveScreenshot(&window, QString("index-status-%1-%2")
                                                                                 .arg(QTest::currentDataTag())
                                                                                 .arg(pane.name)
                                                                                 .replace(' ', '-')));
  }
}

QUORVAL_QTEST_MAIN(IndexStatusStripTest)
#include "IndexStatusStrip_test.moc"
