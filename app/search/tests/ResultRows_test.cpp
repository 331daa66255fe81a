// What the result rows show over the real local indexer: each row's name, its folder as
// location and an excerpt with the search word in bold; only the rows on screen are asked
// of the engine, a row whose infos are missing is drawn empty and asked for again; the
// compact list's layout tags; the rows' tooltips, only in the active window; the value of a
// metadata attribute the search filters on leading the excerpt, and the title and author in
// the tooltip.
#include <QAbstractItemView>
#include <QApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QToolTip>

#include "LocalIndexFixture.h"
#include "qtestsupport/QtTestEnvironment.h"
#include "search/CompositeCell.h"
#include "search/CompositeLayoutTag.h"
#include "search/MatchesColumnChooser.h"
#include "search/MatchesModel.h"
#include "search/SearchSourceList.h"
#include "search/SearchTab.h"
#include "search/TabSearch.h"
#include "search/SearchTabLayout.h"
#include "search/SearchWindow.h"
#include "search/VisibleRowsRequester.h"
#include "shell/SearchCenterController.h"
#include "toolkit/FileTags.h"
#include "toolkit/UserDefaults.h"

namespace {
constexpr int kBulkFiles = 80;

void Search(SearchTab* tab, const QString& text) {
  tab->queryField()->setText(text);
  QTest::keyClick(tab->queryField(), Qt::Key_Return);
}

QStringList BoldParts(const FormattedExcerpt& excerpt) {
  QStringList parts;
  for (const FormattedExcerpt::Hit& hit : excerpt.hits) parts << excerpt.text.mid(hit.position, hit.length).toLower();
  return parts;
}

// The row of a file in the model, -1 when it is not listed.
int RowOf(MatchesModel* model, const QString& fileName) {
  for (int row = 0; row < model->rowCount(); ++row)
    if (model->pathAt(row).endsWith("/" + fileName)) return row;
  return -1;
}

bool AllExcerptsArrived(MatchesModel* model) {
  for (int row = 0; row < model->rowCount(); ++row)
    if (!model->data(model->index(row, MatchesModel::ExcerptColumn), MatchesModel::ExcerptRole).isValid()) return false;
  return model->rowCount() > 0;
}
}  // namespace

class ResultRowsTest : public QObject {
  Q_OBJECT
private slots:
  void initTestCase();
  void cleanupTestCase();
  void init();
  void rowsShowNameLocationAndExcerptWithBoldHits();
  void onlyTheRowsOnScreenAreAsked();
  void rowsWithMissingInfosDrawEmptyAndAreAsked();
  void compactLayoutsShowExcerptLines();
  void tooltipsTellTheFileOnlyInTheActiveWindow();
  void aFilteredAttributeLeadsTheExcerpt();

private:
  SearchTab* readyTab();

  std::unique_ptr<SearchCenterController> mShell;
  std::unique_ptr<SearchWindow> mWindow;
  QString mDocs;
};

void ResultRowsTest::initTestCase() {
  mDocs = qtestsupport::TestRoot() + "/docs";
  QVERIFY(searchtest::WriteTextFiles(
      mDocs,
      {
          {"lighthouse.txt", "the lighthouse keeper counts the gulls at dawn"},
          {"harbour.txt", "boats rest in the harbour below the lighthouse"},
          {"ann.html",
           "<html><head><title>Keeper notes</title><meta name=\"author\" content=\"Ann Lee\"></head>"
           "<body>notes on the quokkaberry harvest</body></html>"},
          {"page.html", "<html><head><title>page.html</title></head><body>a lighthouse on the page</body></html>"},
      }));
  QVERIFY(FileTags::write(mDocs + "/harbour.txt", {"Red"}));
  for (int i = 0; i < kBulkFiles; ++i) {
    QFile f(QString("%1/bulk%2.txt").arg(mDocs).arg(i, 2, 10, QChar('0')));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(QString("wombat number %1 in the list of rows").arg(i).toUtf8());
  }
  mShell = std::make_unique<SearchCenterController>();
  QVCollectionRef collection = searchtest::LaunchIndexingFolder(*mShell, mDocs);
  QVERIFY(collection);
  QTRY_VERIFY_WITH_TIMEOUT(searchtest::IndexedAtLeast(collection, 4 + kBulkFiles), 120000);
  SearchWindow::installFactory();
}

