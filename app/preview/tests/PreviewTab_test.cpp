// A preview tab over real files: the toolbar of each kind of viewer under its identifier,
// with its default items and shown on the window; a configuration saved by an earlier version
// carried over (icon only) and the user's changes kept; the toolbar's commands on a PDF;
// the accessory pane's choices (outline, page thumbnails, occurrences only) by document; the
// search field's menu; Find, Find Next and Find Previous over the occurrences; Save As with a
// real copy and with a copy into a folder that refuses it.
#include <unistd.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QToolBar>
#include <QToolButton>
#include <QStandardItemModel>
#include <QtTest>

#include "OutlineFixture.h"
#include "PdfFixture.h"
#include "WebPreviewFixture.h"
#include "preview/MorePDFView.h"
#include "preview/MoreTextView.h"
#include "preview/PdfHitHighlighter.h"
#include "preview/PdfOutlineView.h"
#include "preview/PreviewAccessoryPane.h"
#include "preview/PreviewController.h"
#include "preview/PreviewHits.h"
#include "preview/PdfPageThumbnailsPane.h"
#include "preview/PDFThumbnailSheetView.h"
#include "preview/PreviewPane.h"
#include "preview/PreviewSearchField.h"
#include "preview/PreviewTabController.h"
#include "preview/PreviewTabToolbar.h"
#include "preview/SearchWordsButton.h"
#include "preview/TextHitHighlighter.h"
#include "preview/PreviewWindow.h"
#include "preview/PreviewWindowMenus.h"
#include "qtestsupport/AlertRecorder.h"
#include "qtestsupport/QtTestEnvironment.h"
#include "shell/ToolbarConfiguration.h"
#include "preview/TOCItem.h"
#include "toolkit/BetterSplitView.h"
#include "toolkit/MoreToolbarItem.h"
#include "toolkit/NotificationCenter.h"
#include "toolkit/SegmentedControlWithMenu.h"
#include "toolkit/UserDefaults.h"

