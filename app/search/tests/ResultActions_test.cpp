// What a person does with result rows, under the application object as it runs (QuorvalApp)
// over the real local indexer: each gesture runs the action its user default names (Return,
// keypad Enter, Ctrl+Return and a double click open the file through the desktop, a middle
// click shows it in the file manager, Space toggles the quick preview), and selection
// changes reach the preview only as the last one, once, and not again for the same rows.
#include "search/ResultActions.h"
#include "search/TabSearch.h"
#include "search/ResultViews.h"

#include <QContextMenuEvent>
#include <QAbstractButton>
#include <QDBusConnection>
#include <QListView>
#include <QHeaderView>
#include <QMenu>
#include <QMimeData>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include "ResultRowsFixture.h"
#include "search/MatchesGestures.h"
#include "search/MatchesTable.h"
#include "search/PopoverThumbnailView.h"
#include "search/PreviewHandoff.h"
#include "search/QuickPreviewPanel.h"
#include "search/ResultPreview.h"
#include "search/ResultSelection.h"
#include "search/SearchSourceList.h"
#include "search/SearchTabLayout.h"
#include "search/SearchWindow.h"
#include "search/SearchWindowToolbar.h"
#include "shell/QuorvalApp.h"
#include "shell/SearchCenterController.h"
#include "toolkit/MoreToolbarItem.h"
#include "toolkit/UserDefaults.h"

namespace {
// A file manager on the private session bus that records what it was asked to show.
class RecordingFileManager : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
  QStringList shown;
public Q_SLOTS:
  Q_SCRIPTABLE void ShowItems(const QStringList& uris, const QString&) { shown << uris; }
};

// A preview that records the rows it was handed.
struct RecordingPreview : ResultPreview {
  QList<QList<int>> handed;
  QString searchString;
  void setSearchString(const QString& text, bool) override { searchString = text; }
  void setPreviewItems(const QList<int>& rows) override { handed << rows; }
};

enum class Gesture { Return, Enter, ControlReturn, DoubleClick, MiddleClick, Space };
enum class Effect { Opened, Revealed, QuickPreview };
}  // namespace
Q_DECLARE_METATYPE(Gesture)
Q_DECLARE_METATYPE(Effect)

class ResultActionsTest : public QObject {
  Q_OBJECT
private slots:
  void initTestCase();
  void cleanupTestCase();
  void init();
  void cleanup();
  void aGestureRunsTheActionOfItsDefault_data();
  void aGestureRunsTheActionOfItsDefault();
  void aMiddleClickSelectsAnUnselectedRowAlone();
  void spaceAndEscapeCloseTheQuickPreview();
  void onlyTheLastOfQuickSelectionsReachesThePreviewOnce();
  void theSelectionFlagsFollowTheSelection();
  void aRightClickFillsTheMenuForTheRowClicked();
  void draggedRowsAreTheirFiles();
  void theCompactListTakesTheSameGestures();

private:
  void perform(Gesture gesture, int row);

  std::unique_ptr<SearchCenterController> mShell;
  std::unique_ptr<searchtest::RecordingXdgOpen> mXdgOpen;
  RecordingFileManager mFileManager;
  std::unique_ptr<SearchWindow> mWindow;
  SearchTab* mTab = nullptr;
  MatchesTable* mTable = nullptr;
  QString mDocs;
};

void ResultActionsTest::initTestCase() {
  QVERIFY(qobject_cast<QuorvalApp*>(qApp));
  mXdgOpen = std::make_unique<searchtest::RecordingXdgOpen>();
  QDBusConnection bus = QDBusConnection::sessionBus();
  QVERIFY(bus.registerObject("/org/freedesktop/FileManager1", &mFileManager, QDBusConnection::ExportScriptableSlots));
  QVERIFY(bus.registerService("org.freedesktop.FileManager1"));
  mDocs = qtestsupport::TestRoot() + "/docs";
  QVERIFY(searchtest::WriteTextFiles(mDocs, {
                                                {"lighthouse.txt", "the lighthouse keeper rows out at night"},
                                                {"harbour.txt", "the harbour keeper counts the boats"},
                                                {"shop.txt", "keep the change"},
                                            }));
  mShell = std::make_unique<SearchCenterController>();
  QVCollectionRef collection = searchtest::LaunchIndexingFolder(*mShell, mDocs);
  QVERIFY(collection);
  QTRY_VERIFY_WITH_TIMEOUT(searchtest::IndexedAtLeast(collection, 3), 120000);
  const QString problem = searchtest::OpenTableWindow(mWindow, mTab);
  QVERIFY2(problem.isEmpty(), qPrintable(problem));
  mTable = mTab->matchesTable();
  QCOMPARE(mTab->layoutManager()->resultStack()->currentResultTable(), static_cast<QAbstractItemView*>(mTable));
  QVERIFY(searchtest::SearchFor(mTab, "keeper", "2 items found"));
}

