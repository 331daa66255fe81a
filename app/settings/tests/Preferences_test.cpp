// The preferences window without an indexer: the panes in toolbar order, one window for
// every opening, panes made once and kept with their edits, the window's top edge kept as it
// takes each pane's size, every created pane applied when the window goes to the background
// and when it closes, and a new window after a close. Then what the panes store: the typo
// rule of the Searching pane, the result actions and font sizes of the Viewing pane, the
// resets and the preview cache of the General pane, the New Versions boxes, the Index pane
// giving up without an indexer, and which index logs are opened.
#include <QAccessible>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QSignalSpy>
#include <QToolBar>
#include <QToolButton>

#include "PreferencesTestSupport.h"
#include "qtestsupport/QtTestEnvironment.h"
#include "settings/IndexLogFiles.h"
#include "settings/PreferencePane.h"
#include "settings/PreferencePaneFiles.h"
#include "settings/PreferencePaneGeneral.h"
#include "settings/PreferencePaneSearching.h"
#include "settings/PreferencePaneUpdate.h"
#include "settings/PreferencePaneVersionChecking.h"
#include "settings/PreferencePaneViewing.h"
#include "shell/SoftwareUpdater.h"
#include "shell/RecentFolders.h"
#include "toolkit/FileSizeFormatter.h"
#include "toolkit/NotificationCenter.h"
#include "toolkit/PreviewCacheMgr.h"
#include "toolkit/UserDefaults.h"

using preftest::Named;

namespace {
// The tests drive the real preferences window: preftest::Open shows it, Named finds a control in
// it, the test clicks, and then UserDefaults, notifications or files on disk are compared. One
// SearchCenterController lives for the whole run, while cleanup closes the window after each test,
// so the next one gets new window and pane objects. The stored defaults are not reset in between.
// A test that depends on a stored value therefore writes or removes it before opening the window,
// because the controls take their state from the defaults when a pane is loaded.
UserDefaults& Defaults() { return UserDefaults::standardUserDefaults(); }

// Counts the notifications of one name.
struct NotificationCount {
  int count = 0;
  // Sender of the latest notification, null until the first one. It does not own the object, so
  // look at it while the sending pane still exists.
  QObject* lastObject = nullptr;
  // Its presence makes the struct uncopyable, which the observer needs: the lambda holds `this`,
  // so a counter has to stay where it was built.
  QObject context;
  explicit NotificationCount(const QString& name) {
    NotificationCenter::defaultCenter().observe(name, &context, [this](QObject* object) {
      ++count;
      lastObject = object;
    });
  }
};

// Creates missing parent folders and fills the file with exactly `bytes` characters, so tests can
// add up sizes. The file is closed on return, which flushes it before anything is measured. A
// failed QVERIFY leaves this helper but not the calling test, which goes on although it is already
// marked as failed.
void WriteFile(const QString& path, int bytes) {
  QDir().mkpath(QFileInfo(path).path());
  QFile file(path);
  QVERIFY(file.open(QIODevice::WriteOnly));
  file.write(QByteArray(bytes, 'x'));
}
}  // namespace

// Qt Test runs the private slots in the order they are declared, and a slot ending in _data
// supplies the rows for the slot of the same name. The order matters for the two cache tests: the
// first expects that no QVRichTextCache folder exists, and the second puts a link at that very
// path.
class PreferencesTest : public QObject {
  Q_OBJECT
private slots:
  void initTestCase();
  void cleanupTestCase();
  void cleanup();
  void thePanesFollowTheToolbarOrder();
  void everyControlHasAPlainName();
  void openingTwiceGivesTheSameWindow();
  void aPaneChosenAgainIsTheSameWithItsEdits();
  void theTopEdgeStaysAsTheWindowTakesEachPane();
  void goingToTheBackgroundAppliesEveryCreatedPane();
  void closingAppliesAndANewWindowReadsAgain();
  void theTypoRule_data();
  void theTypoRule();
  void resultActionsAndFontSizes();
  void warningsAreReset();
  void thePreviewCacheIsMeasuredAndCleared();
  void aLinkedCacheFolderKeepsForeignFiles();
  void recentFoldersAreCleared();
  void newVersionsBoxes();
  void theIndexPaneGivesUpWithoutAnIndexer();
  void theBlacklistOpensOnTheFilesPane();
  void indexLogs_data();
  void indexLogs();

private:
  std::unique_ptr<SearchCenterController> mShell;
};

