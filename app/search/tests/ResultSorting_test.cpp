// The order of a tab's results over the real local indexer: a header click sorts through the
// engine, a second click on it reverses, another header sorts in its own remembered
// direction (kept in "columnsSortOrder v2"), the compact list's "Sort by" pop-up does the
// same by its items, and results that turn unranked are sorted by "sortColumnUnranked" with
// the relevance column hidden, until ranked results bring both back.
#include <QAction>
#include <QFile>
#include <QHeaderView>
#include <QMenu>
#include <QTest>
#include <QToolButton>

#include "ResultRowsFixture.h"
#include "search/MatchesTable.h"
#include "search/TabSearch.h"
#include "search/ResultViews.h"
#include "search/ResultSorter.h"
#include "search/SearchSourceList.h"
#include "search/SearchTabLayout.h"
#include "search/SearchWindow.h"
#include "shell/SearchCenterController.h"
#include "toolkit/UserDefaults.h"

namespace {
// Names, sizes and modification days chosen so that each sort gives another order.
struct Doc {
  const char* name;
  int size;
  int daysOld;
};
constexpr Doc kDocs[] = {{"beta.txt", 300, 2}, {"alpha.txt", 200, 1}, {"gamma.txt", 100, 3}};

bool Descending(const char* column) {
  const auto order = UserDefaults::standardUserDefaults().dictionaryForKey("columnsSortOrder v2");
  return order && order->count(column) && order->at(column).AsBool().value_or(false);
}
}  // namespace

class ResultSortingTest : public QObject {
  Q_OBJECT
private slots:
  void initTestCase();
  void cleanupTestCase();
  void headerClicksSortReverseAndRemember();
  void theSortPopupSortsByItsItems();
  void unrankedResultsSortByTheirOwnColumn();

private:
  void clickHeader(int column);
  void triggerSortItem(int tag);

  std::unique_ptr<SearchCenterController> mShell;
  std::unique_ptr<SearchWindow> mWindow;
  SearchTab* mTab = nullptr;
  MatchesTable* mTable = nullptr;
};

void ResultSortingTest::initTestCase() {
  const QString docs = qtestsupport::TestRoot() + "/docs";
  QVERIFY(QDir().mkpath(docs));
  for (const Doc& doc : kDocs) {
    QFile f(docs + "/" + doc.name);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(QByteArray("puffin ") + QByteArray(doc.size - 7, 'x'));
    QVERIFY(f.flush());  // the time set below is not overwritten by a later write
    QVERIFY(f.setFileTime(QDateTime::currentDateTime().addDays(-doc.daysOld), QFileDevice::FileModificationTime));
  }
  mShell = std::make_unique<SearchCenterController>();
  QVCollectionRef collection = searchtest::LaunchIndexingFolder(*mShell, docs);
  QVERIFY(collection);
  QTRY_VERIFY_WITH_TIMEOUT(searchtest::IndexedAtLeast(collection, 3), 120000);
  const QString problem = searchtest::OpenTableWindow(mWindow, mTab);
  QVERIFY2(problem.isEmpty(), qPrintable(problem));
  mTable = mTab->matchesTable();
  QVERIFY(searchtest::SearchFor(mTab, "puffin", "3 items found"));
}

void ResultSortingTest::cleanupTestCase() {
  mWindow.reset();
  mShell->applicationWillTerminate();
  mShell.reset();
}

void ResultSortingTest::clickHeader(int column) {
  QHeaderView* header = mTable->horizontalHeader();
  const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2, header->height() / 2);
  QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
}

void ResultSortingTest::triggerSortItem(int tag) {
  QMenu* menu = mTab->resultViews()->resultSorter()->compositeSortButton()->menu();
  for (QAction* item : menu->actions())
    if (!item->isSeparator() && item->data().toInt() == tag) return item->trigger();
  QFAIL("no such item");
}

void ResultSortingTest::headerClicksSortReverseAndRemember() {
  QHeaderView* header = mTable->horizontalHeader();
  // At first: by relevance, as stored.
  QCOMPARE(mTab->resultViews()->resultSorter()->sortedColumnID(), QString("rank"));
  QCOMPARE(header->sortIndicatorSection(), int(MatchesModel::RankColumn));

  struct Step {
    int column;
    const char* id;
    bool descending;
    QStringList names;
  };
  const Step steps[] = {
      {MatchesModel::NameColumn, "name", false, {"alpha.txt", "beta.txt", "gamma.txt"}},    // stored: ascending
      {MatchesModel::NameColumn, "name", true, {"gamma.txt", "beta.txt", "alpha.txt"}},     // again: reversed
      {MatchesModel::SizeColumn, "size", false, {"gamma.txt", "alpha.txt", "beta.txt"}},    // its own direction
      {MatchesModel::DateColumn, "date", true, {"alpha.txt", "beta.txt", "gamma.txt"}},     // newest first
      {MatchesModel::NameColumn, "name", true, {"gamma.txt", "beta.txt", "alpha.txt"}},     // remembered: reversed
      {MatchesModel::ExcerptColumn, "name", true, {"gamma.txt", "beta.txt", "alpha.txt"}},  // no sort by excerpt
  };
  for (const Step& step : steps) {
    mTable->selectRow(1);
    clickHeader(step.column);
    QCOMPARE(searchtest::RowNames(mTab->matches()), step.names);
    QCOMPARE(UserDefaults::standardUserDefaults().stringForKey("sortColumn"), QString(step.id));
    QCOMPARE(Descending(step.id), step.descending);
    QCOMPARE(header->sortIndicatorSection(), MatchesModel::columnForIdentifier(step.id));
    QCOMPARE(header->sortIndicatorOrder(), step.descending ? Qt::DescendingOrder : Qt::AscendingOrder);
    if (step.column != MatchesModel::ExcerptColumn) QVERIFY(mTab->resultViews()->selectedResultRows().isEmpty());  // a sort deselects
  }
  // A new tab sorts its first search as the last one was sorted.
  QCOMPARE(mTab->resultViews()->resultSorter()->sortCriterion(), uint32_t(ResultSorter::kByName));
}

