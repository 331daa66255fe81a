// CheckTable clicks and multiple selections with the client's veto, CheckItem ordering,
// MoreOutlineView's slow-click edit, and MoreTableView's refit and key delegate.
#include <QHeaderView>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QStyleHints>

#include "qtestsupport/QtTestEnvironment.h"
#include "toolkit/CheckTable.h"
#include "toolkit/MoreOutlineView.h"
#include "toolkit/MoreOutlineViewDelegate.h"
#include "toolkit/MoreTableView.h"
#include "toolkit/RelevanceCell.h"

namespace {
QVector<CheckItemPtr> Items(std::initializer_list<std::pair<const char*, bool>> list) {
  QVector<CheckItemPtr> items;
  for (auto [title, checked] : list) items.append(CheckItem::itemWithTitle(title, QString(), checked));
  return items;
}

QPoint RowCenter(QAbstractItemView& view, int row) {
  return view.visualRect(view.model()->index(row, 0)).center();
}

// A slow second click on the selected row (press and release, no double click).
void SlowClick(QAbstractItemView& view, int row) {
  QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, RowCenter(view, row));
}
}  // namespace

class TablesTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void checkTableClickTogglesAndClearsSelection() {
    CheckTable table;
    table.setItems(Items({{"one", false}, {"two", true}}));
    table.resize(300, 200);
    table.show();
    QVERIFY(QTest::qWaitForWindowExposed(&table));
    QTest::mouseClick(table.viewport(), Qt::LeftButton, Qt::NoModifier, RowCenter(table, 0));
    QVERIFY(table.items()[0]->checked());
    QVERIFY(table.selectionModel()->selectedRows().isEmpty());
    QTest::mouseClick(table.viewport(), Qt::LeftButton, Qt::NoModifier, RowCenter(table, 1));
    QVERIFY(!table.items()[1]->checked());
  }

  void checkTableMultipleSelectionFollowsTheFirstRow() {
    CheckTable table;
    table.setItems(Items({{"a", false}, {"b", true}, {"c", false}}));
    table.show();
    table.setFocus();
    QTest::keyClick(&table, Qt::Key_A, Qt::ControlModifier);  // select all: mixed states
    for (const auto& item : table.items()) QVERIFY(item->checked());
    // Space on the current row toggles it through the selection as well.
    table.selectionModel()->setCurrentIndex(table.model()->index(1, 0), QItemSelectionModel::NoUpdate);
    QTest::keyClick(&table, Qt::Key_Space);
    QVERIFY(!table.items()[1]->checked());
  }

  void checkTableClientVeto() {
    struct Veto : CheckTableClient {
      std::optional<bool> checkTableAllowValue(CheckTable*, bool, const CheckItem& item) override {
        return item.title() != "b";
      }
    } veto;
    CheckTable table;
    table.setClient(&veto);
    auto items = Items({{"a", false}, {"b", false}, {"c", true}});
    table.setItems(items);
    table.selectAll();
    QVERIFY(items[0]->checked());
    QVERIFY(!items[1]->checked());
    QVERIFY(items[2]->checked());
  }

  void checkItemsSortCaseInsensitively() {
    auto items = Items({{"gamma", false}, {"Beta", false}, {"alpha", false}});
    std::sort(items.begin(), items.end(), [](const CheckItemPtr& a, const CheckItemPtr& b) {
      return a->caseInsensitiveCompare(*b) < 0;
    });
    QStringList titles;
    for (const auto& item : items) titles << item->title();
    QCOMPARE(titles, (QStringList{"alpha", "Beta", "gamma"}));
  }

  void outlineSlowClickEditsAfterDoubleClickInterval_data() {
    QTest::addColumn<int>("intervalMs");
    QTest::addColumn<int>("expectedDelayMs");
    QTest::newRow("500 ms") << 500 << 530;
    QTest::newRow("100 ms") << 100 << 330;
  }
  void outlineSlowClickEditsAfterDoubleClickInterval() {
    QFETCH(int, intervalMs);
    QFETCH(int, expectedDelayMs);
    QGuiApplication::styleHints()->setMouseDoubleClickInterval(intervalMs);
    QStandardItemModel model;
    for (const char* name : {"Alpha", "Beta"}) model.appendRow(new QStandardItem(name));
    MoreOutlineView view;
    view.setModel(&model);
    view.setAllowSingleClickDelayedEditing(true);
    view.resize(300, 200);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // First click selects; it starts nothing (the row was not the only selected one).
    SlowClick(view, 0);
    QCOMPARE(view.pendingEditDelay(), -1);
    QTest::qWait(intervalMs + 50);  // no event: a slow click is one that comes after the interval
    SlowClick(view, 0);
    QCOMPARE(view.pendingEditDelay(), expectedDelayMs);
    QTRY_VERIFY(view.isEditing());
    QVERIFY(view.findChild<QLineEdit*>());
  }

  void outlineDoubleClickOrVetoNeverEdits() {
    QStandardItemModel model;
    model.appendRow(new QStandardItem("Alpha"));
    MoreOutlineView view;
    view.setModel(&model);
    view.setAllowSingleClickDelayedEditing(true);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    view.setCurrentIndex(model.index(0, 0));
    QTest::mouseDClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, RowCenter(view, 0));
    QCOMPARE(view.pendingEditDelay(), -1);
    // A delegate that does not answer blocks the edit; one without any delegate allows it.
    struct Silent : MoreOutlineViewDelegate {} silent;
    view.setOutlineDelegate(&silent);
    view.delayedEditing();
    QVERIFY(!view.isEditing());
    view.setOutlineDelegate(nullptr);
    view.delayedEditing();
    QVERIFY(view.isEditing());
    // Return ends the edit and leaves the view focused, with no cell edited.
    QLineEdit* editor = view.findChild<QLineEdit*>();
    QVERIFY(editor);
    editor->setText("Renamed");
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_VERIFY(!view.isEditing());
    QCOMPARE(model.item(0)->text(), QString("Renamed"));
  }

  void outlineContextMenuSelection() {
    QStandardItemModel model;
    for (const char* name : {"a", "b", "c"}) model.appendRow(new QStandardItem(name));
    MoreOutlineView view;
    view.setModel(&model);
    view.setSelectionMode(QAbstractItemView::ExtendedSelection);
    view.resize(200, 300);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QVERIFY(!view.menuForEvent(RowCenter(view, 0)));  // no menu, no selection change
    QMenu menu;
    view.setContextualMenu(&menu);
    view.selectAll();
    QCOMPARE(view.menuForEvent(RowCenter(view, 1)), &menu);
    QCOMPARE(view.selectionModel()->selectedRows().size(), 3);  // a selected row keeps it
    view.clearSelection();
    view.menuForEvent(RowCenter(view, 2));
    QCOMPARE(view.selectionModel()->selectedRows().size(), 1);
    view.menuForEvent(QPoint(5, view.viewport()->height() - 3));  // below the rows
    QVERIFY(view.selectionModel()->selectedRows().isEmpty());
  }

  void tableRefitAndKeyDelegate() {
    QStandardItemModel model(3, 2);
    MoreTableView table;
    table.setModel(&model);
    table.resize(400, 200);
    table.setColumnWidth(0, 100);
    table.setColumnResizingMask(1, MoreTableView::ColumnAutoresizing);
    table.show();
    QVERIFY(QTest::qWaitForWindowExposed(&table));
    QTRY_COMPARE(table.columnWidth(0) + table.columnWidth(1), table.viewport()->width());
    // A mask of autoresizing + user-resizable does not count for a table.
    table.setColumnResizingMask(1, MoreTableView::ColumnAutoresizing | MoreTableView::ColumnUserResizing);
    table.setColumnWidth(1, 50);
    table.adjustAutoresizeColumn();
    QCOMPARE(table.columnWidth(1), 50);

    struct Eater : MoreTableViewKeyDelegate {
      bool tableViewWillHandleKeyDown(MoreTableView*, QKeyEvent* e) override { return e->key() != Qt::Key_Down; }
    } eater;
    table.setKeyDelegate(&eater);
    table.setCurrentIndex(model.index(0, 0));
    QTest::keyClick(&table, Qt::Key_Down);
    QCOMPARE(table.currentIndex().row(), 0);
    table.setKeyDelegate(nullptr);
    QTest::keyClick(&table, Qt::Key_Down);
    QCOMPARE(table.currentIndex().row(), 1);
  }

  void uniformRefitSpansTheViewAsItChanges() {
    QStandardItemModel model(3, 4);
    MoreTableView table;
    table.setModel(&model);
    table.setColumnAutoresizingStyle(MoreTableView::UniformColumnAutoresizing);
    table.setColumnResizingMask(1, MoreTableView::ColumnUserResizing);  // keeps its width
    const int widths[] = {200, 60, 300, 100};
    for (int c = 0; c < 4; ++c) table.setColumnWidth(c, widths[c]);
    table.resize(500, 200);
    table.show();
    QVERIFY(QTest::qWaitForWindowExposed(&table));
    auto total = [&] {
      int sum = 0;
      for (int c = 0; c < 4; ++c) sum += table.isColumnHidden(c) ? 0 : table.columnWidth(c);
      return sum;
    };
    // Narrower and wider: the columns span the view exactly, the fixed one untouched, the
    // others in their proportions (the widest stays widest).
    QList<int> atFirst;
    for (int width : {420, 900, 500}) {
      table.resize(width, 200);
      QCOMPARE(total(), table.viewport()->width());
      QCOMPARE(table.columnWidth(1), 60);
      QVERIFY(table.columnWidth(2) > table.columnWidth(0) && table.columnWidth(0) > table.columnWidth(3));
      if (atFirst.isEmpty()) atFirst = {table.columnWidth(0), table.columnWidth(2), table.columnWidth(3)};
    }
    // Squeezed to their minimum and widened again, the columns take their proportions back.
    table.resize(120, 200);
    table.resize(420, 200);
    QCOMPARE((QList<int>{table.columnWidth(0), table.columnWidth(2), table.columnWidth(3)}), atFirst);
    // Hiding a column gives its room to the others; showing it again takes it back.
    table.setColumnHidden(3, true);
    QTRY_COMPARE(total(), table.viewport()->width());
    table.setColumnHidden(3, false);
    QTRY_COMPARE(total(), table.viewport()->width());
    // A user's drag of a column edge is kept.
    table.horizontalHeader()->resizeSection(0, table.columnWidth(0) + 40);
    QTest::qWait(20);  // nothing to wait for: the check is that no refit undoes it
    QCOMPARE(total(), table.viewport()->width() + 40);
  }

  void uniformRefitKeepsEachTitleWhole() {
    QStandardItemModel model(3, 3);
    model.setHorizontalHeaderLabels({"Name", "Location", "Size"});
    MoreTableView table;
    table.setModel(&model);
    table.setColumnAutoresizingStyle(MoreTableView::UniformColumnAutoresizing);
    const int widths[] = {400, 10, 200};  // the location's share alone would not hold its title
    for (int c = 0; c < 3; ++c) table.setColumnWidth(c, widths[c]);
    table.resize(600, 200);
    table.show();
    QVERIFY(QTest::qWaitForWindowExposed(&table));
    QHeaderView* header = table.horizontalHeader();
    // Each width: the title stays whole, and while the titles fit the columns span the view.
    for (int width : {600, 330, 900}) {
      table.resize(width, 200);
      int total = 0;
      for (int c = 0; c < 3; ++c) {
        QVERIFY2(table.columnWidth(c) >= header->sectionSizeHint(c), qPrintable(model.horizontalHeaderItem(c)->text()));
        total += table.columnWidth(c);
      }
      QCOMPARE(total, table.viewport()->width());
      QVERIFY(table.columnWidth(0) > table.columnWidth(2));  // the others keep their proportions
    }
  }

  void relevanceBar() {
    QCOMPARE(RelevanceCell::barRect(QRect(0, 0, 46, 17), 0.5), QRect(3, 4, 20, 7));
    QCOMPARE(RelevanceCell::barRect(QRect(0, 0, 46, 17), 1.0).width(), 40);
  }
};

QUORVAL_QTEST_MAIN(TablesTest)
#include "Tables_test.moc"
