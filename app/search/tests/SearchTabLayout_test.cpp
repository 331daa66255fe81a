// The layout and appearance of a search tab: fonts and row heights from the two size
// preferences, excerpt colours of light and dark palettes, tag badges, the field-choice
// images, the layout and result-view switches (selection and first visible row carried
// over), margins of placed panes and the sliding index status panel.
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QListView>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QTableView>
#include <QPointer>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include "qtestsupport/QtTestEnvironment.h"
#include "search/ExcerptLengthEstimate.h"
#include "search/IndexStatus.h"
#include "search/MatchesModel.h"
#include "search/SearchTabAppearance.h"
#include "search/IndexStatusDrawer.h"
#include "search/SearchTabLayout.h"
#include "toolkit/BetterSplitView.h"
#include "toolkit/NotificationCenter.h"
#include "toolkit/QuickLookThumbnailSheetView.h"
#include "toolkit/TagsManager.h"
#include "toolkit/UserDefaults.h"

namespace {
// A tab's panes without an engine: the model lists blank rows.
struct TabPanes {
  // Declared first because the model below takes it as its parent while the members are being
  // initialised. The other panes are plain pointers that the struct does not delete; they go away
  // with this widget.
  QWidget tab;
  QWidget* searchView = new QWidget;
  QTreeWidget* sources = new QTreeWidget;
  IndexStatus* status = new IndexStatus;
  MatchesModel* matches = new MatchesModel(&tab);
  QLabel* count = new QLabel;
  SearchTabLayout* layout = nullptr;
  // The tab gets its size before the layout is built over it. Font preferences set before this
  // point are taken up by the new tables, which fontsAndRowHeights relies on.
  TabPanes() {
    tab.resize(1200, 800);
    layout = new SearchTabLayout(&tab, searchView, sources, status, matches, count);
  }
};
}  // namespace

class SearchTabLayoutTest : public QObject {
  Q_OBJECT
private slots:
  void cleanup();
  void fontsAndRowHeights_data();
  void fontsAndRowHeights();
  void excerptColorsFollowThePalette();
  void tagBadges_data();
  void tagBadges();
  void atMostThreeBadgesAreDrawn();
  void fieldChoicesGetTheirImages();
  void layoutSwitchesChooseTheResultView();
  void aResultViewSwitchKeepsSelectionAndFirstVisibleRow();
  void aContainerWithoutHeightReceivesNothing();
  void theIndexStatusPanelSlides();
  void contentTypeIconsAreCached();
  void excerptLengthEstimates();
  void aTabGoesAwayWithItsPanelHiddenAndBothLayoutsMade();
  void theFontSizeNotificationRefitsTheTables();
};

// Qt Test runs this after each test function and after each data row. The layout writes some of
// these preferences itself when it is switched, so without the removal a later test would start in
// the layout, view or font size that an earlier one left behind.
void SearchTabLayoutTest::cleanup() {
  UserDefaults& defaults = UserDefaults::standardUserDefaults();
  for (const char* key : {"ListFontSize", "SidebarFontSize", "browserLayoutMode", "resultTableMode",
                          "browserLayoutIndexStatusVisible"})
    defaults.removeObjectForKey(key);
}

void SearchTabLayoutTest::fontsAndRowHeights_data() {
  QTest::addColumn<double>("sidebar");
  QTest::addColumn<double>("list");
  QTest::addColumn<double>("listSize");
  QTest::addColumn<double>("excerptSize");
  QTest::addColumn<int>("multiColumnRow");
  QTest::addColumn<bool>("smallCheckBoxes");
  QTest::addColumn<int>("narrowing");
  QTest::addColumn<int>("sidebarRow");
  // A list size of 0 stands for the system size, which gives 12 point results here.
  QTest::newRow("system sizes") << 13.0 << 0.0 << 12.0 << 10.0 << 18 << false << 0 << 19;
  // Results grow from 12 to 18 points, and excerpts and rows follow by the same factor of 1.5: 10
  // to 15 and 18 to 27. The sidebar columns stay as they were, since the two preferences are
  // independent.
  QTest::newRow("large results") << 13.0 << 18.0 << 18.0 << 15.0 << 27 << false << 0 << 19;
  // Only the sidebar side changes at 11 points: small check boxes, a check box column narrower by
  // 3 and rows of 16 instead of 19.
  QTest::newRow("small sidebar") << 11.0 << 0.0 << 12.0 << 10.0 << 18 << true << 3 << 16;
}

