// A new tab of a search window lays its panes out as the window's current tab has them: the
// sources pane and the results as wide (and the preview as tall or wide) as in the tab it
// opens beside, whether the user moved a divider there or not.
#include <QTabWidget>
#include <QTest>

#include "qtestsupport/QtTestEnvironment.h"
#include "search/SearchTab.h"
#include "search/SearchTabLayout.h"
#include "search/SearchWindow.h"
#include "toolkit/BetterSplitView.h"
#include "toolkit/UserDefaults.h"

class NewTabLayoutTest : public QObject {
  Q_OBJECT
private slots:
  void aNewTabTakesTheCurrentTabsWidths_data();
  void aNewTabTakesTheCurrentTabsWidths();
};

void NewTabLayoutTest::aNewTabTakesTheCurrentTabsWidths_data() {
  QTest::addColumn<int>("layout");
  QTest::addColumn<int>("sourcesWidth");  // 0: as the tab laid itself out
  QTest::newRow("tall") << int(SearchTabLayout::kVerticalLayout) << 0;
  QTest::newRow("tall, sources moved") << int(SearchTabLayout::kVerticalLayout) << 190;
  QTest::newRow("wide") << int(SearchTabLayout::kHorizontalLayout) << 0;
  QTest::newRow("wide, sources moved") << int(SearchTabLayout::kHorizontalLayout) << 320;
}

void NewTabLayoutTest::aNewTabTakesTheCurrentTabsWidths() {
  QFETCH(int, layout);
  QFETCH(int, sourcesWidth);
  UserDefaults::standardUserDefaults().setInteger("browserLayoutMode", layout);
  SearchWindow window;
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  SearchTab* first = window.tabAt(0);
  QCOMPARE(first->layoutManager()->layout(), layout);
  BetterSplitView* firstMain = first->layoutManager()->mainSplitView();
  BetterSplitView* firstSecondary = first->layoutManager()->secondarySplitView();
  // The sources pane: the main split's first pane in the tall layout, the secondary's in the wide.
  BetterSplitView* firstSources = layout == SearchTabLayout::kVerticalLayout ? firstMain : firstSecondary;
  if (sourcesWidth > 0) {
    firstSources->setPosition(sourcesWidth, 0);  // as a drag of the divider leaves it
    QCOMPARE(firstSources->sizes().front(), sourcesWidth);
  }
  QApplication::processEvents();
  // The widths side by side; the second tab's page is shorter by the tab bar that now shows.
  auto across = [](BetterSplitView* split) {
    QList<int> sizes = split->sizes();
    if (split->orientation() == Qt::Vertical) sizes = {sizes.back() == 0 ? 0 : 1};  // the preview shown or not
    return sizes;
  };
  const QList<int> firstAcross[] = {across(firstMain), across(firstSecondary)};

  SearchTab* second = window.createNewTabAndSelect(true);
  QTRY_VERIFY(second->isVisible());
  QApplication::processEvents();
  QCOMPARE(across(second->layoutManager()->mainSplitView()), firstAcross[0]);
  QCOMPARE(across(second->layoutManager()->secondarySplitView()), firstAcross[1]);
  QUORVAL_VERIFY_PICTURE(qtestsupport::SaveScreenshot(
                              &window, QString("new-tab-%1").arg(QTest::currentDataTag()).replace(", ", "-").replace(' ', '-')));
  // And the first tab kept its own.
  window.tabs()->setCurrentWidget(first);
  QApplication::processEvents();
  QCOMPARE(across(firstMain), firstAcross[0]);
  QCOMPARE(across(firstSecondary), firstAcross[1]);
}

QUORVAL_QTEST_MAIN(NewTabLayoutTest)
#include "NewTabLayout_test.moc"
