// Search latency as a user meets it: Quorval Search (offscreen, real widgets) over the real
// local indexer with an index of 15,000 documents. For 50 searches of mixed kinds it prints
// the time from Return to the count line with the first screen of rows, beside the engine's
// own time for the same searches run directly in the same process, and the longest stretch
// the main thread was busy while results arrived.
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
#include <algorithm>
#include <chrono>
#include <thread>

#include "LocalIndexFixture.h"
#include "qtestsupport/QtTestEnvironment.h"
#include "search/MatchesModel.h"
#include "search/SearchSourceList.h"
#include "search/SearchTab.h"
#include "search/SearchWindow.h"

namespace {
constexpr int kDocuments = 15000;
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
}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  qtestsupport::PrepareEnvironment();
  int rc = 0;
  {
    QApplication app(argc, argv);
    const QString docs = qtestsupport::TestRoot() + "/docs";
    QDir().mkpath(docs);
    for (int i = 0; i < kDocuments; ++i) {
      QFile f(QString("%1/d%2/doc%3.txt").arg(docs).arg(i / 1000).arg(i));
      QDir().mkpath(QString("%1/d%2").arg(docs).arg(i / 1000));
      if (f.open(QIODevice::WriteOnly)) f.write(Document(i).toUtf8());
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
      return searchtest::IndexedAtLeast(collection, kDocuments);
    };
    if (!collection || !searchtest::WaitFor(indexed, 900000)) {
      std::fprintf(stderr, "the index was not built\n");
      return 1;
    }
    std::printf("index of %d documents built in %.1f s\n", kDocuments, double(indexing.elapsed()) / 1000);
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
        engine.push_back(EngineMilliseconds(source, query));

        tab->queryField()->setText(query);
        QElapsedTimer timer;
        timer.start();
        const int alertsBefore = alerts;
        measuringBusy = true;
        busy.start();
        QTest::keyClick(tab->queryField(), Qt::Key_Return);
        const int screenRows = std::max(1, tab->resultTable()->viewport()->height() /
                                               std::max(1, tab->resultTable()->verticalHeader()->defaultSectionSize()));
        for (;;) {
          // As the application's own event loop does: it sleeps until an event comes (a thread
          // spinning here would take a core from the engine's threads on a loaded machine).
          QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
          if (timer.elapsed() > 30000) {
            std::printf("  %s: no count line or rows within 30 s\n", qPrintable(query));
            break;
          }
          if (tab->searchInProgress()) continue;
          if (tab->resultCountField()->text().isEmpty()) {
            if (!tab->lastCounts().finished || alerts == alertsBefore) continue;
            break;  // refused: the alert was the answer
          }
          const int rows = std::min(screenRows, tab->matches()->rowCount());
          if (rows == 0 || !tab->matches()->pathAt(rows - 1).isEmpty()) break;
        }
        tab->resultTable()->viewport()->repaint();  // the first screen drawn
        app.push_back(double(timer.nsecsElapsed()) / 1e6);
        longestBusy = std::max(longestBusy, double(busy.nsecsElapsed()) / 1e6);
        measuringBusy = false;
        if (n < (int)queries.size())
          std::printf("  %-24s %-28s app %7.2f ms  engine %7.2f ms\n", qPrintable(query),
                      qPrintable(tab->resultCountField()->text().isEmpty() ? QString("(alert: refused)")
                                                                           : tab->resultCountField()->text()),
                      app.back(), engine.back());
      }
      const double appP50 = Percentile(app, 0.5), engineP50 = Percentile(engine, 0.5);
      std::printf("searches: %d over %d documents\n", kSearches, kDocuments);
      std::printf("Return to count line and first screen of rows: p50 %.2f ms, p90 %.2f ms\n", appP50,
                  Percentile(app, 0.9));
      std::printf("engine alone, same searches:                  p50 %.2f ms, p90 %.2f ms\n", engineP50,
                  Percentile(engine, 0.9));
      std::printf("ratio app/engine at p50: %.2f (target <= 1.5)\n", engineP50 > 0 ? appP50 / engineP50 : 0);
      std::printf("longest main-thread stretch while results arrived: %.2f ms (target <= 16)\n", longestBusy);
    }
    shell.applicationWillTerminate();
  }
  qtestsupport::CleanEnvironment();
  return rc;
}