void ResultSortingTest::theSortPopupSortsByItsItems() {
  mTab->layoutManager()->compactTable();
  QToolButton* button = mTab->resultViews()->resultSorter()->compositeSortButton();
  QVERIFY(button->isVisible());
  QCOMPARE(button->accessibleName(), QString("Sort by"));
  struct Step {
    int tag;
    QStringList names;
    QString title;
  };
  const Step steps[] = {
      {ResultSorter::kColumnTagBase + int(ResultSorter::kBySize),
       {"gamma.txt", "alpha.txt", "beta.txt"},
       "Sort by Size"},
      {ResultSorter::kDescendingTag, {"beta.txt", "alpha.txt", "gamma.txt"}, "Sort by Size"},
      {ResultSorter::kColumnTagBase + int(ResultSorter::kByName),
       {"gamma.txt", "beta.txt", "alpha.txt"},
       "Sort by Name"},
      {ResultSorter::kAscendingTag, {"alpha.txt", "beta.txt", "gamma.txt"}, "Sort by Name"},
  };
  for (const Step& step : steps) {
    triggerSortItem(step.tag);
    QCOMPARE(searchtest::RowNames(mTab->matches()), step.names);
    QCOMPARE(button->text(), step.title);
    for (QAction* item : button->menu()->actions()) {
      const int tag = item->data().toInt();
      if (item->isSeparator()) continue;
      const bool column = tag < ResultSorter::kAscendingTag;
      const bool marked = column ? tag == ResultSorter::kColumnTagBase + int(mTab->resultViews()->resultSorter()->sortCriterion())
                                 : (tag == ResultSorter::kDescendingTag) == mTab->resultViews()->resultSorter()->sortDescending();
      QCOMPARE(item->isChecked(), marked);
    }
  }
  // The thumbnail grid's pop-up shows the same order.
  QCOMPARE(mTab->resultViews()->resultSorter()->thumbnailsSortButton()->text(), QString("Sort by Name"));
  mTab->layoutManager()->multiColumnTable();
}

void ResultSortingTest::unrankedResultsSortByTheirOwnColumn() {
  QVERIFY(!mTable->isColumnHidden(MatchesModel::RankColumn));
  // Every document, found without a relevance: by date, newest first (both as registered).
  CriterionRecord all;
  all.queryOperator = 12;
  mTab->tabSearch()->query().setCriteria({all}, false);
  mTab->performSearch();
  // The folder itself is a document too, changed when its files were made.
  QTRY_VERIFY_WITH_TIMEOUT(!mTab->tabSearch()->resultsAreRanked() && mTab->matches()->rowCount() == 4, 30000);
  QCOMPARE(mTab->resultViews()->resultSorter()->sortedColumnID(), QString("date"));
  QCOMPARE(searchtest::RowNames(mTab->matches()), (QStringList{"docs", "alpha.txt", "beta.txt", "gamma.txt"}));
  QVERIFY(mTable->isColumnHidden(MatchesModel::RankColumn));
  QCOMPARE(mTable->horizontalHeader()->sortIndicatorSection(), int(MatchesModel::DateColumn));
  // The relevance item leaves the pop-up while it cannot be the order.
  QMenu* menu = mTab->resultViews()->resultSorter()->compositeSortButton()->menu();
  QVERIFY(!menu->actions().first()->isVisible());

  // A sort chosen now is kept for unranked results only.
  clickHeader(MatchesModel::SizeColumn);
  QCOMPARE(UserDefaults::standardUserDefaults().stringForKey("sortColumnUnranked"), QString("size"));
  QCOMPARE(UserDefaults::standardUserDefaults().stringForKey("sortColumn"), QString("name"));

  // Ranked again: the ranked column's order, and relevance shows.
  mTab->tabSearch()->query().setCriteria({}, false);
  QVERIFY(searchtest::SearchFor(mTab, "puffin", "3 items found"));
  QTRY_VERIFY_WITH_TIMEOUT(mTab->tabSearch()->resultsAreRanked(), 10000);
  QCOMPARE(mTab->resultViews()->resultSorter()->sortedColumnID(), QString("name"));
  QCOMPARE(searchtest::RowNames(mTab->matches()), (QStringList{"alpha.txt", "beta.txt", "gamma.txt"}));
  QVERIFY(!mTable->isColumnHidden(MatchesModel::RankColumn));
  QVERIFY(menu->actions().first()->isVisible());
}

QUORVAL_QTEST_MAIN(ResultSortingTest)
#include "ResultSorting_test.moc"