// The fonts are computed afresh from the preferences on this call, so both must be stored first.
// QTEST compares each value with the column of that name in the current data row.
void SearchTabLayoutTest::fontsAndRowHeights() {
  QFETCH(double, sidebar);
  QFETCH(double, list);
  UserDefaults::standardUserDefaults().setDouble("SidebarFontSize", sidebar);
  UserDefaults::standardUserDefaults().setDouble("ListFontSize", list);
  const SearchTabFonts f = SearchTabAppearance::currentFonts();
  QTEST(f.listSize, "listSize");
  QTEST(f.excerptSize, "excerptSize");
  QTEST(f.multiColumnRowHeight, "multiColumnRow");
  QTEST(f.smallCheckBoxes, "smallCheckBoxes");
  QTEST(f.checkBoxColumnNarrowing, "narrowing");
  QTEST(f.sidebarRowHeight, "sidebarRow");
  QCOMPARE(f.mainFont.pointSizeF(), f.listSize);
  QVERIFY(f.boldFont.bold());
  QCOMPARE(f.excerptBoldFont.pointSizeF(), f.excerptSize);
  QVERIFY(f.mainFontLineHeight > f.excerptFontLineHeight);

  // The tab's tables take them.
  TabPanes panes;
  QCOMPARE(panes.layout->resultStack()->multiColumnResultTable()->verticalHeader()->defaultSectionSize(), f.multiColumnRowHeight);
  QCOMPARE(panes.layout->resultStack()->multiColumnResultTable()->font().pointSizeF(), f.listSize);
  QCOMPARE(panes.sources->font().pointSizeF(), sidebar);
}

// Excerpts use the window text colour of the palette and differ from it only in opacity: half for
// plain words, three quarters for bold ones.
void SearchTabLayoutTest::excerptColorsFollowThePalette() {
  QPalette light;
  light.setColor(QPalette::Window, Qt::white);
  light.setColor(QPalette::WindowText, Qt::black);
  QPalette dark;
  dark.setColor(QPalette::Window, QColor(30, 30, 30));
  dark.setColor(QPalette::WindowText, Qt::white);
  QColor base, bold;
  SearchTabAppearance::excerptColors(dark, &base, &bold);
  // rgb() leaves the alpha out, so the hue is compared here and the opacity separately. The
  // opacity needs a tolerance because QColor keeps it as a 16-bit integer.
  QCOMPARE(base.rgb(), QColor(Qt::white).rgb());
  QVERIFY(std::abs(base.alphaF() - 0.5f) < 0.001f);
  QVERIFY(std::abs(bold.alphaF() - 0.75f) < 0.001f);
  SearchTabAppearance::excerptColors(light, &base, &bold);
  QCOMPARE(bold.rgb(), QColor(Qt::black).rgb());

  // A tab follows a palette change a tenth of a second later.
  TabPanes panes;
  // The dark colour has to arrive first. Only then does white, read right after the light palette
  // is set, show that the update is still pending.
  panes.tab.setPalette(dark);
  QTRY_COMPARE_WITH_TIMEOUT(panes.layout->excerptBaseColor().rgb(), QColor(Qt::white).rgb(), 2000);
  panes.tab.setPalette(light);
  QCOMPARE(panes.layout->excerptBaseColor().rgb(), QColor(Qt::white).rgb());  // not yet
  QTRY_COMPARE_WITH_TIMEOUT(panes.layout->excerptBaseColor().rgb(), QColor(Qt::black).rgb(), 2000);
}