void ResultActionsTest::cleanupTestCase() {
  mWindow.reset();
  QDBusConnection::sessionBus().unregisterService("org.freedesktop.FileManager1");
  mShell->applicationWillTerminate();
  mShell.reset();
}

void ResultActionsTest::init() {
  mXdgOpen->clear();
  mFileManager.shown.clear();
  mTable->clearSelection();
  mTable->setFocus();
}

void ResultActionsTest::cleanup() {
  for (const char* key : {"ResultListEnter", "ResultListCommandEnter", "ResultListDoubleClick", "ResultListMiddleClick",
                          "ResultListSpace"})
    UserDefaults::standardUserDefaults().removeObjectForKey(key);
  if (QuickPreviewPanel* panel = mTab->resultViews()->resultActions()->quickPreviewPanel()) panel->close();
}

void ResultActionsTest::perform(Gesture gesture, int row) {
  const QPoint at = searchtest::RowCentre(mTable, row);
  switch (gesture) {
    case Gesture::Return:
      QTest::keyClick(mTable, Qt::Key_Return);
      break;
    case Gesture::Enter:
      QTest::keyClick(mTable, Qt::Key_Enter, Qt::KeypadModifier);
      break;
    case Gesture::ControlReturn:
      QTest::keyClick(mTable, Qt::Key_Return, Qt::ControlModifier);
      break;
    case Gesture::DoubleClick:
      QTest::mouseDClick(mTable->viewport(), Qt::LeftButton, {}, at);
      break;
    case Gesture::MiddleClick:
      QTest::mouseClick(mTable->viewport(), Qt::MiddleButton, {}, at);
      break;
    case Gesture::Space:
      QTest::keyClick(mTable, Qt::Key_Space);
      break;
  }
}

void ResultActionsTest::aGestureRunsTheActionOfItsDefault_data() {
  QTest::addColumn<Gesture>("gesture");
  QTest::addColumn<QString>("key");
  QTest::addColumn<int>("action");  // -1: the registered default
  QTest::addColumn<Effect>("effect");
  QTest::newRow("Return") << Gesture::Return << "ResultListEnter" << -1 << Effect::Opened;
  QTest::newRow("keypad Enter") << Gesture::Enter << "ResultListEnter" << -1 << Effect::Opened;
  QTest::newRow("Ctrl+Return") << Gesture::ControlReturn << "ResultListCommandEnter" << -1 << Effect::Opened;
  QTest::newRow("double click") << Gesture::DoubleClick << "ResultListDoubleClick" << -1 << Effect::Opened;
  QTest::newRow("middle click") << Gesture::MiddleClick << "ResultListMiddleClick" << -1 << Effect::Revealed;
  QTest::newRow("Space") << Gesture::Space << "ResultListSpace" << -1 << Effect::QuickPreview;
  // Another number in the default, another action.
  QTest::newRow("Return set to show") << Gesture::Return << "ResultListEnter" << 1 << Effect::Revealed;
  QTest::newRow("Ctrl+Return set to preview")
      << Gesture::ControlReturn << "ResultListCommandEnter" << 3 << Effect::QuickPreview;
  QTest::newRow("double click set to show") << Gesture::DoubleClick << "ResultListDoubleClick" << 1 << Effect::Revealed;
  QTest::newRow("Space set to open") << Gesture::Space << "ResultListSpace" << 0 << Effect::Opened;
}

