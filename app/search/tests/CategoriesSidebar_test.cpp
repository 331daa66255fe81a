// The categories sidebar over the real local indexer: sections per root category with their
// rows, "More…" and counts, kept across refreshes; selections that become filtering
// categories with one refinement each (never a new query); the locations browser; the
// relevance slider's limit; the dates histogram and sliders narrowing to buckets.
#include <QColumnView>
#include <QDateEdit>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QToolButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <cmath>

#include "CategoriesFixture.h"
#include "qtestsupport/QtTestEnvironment.h"
#include "search/CascadeView.h"
#include "search/CategoriesDateRange.h"
#include "search/CategoryTable.h"
#include "search/CategoryTreeModel.h"
#include "search/DateSection.h"
#include "search/HistoView.h"
#include "search/RelevancePane.h"
#include "search/RelevancePaneController.h"
#include "search/ResultSorter.h"
#include "search/ResultViews.h"
#include "search/RootCatView.h"
#include "search/SearchSourceList.h"
#include "search/SearchWindow.h"
#include "search/TabSearch.h"
#include "search/CriterionRecord.h"
#include "shell/CategoryNames.h"
#include "shell/SearchCenterController.h"

namespace {
// A root's key begins the keys of its subcategories: kExtension followed by "txt!" is the key of
// the txt row. Locations differ, as the filters for folders are named by their full path.
const QString kLocation = "!QVCategoryKind!Location!";
const QString kAge = "!QVCategoryKind!AgeFlat!";
const QString kExtension = "!QVCategoryKind!Extension!";

// Sorted, so that comparisons do not depend on the order in which the tab ranks its results;
// expected lists must be written alphabetically.
QStringList Names(const MatchesModel* matches) {
  QStringList names = searchtest::RowNames(matches);
  names.sort();
  return names;
}

// The names of a section's top rows, as shown.
QStringList RowTexts(const RootCat* record) {
  QStringList texts;
  // Without a parent, rowCount() counts top rows only: a child such as "deep" under "south" is
  // left out, while "More…" counts as a row.
  for (int row = 0; row < record->model->rowCount(); ++row)
    texts << record->model->index(row, 0).data().toString();
  return texts;
}

// Looks through the top rows only and returns an invalid index when none has that text. The index
// belongs to the record's present model, so the cases look rows up again after a refresh.
QModelIndex RowNamed(const RootCat* record, const QString& name) {
  for (int row = 0; row < record->model->rowCount(); ++row) {
    const QModelIndex index = record->model->index(row, 0);
    if (index.data().toString() == name) return index;
  }
  return {};
}
}  // namespace

// All cases share one shell, one index and one window, built once in initTestCase. The search in
// init brings back the full "lantern" list, but other state stays with the tab, so a case that
// changes the criteria or the form of the locations section has to put it back. Expected names and
// counts depend on the files the fixture writes and on their dates.
class CategoriesSidebarTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void initTestCase();
  void cleanupTestCase();
  void init();
  void displayNamesOfKeys_data();
  void displayNamesOfKeys();
  void sectionsListFiveRowsAndMoreOfSevenAndAllOfSix();
  void sectionsAreKeptByKeyAcrossRefreshes();
  void twoSelectedRowsAddBothFiltersAndRefineOnce();
  void aClickInTheLocationsBrowserMakesItTheOnlyLocationFilter();
  void closingALocationRowTakesItsChildsFilterAway();
  void theRelevanceSliderSetsTheLimitOnce();
  void theDateRangeNarrowsToItsBuckets();

private:
  // Declared before mWindow, so even without the explicit resets the window would be destroyed
  // first.
  std::unique_ptr<SearchCenterController> mShell;
  std::unique_ptr<SearchWindow> mWindow;
  // Borrowed from mWindow and not to be used after the window is reset.
  SearchTab* mTab = nullptr;
  // The indexed folder. Location filters are this path plus a subfolder, such as mDocs +
  // "/south/deep".
  QString mDocs;
};