void SearchTabLayoutTest::tagBadges_data() {
  QTest::addColumn<QString>("tags");
  QTest::addColumn<int>("label");
  QTest::addColumn<QList<int>>("colors");
  // Each item is a name, a line break and a colour number, and items are divided by the
  // three-character separator. The colours come out last item first, so 6 then 4 gives 4, 6.
  QTest::newRow("two colours, reversed") << QString("Red\n6‖ↂ‖Blue\n4") << 0 << QList<int>{4, 6};
  // Colours 0 and 8 are both dropped, which leaves only the 2 of the last item.
  QTest::newRow("no colour and out of range ignored") << QString("Plain\n0‖ↂ‖Odd\n8‖ↂ‖Green\n2") << 0 << QList<int>{2};
  QTest::newRow("an item without a line break") << QString("Work") << 0 << QList<int>{};
  // The label number is a fallback, used when the tags yield no colour. A label of 0 adds nothing,
  // as the row before shows.
  QTest::newRow("label alone") << QString() << 2 << QList<int>{2};
  QTest::newRow("colours win over the label") << QString("Red\n6") << 3 << QList<int>{6};
}

void SearchTabLayoutTest::tagBadges() {
  QFETCH(QString, tags);
  QFETCH(int, label);
  QTEST(SearchTabAppearance::badgeColors(tags, label), "colors");
}

void SearchTabLayoutTest::atMostThreeBadgesAreDrawn() {
  QImage image(100, 20, QImage::Format_ARGB32);
  // On a transparent ground, any alpha above 0 at a pixel means that a badge was painted there.
  image.fill(Qt::transparent);
  QPainter painter(&image);
  SearchTabAppearance::drawColorBadges(&painter, {1, 2, 3, 4, 5}, QSizeF(10, 10), QPointF(2, 2));
  painter.end();
  // Badges at x = 2, 7, 12 (half a badge apart): the fourth (x 17 to 27) is not drawn.
  QVERIFY(qAlpha(image.pixel(7, 7)) > 0);
  QVERIFY(qAlpha(image.pixel(20, 7)) > 0);  // the third badge ends at 22
  QCOMPARE(qAlpha(image.pixel(25, 7)), 0);
  // The first colour is drawn last, on top.
  QCOMPARE(QColor(image.pixel(6, 7)).rgb(), TagsManager::colorForIndex(1).rgb());

  // The result takes the requested 32 by 32 size, not the 16 by 16 of the source pixmap.
  const QPixmap icon = SearchTabAppearance::addColorBadges({6}, QSizeF(8, 8), QPixmap(16, 16), QSize(32, 32));
  QCOMPARE(icon.size(), QSize(32, 32));
}

void SearchTabLayoutTest::fieldChoicesGetTheirImages() {
  QMenu menu;
  // 999 is the one tag in this list without an image. Its action must keep a null icon, while the
  // others, the negative one included, must receive one.
  for (int tag : {255, 254, 64, 2, 1, -4, 999}) menu.addAction(QString::number(tag))->setData(tag);
  SearchTabAppearance::addIconsToMenu(&menu);
  for (QAction* action : menu.actions()) {
    const int tag = action->data().toInt();
    QCOMPARE(action->icon().isNull(), tag == 999);
  }
  QCOMPARE(SearchTabAppearance::fieldChoiceImageName(255), QString("SearchInContents"));
  QCOMPARE(SearchTabAppearance::fieldChoiceImageName(-3), QString("SearchFileType"));
  QVERIFY(SearchTabAppearance::fieldChoiceImageName(3).isEmpty());
}