void PreferencesTest::initTestCase() {
  // Written before the controller is made and told that launching is about to finish, so the
  // setting is in place whenever either step reads it.
  Defaults().setBool("LaunchLocalIndexer", false);
  mShell = std::make_unique<SearchCenterController>();
  mShell->applicationWillFinishLaunching();
  Preferences::installOpener();
}

// The window goes first, while the controller is still alive, because closing applies the panes
// and that can notify the rest of the program.
void PreferencesTest::cleanupTestCase() {
  preftest::CloseAndWait();
  mShell->applicationWillTerminate();
  mShell.reset();
}

// Qt Test calls this after each test and after each data row, failed ones included, so no window
// or unsaved edit is carried over into the next.
void PreferencesTest::cleanup() { preftest::CloseAndWait(); }

void PreferencesTest::thePanesFollowTheToolbarOrder() {
  Preferences* preferences = preftest::Open();
  QVERIFY(preferences);
  QStringList titles, names;
  for (QAction* item : preferences->toolbar()->actions()) {
    titles << item->text();
    QVERIFY(item->isCheckable());
    QVERIFY(!item->icon().isNull());
    // Read from the button the toolbar made for the action, since that widget is what a screen
    // reader meets. It has to match the visible title, which is why both lists are compared with
    // the same expected order.
    names << preferences->toolbar()->widgetForAction(item)->accessibleName();
  }
  const QStringList expected = {"General", "Searching", "Viewing", "Files", "Index", "New Versions", "Desktop Search", "System Tray"};
  QCOMPARE(titles, expected);
  QCOMPARE(names, expected);
  // The first pane shows, its item checked and its title on the window.
  QVERIFY(qobject_cast<PreferencePaneGeneral*>(preferences->currentPane()));
  QVERIFY(preferences->toolbar()->actions().first()->isChecked());
  QCOMPARE(preferences->window()->windowTitle(), QString("General"));
  // Choosing by the toolbar shows that pane.
  preferences->toolbar()->actions().at(2)->trigger();
  // Triggering the action takes the same path as a click on the toolbar. Index 2 is Viewing in the
  // order checked above.
  QVERIFY(qobject_cast<PreferencePaneViewing*>(preferences->currentPane()));
  QCOMPARE(preferences->window()->windowTitle(), QString("Viewing"));
}

void PreferencesTest::everyControlHasAPlainName() {
  Preferences* preferences = preftest::Open();
  for (const QString& pane : Preferences::defaultPaneClassNames()) {
    if (pane == "PreferencePaneUpdate") continue;  // needs an indexer: PreferencesIndexer_test
    QVERIFY(preferences->switchToPreferencePane(pane));
    QWidget* view = preferences->currentPane()->view();
    QList<QWidget*> controls;
    for (QAbstractButton* b : view->findChildren<QAbstractButton*>()) controls << b;
    for (QComboBox* c : view->findChildren<QComboBox*>()) controls << c;
    // An empty list would let the loop below pass without checking anything, so a pane without
    // buttons or combo boxes is a failure, with the Files pane as the one exception.
    QVERIFY(!controls.isEmpty() || pane == "PreferencePaneFiles");  // the editor brings its own
    for (QWidget* control : controls) {
      // What a screen reader says: the explicit name, else a button's own text.
      QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(control);
      const QString name = accessible ? accessible->text(QAccessible::Name) : QString();
      QVERIFY2(!name.isEmpty(), qPrintable(pane + ": " + control->metaObject()->className()));
      // Words a user of this desktop should not hear. The match is case-sensitive and looks inside
      // the name, so "Show in Finder" would fail.
      for (const char* internal : {"ItemID", "Finder", "Quick Look", "Console", "System Preferences"})
        QVERIFY2(!name.contains(QLatin1String(internal)), qPrintable(name));
    }
  }
}

void PreferencesTest::openingTwiceGivesTheSameWindow() {
  Preferences* first = preftest::Open();
  QMainWindow* window = first->window();
  // Pointers are compared, not contents: a second opening has to hand back the existing object
  // instead of building an equal one.
  QCOMPARE(preftest::Open(), first);
  QCOMPARE(preftest::Open()->window(), window);
  QVERIFY(window->isVisible());
}

