// The PDF outline with its hit counts: the tree and its reading-order chain, the entry in
// force at a place, hits counted up the tree; and, in a preview tab over a real PDF with an
// outline, the counts of a search and the entry of the page scrolled to by hand.
#include <QScrollBar>
#include <QtTest>

#include "OutlineFixture.h"
#include "preview/MorePDFView.h"
#include "preview/PdfHitHighlighter.h"
#include "preview/PdfOutlineView.h"
#include "preview/PreviewController.h"
#include "preview/PreviewHits.h"
#include "preview/PreviewPane.h"
#include "preview/PreviewTabController.h"
#include "preview/TOCItem.h"
#include "qtestsupport/QtTestEnvironment.h"

namespace {
// One (page 0, 100 points down) > One.a (page 1, 50) > One.a.i (page 1, 300); Two (page 2, 0).
PdfOutline Book() {
  PdfOutlineEntry leaf{"One.a.i", 1, 300, {}};
  PdfOutlineEntry child{"One.a", 1, 50, {leaf}};
  return {PdfOutlineEntry{"One", 0, 100, {child}}, PdfOutlineEntry{"Two", 2, 0, {}}};
}

QString LabelOf(const TOCItem* item) { return item ? item->label() : QString("(none)"); }
}  // namespace

class PdfOutlineTest : public QObject {
  Q_OBJECT
private slots:
  void theChainRunsInReadingOrder();
  void theEntryInForceAtAPlace_data();
  void theEntryInForceAtAPlace();
  void hitsCountUpTheTree();
  void aTabCountsTheHitsAndFollowsThePageInSight();
};

void PdfOutlineTest::theChainRunsInReadingOrder() {
  std::unique_ptr<TOCItem> root = TOCItem::tocItemWithPDFOutline(Book(), 2);
  QStringList order;
  for (TOCItem* item = root->nextFlat(); item; item = item->nextFlat()) order << item->label();
  QCOMPARE(order, (QStringList{"One", "One.a", "One.a.i", "Two"}));
  TOCItem* one = root->children()[0].get();
  QVERIFY(!one->previousFlat());  // the root is not an entry
  QCOMPARE(LabelOf(root->children()[1]->previousFlat()), QString("One.a.i"));
  QCOMPARE(LabelOf(one->lastDescendant()), QString("One.a.i"));
  QCOMPARE(one->children()[0]->parent(), one);
  // An outline without entries: nothing is ever in force.
  std::unique_ptr<TOCItem> empty = TOCItem::tocItemWithPDFOutline({}, 0);
  QVERIFY(!empty->nextFlat());
  QVERIFY(!empty->findTOCItemForPage(0, 0));
  // An entry pointing nowhere goes to the last page's top.
  std::unique_ptr<TOCItem> nowhere = TOCItem::tocItemWithPDFOutline({PdfOutlineEntry{"?", -1, 0, {}}}, 7);
  QCOMPARE(nowhere->nextFlat()->destinationPage(), 7u);
}

void PdfOutlineTest::theEntryInForceAtAPlace_data() {
  QTest::addColumn<int>("page");
  QTest::addColumn<double>("y");
  QTest::addColumn<QString>("entry");
  QTest::newRow("before the first destination") << 0 << 20.0 << "One";
  QTest::newRow("exactly at a destination's height") << 0 << 100.0 << "One";
  QTest::newRow("above an entry on its own page") << 1 << 10.0 << "One";
  QTest::newRow("between two entries of a page") << 1 << 200.0 << "One.a";
  QTest::newRow("below the last entry of a page") << 1 << 700.0 << "One.a.i";
  QTest::newRow("the last entry's page") << 2 << 0.0 << "Two";
  QTest::newRow("after every destination") << 9 << 500.0 << "Two";
}

void PdfOutlineTest::theEntryInForceAtAPlace() {
  QFETCH(int, page);
  QFETCH(double, y);
  QFETCH(QString, entry);
  std::unique_ptr<TOCItem> root = TOCItem::tocItemWithPDFOutline(Book(), 2);
  QCOMPARE(LabelOf(root->findTOCItemForPage(uint32_t(page), y)), entry);
  // Searching from an entry at or before the place gives the same answer.
  QCOMPARE(LabelOf(root->nextFlat()->findTOCItemForPage(uint32_t(page), y)), entry);
}

void PdfOutlineTest::hitsCountUpTheTree() {
  std::unique_ptr<TOCItem> root = TOCItem::tocItemWithPDFOutline(Book(), 2);
  TOCItem* one = root->children()[0].get();
  TOCItem* child = one->children()[0].get();
  TOCItem* grandchild = child->children()[0].get();
  TOCItem* two = root->children()[1].get();
  grandchild->addHits(3);
  child->addHits(1);
  QCOMPARE(grandchild->selfHits(), 3u);
  QCOMPARE(grandchild->descendantsHits(), 0u);
  QCOMPARE(child->selfHits(), 1u);
  QCOMPARE(child->descendantsHits(), 3u);
  QCOMPARE(one->descendantsHits(), 4u);
  QCOMPARE(one->totalHits(), 4u);
  QCOMPARE(root->descendantsHits(), 4u);
  QCOMPARE(two->totalHits(), 0u);
  root->resetHits();
  for (TOCItem* item : {root.get(), one, child, grandchild, two}) QCOMPARE(item->totalHits(), 0u);
}

void PdfOutlineTest::aTabCountsTheHitsAndFollowsThePageInSight() {
  const QString path = qtestsupport::TestRoot() + "/outlined.pdf";
  QVERIFY(outlinetest::WriteOutlinedPdf(path, {"keeper keeper", "the keeper", "no hit here"}));
  PreviewTabController tab(nullptr);
  tab.resize(900, 500);
  tab.show();
  QVERIFY(QTest::qWaitForWindowExposed(&tab));
  tab.setSearchString("keeper", true);
  tab.setPreviewFile(path, 1, 2, QString(), -1);
  PreviewController* preview = tab.previewController();
  QTRY_VERIFY(preview->hits()->pdfHighlighter()->finished());
  QCOMPARE(preview->hits()->occurrences().size(), 3);
  PdfOutlineView* outline = tab.outlineView();
  QVERIFY(outline->isVisible());
  QCOMPARE(outline->accessibleName(), QString("Outline"));
  TOCItem* one = outline->root()->children()[0].get();
  TOCItem* section = one->children()[0].get();
  TOCItem* two = outline->root()->children()[1].get();
  QCOMPARE(one->selfHits(), 2u);
  QCOMPARE(section->selfHits(), 1u);
  QCOMPARE(one->totalHits(), 3u);
  QCOMPARE(two->totalHits(), 0u);
  QCOMPARE(outline->rowOf(one)->text(1), QString("3"));
  QCOMPARE(outline->rowOf(two)->text(1), QString());
  // The first hit was made current: its entry is in bold.
  QCOMPARE(outline->highlightedEntry(), one);
  QVERIFY(outline->rowOf(one)->font(0).bold());

  // Scrolled by hand to the end: the last page's entry.
  MorePDFView* view = preview->getContainerView()->pdfView();
  view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum());
  QTRY_COMPARE(outline->highlightedEntry(), two);
  QVERIFY(!outline->rowOf(one)->font(0).bold());
  // Searching again counts anew.
  tab.setSearchString("hit", false);
  tab.search();
  QTRY_VERIFY(preview->hits()->pdfHighlighter()->finished());
  QCOMPARE(two->selfHits(), 1u);
  QCOMPARE(one->totalHits(), 0u);
}

QUORVAL_QTEST_MAIN(PdfOutlineTest)
#include "PdfOutline_test.moc"