// The order matters: the files exist before indexing starts, and the factory and the animation
// setting are in place before the window is made. When a check fails here, Qt Test runs none of
// the cases.
void CategoriesSidebarTest::initTestCase() {
  mDocs = qtestsupport::TestRoot() + "/docs";
  QVERIFY(searchtest::WriteCategoryFiles(mDocs));
  mShell = std::make_unique<SearchCenterController>();
  QVCollectionRef collection = searchtest::LaunchIndexingFolder(*mShell, mDocs);
  QVERIFY(collection);
  // Indexing goes on in the background, and the exact counts expected below hold only when all the
  // files are in.
  QTRY_VERIFY_WITH_TIMEOUT(searchtest::IndexedAtLeast(collection, 12), 120000);
  SearchWindow::installFactory();
  // The cases compare section heights right after a change, which works only when no animation is
  // under way.
  UserDefaults::standardUserDefaults().setDouble("CategoriesAnimationDuration", 0.0);
  mWindow = std::make_unique<SearchWindow>();
  mWindow->resize(1100, 900);
  mWindow->showWindow();
  mTab = mWindow->tabAt(0);
  QVERIFY(mTab);
  // The source list fills in some time after the window is shown; a search started earlier would
  // have no checked source to look in.
  QTRY_VERIFY_WITH_TIMEOUT(!mTab->sourceList()->checkedSources().empty(), 20000);
}

// The window goes before the shell is told to terminate, and the shell object itself goes last.
void CategoriesSidebarTest::cleanupTestCase() {
  mWindow.reset();
  mShell->applicationWillTerminate();
  mShell.reset();
}

// Qt Test calls this before every data row too, so displayNamesOfKeys repeats the search for each
// of its eleven rows.
void CategoriesSidebarTest::init() {
  // Each case starts from the whole result list of "lantern".
  QVERIFY(searchtest::SearchAndWaitForCategories(mTab, "lantern", "10 items found"));
}

void CategoriesSidebarTest::displayNamesOfKeys_data() {
  QTest::addColumn<QString>("key");
  QTest::addColumn<QString>("shown");
  QTest::newRow("root") << kLocation << "Location";
  QTest::newRow("today") << "!QVCategoryKind!AgeFlat!0DaysAgo!" << "Today";
  QTest::newRow("months") << "!QVCategoryKind!AgeFlat!2MonthsAgo!" << "2 months ago";
  QTest::newRow("type") << "!QVCategoryKind!Type!0!0!" << "PDF documents";
  QTest::newRow("extension") << "!QVCategoryKind!Extension!txt!" << "txt";
  // An empty part between the last two marks means a file without an extension, which still needs
  // a visible name.
  QTest::newRow("no extension") << "!QVCategoryKind!Extension!!" << "<none>";
  QTest::newRow("language") << "!QVCategoryKind!Language!fr" << "French";
  QTest::newRow("label") << "!QVCategoryKind!Label!6!" << "Red";
  // A key that is not known comes back unchanged, which is what a plain folder path needs.
  QTest::newRow("not in the table") << "/home/someone/notes" << "/home/someone/notes";
  // Joined keys are translated one by one and the separator is replaced: " | " becomes " ▸ " and a
  // comma becomes " — ".
  QTest::newRow("joined by bars") << kLocation + " | " + kAge << "Location ▸ Date";
  QTest::newRow("joined by commas") << "!QVCategoryKind!Extension!md!, !QVCategoryKind!Extension!txt!"
                                    << "md — txt";
}

void CategoriesSidebarTest::displayNamesOfKeys() {
  QFETCH(QString, key);
  QFETCH(QString, shown);
  QCOMPARE(CategoryNames::localiseCategoryName(key), shown);
  // These two checks do not depend on the data row: zero is shown as a dash and thousands are
  // grouped.
  QCOMPARE(CategoryTreeModel::countText(0), QString("-"));
  QCOMPARE(CategoryTreeModel::countText(12345), QString("12,345"));
}