void ResultRowsTest::cleanupTestCase() {
  mWindow.reset();
  mShell->applicationWillTerminate();
  mShell.reset();
}

void ResultRowsTest::init() {
  UserDefaults::standardUserDefaults().setInteger("resultTableMode", SearchTabLayout::kMultiColumnTable);
  UserDefaults::standardUserDefaults().setInteger("browserLayoutMode", SearchTabLayout::kVerticalLayout);
  mWindow.reset();
}

SearchTab* ResultRowsTest::readyTab() {
  mWindow = std::make_unique<SearchWindow>();
  mWindow->showWindow();
  mWindow->resize(1100, 700);
  if (!QTest::qWaitForWindowExposed(mWindow.get())) return nullptr;
  SearchTab* tab = mWindow->tabAt(0);
  if (!tab) return nullptr;
  if (!QTest::qWaitFor([tab] { return !tab->sourceList()->checkedSources().empty(); }, 10000)) return nullptr;
  return tab;
}

void ResultRowsTest::rowsShowNameLocationAndExcerptWithBoldHits() {
  SearchTab* tab = readyTab();
  QVERIFY(tab);
  Search(tab, "lighthouse");
  QTRY_COMPARE_WITH_TIMEOUT(tab->resultCountField()->text(), QString("3 items found"), 30000);
  MatchesModel* model = tab->matches();
  // The excerpts come once the rows on screen were asked for with their excerpts.
  QTRY_VERIFY_WITH_TIMEOUT(AllExcerptsArrived(model), 20000);
  QStringList names;
  for (int row = 0; row < model->rowCount(); ++row) {
    names << model->index(row, MatchesModel::NameColumn).data().toString();
    QCOMPARE(model->index(row, MatchesModel::LocationColumn).data().toString(), QString("docs"));
    const FormattedExcerpt excerpt =
        model->data(model->index(row, MatchesModel::ExcerptColumn), MatchesModel::ExcerptRole)
            .value<FormattedExcerpt>();
    QVERIFY2(excerpt.text.contains("lighthouse"), qPrintable(excerpt.text));
    QVERIFY2(BoldParts(excerpt).contains("lighthouse"), qPrintable(excerpt.text));
    QCOMPARE(model->index(row, MatchesModel::ExcerptColumn).data().toString(), excerpt.text);
    const double rank = model->index(row, MatchesModel::RankColumn).data().toDouble();
    QVERIFY2(rank > 0 && rank <= 1, qPrintable(QString::number(rank)));
  }
  names.sort();
  QCOMPARE(names, (QStringList{"harbour.txt", "lighthouse.txt", "page.html"}));
  // Ranked results with excerpts show the relevance and excerpt columns.
  QVERIFY(!tab->matchesTable()->isColumnHidden(MatchesModel::RankColumn));
  QVERIFY(!tab->matchesTable()->isColumnHidden(MatchesModel::ExcerptColumn));
  QVERIFY(tab->resultViews()->estimatedExcerptsLengthInWords() > 0);
  // Hiding the excerpt column stops the excerpts asked with the rows; showing it again
  // asks for them anew.
  VisibleRowsRequester* requester = tab->layoutManager()->resultStack()->currentRowsRequester();
  const int words = requester->excerptWords();
  QVERIFY(words > 0);
  MatchesColumnChooser* chooser = tab->layoutManager()->resultStack()->columnChooser();
  chooser->customizeColumns(MatchesModel::ExcerptColumn);
  QCOMPARE(requester->excerptWords(), 0);
  QCOMPARE(tab->resultViews()->estimatedExcerptsLengthInWords(), int64_t(0));
  chooser->customizeColumns(MatchesModel::ExcerptColumn);
  QVERIFY(requester->excerptWords() > 0);
}