void PreferencesTest::aPaneChosenAgainIsTheSameWithItsEdits() {
  // A known starting value: after one click the box and the stored setting must differ, which is
  // what shows that the edit has not been applied.
  Defaults().setBool("SearchInNewTabs", false);
  Preferences* preferences = preftest::Open();
  auto* searching = qobject_cast<PreferencePaneSearching*>(preferences->switchToPreferencePane("PreferencePaneSearching"));
  QVERIFY(searching);
  QCheckBox* newTabs = Named<QCheckBox>(preferences->window(), "Run each new search in a new tab");
  QVERIFY(newTabs);
  QVERIFY(!newTabs->isChecked());
  newTabs->click();
  preferences->switchToPreferencePane("PreferencePaneViewing");
  // The pointer stays usable after the switch because the pane is hidden, not deleted. The same
  // box is looked at again once the pane returns.
  QVERIFY(!newTabs->isVisible());
  QCOMPARE(preferences->switchToPreferencePane("PreferencePaneSearching"), searching);
  QVERIFY(newTabs->isVisible());
  QVERIFY(newTabs->isChecked());
  QVERIFY(!Defaults().boolForKey("SearchInNewTabs"));  // not applied yet
  // An unknown class name gives null, so callers have to check the result before using the pane.
  QCOMPARE(preferences->switchToPreferencePane("PreferencePaneUnknown"), nullptr);
}

void PreferencesTest::theTopEdgeStaysAsTheWindowTakesEachPane() {
  Preferences* preferences = preftest::Open();
  QMainWindow* window = preferences->window();
  preferences->switchToPreferencePane("PreferencePaneFiles");
  // The size is polled because a window manager may carry out a resize later. Taking the geometry
  // at once could still record the size of the pane shown before.
  QTRY_COMPARE(window->size(), window->minimumSize());  // the window has taken the pane's size
  const QRect tall = window->geometry();
  preferences->switchToPreferencePane("PreferencePaneVersionChecking");
  QTRY_COMPARE(window->size(), window->minimumSize());  // the window has taken the pane's size
  const QRect shorter = window->geometry();
  QVERIFY2(shorter.height() < tall.height(), qPrintable(QString("%1 / %2").arg(shorter.height()).arg(tall.height())));
  // Compared as screen positions: a window that shrinks from its bottom edge, or is centred again,
  // would end up with a different top.
  QCOMPARE(shorter.top(), tall.top());
  QCOMPARE(shorter.left(), tall.left());
  // The pane fills the content below the toolbar.
  QWidget* view = preferences->currentPane()->view();
  // The two heights must add up exactly, so a leftover gap from the taller Files pane, or a view
  // cut off at the bottom, is noticed.
  QCOMPARE(view->height() + preferences->toolbar()->height(), window->height());
}

void PreferencesTest::goingToTheBackgroundAppliesEveryCreatedPane() {
  Defaults().setBool("SearchAsYouType", false);
  Defaults().setInteger("ResultListDoubleClick", 0);
  // Both counters start before the window opens, so a notification sent while a pane merely loads
  // would be counted too and break the expected count of one.
  NotificationCount searchAsYouType("SearchAsYouTypeChanged");
  NotificationCount scrollbar("AlwaysShowPreviewScrollbarChanged");
  Preferences* preferences = preftest::Open();
  // Applying is set off by losing activation, so the window has to be active first. Otherwise
  // showing the other window would change nothing.
  QVERIFY(QTest::qWaitForWindowActive(preferences->window()));
  preferences->switchToPreferencePane("PreferencePaneSearching");
  Named<QCheckBox>(preferences->window(), "Search as you type")->click();
  preferences->switchToPreferencePane("PreferencePaneViewing");
  QComboBox* doubleClick = Named<QComboBox>(preferences->window(), "Double-click");
  QVERIFY(doubleClick);
  // The entry is looked up by the number it stores, not by its place in the list, so the entries
  // can be reordered. kQuickPreview is the 3 expected in the defaults below.
  doubleClick->setCurrentIndex(doubleClick->findData(PreferencePaneViewing::kQuickPreview));
  // Leaves General in front, so both edited panes are hidden when the window loses activation.
  preferences->switchToPreferencePane("PreferencePaneGeneral");
  QVERIFY(!Defaults().boolForKey("SearchAsYouType"));

  QWidget other;
  other.setWindowTitle("another window");
  other.show();
  other.activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(&other));
  QTRY_VERIFY(!preferences->window()->isActiveWindow());
  // Both hidden panes applied, not only the one shown.
  QVERIFY(Defaults().boolForKey("SearchAsYouType"));
  QCOMPARE(Defaults().integerForKey("ResultListDoubleClick"), 3);
  QCOMPARE(searchAsYouType.count, 1);
  // The scroll bar setting was not edited in this test, yet one notification is expected: it is
  // sent on applying, whether or not the value changed.
  QCOMPARE(scrollbar.count, 1);
  QVERIFY(qobject_cast<PreferencePaneSearching*>(searchAsYouType.lastObject));
}

