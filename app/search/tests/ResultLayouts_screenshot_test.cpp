// Pictures of the three result layouts under a real X server, over a real index whose rows
// have excerpts with the search word in bold: the multi-column table with its excerpt
// column, the compact list in layout 2 with two excerpt lines, and the compact list in
// layout 1 (two name lines) with two excerpt lines. Kept in build/screenshots/ to be looked
// at; each picture must exist and be an image of the window's size.
#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QPalette>
#include <QFile>
#include <QHeaderView>
#include <QHelpEvent>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QToolTip>

#include "LocalIndexFixture.h"
#include "qtestsupport/QtTestEnvironment.h"
#include "search/CompositeLayoutTag.h"
#include "search/MatchesColumnChooser.h"
#include "search/MatchesModel.h"
#include "search/SearchSourceList.h"
#include "search/SearchTab.h"
#include "search/SearchTabLayout.h"
#include "search/SearchWindow.h"
#include "toolkit/FileTags.h"

namespace {
bool AllExcerptsArrived(MatchesModel* model) {
  const int rows = std::min(model->rowCount(), 12);
  for (int row = 0; row < rows; ++row)
    if (!model->data(model->index(row, MatchesModel::ExcerptColumn), MatchesModel::ExcerptRole).isValid()) return false;
  return rows > 0;
}
}  // namespace

class ResultLayoutsScreenshotTest : public QObject {
  Q_OBJECT
private slots:
  void threeLayouts();

private:
  void shoot(QWidget* window, const QString& name);
};

void ResultLayoutsScreenshotTest::shoot(QWidget* window, const QString& name) {
  QTest::qWait(300);
  const QString path = qtestsupport::SaveScreenshot(window, name);
  QUORVAL_VERIFY_PICTURE(path);
  QCOMPARE(QImage(path).size(), window->size() * window->devicePixelRatio());
}