// Follows the extensions section from its short form to its full one, then through a second
// search. "More…" is an ordinary row of the model, so it is picked through the selection like the
// others but must not turn into a filter.
void CategoriesSidebarTest::sectionsListFiveRowsAndMoreOfSevenAndAllOfSix() {
  CategoriesController* sidebar = mTab->categoriesController();
  const RootCat* extensions = sidebar->rootCatForKey(kExtension);
  QVERIFY(extensions && extensions->table);
  // Seven sorted subcategories: five, then "More…".
  QStringList rows = RowTexts(extensions);
  // Five names and "More…" make six rows, although there are seven extensions.
  QCOMPARE(rows.size(), 6);
  QCOMPARE(rows.first(), QString("txt"));
  QCOMPARE(rows.last(), QString("More…"));
  // The four are one.txt, two.txt, nine.txt and ten.txt. The count has a column of its own, and
  // the accessible text joins it to the name.
  QCOMPARE(extensions->model->index(0, CategoryTreeModel::CountColumn).data().toString(), QString("4"));
  QCOMPARE(extensions->model->index(0, 0).data(Qt::AccessibleTextRole).toString(), QString("txt, 4 items"));
  // Picking "More…" shows them all and filters nothing.
  {
    searchtest::RecordingCategoryCalls calls;
    // Rows 0 to 4 are the five names, so row 5 is "More…".
    extensions->table->selectionModel()->select(extensions->model->index(5, 0),
                                                QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // An empty list means that no filter was added and no refinement was run either.
    QCOMPARE(calls.calls, QStringList());
  }
  // Fetched again, as the record may have been rebuilt when the section was filled anew.
  extensions = sidebar->rootCatForKey(kExtension);
  QCOMPARE(RowTexts(extensions).size(), 7);
  QVERIFY(!RowTexts(extensions).contains("More…"));
  // The table is exactly seven rows high, with no space kept for the "More…" row that is gone.
  QCOMPARE(extensions->table->rowsHeight(), 7 * extensions->table->sizeHintForRow(0));

  // Six sorted subcategories (a new search, a new section limit is kept): all six listed.
  QVERIFY(searchtest::SearchAndWaitForCategories(mTab, "harbour", "7 items found"));
  extensions = sidebar->rootCatForKey(kExtension);
  QCOMPARE(RowTexts(extensions).size(), 6);
}

// Remembers each section's view by its root key and compares the pointers after refinements. Equal
// titles would not be enough, since a section built anew could carry the same title.
void CategoriesSidebarTest::sectionsAreKeptByKeyAcrossRefreshes() {
  CategoriesController* sidebar = mTab->categoriesController();
  QMap<QString, RootCatView*> sections;
  for (const RootCat& record : sidebar->rootCats()) sections[record.rootItem->name()] = record.sectionView;
  QVERIFY(sections.contains(kLocation) && sections.contains(kAge) && sections.contains(kExtension));
  // The relevance section first, then one section per root, in the engine's order.
  QCOMPARE(sidebar->cascadeView()->viewAt(0), sidebar->relevanceView());
  // The relevance section takes place 0, so category i stands at place i + 1.
  for (size_t i = 0; i < sidebar->rootCats().size(); ++i)
    QCOMPARE(sidebar->cascadeView()->viewAt(int(i) + 1), sidebar->rootCats()[i].sectionView);
  QVERIFY(sidebar->relevanceView()->title().startsWith("10 items, by Relevance"));
  QCOMPARE(sidebar->rootCatForKey(kLocation)->sectionView->title(), QString("10 items, by Location"));

  // Refinements, with a filter and without: the same section objects.
  sidebar->refine();
  const RootCat* extensions = sidebar->rootCatForKey(kExtension);
  extensions->table->selectionModel()->select(extensions->model->index(0, 0),
                                              QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  // Compared without waiting: the selection change runs the refinement before select() returns.
  QCOMPARE(mTab->matches()->rowCount(), 4);
  for (const RootCat& record : sidebar->rootCats())
    QVERIFY2(record.sectionView == sections.value(record.rootItem->name()), qPrintable(record.rootItem->name()));
  sidebar->rootCatForKey(kExtension)->table->clearSelection();
  QCOMPARE(mTab->matches()->rowCount(), 10);
  // The stack is as high as its sections, less one point.
  double sum = 0;
  // Sections 100, 80 and 60 high, for example, make a stack of 239.
  for (int i = 0; i < sidebar->cascadeView()->count(); ++i) sum += sidebar->cascadeView()->viewAt(i)->height();
  QCOMPARE(double(sidebar->cascadeView()->height()), sum - 1);

  // Unranked results (every document): no relevance section, the others one place up;
  // ranked ones bring it back at the top.
  CriterionRecord everything;
  everything.queryOperator = 12;
  // The criteria go straight into the query, so the search is started by hand instead of from the
  // query field.
  mTab->tabSearch()->query().setCriteria({everything}, false);
  mTab->performSearch();
  // The end of the search is not enough: the results must also be unranked and the sections filled
  // again before places are compared.
  QTRY_VERIFY_WITH_TIMEOUT(!mTab->tabSearch()->searchInProgress() && !mTab->tabSearch()->resultsAreRanked() &&
                               !sidebar->rootCats().empty(),
                           20000);
  QCOMPARE(sidebar->cascadeItemOffset(), 0);
  QCOMPARE(sidebar->cascadeView()->indexOfView(sidebar->relevanceView()), -1);
  QCOMPARE(sidebar->cascadeView()->viewAt(0), sidebar->rootCats()[0].sectionView);
  // The criterion would otherwise stay in the shared tab's query and change the searches that
  // follow.
  mTab->tabSearch()->query().setCriteria({}, false);
  QVERIFY(searchtest::SearchAndWaitForCategories(mTab, "lantern", "10 items found"));
  QCOMPARE(sidebar->cascadeItemOffset(), 1);
  QCOMPARE(sidebar->cascadeView()->viewAt(0), sidebar->relevanceView());

  // Nothing found: no category section is left.
  QVERIFY(searchtest::SearchFor(mTab, "zzzqqqnothing", "No item found") ||
          searchtest::WaitFor([&] { return mTab->resultCountField()->text() == "No item found"; }, 20000));
  // The count text and the sections need not change at the same moment, so the sections are waited
  // for separately.
  QTRY_VERIFY_WITH_TIMEOUT(sidebar->rootCats().empty(), 20000);
  // The offset is 1 with a relevance section and 0 without, so this holds in either state.
  QCOMPARE(sidebar->cascadeView()->count(), sidebar->cascadeItemOffset());
}

// Selects, deselects and clears rows of one section and reads the recorder after each step. Each
// user action must end in exactly one refinement, after all its filter changes.
void CategoriesSidebarTest::twoSelectedRowsAddBothFiltersAndRefineOnce() {
  CategoriesController* sidebar = mTab->categoriesController();
  const RootCat* extensions = sidebar->rootCatForKey(kExtension);
  QVERIFY(extensions);
  const QModelIndex txt = RowNamed(extensions, "txt");
  const QModelIndex csv = RowNamed(extensions, "csv");
  QVERIFY(txt.isValid() && csv.isValid());
  // Sorting the rows twice and reading the dates' labels meanwhile leaves the sections' rows
  // usable (the sidebar reads the engine's tree only when it refreshes).
  ResultSorter* sorter = mTab->resultViews()->resultSorter();
  sorter->sortByColumnID("name", false, true);
  QCOMPARE(sidebar->dateRange()->labelForDateCategoryIndex(0, false), QString("Today"));
  sorter->sortByColumnID("rank", true, true);
  QCOMPARE(sidebar->dateRange()->labelForDateCategoryIndex(0, false), QString("Today"));
  searchtest::RecordingCategoryCalls calls;
  // Both rows go into one selection, so the table reports one change; two separate select() calls
  // would report two and refine twice.
  QItemSelection both(txt, txt);
  both.select(csv, csv);
  extensions->table->selectionModel()->select(both, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  QCOMPARE(calls.calls, (QStringList{"add !QVCategoryKind!Extension!txt!", "add !QVCategoryKind!Extension!csv!", "refine"}));
  // Extensions add up: four txt files and one csv file give five results.
  QCOMPARE(Names(mTab->matches()), (QStringList{"four.csv", "nine.txt", "one.txt", "ten.txt", "two.txt"}));
  QCOMPARE(mTab->resultCountField()->text(), QString("5 items found"));
  // The refresh shows the engine's filters: both rows selected, the section open.
  extensions = sidebar->rootCatForKey(kExtension);
  QCOMPARE(extensions->table->selectionModel()->selectedRows().size(), 2);
  QVERIFY(extensions->sectionView->expanded());

  // A click on a selected row deselects it alone: its filter goes, one refinement.
  calls.calls.clear();
  // Looked up in the refreshed section, since the click needs the row's present position.
  const QModelIndex csvNow = RowNamed(extensions, "csv");
  // No modifier key is held, yet txt stays selected: a plain click toggles its row instead of
  // replacing the selection.
  QTest::mouseClick(extensions->table->viewport(), Qt::LeftButton, {},
                    extensions->table->visualRect(csvNow).center() + QPoint(20, 0));
  QCOMPARE(calls.calls, (QStringList{"remove !QVCategoryKind!Extension!csv!", "refine"}));
  QCOMPARE(Names(mTab->matches()), (QStringList{"nine.txt", "one.txt", "ten.txt", "two.txt"}));

  // A click on the section's header clears its selection: every filter goes.
  calls.calls.clear();
  RootCatView* header = sidebar->rootCatForKey(kExtension)->sectionView;
  // The section view holds both header and content; a point 8 pixels from the top falls on the
  // header.
  QTest::mouseClick(header, Qt::LeftButton, {}, QPoint(60, 8));
  QCOMPARE(calls.calls, (QStringList{"remove !QVCategoryKind!Extension!txt!", "refine"}));
  QCOMPARE(mTab->matches()->rowCount(), 10);
  // With rows selected, the header click clears them and does not fold the section.
  QVERIFY(sidebar->rootCatForKey(kExtension)->sectionView->expanded());
  // Never a new query.
  QVERIFY(!calls.calls.join(' ').contains("search"));
}

// The browser holds at most one location filter here: clicking another folder replaces it, and
// clicking the same one removes it. Real mouse clicks are sent, so the column views' own handling
// is covered too.
void CategoriesSidebarTest::aClickInTheLocationsBrowserMakesItTheOnlyLocationFilter() {
  CategoriesController* sidebar = mTab->categoriesController();
  const RootCat* locations = sidebar->rootCatForKey(kLocation);
  QVERIFY(locations);
  QColumnView* browser = sidebar->locationBrowser();
  QCOMPARE(locations->sectionView->contentView()->findChild<QColumnView*>(), browser);
  // The lambda below uses this model through all the clicks, so the case relies on the browser
  // keeping it across refreshes.
  QAbstractItemModel* model = browser->model();
  QCOMPARE(model->rowCount(), 2);
  // Clicks the top row of a folder. Returns false when the row is missing, its tool tip is not the
  // full path, or no visible column shows it.
  auto clickLocation = [&](const QString& folder) {
    for (int row = 0; row < model->rowCount(); ++row) {
      const QModelIndex index = model->index(row, 0);
      // The label goes on with " (" after the name; matching that too keeps "north" from also
      // matching a longer name such as "northern (2)".
      if (!index.data().toString().startsWith(folder + " (")) continue;
      if (index.data(Qt::ToolTipRole).toString() != mDocs + "/" + folder) return false;
      QAbstractItemView* column = nullptr;
      // A column view has one child view per column, all on the same model. The right one is
      // visible and has the row's parent as its root.
      for (QAbstractItemView* view : browser->findChildren<QAbstractItemView*>())
        if (view != browser && view->model() == model && view->isVisible() && view->rootIndex() == index.parent())
          column = view;
      if (!column) return false;
      // Scrolled into view first, as the rectangle of a row outside the viewport could not be
      // clicked.
      column->scrollTo(index);
      QTest::mouseClick(column->viewport(), Qt::LeftButton, {}, column->visualRect(index).center());
      return true;
    }
    return false;
  };
  searchtest::RecordingCategoryCalls calls;
  QVERIFY(clickLocation("north"));
  QCOMPARE(calls.calls, (QStringList{"add " + mDocs + "/north", "refine"}));
  QCOMPARE(Names(mTab->matches()), (QStringList{"four.csv", "one.txt", "three.md", "two.txt"}));
  calls.calls.clear();
  QVERIFY(clickLocation("south"));
  // The old filter is removed before the new one is added, and a single refinement covers both.
  QCOMPARE(calls.calls, (QStringList{"remove " + mDocs + "/north", "add " + mDocs + "/south", "refine"}));
  // The ten results split into four under north and six under south.
  QCOMPARE(mTab->matches()->rowCount(), 6);
  // A click on the filtering location turns the locations off.
  calls.calls.clear();
  QVERIFY(clickLocation("south"));
  QCOMPARE(calls.calls, (QStringList{"remove " + mDocs + "/south", "refine"}));
  QCOMPARE(mTab->matches()->rowCount(), 10);
}

// Runs the locations as an outline, where a child's filter depends on its parent row being open,
// then tries the All/Any button on two folders. The browser form is restored at the end for the
// cases that follow.
void CategoriesSidebarTest::closingALocationRowTakesItsChildsFilterAway() {
  CategoriesController* sidebar = mTab->categoriesController();
  // The locations as an outline: the section is built anew, with the form's pop-up.
  const QPointer<RootCatView> browserSection = sidebar->rootCatForKey(kLocation)->sectionView;
  // The record has a table only in the outline form, so a null table tells that the browser is in
  // use.
  QVERIFY(!sidebar->rootCatForKey(kLocation)->table);
  sidebar->setLocationBrowserForm(false);
  QVERIFY(sidebar->rootCatForKey(kLocation)->table);
  QVERIFY(!browserSection);
  // The button that switches forms has to move into the new section, or it would be lost with the
  // old one.
  QCOMPARE(sidebar->locationMenuButton()->parentWidget(), sidebar->rootCatForKey(kLocation)->sectionView);

  QVERIFY(searchtest::SearchAndWaitForCategories(mTab, "estuary", "2 items found"));
  const RootCat* locations = sidebar->rootCatForKey(kLocation);
  QCOMPARE(RowTexts(locations), (QStringList{"north", "south"}));
  QModelIndex south = RowNamed(locations, "south");
  QVERIFY(locations->model->hasChildren(south));
  locations->table->expand(south);
  const QModelIndex deep = locations->model->index(0, 0, south);
  QCOMPARE(deep.data().toString(), QString("deep"));
  // Measured with "south" open, so the later comparison also shows that the refresh kept the extra
  // row.
  const int sectionHeight = locations->sectionView->height();

  searchtest::RecordingCategoryCalls calls;
  locations->table->selectionModel()->select(deep, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  QCOMPARE(calls.calls, (QStringList{"add " + mDocs + "/south/deep", "refine"}));
  QCOMPARE(Names(mTab->matches()), QStringList{"eleven.txt"});
  // This title may be updated after the results, so it is waited for while the results are
  // compared at once.
  QTRY_VERIFY(sidebar->relevanceView()->title().startsWith("1 item, by Relevance"));
  // The refresh keeps the row open (the engine knows) with its child selected.
  locations = sidebar->rootCatForKey(kLocation);
  south = RowNamed(locations, "south");
  QVERIFY(locations->table->isExpanded(south));
  QCOMPARE(locations->table->selectionModel()->selectedRows().size(), 1);
  QCOMPARE(locations->sectionView->height(), sectionHeight);

  // Closing the row: its child's filter goes, and the row stays closed.
  calls.calls.clear();
  // A filter on a hidden row could be neither seen nor switched off, so closing the parent has to
  // remove it.
  locations->table->collapse(south);
  QCOMPARE(calls.calls, (QStringList{"remove " + mDocs + "/south/deep", "refine"}));
  QCOMPARE(mTab->matches()->rowCount(), 2);
  locations = sidebar->rootCatForKey(kLocation);
  QVERIFY(!locations->table->isExpanded(RowNamed(locations, "south")));
  // Only north and south are left; an open south would make three rows.
  QCOMPARE(locations->table->visibleRowCount(), 2);

  // Two filtering locations: the All/Any button; all (no file lies in both), then any.
  calls.calls.clear();
  QItemSelection both(RowNamed(locations, "north"), RowNamed(locations, "north"));
  both.select(RowNamed(locations, "south"), RowNamed(locations, "south"));
  locations->table->selectionModel()->select(both, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  // The recorder was cleared just before, so this counts the refinements of the double selection
  // alone.
  QCOMPARE(calls.calls.filter("refine").size(), 1);
  locations = sidebar->rootCatForKey(kLocation);
  QVERIFY(locations->sectionView->operatorButtonShown());
  QCOMPARE(locations->sectionView->operatorButton()->text(), QString("All"));
  QCOMPARE(mTab->matches()->rowCount(), 0);
  // Switching the operator refines again with the same two filters: none of the two files lies in
  // both folders, and either folder will do for "Any".
  locations->sectionView->operatorButton()->click();
  locations = sidebar->rootCatForKey(kLocation);
  QCOMPARE(locations->sectionView->operatorButton()->text(), QString("Any"));
  QCOMPARE(mTab->matches()->rowCount(), 2);
  QCOMPARE(calls.calls.filter("refine").size(), 2);
  locations->table->clearSelection();

  sidebar->setLocationBrowserForm(true);
  QVERIFY(!sidebar->rootCatForKey(kLocation)->table);
}

// The slider works on the base-10 logarithm of the number of results, and the limit is a rounded
// form of that number. The text follows every move, while the search waits for the moves to end.
void CategoriesSidebarTest::theRelevanceSliderSetsTheLimitOnce() {
  CategoriesController* sidebar = mTab->categoriesController();
  RelevancePane* pane = sidebar->relevance()->pane();
  // Wide enough that every position in use has a pixel of its own.
  pane->slider()->resize(4000, pane->slider()->height());
  // The rounding gets coarser as the number grows: 150 stays, 1234 becomes 1200 and 2600 becomes
  // 3000. At 12000 the limit is 0, which means no limit.
  struct Case {
    double n;
    int32_t limit;
    const char* text;
  } const cases[] = {{150, 150, "150 most relevant items"},
                     {1234, 1200, "1,200 most relevant items"},
                     {2600, 3000, "3,000 most relevant items"},
                     {12000, 0, "Show all items"}};
  for (const Case& c : cases) QCOMPARE(sidebar->relevance()->calcMaxResults(float(std::log10(c.n))), c.limit);

  searchtest::RecordingCategoryCalls calls;
  // A drag over several values runs one search, with the last one.
  for (const Case& c : cases) {
    pane->setValue(float(std::log10(c.n)));
    QCOMPARE(pane->field()->text(), QString(c.text));
  }
  // The loop ended on "Show all items", so going back to 1234 makes the last value distinct: a
  // search with 0 would show that an earlier one was used.
  pane->setValue(float(std::log10(1234.0)));
  QTRY_COMPARE_WITH_TIMEOUT(calls.calls.filter("search").size(), 1, 10000);
  QCOMPARE(calls.calls.filter("search"), QStringList{"search 1200"});
  QCOMPARE(mTab->tabSearch()->maxResults(), 1200u);
  // The first search must end before the slider moves again, so that the two searches do not
  // overlap.
  QTRY_VERIFY_WITH_TIMEOUT(!mTab->tabSearch()->searchInProgress(), 20000);
  // All results: 0 to the engine.
  pane->setValue(pane->maximum());
  QTRY_COMPARE_WITH_TIMEOUT(calls.calls.filter("search").size(), 2, 10000);
  QCOMPARE(calls.calls.filter("search").last(), QString("search 0"));
  QTRY_VERIFY_WITH_TIMEOUT(!mTab->tabSearch()->searchInProgress(), 20000);
  QCOMPARE(pane->field()->text(), QString("Show all items"));
}

// Buckets are numbered from the most recent, while the sliders and the histogram run from oldest
// on the left to newest on the right. With four buckets, slider value v therefore stands for
// bucket 3 - v. Each range change becomes pending first, so the case waits for it before it reads
// filters or results.
void CategoriesSidebarTest::theDateRangeNarrowsToItsBuckets() {
  CategoriesController* sidebar = mTab->categoriesController();
  DateSection* dates = sidebar->dateSection();
  HistoView* histo = dates->histoView();
  QTRY_VERIFY_WITH_TIMEOUT(!sidebar->dateRange()->pending(), 5000);
  // Four buckets: today (3), three days ago (2), two months ago (2), two years ago (3).
  std::vector<QVCategoryRef> buckets;
  QList<int> counts;
  // The last two outputs are not wanted here and are passed as null.
  sidebar->dateRange()->collectDateCategories(&buckets, &counts, nullptr, nullptr);
  QCOMPARE(counts, (QList<int>{3, 2, 2, 3}));
  QCOMPARE(dates->slider1()->maximum(), 3);
  QCOMPARE(dates->slider2()->value(), 3);
  // -1 means that no range is selected.
  QCOMPARE(histo->selectedFrom(), -1);

  // Hover text: its name, count and relevance.
  const CategoryItem::Infos today = CategoryItem::subcategoryInfos(buckets[0]);
  // The real relevance varies with the index, so the label is compared with a text built from the
  // bucket's own value; the next line checks the rounding, 0.256 to 26 %.
  QCOMPARE(sidebar->dateRange()->labelForDateCategoryIndex(0, true), HistoView::hoverText("Today", 3, today.relevance));
  QCOMPARE(HistoView::hoverText("Today", 3, 0.256), QString("Today\n3 items (relative cumulated relevance = 26 %)"));
  // An index past the end is held to the last bucket, so 99 gives the label of bucket 3.
  QCOMPARE(sidebar->dateRange()->labelForDateCategoryIndex(99, false), QString("2 years ago"));

  // Dragging from the right end to the left end: start 0, current n - 1; the whole range is no
  // filter.
  QSignalSpy drags(histo, &HistoView::histoAction);
  searchtest::RecordingCategoryCalls calls;
  const int y = histo->height() / 2;
  // The rightmost pixel lies in bucket 0, today, and x = 1 lies in bucket 3, the oldest.
  QTest::mousePress(histo, Qt::LeftButton, {}, QPoint(histo->width() - 1, y));
  QTest::mouseMove(histo, QPoint(1, y));
  QTest::mouseRelease(histo, Qt::LeftButton, {}, QPoint(1, y));
  QVERIFY(drags.size() >= 2);
  QCOMPARE(drags.last().at(0).toLongLong(), 0);
  QCOMPARE(drags.last().at(1).toLongLong(), 3);
  QTRY_VERIFY_WITH_TIMEOUT(!sidebar->dateRange()->pending(), 5000);
  // Neither a filter nor a refinement, as a range over all buckets leaves nothing out.
  QCOMPARE(calls.calls, QStringList());
  QCOMPARE(mTab->matches()->rowCount(), 10);

  // Both sliders on one bucket: exactly its documents, and a range is set.
  dates->slider1()->setValue(1);
  dates->slider2()->setValue(1);
  QVERIFY(sidebar->dateRange()->pending());
  QTRY_VERIFY_WITH_TIMEOUT(!sidebar->dateRange()->pending(), 5000);
  QCOMPARE(calls.calls, (QStringList{"add !QVCategoryKind!AgeFlat!2MonthsAgo!", "refine"}));
  QCOMPARE(Names(mTab->matches()), (QStringList{"seven.json", "six.xml"}));
  QVERIFY(sidebar->hasDatesSelected());
  QCOMPARE(sidebar->dateSection()->histoView()->selectedFrom(), 2);
  QCOMPARE(sidebar->dateSection()->histoView()->selectedTo(), 2);
  QCOMPARE(dates->text1()->text(), QString("2 months ago"));
  // Picker 1 shows the bucket's first day, picker 2 its last.
  const CategoryItem::Infos months = CategoryItem::subcategoryInfos(
      sidebar->rootCatForKey(kAge)->rootItem->categoryRef() ? QVGetSubcategory(sidebar->rootCatForKey(kAge)->rootItem->categoryRef(), 2)
                                                            : nullptr);
  QCOMPARE(dates->picker1()->date(), QDateTime::fromSecsSinceEpoch(months.firstSecond).date());
  // endSecond is the first second after the bucket, so a day is taken off: a bucket ending at
  // midnight on 1 April shows 31 March.
  QCOMPARE(dates->picker2()->date(), QDateTime::fromSecsSinceEpoch(months.endSecond).date().addDays(-1));

  // Two buckets dragged on the histogram: both.
  calls.calls.clear();
  // Each bucket is a quarter of the width. On a histogram 400 wide, the press at x = 350 is in the
  // middle of bucket 0 and the move to 250 in the middle of bucket 1.
  const double column = double(histo->width()) / 4;
  QTest::mousePress(histo, Qt::LeftButton, {}, QPoint(int(column * 3.5), y));  // bucket 0
  QTest::mouseMove(histo, QPoint(int(column * 2.5), y));                        // bucket 1
  QTest::mouseRelease(histo, Qt::LeftButton, {}, QPoint(int(column * 2.5), y));
  QTRY_VERIFY_WITH_TIMEOUT(!sidebar->dateRange()->pending(), 5000);
  // Three documents of today and two from three days ago; the earlier range is replaced, so the
  // files from two months ago are gone.
  QCOMPARE(Names(mTab->matches()), (QStringList{"five.log", "four.csv", "one.txt", "three.md", "two.txt"}));

  // While a range is set, the button and the menu item that clear it are offered.
  QVERIFY(!dates->deselectButton()->isHidden());
  {
    // The caller owns the menu, so it is held by a unique_ptr and deleted at the end of the block.
    std::unique_ptr<QMenu> menu(histo->contextMenu());
    const QList<QAction*> items = menu->actions();
    QVERIFY(items.first()->isEnabled());
    int checked = 0;
    for (QAction* item : items) checked += item->isChecked() ? 1 : 0;
    QCOMPARE(checked, 1);
  }

  // A double click clears the range: every date filter goes.
  calls.calls.clear();
  QSignalSpy clears(histo, &HistoView::histoDeselect);
  // A double click also sends ordinary press and release events, which must not leave a new range
  // behind; x = 5 lies in the oldest bucket.
  QTest::mouseDClick(histo, Qt::LeftButton, {}, QPoint(5, y));
  QCOMPARE(clears.size(), 1);
  QTRY_VERIFY_WITH_TIMEOUT(!sidebar->dateRange()->pending(), 5000);
  QCOMPARE(mTab->matches()->rowCount(), 10);
  QVERIFY(!sidebar->hasDatesSelected());
  QCOMPARE(histo->selectedFrom(), -1);
  QVERIFY(dates->deselectButton()->isHidden());
  // The first item is the one that clears the range. The menu is a temporary, deleted when this
  // statement ends.
  QVERIFY(!std::unique_ptr<QMenu>(histo->contextMenu())->actions().first()->isEnabled());
  // The recorder writes a query as "search" and its limit, so this shows that clearing the range
  // only refined the results.
  QVERIFY(!calls.calls.join(' ').contains("search"));
}

QUORVAL_QTEST_MAIN(CategoriesSidebarTest)
#include "CategoriesSidebar_test.moc"
