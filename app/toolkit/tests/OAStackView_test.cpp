// The data-source-fed stack: heights kept, one stretchy view, bottom stacking without one,
// and the refusal of views added by other means.
#include <QSignalSpy>

#include "qtestsupport/QtTestEnvironment.h"
#include "toolkit/OAStackView.h"

namespace {
// Hands the stack whatever list a test has put in views. The stack asks on setDataSource and
// reloadSubviews, so a test changes the list first and reloads afterwards.
class Rows : public OAStackViewDataSource {
public:
  QList<QWidget*> views;
  QList<QWidget*> subviewsForStackView(OAStackView*) override { return views; }
};

// The height given by resize is what the stack must keep, while the vertical size policy decides
// whether the row may stretch. The width of 10 is a throwaway that the stack replaces with its
// own.
QWidget* MakeRow(int height, bool flexible) {
  auto* row = new QWidget;
  row->resize(10, height);
  if (flexible) row->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
  else row->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  return row;
}
}  // namespace

class OAStackViewTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void layoutTable_data() {
    QTest::addColumn<bool>("middleFlexible");
    QTest::addColumn<QList<int>>("tops");
    QTest::addColumn<QList<int>>("bottoms");
    // In a stack 200 high, the fixed rows take 20 and 40, so the middle gets 200 - 60 = 140 and
    // runs from 20 to 160.
    QTest::newRow("stretchy middle") << true << QList<int>{0, 20, 160} << QList<int>{20, 160, 200};
    // The rows add up to 20 + 30 + 40 = 90, so the spare 110 stays above the first one.
    QTest::newRow("from the bottom") << false << QList<int>{110, 130, 160}
                                     << QList<int>{130, 160, 200};
  }
  void layoutTable() {
    QFETCH(bool, middleFlexible);
    QFETCH(QList<int>, tops);
    QFETCH(QList<int>, bottoms);
    OAStackView stack;
    stack.resize(300, 200);
    Rows rows;
    rows.views = {MakeRow(20, false), MakeRow(30, middleFlexible), MakeRow(40, false)};
    // The spy must exist before the data source is set, because that call does the first layout.
    QSignalSpy laidOut(&stack, &OAStackView::didLayoutSubviews);
    stack.setDataSource(&rows);
    QVERIFY(laidOut.count() >= 1);
    QCOMPARE(stack.stretchyView(), middleFlexible ? rows.views[1] : nullptr);
    for (int i = 0; i < 3; ++i) {
      const QRect g = rows.views[i]->geometry();
      QCOMPARE(g.top(), tops[i]);
      // Top plus height is used because QRect::bottom() gives one less.
      QCOMPARE(g.top() + g.height(), bottoms[i]);
      QCOMPARE(g.width(), 300);
      QCOMPARE(OAStackView::enclosingStackView(rows.views[i]), &stack);
    }
    // Growing the shown stack gives the extra height to the stretchy view only.
    stack.show();
    // Qt holds back the resize event of a hidden widget, so the stack has to be shown for the next
    // resize to lay out at once.
    QVERIFY(QTest::qWaitForWindowExposed(&stack));
    stack.resize(300, 260);
    // At 260 high the rows without a stretchy one start at 260 - 90 = 170; with one, the middle
    // gets 260 - 60 = 200.
    QCOMPARE(rows.views[0]->geometry().top(), middleFlexible ? 0 : 170);
    QCOMPARE(rows.views[1]->height(), middleFlexible ? 200 : 30);
  }

  void reloadDropsRemovedViewsAndKeepsOrder() {
    OAStackView stack;
    stack.resize(100, 100);
    Rows rows;
    QWidget* a = MakeRow(10, false);
    QWidget* b = MakeRow(20, true);
    QWidget* c = MakeRow(30, false);
    rows.views = {a, b, c};
    stack.setDataSource(&rows);
    rows.views = {c, a};
    stack.reloadSubviews();
    QCOMPARE(stack.subviews(), (QList<QWidget*>{c, a}));
    // A dropped view is handed back without a parent, so the stack no longer deletes it and the
    // test must do so at the end.
    QCOMPARE(b->parentWidget(), nullptr);
    QCOMPARE(stack.stretchyView(), nullptr);
    // With b gone nothing stretches: c and a need 40 of 100, so they start at 60, in the new
    // order.
    QCOMPARE(c->geometry(), QRect(0, 60, 100, 30));
    QCOMPARE(a->geometry(), QRect(0, 90, 100, 10));
    delete b;
  }

  void directAdditionsAreRefused() {
    OAStackView stack;
    stack.resize(100, 100);
    QWidget loose;
    // The message has to be announced before the call that causes it; the test fails if it never
    // comes.
    QTest::ignoreMessage(QtWarningMsg,
                         "Do not add views directly to a OAStackView -- use the dataSource");
    stack.addSubview(&loose);
    QVERIFY(stack.subviews().isEmpty());
    QCOMPARE(loose.parentWidget(), nullptr);
    QTest::ignoreMessage(QtWarningMsg,
                         "Do not add views directly to a OAStackView -- use the dataSource");
    // Passing the stack as parent goes round addSubview. The warning is announced before both this
    // line and the size change, and the child must still not count as a subview.
    auto* stray = new QWidget(&stack);
    stack.subviewSizeChanged();
    QVERIFY(!stack.subviews().contains(stray));
  }
};

QUORVAL_QTEST_MAIN(OAStackViewTest)
#include "OAStackView_test.moc"