void ResultRowsTest::onlyTheRowsOnScreenAreAsked() {
  SearchTab* tab = readyTab();
  QVERIFY(tab);
  QTableView* table = tab->matchesTable();
  MatchesModel* model = tab->matches();
  Search(tab, "wombat");
  QTRY_COMPARE_WITH_TIMEOUT(tab->resultCountField()->text(), QString("%1 items found").arg(kBulkFiles), 30000);
  QTRY_VERIFY_WITH_TIMEOUT(!model->pathAt(0).isEmpty(), 10000);
  auto* requester = table->findChild<VisibleRowsRequester*>();
  QVERIFY(requester);
  const qint64 before = model->rowsRequested();
  table->scrollToTop();
  // One screen at a time to the bottom: each screen asks its own rows when it is drawn.
  qint64 shown = 0;
  for (int screen = 0; screen < 100; ++screen) {
    table->viewport()->update();
    QTRY_COMPARE(requester->lastRequested(), requester->visibleRows());
    const std::pair<int, int> visible = requester->visibleRows();
    QVERIFY(visible.first >= 0);
    shown += visible.second - visible.first + 1;
    if (visible.second == model->rowCount() - 1) break;
    table->verticalScrollBar()->setValue(table->verticalScrollBar()->value() + table->verticalScrollBar()->pageStep());
  }
  QCOMPARE(requester->lastRequested().second, kBulkFiles - 1);
  const int onScreen = requester->visibleRows().second - requester->visibleRows().first + 1;
  QVERIFY2(onScreen < kBulkFiles / 2, "the table shows only part of the rows");
  const qint64 asked = model->rowsRequested() - before;
  QVERIFY2(asked <= shown * 12 / 10, qPrintable(QString("%1 rows asked for %2 shown").arg(asked).arg(shown)));
  // Drawing the same screen again asks nothing more.
  const qint64 settled = model->rowsRequested();
  table->viewport()->repaint();
  QCOMPARE(model->rowsRequested(), settled);
}

void ResultRowsTest::rowsWithMissingInfosDrawEmptyAndAreAsked() {
  SearchTab* tab = readyTab();
  QVERIFY(tab);
  QTableView* table = tab->matchesTable();
  MatchesModel* model = tab->matches();
  Search(tab, "gulls");
  QTRY_COMPARE_WITH_TIMEOUT(tab->resultCountField()->text(), QString("1 item found"), 30000);
  QTRY_VERIFY_WITH_TIMEOUT(!model->pathAt(0).isEmpty(), 10000);
  // The list is told of more rows than the engine holds, as between a new run's first count
  // and its rows: rows 1 to 5 have no infos.
  model->reset(6);
  const qint64 before = model->rowsRequested();
  table->viewport()->repaint();
  auto* requester = table->findChild<VisibleRowsRequester*>();
  QCOMPARE(requester->lastRequested(), std::make_pair(0, 5));
  // The range before drawing, then each missing row as it is drawn empty.
  QCOMPARE(model->rowsRequested() - before, qint64(6 + 5));
  const QImage image = table->viewport()->grab().toImage();
  for (int row = 1; row < 6; ++row) {
    QVERIFY(!model->data(model->index(row, 0), MatchesModel::ArrivedRole).toBool());
    const QRect rect = table->visualRect(model->index(row, MatchesModel::NameColumn))
                           .united(table->visualRect(model->index(row, MatchesModel::LocationColumn)));
    const QRgb background = image.pixel(rect.left() + 1, rect.top() + 1);
    for (int y = rect.top(); y <= rect.bottom(); y += 2)
      for (int x = rect.left(); x < rect.right() && x < image.width(); x += 3)
        QVERIFY2(image.pixel(x, y) == background, qPrintable(QString("row %1 drew at %2,%3").arg(row).arg(x).arg(y)));
  }
  // The row the engine has is drawn.
  QCOMPARE(model->index(0, MatchesModel::NameColumn).data().toString(), QString("lighthouse.txt"));
}

