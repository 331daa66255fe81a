// Screenshots of a search tab with its categories sidebar over a real index: the relevance
// limit, the dates histogram with a range, the locations browser with a location chosen, the
// extensions and kinds. Kept in build/screenshots/.
#include <QColumnView>
#include <QScrollBar>
#include <QSlider>
#include <QTest>

#include "CategoriesFixture.h"
#include "qtestsupport/QtTestEnvironment.h"
#include "search/CascadeView.h"
#include "search/CategoriesDateRange.h"
#include "search/DateSection.h"
#include "search/SearchSourceList.h"
#include "search/SearchTabLayout.h"
#include "search/SearchWindow.h"
#include "shell/SearchCenterController.h"

// Indexes a small folder for real, searches it for "lantern" and saves pictures of the tab as its
// sidebar is narrowed. The states build on one another: the date range stays set when the location
// is chosen, and both are in force for the later pictures. Changes go in through the sidebar's own
// sliders and browser, and the waits between them let filters and painting settle before a picture
// is taken.
class CategoriesSidebarScreenshotTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void sidebarOverARealIndex() {
    const QString docs = qtestsupport::TestRoot() + "/docs";
    QVERIFY(searchtest::WriteCategoryFiles(docs));
    SearchCenterController shell;
    QVCollectionRef collection = searchtest::LaunchIndexingFolder(shell, docs);
    QVERIFY(collection);
    QTRY_VERIFY_WITH_TIMEOUT(searchtest::IndexedAtLeast(collection, 12), 120000);
    SearchWindow::installFactory();
    // Set before the window exists, so that its sections take their final heights at once and no
    // picture catches them half way.
    UserDefaults::standardUserDefaults().setDouble("CategoriesAnimationDuration", 0.0);
    UserDefaults::standardUserDefaults().setDouble("browserLayoutSourcesSize", 300.0);
    {
      SearchWindow window;
      window.resize(1120, 820);
      window.showWindow();
      SearchTab* tab = window.tabAt(0);
      QVERIFY(tab);
      QTRY_VERIFY_WITH_TIMEOUT(!tab->sourceList()->checkedSources().empty(), 20000);
      QVERIFY(searchtest::SearchAndWaitForCategories(tab, "lantern", "10 items found"));
      CategoriesController* sidebar = tab->categoriesController();
      QTest::qWait(300);
      QUORVAL_VERIFY_PICTURE(qtestsupport::SaveScreenshot(&window, "search_categories_sidebar"));

      // A date range (the two most recent buckets) and a location.
      DateSection* dates = sidebar->dateSection();
      // Slider values run opposite to bucket indexes: with four buckets the maximum is 3, so the
      // values 3 and 2 stand for buckets 0 and 1.
      dates->slider1()->setValue(dates->slider1()->maximum());
      dates->slider2()->setValue(dates->slider2()->maximum() - 1);
      // Slider moves are applied after a delay; the location is chosen only once the date filter
      // is in place.
      QTRY_VERIFY_WITH_TIMEOUT(!sidebar->dateRange()->pending(), 5000);
      QColumnView* browser = sidebar->locationBrowser();
      const QModelIndex first = browser->model()->index(0, 0);
      // No mouse is used here, so the row is selected first and the browser's action is then
      // called with the same index.
      browser->selectionModel()->select(first, QItemSelectionModel::ClearAndSelect);
      sidebar->locationsBrowserAction(first);
      QTest::qWait(300);
      QUORVAL_VERIFY_PICTURE(qtestsupport::SaveScreenshot(&window, "search_categories_narrowed"));
      QUORVAL_VERIFY_PICTURE(qtestsupport::SaveScreenshot(sidebar->sidebarView(), "search_categories_sidebar_only"));
      // Its lower sections (the extensions and kinds).
      QScrollBar* scroll = sidebar->sidebarView()->verticalScrollBar();
      scroll->setValue(scroll->maximum());
      QTest::qWait(200);
      QUORVAL_VERIFY_PICTURE(qtestsupport::SaveScreenshot(sidebar->sidebarView(), "search_categories_sidebar_lower"));
    }
    // The block above has ended, so the window is already destroyed when the shell shuts down.
    shell.applicationWillTerminate();
  }
};

QUORVAL_QTEST_MAIN(CategoriesSidebarScreenshotTest)
#include "CategoriesSidebar_screenshot_test.moc"