void PreferencesTest::closingAppliesAndANewWindowReadsAgain() {
  Defaults().setBool("ProposeFixingTypos", true);
  // QPointer turns null when its object is deleted, so the test can watch the window and the pane
  // go without touching freed memory.
  QPointer<Preferences> first = preftest::Open();
  QPointer<PreferencePane> pane = first->switchToPreferencePane("PreferencePaneSearching");
  QCheckBox* fix = Named<QCheckBox>(first->window(), "Propose fixing typos when nothing is found");
  QVERIFY(fix->isChecked());
  fix->click();
  first->window()->close();
  // Closing has two stages. Once close() returns, the edit is stored and openedPreferences() is
  // already null, but the object itself is deleted later from the event loop, hence the polling
  // below.
  QCOMPARE(Preferences::openedPreferences(), nullptr);
  QVERIFY(!Defaults().boolForKey("ProposeFixingTypos"));
  QTRY_VERIFY(first.isNull());
  QVERIFY(pane.isNull());

  Preferences* second = preftest::Open();
  QVERIFY(second);
  second->switchToPreferencePane("PreferencePaneSearching");
  // The box starts from the value the first window stored, so the new pane really read the
  // defaults and did not reuse old state.
  QVERIFY(!Named<QCheckBox>(second->window(), "Propose fixing typos when nothing is found")->isChecked());
}

// The stored number is the largest edit distance, and the box shows only whether it is 0. Ticking
// from 0 stores 2, while a box left ticked keeps its number, so a 1 or 3 set elsewhere survives.
// With 3 stored and "t" clicked, the box loads ticked, the click clears it, and applying writes 0.
void PreferencesTest::theTypoRule_data() {
  QTest::addColumn<qint64>("stored");
  QTest::addColumn<QString>("clicks");  // boxes clicked: "t" typos, "a" completion
  QTest::addColumn<bool>("typosTickedAtLoad");
  QTest::addColumn<qint64>("expected");
  QTest::newRow("ticking with 0 stores 2") << qint64(0) << "t" << false << qint64(2);
  QTest::newRow("left ticked with 3 keeps 3") << qint64(3) << "" << true << qint64(3);
  QTest::newRow("ticked with 1 keeps 1") << qint64(1) << "" << true << qint64(1);
  QTest::newRow("unticking stores 0") << qint64(3) << "t" << true << qint64(0);
  QTest::newRow("unticking completion stores 0") << qint64(2) << "a" << true << qint64(0);
  QTest::newRow("untouched 0 stays 0") << qint64(0) << "" << false << qint64(0);
}