void ResultRowsTest::compactLayoutsShowExcerptLines() {
  SearchTab* tab = readyTab();
  QVERIFY(tab);
  SearchTabLayout* layout = tab->layoutManager();
  layout->compactTable();
  Search(tab, "lighthouse");
  QTRY_COMPARE_WITH_TIMEOUT(tab->resultCountField()->text(), QString("3 items found"), 30000);
  CompositeLayoutTag* tags = layout->resultStack()->compositeLayoutTag();
  CompositeCell* cell = layout->resultStack()->compositeCell();
  QVERIFY(tab->sourceList()->atLeastOneSourceStoresContents());
  tags->compositeChangeLines(22);
  QCOMPARE(cell->layout(), 2);
  QCOMPARE(cell->excerptLines(), 2);
  QVERIFY(cell->drawsGrid());
  QCOMPARE(layout->resultStack()->compositeResultTable()->visualRect(tab->matches()->index(0, 0)).height(), cell->rowHeight());
  // Excerpts are asked with the rows, as long as two lines hold.
  QVERIFY(layout->resultStack()->currentRowsRequester()->excerptWords() > 0);
  QTRY_VERIFY_WITH_TIMEOUT(AllExcerptsArrived(tab->matches()), 20000);
  tags->compositeChangeLines(10);
  QCOMPARE(cell->layout(), 1);
  QCOMPARE(tags->nameLines(), 2);
  QCOMPARE(cell->excerptLines(), 0);
  QCOMPARE(layout->resultStack()->currentRowsRequester()->excerptWords(), 0);
  QCOMPARE(UserDefaults::standardUserDefaults().integerForKey("compositeLayoutTag"), int64_t(10));
  QVERIFY(tags->button()->isVisible());
  layout->multiColumnTable();
  QVERIFY(!tags->button()->isVisible());
}

