// Search latency as a user meets it: Quorval Search (offscreen, real widgets) over the real
// local indexer with an index of 15,000 documents (and 85,000 empty files named only). For 50
// searches of mixed kinds it prints the time from Return to the count line with the first
// screen of rows, beside the engine's own time for the same searches run directly in the same
// process (the two sides in alternating order, so that neither always finds the caches warm),
// and the longest stretch the main thread was busy while results arrived. Then, over a result
// of every document (about 100,000 rows), it scrolls the tab's current result view from top to
// bottom one screen at a time: the paint time of a screen (p50, p99), the rows asked of the
// engine per row shown, and the memory of the engine's rows and of the tab's model and views.
#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QScrollBar>
#include <algorithm>
#include <chrono>
#include <fstream>
#include <malloc.h>
#include <string>
#include <thread>

#include "LocalIndexFixture.h"
#include "qtestsupport/QtTestEnvironment.h"
#include "search/CriterionRecord.h"
#include "search/MatchesColumnChooser.h"
#include "search/MatchesModel.h"
#include "toolkit/UserDefaults.h"
#include "search/SearchSourceList.h"
#include "search/SearchTab.h"
#include "search/MatchesTable.h"
#include "search/SearchTabLayout.h"
#include "search/TabSearch.h"
#include "search/SearchWindow.h"

namespace {
constexpr int kDocuments = 15000;
constexpr int kNamedFiles = 85000;  // empty: only their names are indexed
constexpr int kSearches = 50;

const char* const kVocabulary[] = {
    "harbour", "lighthouse", "keeper", "engine", "quiet", "north", "south", "river", "stone",
    "window", "garden", "letter", "ledger", "copper", "silver", "market", "bridge", "valley",
    "orchard", "meadow", "thunder", "winter", "summer", "autumn", "spring", "candle", "lantern",
    "compass", "anchor", "voyage", "island", "forest", "mountain", "canyon", "desert", "glacier"};
constexpr int kWords = int(sizeof(kVocabulary) / sizeof(kVocabulary[0]));

QString Document(int i) {
  QString text = QString("document %1 ").arg(i);
  uint32_t x = uint32_t(i) * 2654435761u + 12345u;
  for (int w = 0; w < 40; ++w) {
    x = x * 1103515245u + 12345u;
    text += kVocabulary[(x >> 16) % kWords];
    text += ' ';
  }
  if (i % 1000 == 0) text += "zephyrine ";  // a rare word
  return text;
}

double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[size_t(std::min<double>(double(v.size() - 1), p * double(v.size() - 1) + 0.5))];
}

// The resident memory of this process, in bytes.
double ResidentBytes() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return double(resident) * double(sysconf(_SC_PAGESIZE));
}

// The machine's load over the last minute (a busy machine makes the figures noisy).
double LoadAverage() {
  std::ifstream load("/proc/loadavg");
  double one = 0;
  load >> one;
  return one;
}