void PreferencesTest::theTypoRule() {
  QFETCH(qint64, stored);
  QFETCH(QString, clicks);
  // The typo box depends on completion. With completion off it would be disabled and the clicks on
  // it would do nothing.
  Defaults().setBool("AutocompleteSuggestStartingWith", true);
  Defaults().setInteger("AutocompleteSuggestMaxEditDistance", stored);
  Preferences* preferences = preftest::Open();
  auto* pane = qobject_cast<PreferencePaneSearching*>(preferences->switchToPreferencePane("PreferencePaneSearching"));
  QCheckBox* completion = Named<QCheckBox>(preferences->window(), "Suggest indexed words that start with the typed letters");
  QCheckBox* typos = Named<QCheckBox>(preferences->window(), "Also suggest words with a typo or two");
  QVERIFY(completion && typos);
  QTEST(typos->isChecked(), "typosTickedAtLoad");
  QVERIFY(typos->isEnabled());
  for (QChar c : clicks) (c == 't' ? typos : completion)->click();
  // Unticking completion also clears and disables the typo box. Ticking completion again enables
  // it but does not bring the old tick back, so the row that started with 2 ends with 0.
  if (clicks == "a") {
    QVERIFY(!typos->isChecked());
    QVERIFY(!typos->isEnabled());
    completion->click();  // ticked again: the typo box comes back, unticked
    QVERIFY(typos->isEnabled());
    QVERIFY(!typos->isChecked());
  }
  pane->applyChanges();
  // The cast is needed because QTEST compares with the "expected" column and both sides must have
  // the same type, here qint64.
  QTEST(qint64(Defaults().integerForKey("AutocompleteSuggestMaxEditDistance")), "expected");
}

void PreferencesTest::resultActionsAndFontSizes() {
  // Removing a key, unlike storing a value, lets the registered default show through, and those
  // defaults are what the first checks are about.
  Defaults().removeObjectForKey("ResultListSpace");
  Defaults().removeObjectForKey("SidebarFontSize");
  Defaults().removeObjectForKey("ListFontSize");
  Defaults().removeObjectForKey("AlwaysShowPreviewScrollbar");
  Preferences* preferences = preftest::Open();
  auto* pane = qobject_cast<PreferencePaneViewing*>(preferences->switchToPreferencePane("PreferencePaneViewing"));
  QWidget* window = preferences->window();
  // The registered defaults: space bar quick preview, middle-click show in folder.
  QCOMPARE(Named<QComboBox>(window, "Space bar")->currentText(), QString("Quick Preview"));
  QCOMPARE(Named<QComboBox>(window, "Middle-click")->currentText(), QString("Show in Folder"));
  QCOMPARE(Named<QComboBox>(window, "Open documents")->currentData().toInt(), 3);
  QCheckBox* scrollbar = Named<QCheckBox>(window, "Always show the preview’s scroll bar");
  QVERIFY(scrollbar->isChecked());
  QVERIFY(Named<QCheckBox>(window, "Do the opposite while the Meta key is held"));

  // Font sizes are written at once.
  NotificationCount fontSize("FontSizeChanged");
  QComboBox* list = Named<QComboBox>(window, "Result list font size");
  QCOMPARE(list->currentText(), QString("System Size"));
  list->setFocus();
  list->setCurrentIndex(list->findData(16));
  // Sent by hand because setCurrentIndex does not emit activated(), which Qt keeps for a choice
  // made by the user. The font size is expected in the defaults right after it, without
  // applyChanges.
  emit list->activated(list->currentIndex());
  QCOMPARE(Defaults().integerForKey("ListFontSize"), 16);
  // The sidebar has its own key and must stay at 0 when the list's size changes.
  QCOMPARE(Defaults().integerForKey("SidebarFontSize"), 0);
  QCOMPARE(fontSize.count, 1);
  QCOMPARE(fontSize.lastObject, pane);

  QComboBox* space = Named<QComboBox>(window, "Space bar");
  space->setCurrentIndex(space->findData(PreferencePaneViewing::kOpenInPreviewWindow));
  scrollbar->click();
  // Unlike the font size, a result action waits: the new choice is in the combo box, but the
  // defaults hold the registered 3 until applyChanges writes 2.
  QCOMPARE(Defaults().integerForKey("ResultListSpace"), 3);
  pane->applyChanges();
  QCOMPARE(Defaults().integerForKey("ResultListSpace"), 2);
  // Stored as a number, as the preview's scroller reads it.
  QCOMPARE(Defaults().objectForKey("AlwaysShowPreviewScrollbar")->GetKind(), CPropertyList::Kind::kInteger);
  QVERIFY(!Defaults().boolForKey("AlwaysShowPreviewScrollbar"));
}