// The composite table goes with the wide layout and the multi-column table with the tall one, so a
// layout switch exchanges them. The thumbnail grid belongs to neither and survives the switch. The
// test goes through the methods first and then through the tab's buttons, which must end in the
// same states.
void SearchTabLayoutTest::layoutSwitchesChooseTheResultView() {
  TabPanes panes;
  SearchTabLayout* layout = panes.layout;
  panes.tab.show();
  QVERIFY(QTest::qWaitForWindowExposed(&panes.tab));
  layout->toggleLayoutWide();
  QCOMPARE(layout->resultTableMode(), int(SearchTabLayout::kCompositeTable));
  // The cast gives both sides of the comparison the same pointer type, which QCOMPARE needs.
  QCOMPARE(layout->resultStack()->currentResultTable(), static_cast<QAbstractItemView*>(layout->resultStack()->compositeResultTable()));
  QVERIFY(layout->resultStack()->compositeResultTable()->isVisible());
  QVERIFY(!layout->resultStack()->thumbnailSlider()->isVisible());
  layout->toggleLayout();  // to the tall layout: the multi-column table
  QCOMPARE(layout->layout(), int(SearchTabLayout::kVerticalLayout));
  QCOMPARE(layout->resultStack()->currentResultTable(), static_cast<QAbstractItemView*>(layout->resultStack()->multiColumnResultTable()));
  QVERIFY(layout->resultStack()->multiColumnResultTable()->isVisible());
  QCOMPARE(layout->mainSplitView()->parentWidget(), &panes.tab);

  layout->setResultTableMode(SearchTabLayout::kThumbnailsTable);
  QVERIFY(layout->resultStack()->thumbnailSlider()->isVisible());
  layout->toggleLayoutWide();  // the grid stays
  QCOMPARE(layout->resultTableMode(), int(SearchTabLayout::kThumbnailsTable));
  QCOMPARE(layout->layout(), int(SearchTabLayout::kHorizontalLayout));
  QVERIFY(layout->resultStack()->thumbnailsResultTable()->isVisible());
  // The stored values are compared with plain numbers, so a renumbered enum, which would change
  // the meaning of preferences already saved, fails here.
  QCOMPARE(UserDefaults::standardUserDefaults().integerForKey("browserLayoutMode"), 0);
  QCOMPARE(UserDefaults::standardUserDefaults().integerForKey("resultTableMode"), 2);

  // The tab's own controls do the same.
  auto* compact = panes.tab.findChild<QToolButton*>("resultViewButton1");
  // findChild looks the button up by object name and returns null if there is none, so this check
  // comes before the first use.
  QVERIFY(compact);
  QVERIFY(panes.tab.findChild<QToolButton*>("resultViewButton2")->isChecked());
  compact->click();
  QCOMPARE(layout->resultTableMode(), int(SearchTabLayout::kCompositeTable));
  QVERIFY(compact->isChecked());
  // The compact view was just chosen in the wide layout. Going to the tall one replaces it with
  // the multi-column table, and the checked button has to move along.
  panes.tab.findChild<QToolButton*>("layoutButton")->click();
  QCOMPARE(layout->layout(), int(SearchTabLayout::kVerticalLayout));
  QCOMPARE(layout->resultTableMode(), int(SearchTabLayout::kMultiColumnTable));
  QVERIFY(panes.tab.findChild<QToolButton*>("resultViewButton0")->isChecked());
  layout->toggleLayoutWide();

  // The preview pane has nothing in it yet: in both layouts it takes no room from the results.
  QVERIFY(!layout->previewPane()->isVisible());
  layout->toggleLayoutTall();
  QVERIFY(!layout->previewPane()->isVisible());
  QVERIFY(layout->resultStack()->multiColumnResultTable()->height() > panes.tab.height() / 2);
}