// The engine alone: one search of `text` over `source`, until it is finished.
double EngineMilliseconds(QVSourceRef source, const QString& text) {
  QVSearchRef search = QVNewSearch(sSearchCenterRef, 0, true, 0, nullptr, nullptr);
  QElapsedTimer timer;
  timer.start();
  QVResetSearch(search);
  QVSearchAddSource(search, source);
  QVSetSimpleSearchString(search, text.toUtf8().constData(), 255);
  QVSetSearchFilterByPath(search, "");
  QVPerformSearch(search, false, 1000, 0.0);
  for (;;) {
    uint8_t finished = 0;
    int32_t listed = 0;
    QVCountMatches(search, &listed, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &finished, nullptr, nullptr);
    if (finished) break;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  const double ms = double(timer.nsecsElapsed()) / 1e6;
  QVReleaseSearch(search);
  return ms;
}
// Every document in the tab, then its current result view scrolled from top to bottom one screen
// at a time; the figures printed.
void ScrollEveryRow(SearchTab* tab) {
  std::printf("\nscrolling a result of every document (load average %.1f):\n", LoadAverage());
  // The engine's rows alone, without a view, to tell its memory from the tab's.
  // Each figure after the heap gave back what it no longer holds: the replies' passing buffers
  // would count otherwise.
  // The bytes the heap holds (every arena) and the resident size, each once the heap gave back
  // what it no longer holds (a reply's tree is freed by its connection thread just after).
  auto settle = [] {
    std::this_thread::sleep_for(std::chrono::seconds(1));
    QCoreApplication::processEvents();
    malloc_trim(0);
  };
  auto heldBytes = [] {
    const struct mallinfo2 m = mallinfo2();
    return double(m.uordblks + m.hblkhd);  // large blocks are mapped apart from the arenas
  };
  settle();
  const double heldBeforeSearch = heldBytes();
  CriterionRecord all;
  all.fieldTag = 255;
  all.queryOperator = 12;  // every document
  all.text = "doesnotmatter";
  tab->tabSearch()->query().setCriteria({all}, false);
  QElapsedTimer searched;
  searched.start();
  tab->performSearch();
  while ((tab->tabSearch()->searchInProgress() || tab->matches()->rowCount() == 0) && searched.elapsed() < 120000)
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
  QAbstractItemView* view = tab->layoutManager()->resultStack()->currentResultTable();
  view->viewport()->repaint();
  QCoreApplication::processEvents();
  const int rows = tab->matches()->rowCount();
  if (rows == 0) {
    std::printf("  no rows came (%s)\n", qPrintable(tab->resultCountField()->text()));
    return;
  }
  settle();
  const double heldBeforeScroll = heldBytes(), residentBeforeScroll = ResidentBytes();
  uint64_t rangesBefore = 0, rowsBefore = 0;
  QVCountMatchesInfosRequests(tab->search(), &rangesBefore, &rowsBefore);

  QScrollBar* bar = view->verticalScrollBar();
  std::vector<double> paints;
  int64_t shown = 0;
  auto visibleRows = [&] {
    const QModelIndex top = view->indexAt(QPoint(2, 2));
    QModelIndex bottom = view->indexAt(QPoint(2, view->viewport()->height() - 2));
    if (!top.isValid()) return 0;
    return (bottom.isValid() ? bottom.row() : rows - 1) - top.row() + 1;
  };
  bar->setValue(bar->minimum());
  QCoreApplication::processEvents();
  shown += visibleRows();
  int screens = 1;
  while (bar->value() < bar->maximum()) {
    const int topBefore = view->indexAt(QPoint(2, 2)).row();
    QElapsedTimer paint;
    paint.start();
    bar->setValue(bar->value() + bar->pageStep());
    view->viewport()->repaint();  // the screen drawn now, as the next frame would
    paints.push_back(double(paint.nsecsElapsed()) / 1e6);
    // Answers to what the view asked (row infos) come between two screens, as between frames.
    QCoreApplication::processEvents();
    const int top = view->indexAt(QPoint(2, 2)).row();
    const int visible = visibleRows();
    // Rows shown for the first time on this screen (a last, partial page overlaps the one before).
    const int bottomBefore = topBefore + visible - 1;
    shown += std::max(0, top + visible - 1 - std::max(bottomBefore, top - 1));
    ++screens;
  }
  uint64_t ranges = 0, asked = 0;
  QVCountMatchesInfosRequests(tab->search(), &ranges, &asked);
  settle();
  const double heldAfterScroll = heldBytes(), residentAfterScroll = ResidentBytes();
  std::printf("  %d rows (%s) in the %s, %d screens of about %d rows\n", rows,
              qPrintable(tab->resultCountField()->text()), view->metaObject()->className(), screens,
              int(shown / std::max(1, screens)));
  std::printf("  paint time of a screen: p50 %.2f ms, p99 %.2f ms, max %.2f ms (target p99 <= 16)\n",
              Percentile(paints, 0.5), Percentile(paints, 0.99),
              paints.empty() ? 0.0 : *std::max_element(paints.begin(), paints.end()));
  std::printf("  rows asked of the engine: %llu in %llu ranges (%llu of them before the first scroll) for %lld rows "
              "shown: %.2f per row shown (target <= 1.2)\n",
              (unsigned long long)asked, (unsigned long long)ranges, (unsigned long long)rowsBefore,
              (long long)shown, shown > 0 ? double(asked) / double(shown) : 0.0);
  const double tabHeld = heldAfterScroll - heldBeforeSearch;
  std::printf("  memory held for the rows: %.1f MB (the engine's records, the model and views), of which scrolling "
              "every row added %.1f MB held (%.1f MB resident)\n",
              tabHeld / 1e6, (heldAfterScroll - heldBeforeScroll) / 1e6, (residentAfterScroll - residentBeforeScroll) / 1e6);
  // The same search of the engine alone, beside the tab's: what its records hold.
  {
    QVSearchRef alone = QVNewSearch(sSearchCenterRef, 0, true, 0, nullptr, nullptr);
    QVResetSearch(alone);
    for (QVSourceRef source : tab->sourceList()->checkedSources()) QVSearchAddSource(alone, source);
    QVAddComplexSearchString(alone, 255, 12, 1, 0, "doesnotmatter");
    QVSetSearchFilterByPath(alone, "");
    const double heldBefore = heldBytes();
    QVPerformSearch(alone, false, 0, 0.0);
    int32_t listed = 0;
    for (uint8_t finished = 0; !finished;) {
      QVCountMatches(alone, &listed, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &finished, nullptr, nullptr);
      if (!finished) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    settle();
    const double engineHeld = heldBytes() - heldBefore;
    std::printf("  the same search of the engine alone: %d rows, %.1f MB held; so the tab's model and views %.1f MB "
                "(target <= 50)\n",
                listed, engineHeld / 1e6, (tabHeld - engineHeld) / 1e6);
    QVReleaseSearch(alone);
  }
  std::printf("  load average at the end %.1f%s\n", LoadAverage(),
              LoadAverage() > 4 ? ": the machine was busy, the times are noisy" : "");
}
}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  qtestsupport::PrepareEnvironment();
  int rc = 0;
  {
    QApplication app(argc, argv);
    // "--no-excerpts": the excerpt column hidden, so that what excerpts cost the app shows.
    if (app.arguments().contains(QStringLiteral("--no-excerpts")))
      UserDefaults::standardUserDefaults().setBool(MatchesColumnChooser::hiddenKey(QStringLiteral("excerpt")), true);
    const QString docs = qtestsupport::TestRoot() + "/docs";
    QDir().mkpath(docs);
    for (int i = 0; i < kDocuments; ++i) {
      QFile f(QString("%1/d%2/doc%3.txt").arg(docs).arg(i / 1000).arg(i));
      QDir().mkpath(QString("%1/d%2").arg(docs).arg(i / 1000));
      if (f.open(QIODevice::WriteOnly)) f.write(Document(i).toUtf8());
    }
    for (int i = 0; i < kNamedFiles; ++i) {
      const QString folder = QString("%1/named/n%2").arg(docs).arg(i / 1000);
      if (i % 1000 == 0) QDir().mkpath(folder);
      QFile f(QString("%1/row%2.qvrow").arg(folder).arg(i));
      f.open(QIODevice::WriteOnly);
    }
    SearchCenterController shell;
    SearchWindow::installFactory();
    QElapsedTimer indexing;
    indexing.start();
    QVCollectionRef collection = searchtest::LaunchIndexingFolder(shell, docs);
    QElapsedTimer report;
    report.start();
    auto indexed = [&] {
      if (report.elapsed() > 10000) {
        report.restart();
        QVIndexingProgress p;
        QVGetIndexingProgress(collection, &p);
        std::printf("  indexing: state %d, %d of %d files, %d documents\n", p.state, p.done, p.total, p.documentCount);
        std::fflush(stdout);
      }
      return searchtest::IndexedAtLeast(collection, kDocuments + kNamedFiles);
    };
    if (!collection || !searchtest::WaitFor(indexed, 900000)) {
      std::fprintf(stderr, "the index was not built\n");
      return 1;
    }
    std::printf("index of %d documents and %d named files built in %.1f s\n", kDocuments, kNamedFiles,
                double(indexing.elapsed()) / 1000);
    {
      SearchWindow window;
      window.resize(1000, 700);
      window.show();
      SearchTab* tab = window.tabAt(0);
      searchtest::WaitFor([&] { return !tab->sourceList()->checkedSources().empty(); }, 20000);
      QVSourceRef source = tab->sourceList()->checkedSources().front();
      // "doc*" expands over every file name (doc0 … doc14999): over the wildcard bound, it is
      // refused at once, and the window beeps and shows "Incorrect search string".
      const QStringList queries = {"harbour", "zephyrine", "harbour lighthouse", "\"quiet engine\"", "lant*",
                                   "winter -summer", "nothingatall", "copper silver market", "gard*", "glacier",
                                   "doc*"};
      // An alert (a refused search) is answered as a user would, so that its modal loop ends.
      int alerts = 0;
      QTimer dismiss;
      QObject::connect(&dismiss, &QTimer::timeout, [&] {
        if (auto* alert = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
          ++alerts;
          alert->accept();
        }
      });
      dismiss.start(20);
      std::vector<double> app, engine;
      // The main thread is busy from the moment it wakes until it next waits for events.
      double longestBusy = 0;
      bool measuringBusy = false;
      QElapsedTimer busy;
      QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
      QObject::connect(dispatcher, &QAbstractEventDispatcher::awake, [&] { busy.restart(); });
      QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, [&] {
        if (measuringBusy) longestBusy = std::max(longestBusy, double(busy.nsecsElapsed()) / 1e6);
      });
      for (int n = 0; n < kSearches; ++n) {
        const QString query = queries[n % queries.size()];
        // One side first, then the other, in turn: the one that runs second finds the indexer's
        // caches warm.
        const bool engineFirst = n % 2 == 0;
        if (engineFirst) engine.push_back(EngineMilliseconds(source, query));

        tab->queryField()->setText(query);
        QElapsedTimer timer;
        timer.start();
        const int alertsBefore = alerts;
        measuringBusy = true;
        busy.start();
        QTest::keyClick(tab->queryField(), Qt::Key_Return);
        const int screenRows = std::max(1, tab->matchesTable()->viewport()->height() /
                                               std::max(1, tab->matchesTable()->verticalHeader()->defaultSectionSize()));
        for (;;) {
          // As the application's own event loop does: it sleeps until an event comes (a thread
          // spinning here would take a core from the engine's threads on a loaded machine).
          QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
          if (timer.elapsed() > 30000) {
            std::printf("  %s: no count line or rows within 30 s\n", qPrintable(query));
            break;
          }
          if (tab->tabSearch()->searchInProgress()) continue;
          if (tab->resultCountField()->text().isEmpty()) {
            if (!tab->tabSearch()->lastCounts().finished || alerts == alertsBefore) continue;
            break;  // refused: the alert was the answer
          }
          const int rows = std::min(screenRows, tab->matches()->rowCount());
          if (rows == 0 || !tab->matches()->pathAt(rows - 1).isEmpty()) break;
        }
        tab->matchesTable()->viewport()->repaint();  // the first screen drawn
        app.push_back(double(timer.nsecsElapsed()) / 1e6);
        longestBusy = std::max(longestBusy, double(busy.nsecsElapsed()) / 1e6);
        measuringBusy = false;
        if (!engineFirst) engine.push_back(EngineMilliseconds(source, query));
        if (n < (int)queries.size())
          std::printf("  %-24s %-28s app %7.2f ms  engine %7.2f ms\n", qPrintable(query),
                      qPrintable(tab->resultCountField()->text().isEmpty() ? QString("(alert: refused)")
                                                                           : tab->resultCountField()->text()),
                      app.back(), engine.back());
      }
      const double appP50 = Percentile(app, 0.5), engineP50 = Percentile(engine, 0.5);
      std::printf("searches: %d over %d text documents (and %d named files)\n", kSearches, kDocuments, kNamedFiles);
      std::printf("Return to count line and first screen of rows: p50 %.2f ms, p90 %.2f ms\n", appP50,
                  Percentile(app, 0.9));
      std::printf("engine alone, same searches:                  p50 %.2f ms, p90 %.2f ms\n", engineP50,
                  Percentile(engine, 0.9));
      std::printf("ratio app/engine at p50: %.2f (target <= 1.5), the sides in alternating order\n",
                  engineP50 > 0 ? appP50 / engineP50 : 0);
      std::printf("longest main-thread stretch while results arrived: %.2f ms (target <= 16)\n", longestBusy);
      dismiss.stop();
      ScrollEveryRow(tab);
    }
    shell.applicationWillTerminate();
  }
  qtestsupport::CleanEnvironment();
  return rc;
}
