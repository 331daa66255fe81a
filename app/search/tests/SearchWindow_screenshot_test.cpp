// Pictures of the search window under a real X server: the index status panel while the
// local indexer builds its index of a few thousand files, then the window with the rows of a
// search. Kept in build/screenshots/ to be looked at.
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include "LocalIndexFixture.h"
#include "qtestsupport/QtTestEnvironment.h"
#include "search/IndexStatus.h"
#include "search/MatchesModel.h"
#include "search/SearchTab.h"
#include "search/SearchTabLayout.h"
#include "search/SearchWindow.h"
#include "toolkit/FileTags.h"

class SearchWindowScreenshotTest : public QObject {
  Q_OBJECT
private slots:
  void indexingThenResults();
};

void SearchWindowScreenshotTest::indexingThenResults() {
  const QString docs = qtestsupport::TestRoot() + "/docs";
  QVERIFY(QDir().mkpath(docs));
  constexpr int kFiles = 3000;
  for (int i = 0; i < kFiles; ++i) {
    QFile f(QString("%1/note%2.txt").arg(docs).arg(i));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(QString("note %1 about %2 and the lighthouse keeper\n").arg(i).arg(i % 7 == 0 ? "harbour" : "hills").toUtf8());
    f.close();
    // Some tagged files: their colour badges show in the compact rows and the thumbnails.
    if (i % 7 == 0) FileTags::write(f.fileName(), i % 2 ? QStringList{"Red", "Blue"} : QStringList{"Green"});
  }
  SearchCenterController shell;
  SearchWindow::installFactory();
  QVCollectionRef collection = searchtest::LaunchIndexingFolder(shell, docs);
  QVERIFY(collection);
  SearchWindow window;
  window.showWindow();
  SearchTab* tab = window.tabAt(0);
  QVERIFY(QTest::qWaitForWindowExposed(&window));

  // While indexing: the indexing pane.
  const bool sawIndexing = searchtest::WaitFor(
      [&] {
        tab->indexStatus()->refresh();
        return tab->indexStatus()->showsIndexingPane() && !tab->indexStatus()->indexingStatus()->text().isEmpty();
      },
      60000);
  if (sawIndexing) {
    qInfo("indexing: %s %s", qPrintable(tab->indexStatus()->indexingStatus()->text()),
          qPrintable(tab->indexStatus()->indexingProgress()->text()));
    QUORVAL_VERIFY_PICTURE(qtestsupport::SaveScreenshot(&window, "search-window-indexing"));
  } else {
    qWarning("the index was built before the panel saw it indexing");
  }
  QTRY_VERIFY_WITH_TIMEOUT(searchtest::IndexedAtLeast(collection, kFiles), 180000);

  tab->queryField()->setText("harbour");
  QTest::keyClick(tab->queryField(), Qt::Key_Return);
  QTRY_COMPARE_WITH_TIMEOUT(tab->resultCountField()->text(), QString("429 items found"), 30000);
  QTRY_VERIFY_WITH_TIMEOUT(!tab->matches()->pathAt(0).isEmpty(), 10000);
  // Every "harbour" file is tagged; desktop tags take their colour from the tag list.
  const QList<int> colors = tab->matches()->data(tab->matches()->index(0, 0), MatchesModel::TagColorsRole).value<QList<int>>();
  QVERIFY2(colors == QList<int>{2} || colors == (QList<int>{4, 6}), qPrintable(QString::number(colors.size())));
  tab->indexStatus()->refresh();
  QTest::qWait(300);
  QUORVAL_VERIFY_PICTURE_IN(qtestsupport::SaveScreenShot("search-window-results-x11"), qtestsupport::ScreenRegion(&window));
  QUORVAL_VERIFY_PICTURE(qtestsupport::SaveScreenshot(&window, "search-window-results-window"));

  // The rows in each layout and result view.
  window.resize(1280, 800);
  struct Shot {
    void (SearchTabLayout::*action)();
    const char* name;
    int layout, mode;
  };
  const Shot shots[] = {
      {&SearchTabLayout::toggleLayoutTall, "search-window-tall-multicolumn", 1, 0},
      {&SearchTabLayout::toggleLayoutWide, "search-window-wide-compact", 0, 1},
      {&SearchTabLayout::multiColumnTable, "search-window-wide-multicolumn", 0, 0},
      {&SearchTabLayout::toggleLayoutTall, "search-window-tall-multicolumn-again", 1, 0},
      {&SearchTabLayout::compactTable, "search-window-tall-compact", 1, 1},
  };
  for (const Shot& shot : shots) {
    (tab->layoutManager()->*shot.action)();
    QCOMPARE(tab->layoutManager()->layout(), shot.layout);
    QCOMPARE(tab->layoutManager()->resultTableMode(), shot.mode);
    QTest::qWait(300);
    QUORVAL_VERIFY_PICTURE(qtestsupport::SaveScreenshot(&window, shot.name));
  }
  tab->layoutManager()->setResultTableMode(SearchTabLayout::kThumbnailsTable);
  QTest::qWait(300);
  QUORVAL_VERIFY_PICTURE(qtestsupport::SaveScreenshot(&window, "search-window-tall-thumbnails"));
  // The window outlives the engine's handle: its tab must not reach the released engine.
  shell.applicationWillTerminate();
}

QUORVAL_QTEST_MAIN(SearchWindowScreenshotTest)
#include "SearchWindow_screenshot_test.moc"