void PreferencesTest::warningsAreReset() {
  Defaults().removeObjectForKey("ignoreAlertsDict");
  Defaults().removeObjectForKey("tips");
  Preferences* preferences = preftest::Open();
  QPushButton* reset = Named<QPushButton>(preferences->window(), "Reset Warnings");
  QVERIFY(reset);
  QVERIFY(!reset->isEnabled());
  // The button was set up for empty defaults. Closing here makes the next Open load the pane again
  // and see the values written below.
  preftest::CloseAndWait();

  Defaults().setObject("ignoreAlertsDict", CPropertyList::MakeDictionary({{"a | b", CPropertyList::Integer(1000)}}));
  Defaults().setBool("tips", true);
  preferences = preftest::Open();
  reset = Named<QPushButton>(preferences->window(), "Reset Warnings");
  QVERIFY(reset->isEnabled());
  reset->click();
  // The keys have to be gone, not merely false or empty, so that a later reset finds nothing to
  // do. The button turns itself off at once, without reopening the window.
  QVERIFY(!Defaults().objectForKey("ignoreAlertsDict"));
  QVERIFY(!Defaults().objectForKey("tips"));
  QVERIFY(!reset->isEnabled());
}

void PreferencesTest::thePreviewCacheIsMeasuredAndCleared() {
  const QString pdf = PreviewCacheMgr::cacheFolderWithName("QVPDFCache");
  const QString thumbs = PreviewCacheMgr::cacheFolderWithName("QVThumbnailCache");
  // Checked before anything is written or cleared: the test deletes cache files, so the folders
  // must lie below the test's own root and not in the user's real cache.
  QVERIFY(pdf.startsWith(qtestsupport::TestRoot() + "/cache/com.hvnsoft.Quorval/"));
  WriteFile(pdf + "/a.pdf.QVPDFCache", 300000);
  WriteFile(thumbs + "/b.png.QVThumbCache", 200000);
  WriteFile(thumbs + "/sub/c.QVThumbCache", 100000);
  const int64_t size = PreviewCacheMgr::getCacheSize();
  // The files add up to 300000 + 200000 + 100000 = 600000 bytes, and the last of them counts only
  // if subfolders are walked. The upper limit leaves under 100000 bytes for folder entries, whose
  // size depends on the file system.
  QVERIFY(size >= 600000 && size < 700000);  // the folders' own entries count too

  Preferences* preferences = preftest::Open();
  auto* general = qobject_cast<PreferencePaneGeneral*>(preferences->currentPane());
  QVERIFY(general);
  QLabel* field = Named<QLabel>(preferences->window(), "Preview cache size");
  QVERIFY(field);
  // Polled because the size may reach the field only after the pane is already showing.
  QTRY_COMPARE(field->text(), FileSizeFormatter::stringForFileSize(uint64_t(size)));
  QVERIFY(field->text().endsWith("kB"));

  // The spy is connected before the click, so the signal cannot be missed however soon it comes.
  QSignalSpy shown(general, &PreferencePaneGeneral::cacheSizeShown);
  Named<QPushButton>(preferences->window(), "Clear Preview Cache")->click();
  QVERIFY(shown.wait());
  QVERIFY(!QFile::exists(pdf + "/a.pdf.QVPDFCache"));
  QVERIFY(!QFile::exists(thumbs + "/sub"));
  QVERIFY(QFileInfo(thumbs).isDir());  // emptied, still there
  // The new size is measured, not assumed to be 0, since the emptied folders can still count for
  // something.
  QCOMPARE(shown.first().first().toLongLong(), PreviewCacheMgr::getCacheSize());
  QCOMPARE(field->text(), FileSizeFormatter::stringForFileSize(uint64_t(PreviewCacheMgr::getCacheSize())));
  // A missing folder counts nothing and is not made.
  QVERIFY(!QFileInfo::exists(PreviewCacheMgr::cacheFolderWithName("QVRichTextCache")));
}