void SearchTabLayoutTest::aResultViewSwitchKeepsSelectionAndFirstVisibleRow() {
  TabPanes panes;
  SearchTabLayout* layout = panes.layout;
  panes.tab.show();
  QVERIFY(QTest::qWaitForWindowExposed(&panes.tab));
  layout->multiColumnTable();
  // At the default row height of 18, 500 rows take 9000 pixels, far more than the 800 of the tab,
  // so there is something to scroll.
  panes.matches->reset(500);
  QTableView* table = layout->resultStack()->multiColumnResultTable();
  QTRY_VERIFY(table->verticalScrollBar()->maximum() > 0);  // the rows are laid out
  table->scrollTo(panes.matches->index(40, 0), QAbstractItemView::PositionAtTop);
  // Confirms the starting point: without row 40 at the top here, the same check on the compact
  // list would prove nothing.
  QCOMPARE(table->indexAt(QPoint(2, 2)).row(), 40);
  // The selected rows differ from the first visible one, so carrying over the scroll position
  // cannot pass for carrying over the selection.
  table->selectionModel()->select(panes.matches->index(41, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
  table->selectionModel()->select(panes.matches->index(45, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);

  layout->compactTable();
  QListView* compact = layout->resultStack()->compositeResultTable();
  QTRY_COMPARE(compact->indexAt(QPoint(2, 2)).row(), 40);
  QList<int> rows;
  for (const QModelIndex& index : compact->selectionModel()->selectedIndexes()) rows << index.row();
  // selectedIndexes() promises no order and can hold several columns of one row. Sorting comes
  // first because std::unique drops only neighbouring repeats.
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  QCOMPARE(rows, (QList<int>{41, 45}));
}

void SearchTabLayoutTest::aContainerWithoutHeightReceivesNothing() {
  QWidget container;
  container.resize(200, 0);
  // Being declared after the container, the view is destroyed first and leaves its parent, so the
  // container does not try to delete an object on the stack.
  QWidget view;
  SearchTabLayout::placeSubview(&view, &container, 5, 0, 0, 0, false);
  QVERIFY(view.parent() != &container);
  container.resize(200, 100);
  SearchTabLayout::placeSubview(&view, &container, 5, 0, 2, 0, true);
  QCOMPARE(view.parent(), &container);
  // The first number passed is the top margin and the third the left one, while QMargins takes
  // left, top, right, bottom. Hence 5, 0, 2, 0 becomes (2, 5, 0, 0).
  QCOMPARE(container.layout()->contentsMargins(), QMargins(2, 5, 0, 0));
}

void SearchTabLayoutTest::theIndexStatusPanelSlides() {
  TabPanes panes;
  SearchTabLayout* layout = panes.layout;
  panes.tab.show();
  QVERIFY(QTest::qWaitForWindowExposed(&panes.tab));
  const double full = panes.status->height();
  QVERIFY(full > 0);
  QVERIFY(layout->indexStatusPanel()->visible());
  // The progress value sets only the height and leaves the visible state alone, which is why the
  // first toggle below still hides the panel after a progress of 0. The height is rounded to the
  // nearest pixel and 2 are added: a full height of 101 gives 51 + 2 = 53 at one half. At 0 the
  // extra 2 go as well.
  layout->indexStatusPanel()->animationProgressValue(0.5);
  QCOMPARE(layout->indexStatusPanel()->boxHeight(), int(std::floor(0.5 * full + 0.5)) + 2);
  layout->indexStatusPanel()->animationProgressValue(0.0);
  QCOMPARE(layout->indexStatusPanel()->boxHeight(), 0);

  layout->indexStatusPanel()->toggle();  // hides in 0.3 s
  // The state and the preference change at once, before the slide has run. The second toggle
  // therefore arrives during the slide and must still bring the box to its full height.
  QVERIFY(!layout->indexStatusPanel()->visible());
  QVERIFY(!UserDefaults::standardUserDefaults().boolForKey("browserLayoutIndexStatusVisible"));
  layout->indexStatusPanel()->toggle();  // and shows again
  QTRY_COMPARE_WITH_TIMEOUT(layout->indexStatusPanel()->boxHeight(), int(std::floor(full + 0.5)) + 2, 2000);
}

void SearchTabLayoutTest::contentTypeIconsAreCached() {
  const QIcon text = SearchTabAppearance::iconForUTI("text/plain");
  QVERIFY(!text.isNull());
  // Equal cache keys mean that both icons share the same data, so the second call did not build a
  // new icon.
  QCOMPARE(SearchTabAppearance::iconForUTI("text/plain").cacheKey(), text.cacheKey());
  // A type nobody declared, with a fallback: the fallback's icon.
  QCOMPARE(SearchTabAppearance::iconForUTI("x-nobody/declared", "text/plain").cacheKey(), text.cacheKey());
}

void SearchTabLayoutTest::excerptLengthEstimates() {
  const QFont font = SearchTabAppearance::fontsFor(0, 0, false).excerptFont;
  // A missing font or a width of 0 gives 0 words instead of a division or a crash.
  QCOMPARE(ExcerptLengthEstimate::wordsThatFit(nullptr, 300, 0), 0);
  QCOMPARE(ExcerptLengthEstimate::wordsThatFit(&font, 0, 0), 0);
  const double upper = ExcerptLengthEstimate::averageCharacterWidth("ABCDEFGHIJKLMNOPQRSTUVWXYZ", font);
  const double lower = ExcerptLengthEstimate::averageCharacterWidth("abcdefghijklmnopqrstuvwxyz", font);
  const double space = ExcerptLengthEstimate::averageCharacterWidth(" ", font);
  const double punctuation = ExcerptLengthEstimate::averageCharacterWidth(",;:.-()\"'", font);
  // One word is taken as 4.25 letters, 5 percent of them capitals, plus a space and a fifth of a
  // punctuation mark. A word length of 0 in the call selects this average. The quotient is rounded
  // to the nearest whole: a word 32 wide would give 600 / 32 = 18.75, so 19 words.
  const double word = (upper * 0.05 + lower * 0.95) * 4.25 + space + punctuation * 0.2;
  QCOMPARE(ExcerptLengthEstimate::wordsThatFit(&font, 600, 0), int64_t(600 / word + 0.5));
  // Longer words: fewer of them.
  QVERIFY(ExcerptLengthEstimate::wordsThatFit(&font, 600, 8) < ExcerptLengthEstimate::wordsThatFit(&font, 600, 0));
}

void SearchTabLayoutTest::aTabGoesAwayWithItsPanelHiddenAndBothLayoutsMade() {
  // Declared outside the block because it has to outlive the panes; QPointer turns null by itself
  // when its object is destroyed.
  QPointer<IndexStatus> status;
  {
    TabPanes panes;
    panes.tab.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panes.tab));
    // Two switches make both layouts and return to the first. The third, below, happens with the
    // panel already at height 0, so a hidden panel is carried through a layout change before the
    // tab is destroyed.
    panes.layout->toggleLayout();
    panes.layout->toggleLayout();
    panes.layout->indexStatusPanel()->animationProgressValue(0.0);
    status = panes.status;
    panes.layout->toggleLayout();
  }
  QVERIFY(status.isNull());  // the hidden panel went with the tab
}

void SearchTabLayoutTest::theFontSizeNotificationRefitsTheTables() {
  TabPanes panes;
  const double before = panes.layout->resultStack()->multiColumnResultTable()->font().pointSizeF();
  // The preferences store whole points, as integers.
  UserDefaults::standardUserDefaults().setInteger("ListFontSize", 18);
  UserDefaults::standardUserDefaults().setInteger("SidebarFontSize", 11);
  // Storing the preferences alone does not touch a tab that already exists; the tables refit on
  // the notification. The checks after it need no wait, since the observers have run by the time
  // the post returns.
  QCOMPARE(panes.layout->resultStack()->multiColumnResultTable()->font().pointSizeF(), before);
  NotificationCenter::defaultCenter().postNotificationName("FontSizeChanged");
  QCOMPARE(panes.layout->resultStack()->multiColumnResultTable()->font().pointSizeF(), 18.0);
  QCOMPARE(panes.layout->resultStack()->multiColumnResultTable()->verticalHeader()->defaultSectionSize(), 27);
  QCOMPARE(panes.sources->font().pointSizeF(), 11.0);
  // Another notification changes nothing.
  UserDefaults::standardUserDefaults().setInteger("ListFontSize", 12);
  // The preference is set to 12 beforehand, so a tab that refitted on the wrong notification would
  // show 12 instead of 18.
  NotificationCenter::defaultCenter().postNotificationName("SearchAsYouTypeChanged");
  QCOMPARE(panes.layout->resultStack()->multiColumnResultTable()->font().pointSizeF(), 18.0);
}

QUORVAL_QTEST_MAIN(SearchTabLayoutTest)
#include "SearchTabLayout_test.moc"