void ResultRowsTest::tooltipsTellTheFileOnlyInTheActiveWindow() {
  SearchTab* tab = readyTab();
  QVERIFY(tab);
  MatchesModel* model = tab->matches();
  Search(tab, "lighthouse");
  QTRY_COMPARE_WITH_TIMEOUT(tab->resultCountField()->text(), QString("3 items found"), 30000);
  QTRY_VERIFY_WITH_TIMEOUT(RowOf(model, "harbour.txt") >= 0 && RowOf(model, "page.html") >= 0, 10000);
  const std::optional<ResultTooltip::Context> context = tab->resultViews()->toolTipContext(tab->matchesTable());
  QVERIFY(context);
  QVERIFY(!tab->resultViews()->toolTipContext(tab->layoutManager()->resultStack()->compositeResultTable()));  // not the view shown
  const QString harbour = *ResultTooltip::toolTipForRow(RowOf(model, "harbour.txt"), *context);
  const QStringList lines = harbour.split('\n');
  QCOMPARE(lines.at(0), QString("File: harbour.txt"));
  QVERIFY2(lines.contains("Path: " + mDocs), qPrintable(harbour));
  QVERIFY2(lines.contains("Tags: Red"), qPrintable(harbour));
  // The date and the size share a line.
  const QString dateLine = lines.filter(QRegularExpression("^Date: ")).value(0);
  QVERIFY2(QRegularExpression("^Date: .+ Size: .+$").match(dateLine).hasMatch(), qPrintable(harbour));
  // A title that is the file name is not said twice.
  const QString page = *ResultTooltip::toolTipForRow(RowOf(model, "page.html"), *context);
  QVERIFY2(page.startsWith("File: page.html\nPath: "), qPrintable(page));
  QVERIFY(!page.contains("Title:"));

  // Over the table: nothing while another window is active, the tooltip once it is active.
  QTableView* table = tab->matchesTable();
  const QRect rowRect = table->visualRect(model->index(RowOf(model, "harbour.txt"), MatchesModel::NameColumn));
  auto askTooltip = [&] {
    QHelpEvent event(QEvent::ToolTip, rowRect.center(), table->viewport()->mapToGlobal(rowRect.center()));
    QApplication::sendEvent(table->viewport(), &event);
  };
  QWidget other;
  other.show();
  other.activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(&other));
  QVERIFY(!mWindow->isActiveWindow());
  askTooltip();
  QVERIFY(!QToolTip::isVisible());
  other.hide();
  mWindow->activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(mWindow.get()));
  askTooltip();
  QTRY_VERIFY(QToolTip::isVisible());
  QVERIFY2(QToolTip::text().startsWith("File: harbour.txt"), qPrintable(QToolTip::text()));
  QToolTip::hideText();
  QVERIFY(!QToolTip::text().contains("Excerpt: "));  // the table shows the excerpt itself

  // A compact list without excerpt lines: the tooltip brings the excerpt, asked for the first
  // time and shown once it has come.
  UserDefaults::standardUserDefaults().removeObjectForKey("ExcerptsLengthInWords");
  tab->layoutManager()->compactTable();
  tab->layoutManager()->resultStack()->compositeLayoutTag()->compositeChangeLines(10);
  // A new run: no row has its excerpt yet, and this list asks for none.
  Search(tab, "gulls");
  QTRY_COMPARE_WITH_TIMEOUT(tab->resultCountField()->text(), QString("1 item found"), 30000);
  QTRY_VERIFY_WITH_TIMEOUT(RowOf(model, "lighthouse.txt") == 0, 10000);
  const std::optional<ResultTooltip::Context> compact =
      tab->resultViews()->toolTipContext(tab->layoutManager()->resultStack()->compositeResultTable());
  QVERIFY(compact && compact->includeExcerpt);
  const int gulls = 0;
  QVERIFY(!ResultTooltip::toolTipForRow(gulls, *compact)->contains("\nExcerpt: "));
  QTRY_VERIFY_WITH_TIMEOUT(ResultTooltip::toolTipForRow(gulls, *compact)->contains("\nExcerpt: "), 20000);
  QVERIFY(ResultTooltip::toolTipForRow(gulls, *compact)->contains("lighthouse keeper counts the gulls"));
  QVERIFY(ResultTooltip::richToolTipForRow(gulls, *compact)->contains("<b>gulls</b>"));
}

void ResultRowsTest::aFilteredAttributeLeadsTheExcerpt() {
  SearchTab* tab = readyTab();
  QVERIFY(tab);
  Search(tab, "quokkaberry");
  QTRY_COMPARE_WITH_TIMEOUT(tab->resultCountField()->text(), QString("1 item found"), 30000);
  // The engine's answer for the row (its attributes text and its excerpt), shown as for a
  // search that filters on the authors. (The filter itself is the engine's: here the words
  // find the one document.)
  MatchesModel* model = tab->matches();
  model->setHighlight(tab->tabSearch()->searchWordList(), {"kMDItemAuthors"});
  const QModelIndex excerpt = model->index(0, MatchesModel::ExcerptColumn);
  QTRY_VERIFY_WITH_TIMEOUT(excerpt.data().toString().startsWith("Authors: Ann Lee; "), 20000);
  QVERIFY2(excerpt.data().toString().contains("quokkaberry harvest"), qPrintable(excerpt.data().toString()));
  const FormattedExcerpt formatted = model->data(excerpt, MatchesModel::ExcerptRole).value<FormattedExcerpt>();
  QCOMPARE(BoldParts(formatted), QStringList{"quokkaberry"});
  // Its tooltip names the title and the author under the file.
  const QString tooltip = *ResultTooltip::toolTipForRow(0, *tab->resultViews()->toolTipContext(tab->matchesTable()));
  QVERIFY2(tooltip.startsWith("File: ann.html\nTitle: Keeper notes\nAuthor: Ann Lee\nPath: "), qPrintable(tooltip));
}

QUORVAL_QTEST_MAIN(ResultRowsTest)
#include "ResultRows_test.moc"