void ResultLayoutsScreenshotTest::threeLayouts() {
  // The private data folders see the system's MIME types and icon themes: rows show their icons.
  const QString dataDirs = qgetenv("XDG_DATA_DIRS");
  QVERIFY(QFileInfo(dataDirs + "/mime").isDir());  // the test environment links it
  QVERIFY(QFile::link("/usr/share/icons", dataDirs + "/icons"));
  const QString docs = qtestsupport::TestRoot() + "/docs";
  const char* sentences[] = {
      "The lighthouse keeper climbs the stairs every evening to light the great lamp above the bay.",
      "Ships pass the lighthouse at night; the keeper writes their names in the log book.",
      "Storm warnings reached the lighthouse early, and the keeper checked the fog horn twice.",
      "Gulls nest on the rocks below the lighthouse where the tide leaves pools of sea water.",
      "A visitor asked whether the lighthouse still needs a keeper now that the lamp is automatic.",
      "Old maps mark the lighthouse with a small star; sailors trusted it more than the charts.",
  };
  QVERIFY(QDir().mkpath(docs));
  for (int i = 0; i < 18; ++i) {
    QFile f(QString("%1/%2 keeper notes %3.txt").arg(docs, i % 2 ? "Harbour" : "Cliff").arg(i + 1));
    QVERIFY(f.open(QIODevice::WriteOnly));
    // One sentence a line: an excerpt across the line break shows a space there.
    f.write(QString("%1\n%2\n").arg(sentences[i % 6], sentences[(i + 1) % 6]).toUtf8());
    f.close();
    if (i % 5 == 0) FileTags::write(f.fileName(), {"Red"});
  }
  SearchCenterController shell;
  SearchWindow::installFactory();
  QVCollectionRef collection = searchtest::LaunchIndexingFolder(shell, docs);
  QVERIFY(collection);
  QTRY_VERIFY_WITH_TIMEOUT(searchtest::IndexedAtLeast(collection, 18), 120000);

  UserDefaults::standardUserDefaults().setInteger("browserLayoutMode", SearchTabLayout::kVerticalLayout);
  UserDefaults::standardUserDefaults().setInteger("resultTableMode", SearchTabLayout::kMultiColumnTable);
  SearchWindow window;
  window.showWindow();
  window.resize(1280, 800);
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  SearchTab* tab = window.tabAt(0);
  QTRY_VERIFY_WITH_TIMEOUT(!tab->sourceList()->checkedSources().empty(), 10000);
  tab->queryField()->setText("lighthouse keeper");
  QTest::keyClick(tab->queryField(), Qt::Key_Return);
  QTRY_COMPARE_WITH_TIMEOUT(tab->resultCountField()->text(), QString("18 items found"), 30000);
  QTRY_VERIFY_WITH_TIMEOUT(AllExcerptsArrived(tab->matches()), 20000);
  tab->matchesTable()->setFocus();
  tab->matchesTable()->selectRow(1);
  shoot(&window, "results-multicolumn-excerpts");

  SearchTabLayout* layout = tab->layoutManager();
  layout->compactTable();
  layout->resultStack()->compositeLayoutTag()->compositeChangeLines(22);
  QTRY_VERIFY_WITH_TIMEOUT(AllExcerptsArrived(tab->matches()), 20000);
  shoot(&window, "results-compact-layout2-two-excerpt-lines");

  layout->resultStack()->compositeLayoutTag()->compositeChangeLines(12);
  shoot(&window, "results-compact-layout1-two-name-lines");

  // The layout menu open over the list, then a row's tooltip (whole-screen pictures).
  QToolButton* button = layout->resultStack()->compositeLayoutTag()->button();
  QMenu* menu = button->menu();
  menu->popup(button->mapToGlobal(QPoint(0, 0)) - QPoint(0, menu->sizeHint().height()));
  QVERIFY(QTest::qWaitForWindowExposed(menu));
  QTest::qWait(300);
  QUORVAL_VERIFY_PICTURE_IN(qtestsupport::SaveScreenShot("results-row-layout-menu"), qtestsupport::ScreenRegion(menu));
  menu->hide();
  window.activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(&window));
  QAbstractItemView* list = layout->resultStack()->compositeResultTable();
  const QRect row = list->visualRect(tab->matches()->index(2, 0));
  // The pointer over the row: a tooltip hides as soon as the pointer is elsewhere.
  QCursor::setPos(list->viewport()->mapToGlobal(row.center()));
  QTest::qWait(100);
  QHelpEvent help(QEvent::ToolTip, row.center(), list->viewport()->mapToGlobal(row.center()));
  QApplication::sendEvent(list->viewport(), &help);
  QTRY_VERIFY(QToolTip::isVisible());
  QTest::qWait(300);
  QUORVAL_VERIFY_PICTURE(qtestsupport::SaveScreenShot("results-row-tooltip"));
  QToolTip::hideText();

  // A dark palette: the excerpt colours follow it (white at half and three quarters).
  QPalette dark;
  dark.setColor(QPalette::Window, QColor(40, 40, 44));
  dark.setColor(QPalette::WindowText, Qt::white);
  dark.setColor(QPalette::Base, QColor(30, 30, 33));
  dark.setColor(QPalette::AlternateBase, QColor(38, 38, 42));
  dark.setColor(QPalette::Text, Qt::white);
  dark.setColor(QPalette::Button, QColor(50, 50, 55));
  dark.setColor(QPalette::ButtonText, Qt::white);
  dark.setColor(QPalette::Highlight, QColor(42, 110, 200));
  dark.setColor(QPalette::HighlightedText, Qt::white);
  const QPalette light = QApplication::palette();
  QApplication::setPalette(dark);
  layout->resultStack()->compositeLayoutTag()->compositeChangeLines(22);
  QTest::qWait(400);  // the excerpt colours follow 0.1 s after the palette
  shoot(&window, "results-compact-layout2-dark");
  QApplication::setPalette(light);
  QTest::qWait(200);

  // The multi-column table's column menu.
  layout->multiColumnTable();
  QHeaderView* header = tab->matchesTable()->horizontalHeader();
  QMenu* columns = layout->resultStack()->columnChooser()->columnsMenu(header);
  columns->popup(header->mapToGlobal(QPoint(header->sectionPosition(MatchesModel::SizeColumn), header->height())));
  QVERIFY(QTest::qWaitForWindowExposed(columns));
  QTest::qWait(300);
  QUORVAL_VERIFY_PICTURE_IN(qtestsupport::SaveScreenShot("results-columns-menu"), qtestsupport::ScreenRegion(columns));
  columns->hide();
  delete columns;
  shell.applicationWillTerminate();
}

QUORVAL_QTEST_MAIN(ResultLayoutsScreenshotTest)
#include "ResultLayouts_screenshot_test.moc"
