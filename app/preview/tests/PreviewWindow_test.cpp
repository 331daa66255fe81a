// Preview windows: a document opened twice selects its tab (by file, by rows, never without
// either), closing the last tab closes the window, the tab bar hides for a single tab until
// "Show Tab Bar" (stored), the commands need two tabs, tab navigation wraps, and the class-wide
// list of windows follows their lives.
#include "preview/PreviewWindow.h"

#include <QTabBar>
#include <QTabWidget>
#include <QtTest>

#include "PdfFixture.h"
#include "preview/PdfHitHighlighter.h"
#include "preview/PreviewController.h"
#include "preview/PreviewHits.h"
#include "qtestsupport/QtTestEnvironment.h"
#include "toolkit/UserDefaults.h"

namespace {
QString Path(const QString& name) { return qtestsupport::TestRoot() + "/" + name; }

PreviewDocument File(const QString& name, int64_t source = 1, uint64_t document = 7) {
  PreviewDocument doc;
  doc.path = Path(name);
  doc.sourceID = source;
  doc.documentID = document;
  return doc;
}
}  // namespace

class PreviewWindowTest : public QObject {
  Q_OBJECT
private slots:
  void initTestCase();
  void init();
  void theSameDocumentSelectsItsTab();
  void closingTheLastTabClosesTheWindow();
  void theTabBarHidesForASingleTab();
  void tabNavigationWrapsAndNeedsTwoTabs();
  void theListOfWindowsFollowsTheirLives();
};

void PreviewWindowTest::initTestCase() {
  QVERIFY(pdftest::WritePdf(Path("a.pdf"), {{{{72, 100}, "the keeper of the lamp"}}}));
  QVERIFY(pdftest::WritePdf(Path("b.pdf"), {{{{72, 100}, "a ship and its keeper"}}}));
}

void PreviewWindowTest::init() {
  UserDefaults::standardUserDefaults().removeObjectForKey("hidePreviewTabBarForSingleTab");
}

void PreviewWindowTest::theSameDocumentSelectsItsTab() {
  PreviewWindow window;
  PreviewDocument a = File("a.pdf");
  a.initialSearchString = "keeper";
  PreviewTabController* first = window.openTab(nullptr, a);
  QVERIFY(window.isVisible());
  QTRY_VERIFY(first->previewController()->hits()->pdfHighlighter()->finished());
  QCOMPARE(window.windowTitle(), QString("a.pdf"));
  QCOMPARE(window.windowFilePath(), Path("a.pdf"));
  PreviewTabController* second = window.openTab(nullptr, File("b.pdf"));
  QVERIFY(second != first);
  QCOMPARE(window.tabCount(), 2);
  QCOMPARE(window.windowTitle(), QString("b.pdf"));

  // The same file of the same index: its tab again, searched with the new highlight string.
  PreviewDocument again = File("a.pdf");
  again.highlightSearchString = "lamp";
  QCOMPARE(window.openTab(nullptr, again), first);
  QCOMPARE(window.tabCount(), 2);
  QCOMPARE(window.selectedPreviewTabController(), first);
  QTRY_VERIFY(first->previewController()->hits()->pdfHighlighter()->finished());
  QCOMPARE(first->previewController()->searchWords().words().size(), size_t(1));
  QCOMPARE(first->previewController()->hits()->occurrences().size(), 1);
  // The same path of another index is another document.
  QVERIFY(window.openTab(nullptr, File("a.pdf", 2)) != first);
  QCOMPARE(window.tabCount(), 3);

  // Rows: an equal set selects; nothing named always adds a tab.
  PreviewDocument rows;
  rows.rows = QList<int>{1, 4};
  PreviewTabController* byRows = window.openTab(nullptr, rows);
  QCOMPARE(window.openTab(nullptr, rows), byRows);
  QCOMPARE(window.tabCount(), 4);
  window.openTab(nullptr, PreviewDocument());
  window.openTab(nullptr, PreviewDocument());
  QCOMPARE(window.tabCount(), 6);
}