void ResultActionsTest::aGestureRunsTheActionOfItsDefault() {
  QFETCH(Gesture, gesture);
  QFETCH(QString, key);
  QFETCH(int, action);
  QFETCH(Effect, effect);
  if (action >= 0) UserDefaults::standardUserDefaults().setInteger(key, action);
  const int row = 1;
  mTable->selectRow(row);
  const QString path = mTab->matches()->pathAt(row);
  perform(gesture, row);
  switch (effect) {
    case Effect::Opened:
      QTRY_COMPARE_WITH_TIMEOUT(mXdgOpen->opened(), QStringList{QUrl::fromLocalFile(path).toString()}, 10000);
      QVERIFY(mFileManager.shown.isEmpty());
      break;
    case Effect::Revealed:
      QTRY_COMPARE_WITH_TIMEOUT(mFileManager.shown, QStringList{QUrl::fromLocalFile(path).toString()}, 10000);
      QVERIFY(mXdgOpen->opened().isEmpty());
      break;
    case Effect::QuickPreview: {
      QuickPreviewPanel* panel = mTab->resultViews()->resultActions()->quickPreviewPanel();
      QVERIFY(panel && panel->isVisible());
      QCOMPARE(panel->shownPath(), path);
      QCOMPARE(panel->windowTitle(), QString("Quick Preview"));
      QVERIFY(mXdgOpen->opened().isEmpty());
      break;
    }
  }
  QCOMPARE(mTab->resultViews()->selectedResultRows(), QList<int>{row});
}

void ResultActionsTest::aMiddleClickSelectsAnUnselectedRowAlone() {
  mTable->selectRow(0);
  QTest::mouseClick(mTable->viewport(), Qt::MiddleButton, {}, searchtest::RowCentre(mTable, 1));
  QCOMPARE(mTab->resultViews()->selectedResultRows(), QList<int>{1});
  QTRY_COMPARE_WITH_TIMEOUT(mFileManager.shown, QStringList{QUrl::fromLocalFile(mTab->matches()->pathAt(1)).toString()},
                            10000);
  // On a row of a wider selection, the whole selection stays and every file is shown.
  mFileManager.shown.clear();
  mTable->selectAll();
  QTest::mouseClick(mTable->viewport(), Qt::MiddleButton, {}, searchtest::RowCentre(mTable, 0));
  QCOMPARE(mTab->resultViews()->selectedResultRows(), (QList<int>{0, 1}));
  QTRY_COMPARE_WITH_TIMEOUT(mFileManager.shown.size(), 2, 10000);
}

void ResultActionsTest::spaceAndEscapeCloseTheQuickPreview() {
  mTable->selectRow(0);
  QTest::keyClick(mTable, Qt::Key_Space);
  QuickPreviewPanel* panel = mTab->resultViews()->resultActions()->quickPreviewPanel();
  QVERIFY(panel && panel->isVisible());
  QCOMPARE(panel->nameLabel()->text(), mTab->matches()->pathAt(0).section('/', -1));
  // Its thumbnail is the text file's type icon, kept at its own small size.
  QTRY_VERIFY_WITH_TIMEOUT(!panel->thumbnailView()->thumbnail().isNull(), 10000);
  QVERIFY(panel->thumbnailView()->width() <= 128);
  // Space again in the results closes it; Space or Escape in the panel does too.
  QTest::keyClick(mTable, Qt::Key_Space);
  QVERIFY(!panel->isVisible());
  for (Qt::Key key : {Qt::Key_Space, Qt::Key_Escape}) {
    QTest::keyClick(mTable, Qt::Key_Space);
    QVERIFY(panel->isVisible());
    QTest::keyClick(panel, key);
    QVERIFY(!panel->isVisible());
  }
  // While open it follows the selection.
  QTest::keyClick(mTable, Qt::Key_Space);
  mTable->selectRow(1);
  QCOMPARE(panel->shownPath(), mTab->matches()->pathAt(1));
}