void PreferencesTest::aLinkedCacheFolderKeepsForeignFiles() {
  const QString elsewhere = qtestsupport::TestRoot() + "/elsewhere";
  // Three kinds of file lie behind the link: one with the cache's extension, the cache's own
  // plist, and a foreign one. Clearing must tell them apart by name, because a linked folder may
  // also hold things that are not cache.
  WriteFile(elsewhere + "/doc.rtf.QVRichTextCache", 1000);
  WriteFile(elsewhere + "/QVRichTextCache.plist", 100);
  WriteFile(elsewhere + "/notes.txt", 100);
  const QString link = PreviewCacheMgr::cacheFolderWithName("QVRichTextCache");
  // QFile::link fails when something already has that name, so no real cache folder may exist here
  // yet.
  QVERIFY(QFile::link(elsewhere, link));
  PreviewCacheMgr::clearCache();
  QVERIFY(QFileInfo(link).isSymLink());
  QVERIFY(!QFile::exists(elsewhere + "/doc.rtf.QVRichTextCache"));
  QVERIFY(!QFile::exists(elsewhere + "/QVRichTextCache.plist"));
  QVERIFY(QFile::exists(elsewhere + "/notes.txt"));
  // Removes the link itself and not the folder it leads to, so the cache path is free again.
  QFile::remove(link);
}

void PreferencesTest::recentFoldersAreCleared() {
  Defaults().setStringArray("RecentSearchFolders", {"/tmp/a", "/tmp/b"});
  Defaults().setStringArray("RecentMoveToFolders", {"/tmp/c"});
  Preferences* preferences = preftest::Open();
  Named<QPushButton>(preferences->window(), "Clear Recent Folders")->click();
  QVERIFY(Defaults().stringArrayForKey("RecentSearchFolders").isEmpty());
  QVERIFY(Defaults().stringArrayForKey("RecentMoveToFolders").isEmpty());
  // The controller's own view of the list has to be empty too, not just the stored arrays, or its
  // menus could go on offering cleared folders.
  QVERIFY(mShell->recentFolders().searchFolders().isEmpty());
}

void PreferencesTest::newVersionsBoxes() {
  Defaults().removeObjectForKey(SoftwareUpdater::kAutomaticChecksKey);
  Defaults().setBool(SoftwareUpdater::kBetaVersionsKey, true);
  Defaults().setBool(SoftwareUpdater::kLegacyEnabledKey, false);
  Preferences* preferences = preftest::Open();
  auto* pane = preferences->switchToPreferencePane("PreferencePaneVersionChecking");
  QCheckBox* automatic = Named<QCheckBox>(preferences->window(), "Check for new versions automatically");
  QCheckBox* beta = Named<QCheckBox>(preferences->window(), "Include beta versions");
  QVERIFY(automatic->isChecked());  // registered YES
  QVERIFY(beta->isChecked() && beta->isEnabled());
  // Beta versions depend on automatic checks. Turning those off clears and disables the beta box,
  // and turning them on again enables it unticked, so the later click on it is what stores true.
  automatic->click();
  QVERIFY(!beta->isChecked());
  QVERIFY(!beta->isEnabled());
  automatic->click();
  QVERIFY(beta->isEnabled());
  beta->click();
  pane->applyChanges();
  QVERIFY(Defaults().boolForKey(SoftwareUpdater::kBetaVersionsKey));
  // The earlier versions' "off" switched the automatic checks off, and is gone.
  QVERIFY(!Defaults().boolForKey(SoftwareUpdater::kAutomaticChecksKey));
  QVERIFY(!Defaults().objectForKey(SoftwareUpdater::kLegacyEnabledKey));
  // Loads into the boxes that already exist. Beta is still stored as true, yet its box shows
  // unticked and disabled because automatic checks are now off: the stored value outlives what the
  // box displays.
  pane->load();
  QVERIFY(!automatic->isChecked());
  QVERIFY(!beta->isChecked() && !beta->isEnabled());
}

void PreferencesTest::theIndexPaneGivesUpWithoutAnIndexer() {
  // Has to exist before the Index pane is chosen, because the alert comes up during the switch
  // itself and its text is checked right after.
  preftest::AlertRecorder alerts;
  Preferences* preferences = preftest::Open();
  QPointer<Preferences> watched(preferences);
  auto* pane = qobject_cast<PreferencePaneUpdate*>(preferences->switchToPreferencePane("PreferencePaneUpdate"));
  QVERIFY(pane);
  QCOMPARE(alerts.messages, QStringList{"Can’t contact the indexer / The indexer is busy, please try again later"});
  QCOMPARE(alerts.buttons.first(), QStringList{"Cancel"});
  // The pane object is still made and returned, so callers cannot take a non-null pane as proof
  // that its settings were loaded.
  QVERIFY(!pane->settingsLoaded());
  QVERIFY(!pane->dayPopup()->isEnabled());
  // The window closes just after.
  QTRY_VERIFY(watched.isNull());
  QCOMPARE(Preferences::openedPreferences(), nullptr);
}