void PreviewWindowTest::closingTheLastTabClosesTheWindow() {
  PreviewWindow window;
  window.openTab(nullptr, File("a.pdf"));
  window.openTab(nullptr, File("b.pdf"));
  // The close button of a tab, then the close command on the last one.
  emit window.tabView()->tabCloseRequested(0);
  QCOMPARE(window.tabCount(), 1);
  QVERIFY(window.isVisible());
  QCOMPARE(window.windowTitle(), QString("b.pdf"));
  window.closeTab();
  QTRY_VERIFY(!window.isVisible());
  // A window whose last tab goes by its close button closes as well.
  PreviewWindow other;
  other.openTab(nullptr, File("a.pdf"));
  emit other.tabView()->tabCloseRequested(0);
  QCOMPARE(other.tabCount(), 0);
  QTRY_VERIFY(!other.isVisible());
}

void PreviewWindowTest::theTabBarHidesForASingleTab() {
  PreviewWindow window;
  window.openTab(nullptr, File("a.pdf"));
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  QVERIFY(!window.tabView()->tabBar()->isVisible());
  window.validateMenuItems();
  QCOMPARE(window.showTabBarAction()->text(), QString("Show Tab Bar"));
  QVERIFY(window.showTabBarAction()->isEnabled());
  window.showTabBarAction()->trigger();
  QVERIFY(window.tabView()->tabBar()->isVisible());
  QCOMPARE(window.showTabBarAction()->text(), QString("Hide Tab Bar"));
  QCOMPARE(UserDefaults::standardUserDefaults().objectForKey("hidePreviewTabBarForSingleTab"),
           std::optional(CPropertyList::Bool(false)));
  window.showTabBarAction()->trigger();
  QVERIFY(!window.tabView()->tabBar()->isVisible());
  QVERIFY(UserDefaults::standardUserDefaults().boolForKey("hidePreviewTabBarForSingleTab"));
  // Two tabs: the bar shows, and the command is not offered.
  window.openTab(nullptr, File("b.pdf"));
  QVERIFY(window.tabView()->tabBar()->isVisible());
  QVERIFY(!window.showTabBarAction()->isEnabled());
  QCOMPARE(window.showTabBarAction()->text(), QString("Hide Tab Bar"));
}

void PreviewWindowTest::tabNavigationWrapsAndNeedsTwoTabs() {
  PreviewWindow window;
  window.openTab(nullptr, File("a.pdf"));
  for (QAction* action :
       {window.closeTabAction(), window.nextTabAction(), window.previousTabAction(), window.moveTabAction()})
    QVERIFY2(!action->isEnabled(), qPrintable(action->text()));
  QVERIFY(window.closeWindowAction()->isEnabled());  // Ctrl+W closes the one-tab window
  window.openTab(nullptr, File("b.pdf"));
  window.openTab(nullptr, File("a.pdf", 3));
  QVERIFY(window.closeTabAction()->isEnabled());
  QVERIFY(!window.closeWindowAction()->isEnabled());  // Ctrl+W is the tab's
  QCOMPARE(window.tabView()->currentIndex(), 2);
  window.nextTabAction()->trigger();
  QCOMPARE(window.tabView()->currentIndex(), 0);
  window.previousTabAction()->trigger();
  QCOMPARE(window.tabView()->currentIndex(), 2);
  window.previousTabAction()->trigger();
  QCOMPARE(window.tabView()->currentIndex(), 1);
}

void PreviewWindowTest::theListOfWindowsFollowsTheirLives() {
  const int before = PreviewWindow::count();
  auto first = std::make_unique<PreviewWindow>();
  auto second = std::make_unique<PreviewWindow>();
  QCOMPARE(PreviewWindow::count(), before + 2);
  QCOMPARE(PreviewWindow::controllerAtIndex(before), first.get());
  QCOMPARE(PreviewWindow::controllerAtIndex(before + 1), second.get());
  first.reset();
  QCOMPARE(PreviewWindow::count(), before + 1);
  QCOMPARE(PreviewWindow::controllerAtIndex(before), second.get());
  QVERIFY(!PreviewWindow::controllerAtIndex(before + 1));
}

QUORVAL_QTEST_MAIN(PreviewWindowTest)
#include "PreviewWindow_test.moc"