void ResultActionsTest::onlyTheLastOfQuickSelectionsReachesThePreviewOnce() {
  PreviewHandoff* handoff = mTab->previewHandoff();
  // A preview in its pane: the pane shows, and selections are handed to it.
  auto* pane = new QLabel("preview", mTab->layoutManager()->previewPane());
  mTab->layoutManager()->resetLayout();
  QVERIFY(mTab->layoutManager()->previewVisible());
  RecordingPreview preview;
  handoff->setPreview(&preview);
  QTRY_VERIFY(!handoff->refreshPending());
  preview.handed.clear();

  // Three changes in a row, with no pause: only the last rows go over, once.
  mTable->selectRow(0);
  mTable->selectRow(1);
  mTable->selectAll();
  QVERIFY(handoff->refreshPending());
  QVERIFY(preview.handed.isEmpty());
  QTRY_VERIFY(!handoff->refreshPending());
  QCOMPARE(preview.handed, (QList<QList<int>>{{0, 1}}));
  QCOMPARE(preview.searchString, mTab->tabSearch()->searchString());

  // The same rows selected again change nothing; other rows go over.
  mTable->clearSelection();
  mTable->selectAll();
  QTRY_VERIFY(!handoff->refreshPending());
  QCOMPARE(preview.handed.size(), 1);
  mTable->selectRow(1);
  QTRY_VERIFY(!handoff->refreshPending());
  QCOMPARE(preview.handed, (QList<QList<int>>{{0, 1}, {1}}));

  // New results: the preview is handed no rows at once, so that the same rows selected in
  // the new list reach it again.
  QVERIFY(searchtest::SearchFor(mTab, "keeper", "2 items found"));
  QCOMPARE(preview.handed.last(), QList<int>{});
  mTable->selectRow(1);
  QTRY_VERIFY(!handoff->refreshPending());
  QCOMPARE(preview.handed.last(), QList<int>{1});

  // With the pane hidden nothing is asked; the rows last shown are kept.
  handoff->setPreview(nullptr);
  delete pane;
  mTab->layoutManager()->resetLayout();
  QVERIFY(!mTab->layoutManager()->previewVisible());
  const int requests = handoff->requestCount();
  mTable->selectRow(0);
  QVERIFY(!handoff->refreshPending());
  QCOMPARE(handoff->requestCount(), requests);
  QCOMPARE(*handoff->previewedRows(), QList<int>{1});
}

void ResultActionsTest::theSelectionFlagsFollowTheSelection() {
  const ResultSelection* selection = mTab->resultViews()->resultSelection();
  QVERIFY(!selection->someFileSelected());
  QVERIFY(!mTab->validateToolbarItemIdentifier("OpenMatchItemID"));
  mTable->selectRow(0);
  QVERIFY(selection->someFileSelected() && selection->singleFileSelected());
  QVERIFY(selection->someFileSelectedAndAllAreAccessible());
  QCOMPARE(selection->quickLookItems(), QStringList{mTab->matches()->pathAt(0)});
  // Whether the file exists is asked off the main thread.
  QTRY_VERIFY(selection->singleFileSelectedAndExists());
  QVERIFY(mTab->validateToolbarItemIdentifier("OpenMatchItemID"));
  mTable->selectAll();
  QVERIFY(!selection->singleFileSelected() && !selection->singleFileSelectedAndExists());
  QCOMPARE(selection->quickLookItems().size(), 2);
  QVERIFY(mTab->validateToolbarItemIdentifier("RevealMatchItemID"));

  // A single file deleted since it was indexed: open and show in folder are off.
  const QString path = mTab->matches()->pathAt(1);
  const QString moved = path + ".moved";
  QVERIFY(QFile::rename(path, moved));
  mTable->selectRow(1);
  QTRY_VERIFY(!mTab->previewHandoff()->refreshPending());
  QVERIFY(!selection->singleFileSelectedAndExists());
  QVERIFY(!mTab->validateToolbarItemIdentifier("OpenMatchItemID"));
  QVERIFY(QFile::rename(moved, path));
  // The toolbar's Open follows the selection, and acts like Return.
  MoreToolbarItem* open = mWindow->toolbar()->itemForIdentifier("OpenMatchItemID");
  QVERIFY(open && !open->isEnabled());
  mTable->selectRow(0);
  QTRY_VERIFY(open->isEnabled());
  QVERIFY(mWindow->toolbar()->itemForIdentifier("QuickLookMatchItemID")->isEnabled());
  QVERIFY(mWindow->toolbar()->itemForIdentifier("DetachMatchItemID")->isEnabled());  // a row to view in a window
  auto* openButton = qobject_cast<QAbstractButton*>(open->itemWidget());
  QVERIFY(openButton && openButton->isEnabled());
  openButton->click();
  QTRY_COMPARE_WITH_TIMEOUT(mXdgOpen->opened(), QStringList{QUrl::fromLocalFile(mTab->matches()->pathAt(0)).toString()},
                            10000);
}