void PreferencesTest::theBlacklistOpensOnTheFilesPane() {
  // Clearing and installing again shows that the opener can be put back after it was removed. What
  // follows reaches the window through the controller and never calls preftest::Open.
  SearchCenterController::setPreferencesOpener(nullptr);
  Preferences::installOpener();
  preftest::AlertRecorder alerts;
  // Chosen in advance, since blacklistUpdated asks and acts on the answer before it returns.
  alerts.answer = Alert::SecondButton;  // "View Blacklist…"
  mShell->blacklistUpdated();
  Preferences* preferences = Preferences::openedPreferences();
  QVERIFY(preferences);
  QVERIFY(qobject_cast<PreferencePaneFiles*>(preferences->currentPane()));
  QVERIFY(preferences->window()->isVisible());
  QCOMPARE(preferences->window()->windowTitle(), QString("Files"));
}

void PreferencesTest::indexLogs_data() {
  QTest::addColumn<QStringList>("present");
  QTest::addColumn<int>("flags");  // 1 indexer, 2 crawler, 4 extractors, 8 extractor files
  QTest::addColumn<QStringList>("opened");
  const QStringList all = {"QuorvalBenchmark.log", "QuorvalIndexer.log", "QuorvalCrawlerOnly.log",
                           "QuorvalExtractor-1.log", "QuorvalExtractor-2.log", "QuorvalExtractor-3.log",
                           "QuorvalExtractor-4.log", "QuorvalExtractor-6.log", "QuorvalExtractorFiles-1.log"};
  QTest::newRow("indexer log") << all << 1 << QStringList{"QuorvalBenchmark.log", "QuorvalIndexer.log"};
  // Flags 7 = 1 + 2 + 4. Extractor logs 1 to 4 are taken, the search stops at the missing 5, and
  // so 6 is left out although it exists. The extractor files log is there too but needs the 8.
  QTest::newRow("logs: extractors up to the first gap")
      << all << 7
      << QStringList{"QuorvalBenchmark.log", "QuorvalIndexer.log", "QuorvalCrawlerOnly.log", "QuorvalExtractor-1.log",
                     "QuorvalExtractor-2.log", "QuorvalExtractor-3.log", "QuorvalExtractor-4.log"};
  // With 15 all four kinds are asked for. Missing logs are passed over without an error, and a
  // missing extractor log does not stop the numbered extractor files from being found.
  QTest::newRow("all logs") << QStringList{"QuorvalIndexer.log", "QuorvalExtractorFiles-1.log",
                                           "QuorvalExtractorFiles-2.log"}
                            << 15
                            << QStringList{"QuorvalIndexer.log", "QuorvalExtractorFiles-1.log",
                                           "QuorvalExtractorFiles-2.log"};
  QTest::newRow("none there") << QStringList{} << 15 << QStringList{};
}

void PreferencesTest::indexLogs() {
  QFETCH(QStringList, present);
  QFETCH(int, flags);
  // Each row gets a folder named after its tag, so files from an earlier row cannot turn up in a
  // later result.
  const QString folder = qtestsupport::TestRoot() + "/logs-" + QTest::currentDataTag();
  QDir().mkpath(folder);
  for (const QString& name : present) WriteFile(folder + "/" + name, 10);
  const QStringList logs = IndexLogFiles::existingLogs(folder, {bool(flags & 1), bool(flags & 2), bool(flags & 4),
                                                                bool(flags & 8)});
  QStringList names;
  for (const QString& path : logs) names << QFileInfo(path).fileName();
  QTEST(names, "opened");
  // No row creates log 5, so this checks in each of them that opening a missing file reports
  // false.
  QVERIFY(!IndexLogFiles::openFile(folder + "/QuorvalExtractor-5.log"));
}

QUORVAL_QTEST_MAIN(PreferencesTest)
#include "Preferences_test.moc"