namespace {
// Paths lie in a "docs" folder under the test root. An empty name gives the folder itself with a
// trailing slash, which is how it is created in initTestCase and how its permissions are changed
// in the failed copy test.
QString Path(const QString& name) { return qtestsupport::TestRoot() + "/docs/" + name; }

// Describes a document to open. The source and document IDs are 1 whatever the file, so two files
// opened together in one window would carry the same identity; the tests here open one document
// per window.
PreviewDocument File(const QString& name, const QString& search = QString()) {
  PreviewDocument doc;
  doc.path = Path(name);
  doc.sourceID = 1;
  doc.documentID = 1;
  doc.initialSearchString = search;
  return doc;
}

// True only when the whole content was accepted: a failed write returns -1, which never equals the
// size. Existing content is truncated first, and the file is closed when `file` goes out of scope,
// so a caller may read it right after.
bool Write(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// A file that cannot be opened reads as empty, the same as a file without content.
QByteArray Read(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Removes the stored layout of four toolbar families under three version suffixes, twelve keys in
// all. The layouts live in the user defaults and outlast a window, so one left by an earlier test
// or data row would replace the default items that the next one expects.
void ForgetToolbars() {
  UserDefaults& defaults = UserDefaults::standardUserDefaults();
  for (const char* family : {"PDFPreviewToolbar", "HTMLPreviewToolbar", "TextPreviewToolbar", "GenericPreviewToolbar"})
    for (const char* version : {"_v8.6", "_v8.5", "_v7"})
      defaults.removeObjectForKey(ToolbarConfiguration::defaultsKey(QString(family) + version));
}

// Null when the toolbar has no such item or when the item's widget is of another class. The test
// of the viewers counts null as zero segments; the PDF toolbar test uses the result directly and
// therefore configures the items it needs first.
SegmentedControlWithMenu* Segments(PreviewTabToolbar* toolbar, const QString& id) {
  MoreToolbarItem* item = toolbar->itemForIdentifier(id);
  return item ? qobject_cast<SegmentedControlWithMenu*>(item->itemWidget()) : nullptr;
}
}  // namespace

// Tests share the documents that initTestCase writes once, and their expected counts depend on
// those texts. Qt Test runs init before each test function and again before each data row, so
// toolbar layouts and the pane's choice start from their defaults. Loading, highlighting and
// layout can finish after a tab is opened, so the tests wait for a visible result, with up to 20
// seconds for the first one, before they compare details.
class PreviewTabTest : public QObject {
  Q_OBJECT
private slots:
  void initTestCase();
  void init();
  void eachViewerHasItsToolbar_data();
  void eachViewerHasItsToolbar();
  void anOlderConfigurationIsCarriedOver_data();
  void anOlderConfigurationIsCarriedOver();
  void theUsersToolbarIsKept();
  void theToolbarActsOnThePdf();
  void theAccessoryPaneShowsWhatTheDocumentHas_data();
  void theAccessoryPaneShowsWhatTheDocumentHas();
  void theSearchFieldMenuFollowsItsOperator_data();
  void theSearchFieldMenuFollowsItsOperator();
  void aSearchWordIsSwitchedOffAlone();
  void findStepsThroughTheOccurrences();
  void anOutlineEntryBoldsItsHits();
  void showTextOnlyAndBack();
  void theSplitsAreKept();
  void saveAsCopiesAndTakesTheNewName();
  void aFailedCopyKeepsTheOldName();

private:
  PreviewTabController* open(PreviewWindow& window, const QString& name, const QString& search = QString());
};

// If a check fails here, Qt Test runs none of the test functions, so they can rely on the files
// being there.
void PreviewTabTest::initTestCase() {
  QVERIFY(QDir().mkpath(Path("")));
  // One string per page, and "keeper" once on each of the three: a search for it gives hits 0, 1
  // and 2 on pages 1, 2 and 3. The outline tests rely on this match between rows and pages.
  QVERIFY(outlinetest::WriteOutlinedPdf(
      Path("book.pdf"), {"The keeper lights the lamp", "Every keeper logs the ships", "The storm passes the keeper"}));
  // A PDF with a single hit and no outline, for the cases where the accessory pane cannot show the
  // outline it was asked for.
  QVERIFY(pdftest::WritePdf(Path("plain.pdf"), {{{{72, 100}, "a keeper without chapters"}}}));
  // Three times "keeper" and once "lamp": a search for "keeper" lists 3 occurrences, one for
  // "keeper lamp" lists 4. "second" occurs once, which the Find test uses for its new search.
  QVERIFY(Write(Path("notes.txt"), "The keeper of the lamp.\nA second keeper.\nA third keeper.\n"));
  QVERIFY(Write(Path("page.html"), "<html><head><title>Lamp</title></head><body><p>The keeper</p></body></html>"));
  QImage picture(64, 48, QImage::Format_RGB32);
  picture.fill(Qt::darkCyan);
  QVERIFY(picture.save(Path("picture.png")));
}

// The accessory pane test stores a choice of its own under "accessoryView". Without this removal,
// a later test that waits for the outline of book.pdf, such as theSplitsAreKept, could find the
// thumbnails chosen instead.
void PreviewTabTest::init() {
  ForgetToolbars();
  UserDefaults::standardUserDefaults().removeObjectForKey("accessoryView");
}

// Returns as soon as the tab exists, which may be before its viewer has loaded. Callers wait for
// the toolbar's identifier, the page or the hits before they look further.
PreviewTabController* PreviewTabTest::open(PreviewWindow& window, const QString& name, const QString& search) {
  PreviewTabController* tab = window.openTab(nullptr, File(name, search));
  return tab;
}

// One row for each kind of viewer. The item lists are compared whole and in order, so spaces and
// separators count as entries, and a change to a toolbar's default items has to be made here too.
void PreviewTabTest::eachViewerHasItsToolbar_data() {
  QTest::addColumn<QString>("file");
  QTest::addColumn<int>("page");
  QTest::addColumn<QString>("identifier");
  QTest::addColumn<QStringList>("items");
  QTest::addColumn<int>("zoomSegments");  // 0: no zoom item
  const QString space = PreviewTabToolbar::kSpace, flexible = PreviewTabToolbar::kFlexibleSpace,
                separator = PreviewTabToolbar::kSeparator;
  // The PDF toolbar has four zoom segments where the web page and text toolbars have three, and it
  // is the one with page up and down among its defaults.
  QTest::newRow("PDF") << "book.pdf" << int(PreviewPane::kPDF) << "PDFPreviewToolbar_v8.6"
                       << QStringList{"changePreviewTypeItemID", space, "pageUpOrDownItemID", separator,
                                      "zoomItemID", separator, "printItemID", flexible, "toggleDrawerItemID"}
                       << 4;
  QTest::newRow("web page") << "page.html" << int(PreviewPane::kWeb) << "HTMLPreviewToolbar_v8.6"
                            << QStringList{"changePreviewTypeItemID", "backForwardItemID", separator, "zoomItemID",
                                           separator, "printItemID", flexible, "toggleDrawerItemID"}
                            << 3;
  QTest::newRow("text") << "notes.txt" << int(PreviewPane::kText) << "TextPreviewToolbar_v8.6"
                        << QStringList{"changePreviewTypeItemID", "zoomItemID", separator, "printItemID", flexible,
                                       "toggleDrawerItemID"}
                        << 3;
  QTest::newRow("image") << "picture.png" << int(PreviewPane::kImage) << "GenericPreviewToolbar_v8.6"
                         << QStringList{"changePreviewTypeItemID"} << 0;
}

void PreviewTabTest::eachViewerHasItsToolbar() {
  QFETCH(QString, file);
  QFETCH(int, page);
  QFETCH(QString, identifier);
  QFETCH(QStringList, items);
  QFETCH(int, zoomSegments);
  PreviewWindow window;
  PreviewTabController* tab = open(window, file);
  // The viewer is waited for before the toolbar, because the toolbar is chosen by the kind of
  // viewer. Reading the items before the identifier matches could give those of another toolbar.
  QTRY_COMPARE_WITH_TIMEOUT(int(tab->previewController()->getContainerView()->page()), page, 20000);
  QTRY_COMPARE(tab->toolbar()->identifier(), identifier);
  QCOMPARE(tab->toolbar()->itemIdentifiers(), items);
  // The window shows the selected tab's toolbar, and only that one.
  QTRY_VERIFY(tab->toolbar()->isVisible());
  QCOMPARE(tab->toolbar()->parentWidget(), &window);
  int shown = 0;
  // The search goes through all descendants of the window, so a toolbar left visible inside a tab
  // would be counted as well and make the number 2.
  for (QToolBar* bar : window.findChildren<QToolBar*>())
    if (bar->isVisible()) ++shown;
  QCOMPARE(shown, 1);
  SegmentedControlWithMenu* zoom = Segments(tab->toolbar(), "zoomItemID");
  // A toolbar without a zoom item counts as 0, which is what the image row expects.
  QCOMPARE(zoom ? zoom->segmentCount() : 0, zoomSegments);
  // Every control of the toolbar says what it is.
  for (const QString& id : items)
    if (MoreToolbarItem* item = tab->toolbar()->itemForIdentifier(id)) {
      QVERIFY2(!item->itemWidget()->accessibleName().isEmpty(), qPrintable(id));
      // A name containing "ItemID" would be the raw identifier, such as "zoomItemID", read out to
      // the user in place of words.
      QVERIFY2(!item->itemWidget()->accessibleName().contains("ItemID"), qPrintable(id));
    }
  // The accessory pane is for documents one can search in.
  QCOMPARE(tab->accessoryPane()->isVisibleTo(tab), page != int(PreviewPane::kImage));
}

// Display mode 2 marks the rows where an older layout is carried over, and 0 those where nothing
// is converted. The test also uses the 2 to decide whether the layout must have been stored again
// under the new identifier.
void PreviewTabTest::anOlderConfigurationIsCarriedOver_data() {
  QTest::addColumn<QString>("file");
  QTest::addColumn<QString>("saved");     // the identifier a configuration is stored under
  QTest::addColumn<QStringList>("items");  // what is stored
  QTest::addColumn<QStringList>("shown");  // what the toolbar then shows
  QTest::addColumn<int>("displayMode");
  // "compendiumItemID" is stored but not shown: an identifier the toolbar has no item for is
  // passed over, and the remaining three keep their order.
  QTest::newRow("PDF from 8.5") << "book.pdf" << "PDFPreviewToolbar_v8.5"
                                << QStringList{"printItemID", "rotateItemID", "compendiumItemID", "zoomItemID"}
                                << QStringList{"printItemID", "rotateItemID", "zoomItemID"} << 2;
  QTest::newRow("PDF from 7") << "book.pdf" << "PDFPreviewToolbar_v7" << QStringList{"goPageItemID"}
                              << QStringList{"goPageItemID"} << 2;
  QTest::newRow("text from 8.5") << "notes.txt" << "TextPreviewToolbar_v8.5"
                                 << QStringList{"toggleDrawerItemID", "zoomItemID"}
                                 << QStringList{"toggleDrawerItemID", "zoomItemID"} << 2;
  QTest::newRow("generic from 7") << "picture.png" << "GenericPreviewToolbar_v7"
                                  << QStringList{"changePreviewTypeItemID"} << QStringList{"changePreviewTypeItemID"}
                                  << 2;
  // A generic configuration of 8.5 was never written: it is not looked for.
  QTest::newRow("generic 8.5 ignored") << "picture.png" << "GenericPreviewToolbar_v8.5" << QStringList{}
                                       << QStringList{"changePreviewTypeItemID"} << 0;
  // The new identifier's own configuration wins.
  QTest::newRow("8.6 kept") << "book.pdf" << "PDFPreviewToolbar_v8.6" << QStringList{"rotateItemID"}
                            << QStringList{"rotateItemID"} << 0;
}

void PreviewTabTest::anOlderConfigurationIsCarriedOver() {
  QFETCH(QString, file);
  QFETCH(QString, saved);
  QFETCH(QStringList, items);
  QFETCH(QStringList, shown);
  QFETCH(int, displayMode);
  // Stored before the window opens, since the toolbar takes up its layout when the tab gets it.
  ToolbarConfiguration::setItemIdentifiers(saved, items);
  // For the row that starts from 8.6, an 8.5 layout with only the print item is stored as well. A
  // toolbar that shows rotate and not print then proves that the older layout was not preferred.
  if (saved.endsWith("_v8.6")) ToolbarConfiguration::setItemIdentifiers("PDFPreviewToolbar_v8.5", {"printItemID"});
  PreviewWindow window;
  PreviewTabController* tab = open(window, file);
  // The part before the first underscore: "PDFPreviewToolbar_v8.5" gives "PDFPreviewToolbar", and
  // the toolbar must then come up as "PDFPreviewToolbar_v8.6".
  const QString family = saved.left(saved.indexOf('_'));
  QTRY_COMPARE_WITH_TIMEOUT(tab->toolbar()->identifier(), family + "_v8.6", 20000);
  QCOMPARE(tab->toolbar()->itemIdentifiers(), shown);
  QCOMPARE(int(tab->toolbar()->displayMode()), displayMode);
  // The comparison is with `items`, not `shown`: the carried-over layout is stored complete, so
  // "compendiumItemID" is still in it although the toolbar leaves it out. The optional is empty
  // when nothing is stored, which fails the comparison.
  if (displayMode == 2) QCOMPARE(ToolbarConfiguration::itemIdentifiers(family + "_v8.6"), std::optional(items));
}

// The changes are made in a first window that is destroyed at the end of the inner block. The
// second window can therefore know them only from what was stored.
void PreviewTabTest::theUsersToolbarIsKept() {
  {
    PreviewWindow window;
    PreviewTabController* tab = open(window, "book.pdf");
    QTRY_COMPARE_WITH_TIMEOUT(tab->toolbar()->identifier(), QString("PDFPreviewToolbar_v8.6"), 20000);
    PreviewTabToolbar* toolbar = tab->toolbar();
    // Through the customisation menu: rotate shown, print hidden, zoom moved left, text only.
    std::unique_ptr<QMenu> menu(toolbar->customizationMenu(QString(), nullptr));
    // Finds a menu entry by its exact title, or null when there is none.
    auto entry = [&](QMenu* m, const QString& title) -> QAction* {
      for (QAction* a : m->actions())
        if (a->text() == title) return a;
      return nullptr;
    };
    QVERIFY(entry(menu.get(), "Rotate"));
    entry(menu.get(), "Rotate")->trigger();
    // The menu is built again after each change, because its entries describe the toolbar as it
    // was when the menu was made. The unique_ptr deletes the previous menu, which has no parent to
    // do so.
    menu.reset(toolbar->customizationMenu(QString(), nullptr));
    entry(menu.get(), "Print")->trigger();
    // Naming an item gives the menu the commands for that item, here the one that moves zoom.
    menu.reset(toolbar->customizationMenu("zoomItemID", nullptr));
    QVERIFY(entry(menu.get(), "Move Left")->isEnabled());
    entry(menu.get(), "Move Left")->trigger();
    menu.reset(toolbar->customizationMenu("zoomItemID", nullptr));
    entry(menu.get(), "Text Only")->trigger();
    QVERIFY(toolbar->itemForIdentifier("rotateItemID"));
    QVERIFY(!toolbar->itemForIdentifier("printItemID"));
  }
  // The default order with three changes: rotate is appended at the end, print is taken out, and
  // zoom changes places with the separator on its left. The separators that stood on both sides of
  // zoom thus end up next to each other, and the flexible space follows them where print was.
  const QStringList expected = {"changePreviewTypeItemID", PreviewTabToolbar::kSpace,   "pageUpOrDownItemID",
                                "zoomItemID",              PreviewTabToolbar::kSeparator, PreviewTabToolbar::kSeparator,
                                PreviewTabToolbar::kFlexibleSpace, "toggleDrawerItemID", "rotateItemID"};
  PreviewWindow window;
  PreviewTabController* tab = open(window, "book.pdf");
  QTRY_COMPARE_WITH_TIMEOUT(tab->toolbar()->identifier(), QString("PDFPreviewToolbar_v8.6"), 20000);
  QCOMPARE(tab->toolbar()->itemIdentifiers(), expected);
  QCOMPARE(tab->toolbar()->displayMode(), ToolbarConfiguration::kLabelOnly);
  // Restore Default Items.
  std::unique_ptr<QMenu> menu(tab->toolbar()->customizationMenu(QString(), nullptr));
  // Restoring is the last entry of the menu; an entry added below it would be triggered here
  // instead.
  menu->actions().last()->trigger();
  QCOMPARE(tab->toolbar()->itemIdentifiers(), PreviewTabToolbar::defaultItemIdentifiers("PDFPreviewToolbar_v8.6"));
}

void PreviewTabTest::theToolbarActsOnThePdf() {
  // The go to page, zoom to and rotate items are not among the defaults, so the layout is stored
  // before the tab opens. Otherwise the fields and segments used below would be missing.
  ToolbarConfiguration::setItemIdentifiers("PDFPreviewToolbar_v8.6",
                                           {"pageUpOrDownItemID", "goPageItemID", "zoomItemID", "zoomToItemID",
                                            "rotateItemID", "toggleDrawerItemID"});
  PreviewWindow window;
  window.resize(900, 700);
  PreviewTabController* tab = open(window, "book.pdf");
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  QTRY_COMPARE_WITH_TIMEOUT(tab->toolbar()->identifier(), QString("PDFPreviewToolbar_v8.6"), 20000);
  PreviewTabToolbar* toolbar = tab->toolbar();
  MorePDFView* pdf = tab->previewController()->getContainerView()->pdfView();
  // The view counts pages from 0 and the field shows them from 1: page 0 reads "1", and after one
  // step page 1 reads "2".
  QTRY_COMPARE(pdf->actualCurrentPage(), 0);
  QTRY_COMPARE(toolbar->pageField()->text(), QString("1"));
  SegmentedControlWithMenu* pages = Segments(toolbar, "pageUpOrDownItemID");
  QVERIFY(!pages->segment(0)->isEnabled());  // no page before the first
  QVERIFY(pages->segment(1)->isEnabled());
  pages->segment(1)->click();
  QTRY_COMPARE(pdf->actualCurrentPage(), 1);
  QTRY_COMPARE(toolbar->pageField()->text(), QString("2"));
  QVERIFY(pages->segment(0)->isEnabled());
  // The page field: a page number and Return.
  toolbar->pageField()->setText("3");
  // Setting the text does not send returnPressed, so the signal is emitted by hand, as Return in
  // the field would. "3" leads to page index 2, the last of the three, and the next page segment
  // must then be off.
  emit toolbar->pageField()->returnPressed();
  QTRY_COMPARE(pdf->actualCurrentPage(), 2);
  QVERIFY(!pages->segment(1)->isEnabled());
  // The zoom field and the zoom segments: 150 %, then one step in from there.
  toolbar->zoomField()->setText("150");
  emit toolbar->zoomField()->returnPressed();
  QTRY_COMPARE(toolbar->zoomField()->text(), QString("150"));
  Segments(toolbar, "zoomItemID")->segment(2)->click();
  // The expected text is computed from the view's own step and rounded to a whole percentage, so
  // the test holds if the step is changed.
  QTRY_COMPARE(toolbar->zoomField()->text(), QString::number(qRound(150 * MorePDFView::kZoomStep)));
  Segments(toolbar, "rotateItemID")->segment(1)->click();
  QCOMPARE(pdf->rotation(), 90);
  // The sidebar hides and shows the accessory pane.
  QVERIFY(tab->accessoryPaneShown());
  qobject_cast<QToolButton*>(toolbar->itemForIdentifier("toggleDrawerItemID")->itemWidget())->click();
  QVERIFY(!tab->accessoryPaneShown());
  // The same command given to the tab directly, without the button, must bring the pane back.
  tab->toolbarAction("toggleDrawerItemID", 0);
  QVERIFY(tab->accessoryPaneShown());
}

// The numbers stand for what the pane shows: 4 the outline, 2 the page thumbnails, 1 the
// occurrences alone. A choice the document cannot satisfy falls back to 1: plain.pdf has no
// outline, and the text file has neither outline nor thumbnails.
void PreviewTabTest::theAccessoryPaneShowsWhatTheDocumentHas_data() {
  QTest::addColumn<QString>("file");
  QTest::addColumn<int>("chosen");  // stored under "accessoryView"
  QTest::addColumn<int>("shown");
  QTest::addColumn<bool>("pdfControls");
  QTest::addColumn<int>("hits");
  QTest::newRow("outline") << "book.pdf" << 4 << 4 << true << 3;
  QTest::newRow("thumbnails") << "book.pdf" << 2 << 2 << true << 3;
  QTest::newRow("occurrences only") << "book.pdf" << 1 << 1 << true << 3;
  QTest::newRow("no outline to show") << "plain.pdf" << 4 << 1 << true << 1;
  QTest::newRow("thumbnails without outline") << "plain.pdf" << 2 << 2 << true << 1;
  QTest::newRow("text") << "notes.txt" << 4 << 1 << false << 3;
}

void PreviewTabTest::theAccessoryPaneShowsWhatTheDocumentHas() {
  QFETCH(QString, file);
  QFETCH(int, chosen);
  QFETCH(int, shown);
  QFETCH(bool, pdfControls);
  QFETCH(int, hits);
  // Stored before the tab is opened, so that the pane starts with this choice as it would with one
  // kept from an earlier session.
  UserDefaults::standardUserDefaults().setInteger("accessoryView", chosen);
  PreviewWindow window;
  PreviewTabController* tab = open(window, file, "keeper");
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  PreviewController* preview = tab->previewController();
  QTRY_VERIFY_WITH_TIMEOUT(preview->getContainerView()->page() == PreviewPane::kPDF ||
                               preview->getContainerView()->page() == PreviewPane::kText,
                           20000);
  // Only the PDF rows wait for the PDF highlighter, which has nothing to finish for a text file.
  if (pdfControls) QTRY_VERIFY(preview->hits()->pdfHighlighter()->finished());
  PreviewAccessoryPane* pane = tab->accessoryPane();
  QTRY_COMPARE(pane->shownAccessory(), shown);
  QCOMPARE(pane->showPopUp()->isVisible(), pdfControls);
  // The container holds the outline or the thumbnails. With the occurrences alone there is nothing
  // to put in it, and it must leave its room to the list.
  QCOMPARE(pane->container()->isVisible(), shown != 1);
  QCOMPARE(pane->thumbnailOrderButton()->isVisible(), shown == 2);
  if (shown == 4) QCOMPARE(pane->container()->currentWidget(), static_cast<QWidget*>(tab->outlineView()));
  if (shown == 2) {
    // The pages themselves, those with hits (the pane hides the others by default).
    PdfPageThumbnailsPane* pages = pane->pageThumbnails();
    QCOMPARE(pane->container()->currentWidget(), static_cast<QWidget*>(pages));
    QCOMPARE(pages->sheet()->accessibleName(), QString("Page Thumbnails"));
    QTRY_VERIFY(pages->sheet()->numberOfRows() > 0);
  }
  // The outline can be chosen only where there is one.
  const int outlineRow = pane->showPopUp()->findData(4);
  // A combo box keeps its entries in a QStandardItemModel unless it is given another model. The
  // item's own enabled flag is read there, since the combo box has no call for it.
  auto* model = qobject_cast<QStandardItemModel*>(pane->showPopUp()->model());
  QCOMPARE(model->item(outlineRow)->isEnabled(), file == "book.pdf");
  // Every hit has its row in the occurrences list.
  QTRY_COMPARE(pane->occurrenceCount(), hits);
  if (pdfControls) {
    // The user's choice is stored and followed at once; thumbnails coming on screen are told.
    QSignalSpy thumbnails(tab, &PreviewTabController::pageThumbnailsNeedUpdate);
    pane->showPopUp()->setCurrentIndex(pane->showPopUp()->findData(2));
    // Changing the index from code does not send `activated`, which Qt keeps for a choice made by
    // the user, so it is emitted here.
    emit pane->showPopUp()->activated(pane->showPopUp()->currentIndex());
    QCOMPARE(pane->shownAccessory(), 2);
    // The signal tells that thumbnails have come on screen. In the row that starts with 2 they
    // were there already and none is sent; starting from 4 or 1 there is exactly one.
    QCOMPARE(thumbnails.count(), shown == 2 ? 0 : 1);
    QCOMPARE(UserDefaults::standardUserDefaults().integerForKey("accessoryView"), 2);
    QCOMPARE(pane->container()->currentWidget(), static_cast<QWidget*>(pane->pageThumbnails()));
    QVERIFY(pane->pageThumbnails()->isVisible());
  }
}

// The operator decides which extra entries the menu offers: the two exact searches have the ignore
// options, the regular expression has its own options, and the other two have neither.
void PreviewTabTest::theSearchFieldMenuFollowsItsOperator_data() {
  QTest::addColumn<int>("op");
  QTest::addColumn<bool>("ignoreItems");
  QTest::addColumn<bool>("regexItems");
  QTest::newRow("search syntax") << 4 << false << false;
  QTest::newRow("exact string") << 7 << true << false;
  QTest::newRow("exact substring") << 10 << true << false;
  QTest::newRow("regular expression") << 8 << false << true;
  QTest::newRow("all of the words") << 0 << false << false;
}

void PreviewTabTest::theSearchFieldMenuFollowsItsOperator() {
  QFETCH(int, op);
  QFETCH(bool, ignoreItems);
  QFETCH(bool, regexItems);
  PreviewSearchField field;
  QCOMPARE(field.searchOperator(), 4u);
  QSignalSpy searches(&field, &PreviewSearchField::searchRequested);
  field.setText("keeper");
  // Choosing an operator runs the search again at once with the text in the field, so one request
  // carrying "keeper" is expected.
  field.searchFieldMenu(op);
  QCOMPARE(field.searchOperator(), uint32_t(op));
  QCOMPARE(searches.count(), 1);
  QCOMPARE(searches.first().first().toString(), QString("keeper"));
  // Check marks and visibility are brought up to date by this call, which has to come before the
  // entries are read.
  field.validateMenu();
  for (QAction* entry : field.menu()->actions()) {
    if (entry->isSeparator()) continue;
    // The tag tells the groups apart: below 100 it is the operator itself, from 100 an ignore
    // option, from 200 a regular expression option.
    const int tag = entry->data().toInt();
    if (tag < 100) QCOMPARE(entry->isChecked(), tag == op);
    else if (tag < 200) QCOMPARE(entry->isVisible(), ignoreItems);
    else QCOMPARE(entry->isVisible(), regexItems);
  }
  // Bits switch on and off again.
  field.searchFieldMenu(101);
  // The tag less 100 is the bit that is switched: 101 and 104 give 1 + 4 = 5, and 101 a second
  // time takes the 1 away and leaves 4. In the same way 201 gives the regular expression option 1.
  field.searchFieldMenu(104);
  QCOMPARE(field.ignoreMask(), 5u);
  field.searchFieldMenu(101);
  QCOMPARE(field.ignoreMask(), 4u);
  field.searchFieldMenu(201);
  QCOMPARE(field.regexOptions(), 1u);
  field.validateMenu();
  for (QAction* entry : field.menu()->actions())
    if (entry->data().toInt() == 104) QVERIFY(entry->isChecked());
}

void PreviewTabTest::aSearchWordIsSwitchedOffAlone() {
  PreviewWindow window;
  PreviewTabController* tab = open(window, "notes.txt", "keeper lamp");
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  PreviewAccessoryPane* pane = tab->accessoryPane();
  QTRY_COMPARE_WITH_TIMEOUT(pane->occurrenceCount(), 4, 20000);
  SearchWordsButton* words = pane->searchWordsButton();
  QVERIFY(words->isVisible());
  QCOMPARE(words->accessibleName(), QString("Highlighted Words"));
  // Lists the words as the menu shows them now, with "+" for checked and "-" for unchecked. The
  // menu is asked anew at each call, as switching a word changes its entries.
  auto shown = [&] {
    QStringList items;
    for (QAction* entry : words->wordsMenu()->actions()) items << entry->text() + (entry->isChecked() ? " +" : " -");
    return items;
  };
  QCOMPARE(shown(), (QStringList{"keeper (3) +", "lamp (1) +"}));
  // "lamp" off: only the keeper's hits are listed and highlighted.
  words->wordsMenu()->actions().at(1)->trigger();
  QTRY_COMPARE(pane->occurrenceCount(), 3);
  // A word that is off loses its count as well as its check mark, since its hits are no longer
  // searched for.
  QTRY_COMPARE(shown(), (QStringList{"keeper (3) +", "lamp -"}));
  TextHitHighlighter* highlighter = tab->previewController()->hits()->textHighlighter();
  QTRY_VERIFY(highlighter->finished());
  const QString text = tab->previewController()->getContainerView()->textView()->toPlainText();
  // Locations and lengths are positions in the plain text of the view. Cutting each hit out of
  // that text shows that no "lamp" is left and that the ranges did not shift when the word was
  // dropped.
  for (const Occurrence& hit : highlighter->occurrences()) QCOMPARE(text.mid(hit.location, hit.length), QString("keeper"));
  // And on again.
  words->wordsMenu()->actions().at(1)->trigger();
  QTRY_COMPARE(pane->occurrenceCount(), 4);
  QTRY_COMPARE(shown(), (QStringList{"keeper (3) +", "lamp (1) +"}));
  QUORVAL_VERIFY_PICTURE(qtestsupport::SaveScreenshot(&window, "preview_tab_words_highlighted"));
}

void PreviewTabTest::findStepsThroughTheOccurrences() {
  PreviewWindow window;
  PreviewTabController* tab = open(window, "notes.txt", "keeper");
  // Active and not merely exposed: a widget has the keyboard focus only in an active window, and
  // the search field's focus is checked below.
  QVERIFY(QTest::qWaitForWindowActive(&window));
  PreviewAccessoryPane* pane = tab->accessoryPane();
  QTRY_COMPARE_WITH_TIMEOUT(pane->occurrenceCount(), 3, 20000);
  QTRY_COMPARE(pane->selectedOccurrence(), 0);  // the first hit is shown
  QVERIFY(!tab->validateFindPanelAction(PreviewTabController::kFindPrevious));
  QVERIFY(tab->validateFindPanelAction(PreviewTabController::kFindNext));
  window.menus()->findNextAction()->trigger();
  QCOMPARE(pane->selectedOccurrence(), 1);
  // The list's selection and the preview's current hit are kept separately, so both are checked
  // after a step.
  QCOMPARE(tab->previewController()->hits()->currentOccurrence(), 1);
  window.menus()->findNextAction()->trigger();
  QCOMPARE(pane->selectedOccurrence(), 2);
  QVERIFY(!tab->validateFindPanelAction(PreviewTabController::kFindNext));
  // The steps do not wrap round: from row 2, the last of three, the selection stays at 2.
  window.menus()->findNextAction()->trigger();  // nothing after the last
  QCOMPARE(pane->selectedOccurrence(), 2);
  window.menus()->findPreviousAction()->trigger();
  QCOMPARE(tab->previewController()->hits()->currentOccurrence(), 1);
  // A row chosen in the list moves the preview there.
  pane->occurrencesList()->setCurrentRow(0);
  QCOMPARE(tab->previewController()->hits()->currentOccurrence(), 0);
  // Find…: the pane shows (even when hidden) and its field takes the keys.
  tab->toggleAccessoryPane();
  QVERIFY(!tab->accessoryPaneShown());
  window.menus()->findAction()->trigger();
  QVERIFY(tab->accessoryPaneShown());
  QTRY_VERIFY(pane->searchField()->lineEdit()->hasFocus());
  // A new word typed and Return: only its hits are listed.
  pane->searchField()->lineEdit()->setText("second");
  QTest::keyClick(pane->searchField()->lineEdit(), Qt::Key_Return);
  QTRY_COMPARE(pane->occurrenceCount(), 1);
  QVERIFY(pane->occurrencesList()->item(0)->text().contains("second"));
}

void PreviewTabTest::anOutlineEntryBoldsItsHits() {
  PreviewWindow window;
  PreviewTabController* tab = open(window, "book.pdf", "keeper");  // one hit on each of the three pages
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  QTRY_VERIFY_WITH_TIMEOUT(tab->previewController()->hits()->pdfHighlighter()->finished(), 20000);
  PreviewAccessoryPane* pane = tab->accessoryPane();
  QTRY_COMPARE(pane->occurrenceCount(), 3);
  PdfOutlineView* outline = tab->outlineView();
  // Collects the rows in bold. With one hit per page, row 0 is page 1, row 1 page 2 and row 2 page
  // 3.
  auto bold = [&] {
    QList<int> rows;
    for (int i = 0; i < pane->occurrenceCount(); ++i)
      if (pane->occurrencesList()->item(i)->font().bold()) rows << i;
    return rows;
  };
  // "Chapter One" covers its section (pages 1 and 2), "Section One" page 2, "Chapter Two" page 3.
  const struct {
    TOCItem* entry;
    QList<int> rows;
  } cases[] = {{outline->root()->children()[0].get(), {0, 1}},
               {outline->root()->children()[0]->children()[0].get(), {1}},
               {outline->root()->children()[1].get(), {2}}};
  for (const auto& c : cases) {
    // Selecting an entry must mark its rows before the call returns, since the comparison does not
    // wait. Going from {0, 1} to {1} and then {2} also shows that rows of the previous entry lose
    // their bold.
    outline->setCurrentItem(outline->rowOf(c.entry));
    QCOMPARE(bold(), c.rows);
  }
  outline->clearSelection();
  QCOMPARE(bold(), QList<int>());

  // The sidebar's font size, when the preferences change it; the bold stays with its rows.
  outline->setCurrentItem(outline->rowOf(cases[2].entry));
  // Storing the size is not enough: the views read it when "FontSizeChanged" is posted. They do so
  // during the post, so the sizes are compared without waiting.
  UserDefaults::standardUserDefaults().setDouble("SidebarFontSize", 17);
  NotificationCenter::defaultCenter().postNotificationName("FontSizeChanged");
  QCOMPARE(pane->occurrencesList()->item(0)->font().pointSizeF(), 17.0);
  QCOMPARE(outline->font().pointSizeF(), 17.0);
  QCOMPARE(bold(), QList<int>{2});
  // init does not remove this key, so the test does it itself and posts once more to bring the
  // open views back to the default size.
  UserDefaults::standardUserDefaults().removeObjectForKey("SidebarFontSize");
  NotificationCenter::defaultCenter().postNotificationName("FontSizeChanged");
}

namespace {
// The "text only" item is checked while the text alone is shown.
bool DisplayedAsTextOnly(const PreviewController& preview) {
  bool checked = false;
  // The returned value, whether the command is available, is not wanted here; the answer is in
  // `checked`, which stays false unless the call sets it.
  preview.validateMenuItem(PreviewController::Command::ToggleTextOnly, 1, &checked);
  return checked;
}
}  // namespace

void PreviewTabTest::showTextOnlyAndBack() {
  // Rich text, because there the text alone differs from the normal display. Only this test needs
  // the file, so it is written here.
  QVERIFY(Write(Path("letter.rtf"), "{\\rtf1\\ansi The {\\b keeper} of the lamp.\\par}"));
  PreviewWindow window;
  PreviewTabController* tab = open(window, "letter.rtf", "keeper");
  PreviewController* preview = tab->previewController();
  QTRY_VERIFY_WITH_TIMEOUT(preview->validateMenuItem(PreviewController::Command::ToggleTextOnly, 1), 20000);
  // The menu actions do not follow the preview by themselves in this test; their enabled and
  // checked states are refreshed by this call, once before the command and once after it.
  window.menus()->validateDocumentCommands();
  QVERIFY(window.menus()->textOnlyAction()->isEnabled());
  QVERIFY(!window.menus()->textOnlyAction()->isChecked());
  window.menus()->textOnlyAction()->trigger();
  QVERIFY(DisplayedAsTextOnly(*preview));
  window.menus()->validateDocumentCommands();
  QVERIFY(window.menus()->textOnlyAction()->isChecked());
  QCOMPARE(tab->toolbar()->identifier(), QString("TextPreviewToolbar_v8.6"));
  window.menus()->textOnlyAction()->trigger();
  QTRY_VERIFY(!DisplayedAsTextOnly(*preview));
}

// Moves both dividers in one window and expects them in the next. The inner block destroys the
// first window, so the second has only the saved positions to go by.
void PreviewTabTest::theSplitsAreKept() {
  int width = 0, containerHeight = 0;
  {
    PreviewWindow window;
    window.resize(900, 700);
    PreviewTabController* tab = open(window, "book.pdf");
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_VERIFY_WITH_TIMEOUT(tab->outlineView()->isVisible(), 20000);
    // Moving the divider before the pane has received its first width would let that first
    // placement undo the move.
    QTRY_VERIFY(tab->accessoryPane()->width() >= 200);  // placed at its width once shown
    tab->mainSplitView()->setPosition(310, 0);
    tab->accessoryPane()->splitView()->setPosition(150, 0);
    // What the window really gave is remembered, not the 310 and 150 asked for, because the layout
    // may take something off. The check for more than 280 makes sure that the divider did move
    // from its start.
    width = tab->accessoryPane()->width();
    containerHeight = tab->accessoryPane()->container()->height();
    QVERIFY(width > 280);
    tab->mainSplitView()->savePositions();
    tab->accessoryPane()->splitView()->savePositions();
  }
  // The same size as the first window, so that saved positions and measured sizes can be compared.
  PreviewWindow window;
  window.resize(900, 700);
  PreviewTabController* tab = open(window, "book.pdf");
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  QTRY_VERIFY_WITH_TIMEOUT(tab->outlineView()->isVisible(), 20000);
  QTRY_COMPARE(tab->accessoryPane()->width(), width);
  // The PDF's controls may come after the split is restored: the two panes share their row.
  QTRY_VERIFY2(qAbs(tab->accessoryPane()->container()->height() - containerHeight) <= 16,
               qPrintable(QString::number(tab->accessoryPane()->container()->height())));
  // Hidden by the user and shown again: the same width.
  tab->toggleAccessoryPane();
  tab->toggleAccessoryPane();
  QTRY_COMPARE(tab->accessoryPane()->width(), width);
}

void PreviewTabTest::saveAsCopiesAndTakesTheNewName() {
  PreviewWindow window;
  PreviewTabController* tab = open(window, "book.pdf");
  QTRY_COMPARE_WITH_TIMEOUT(tab->toolbar()->identifier(), QString("PDFPreviewToolbar_v8.6"), 20000);
  window.menus()->validateDocumentCommands();
  QVERIFY(window.menus()->saveAsAction()->isEnabled());
  const QString target = qtestsupport::TestRoot() + "/saved/keepers copy.pdf";
  QVERIFY(QDir().mkpath(qtestsupport::TestRoot() + "/saved"));
  // The target exists already with other content, so the copy has to replace it; the comparison
  // with book.pdf below would fail if the old bytes stayed.
  QVERIFY(Write(target, "an older file of that name"));
  QSignalSpy saved(tab, &PreviewTabController::documentSaved);
  tab->saveDocumentAsPath(target);
  QTRY_COMPARE(saved.count(), 1);
  // The second argument of the signal tells whether the document was saved.
  QCOMPARE(saved.first().at(1).toBool(), true);
  QCOMPARE(Read(target), Read(Path("book.pdf")));
  QCOMPARE(tab->pathName(), target);
  QCOMPARE(tab->tabName(), QString("keepers copy.pdf"));
  QCOMPARE(window.windowTitle(), QString("keepers copy.pdf"));
  QCOMPARE(window.windowFilePath(), target);
  // A single file in the folder shows that the copy left no temporary file beside it.
  QCOMPARE(QDir(qtestsupport::TestRoot() + "/saved").entryList(QDir::Files), QStringList{"keepers copy.pdf"});
}

void PreviewTabTest::aFailedCopyKeepsTheOldName() {
  PreviewWindow window;
  PreviewTabController* tab = open(window, "notes.txt");
  // The notes must be loaded before the folder is closed and the user changed, so that only the
  // copy meets the restrictions.
  QTRY_COMPARE_WITH_TIMEOUT(tab->toolbar()->identifier(), QString("TextPreviewToolbar_v8.6"), 20000);
  const QString folder = qtestsupport::TestRoot() + "/closed";
  QVERIFY(QDir().mkpath(folder));
  // Reading and entering are allowed to everyone and writing to no one: the copy can look into the
  // folder but not create a file there.
  QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther |
                                            QFile::ReadGroup | QFile::ExeGroup));
  // Root writes in every folder: the copy runs as another user for the time of the test.
  const bool root = geteuid() == 0;
  if (root) {
    // The other user must still reach and read the source: the test root and the documents' folder
    // are opened to others. Without this the copy could fail on reading the notes, and the refusal
    // of the target folder would not be tested.
    QFile::setPermissions(qtestsupport::TestRoot(), QFile::permissions(qtestsupport::TestRoot()) |
                                                        QFile::ExeOther | QFile::ReadOther);
    QFile::setPermissions(Path(""), QFile::permissions(Path("")) | QFile::ExeOther | QFile::ReadOther);
    // Only the effective user changes. The real user stays root, which is what allows the way back
    // below.
    QVERIFY(seteuid(65534) == 0);
  }
  qtestsupport::AlertRecorder alerts;
  QSignalSpy saved(tab, &PreviewTabController::documentSaved);
  tab->saveDocumentAsPath(folder + "/notes copy.txt");
  // If the signal was sent before the wait began, wait() sees nothing new and times out; the count
  // then still tells that the save has ended.
  const bool ended = saved.wait(20000) || saved.count() == 1;
  // Root is taken back before any result is checked, because a failed check leaves the function at
  // once and later code would run as the other user.
  if (root) QVERIFY(seteuid(0) == 0);
  QVERIFY(ended);
  QCOMPARE(saved.first().at(1).toBool(), false);
  QVERIFY(!QFile::exists(folder + "/notes copy.txt"));
  // Hidden files are listed too, so that a temporary file with a leading dot would be noticed.
  QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList());
  // After the refusal the tab and the window keep the name of the file that is open, and the one
  // alert names the file that could not be made.
  QCOMPARE(tab->pathName(), Path("notes.txt"));
  QCOMPARE(tab->tabName(), QString("notes.txt"));
  QCOMPARE(window.windowTitle(), QString("notes.txt"));
  QCOMPARE(alerts.messageTexts(), QStringList{"The document could not be saved as “notes copy.txt”."});
}

QUORVAL_QTEST_MAIN(PreviewTabTest)
#include "PreviewTab_test.moc"