void ResultActionsTest::aRightClickFillsTheMenuForTheRowClicked() {
  QList<QList<int>> filledFor;
  auto connection = connect(mTable->gestures(), &MatchesGestures::populateContextualMenu, this, [&](QMenu* menu) {
    QCOMPARE(menu, mTable->contextualMenu());
    filledFor << mTab->resultViews()->selectedResultRows();
  });
  // The filled menu opens in a loop of its own: closed as soon as it shows.
  auto closing = connect(mTable->contextualMenu(), &QMenu::aboutToShow, this,
                         [this] { QTimer::singleShot(0, mTable->contextualMenu(), &QMenu::close); });
  auto rightClick = [&](QPoint at) {
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, mTable->viewport()->mapToGlobal(at));
    QCoreApplication::sendEvent(mTable->viewport(), &event);
  };
  // On an unselected row: the menu is for that row alone, and the selection comes back.
  mTable->selectRow(0);
  rightClick(searchtest::RowCentre(mTable, 1));
  QCOMPARE(filledFor, (QList<QList<int>>{{1}}));
  QCOMPARE(mTab->resultViews()->selectedResultRows(), QList<int>{0});
  // On a selected row: for the whole selection.
  mTable->selectAll();
  rightClick(searchtest::RowCentre(mTable, 1));
  QCOMPARE(filledFor.last(), (QList<int>{0, 1}));
  // Below the rows: no menu at all.
  rightClick(QPoint(10, mTable->viewport()->height() - 5));
  QCOMPARE(filledFor.size(), 2);
  disconnect(connection);
  disconnect(closing);
}

void ResultActionsTest::draggedRowsAreTheirFiles() {
  MatchesModel* matches = mTab->matches();
  QVERIFY(matches->flags(matches->index(0, 0)) & Qt::ItemIsDragEnabled);
  // Every cell of two rows: each file once, as a file address and never as plain text.
  QModelIndexList cells;
  for (int row = 0; row < 2; ++row)
    for (int column = 0; column < matches->columnCount(); ++column) cells << matches->index(row, column);
  std::unique_ptr<QMimeData> data(matches->mimeData(cells));
  QVERIFY(data);
  QCOMPARE(data->urls(),
           (QList<QUrl>{QUrl::fromLocalFile(matches->pathAt(0)), QUrl::fromLocalFile(matches->pathAt(1))}));
  QVERIFY(data->formats().contains("text/uri-list"));
  QVERIFY(!data->formats().contains("text/plain"));
  QVERIFY(matches->supportedDragActions() & Qt::MoveAction);
  // The table takes the keyboard only while it has rows.
  QCOMPARE(mTable->focusPolicy(), Qt::StrongFocus);
}

void ResultActionsTest::theCompactListTakesTheSameGestures() {
  mTab->layoutManager()->compactTable();
  QListView* list = mTab->layoutManager()->resultStack()->compositeResultTable();
  QCOMPARE(mTab->layoutManager()->resultStack()->currentResultTable(), static_cast<QAbstractItemView*>(list));
  list->setCurrentIndex(list->model()->index(1, 0));
  QCOMPARE(mTab->resultViews()->selectedResultRows(), QList<int>{1});
  QTest::keyClick(list, Qt::Key_Return);
  QTRY_COMPARE_WITH_TIMEOUT(mXdgOpen->opened(), QStringList{QUrl::fromLocalFile(mTab->matches()->pathAt(1)).toString()},
                            10000);
  // The hidden table's gestures do nothing meanwhile (Return set to the quick preview, which
  // would show at once).
  UserDefaults::standardUserDefaults().setInteger("ResultListEnter", 3);
  QTest::keyClick(mTable, Qt::Key_Return);
  QuickPreviewPanel* panel = mTab->resultViews()->resultActions()->quickPreviewPanel();
  QVERIFY(!panel || !panel->isVisible());
  QTest::keyClick(list, Qt::Key_Return);
  QVERIFY(mTab->resultViews()->resultActions()->quickPreviewPanel()->isVisible());
  mTab->layoutManager()->multiColumnTable();
}

QUORVAL_QTEST_MAIN_WITH_APP(ResultActionsTest, QuorvalApp)
#include "ResultActions_test.moc"
