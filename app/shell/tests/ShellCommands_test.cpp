// The application-wide menu commands with the real local indexer: Update Index and Update
// Folder make it find what changed, a folder outside every index is refused, a dropped folder
// is searched or updated as the user answers, Rebuild Index asks first, and the menus hold
// only items that act (help in the application, web pages and the feedback mail handed to
// the desktop, copy without line breaks on the focused text).
#include <QClipboard>
#include <QDateTime>
#include <QDesktopServices>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextBrowser>
#include <QTextEdit>
#include <QUrlQuery>

#include "FirstTimeFixture.h"
#include "qtestsupport/QtTestEnvironment.h"
#include "shell/FolderDrops.h"
#include "shell/HelpWindow.h"
#include "shell/IndexUpdateCommands.h"
#include "shell/SearchCenterController.h"
#include "shell/ShellMenus.h"
#include "shell/WindowRegistry.h"
#include "shell/HelpCommands.h"
#include "shell/OpeningRequests.h"
#include "shell/ServerDialogs.h"
#include "toolkit/Alert.h"
#include "toolkit/UserDefaults.h"

using namespace firsttime;

namespace {
struct SeenAlert {
  QString message, informative;
  QStringList buttons;
};

// Answers each alert with `answer` and keeps what it showed.
struct Alerts {
  std::vector<SeenAlert> seen;
  int answer = Alert::FirstButton;
  Alerts() {
    Alert::setRunHookForTesting([this](Alert& alert) {
      SeenAlert s{alert.messageText(), alert.informativeText(), {}};
      for (QPushButton* b : alert.buttons()) s.buttons << b->text();
      seen.push_back(s);
      return answer;
    });
  }
  ~Alerts() { Alert::setRunHookForTesting(nullptr); }
};

// The URLs handed to the desktop (QDesktopServices), instead of opening them.
class UrlRecorder : public QObject {
  Q_OBJECT
public:
  QList<QUrl> opened;
  UrlRecorder() {
    for (const char* scheme : {"https", "http", "mailto", "file"}) QDesktopServices::setUrlHandler(scheme, this, "open");
  }
  ~UrlRecorder() override {
    for (const char* scheme : {"https", "http", "mailto", "file"}) QDesktopServices::unsetUrlHandler(scheme);
  }
public slots:
  void open(const QUrl& url) { opened << url; }
};

struct RecordingTab : SearchTabController {
  bool isVirgin() const override { return true; }
  void setupWithBookmark(const QVBookmark& b, bool, bool, bool, bool, bool) override { folders << QString::fromStdString(b.searchFolder); }
  static inline QStringList folders;
};

struct RecordingWindow : SearchWindowController {
  QWidget mWidget;
  QWidget* window() override { return &mWidget; }
  SearchTabController* selectedTab() override { return &mTab; }
  void newTab() override {}
  void showWindow() override { mWidget.show(); }
  void disableWindowWillCloseNotification() override {}
  void close() override {}
  RecordingTab mTab;
};

QAction* Item(QMenu* menu, const char* name) {
  for (QAction* a : menu->actions())
    if (a->objectName() == QLatin1String(name)) return a;
  return nullptr;
}

// What the engine last heard of the index's status: the end of its last update, its state
// and its number of documents.
struct Snapshot {
  int32_t lastUpdate = 0, state = 0, documentCount = 0;
};
Snapshot Progress() {
  QVIndexingProgress progress;
  QVGetSyntheticIndexingProgress(sSearchCenterRef, &progress, false);
  return {progress.lastUpdate, progress.state, progress.documentCount};
}

// Opens and closes the menu, so that it validates its items.
void Validate(QMenu* menu) { emit menu->aboutToShow(); }
}  // namespace

class ShellCommandsTest : public QObject {
  Q_OBJECT
private slots:
  void initTestCase();
  void cleanupTestCase();
  void updateIndexAndUpdateFolderFindWhatChanged();
  void aFolderOutsideEveryIndexIsRefused();
  void aDroppedFolderIsSearchedOrUpdated();
  void folderDropsOpenAsTheShellOpens();
  void rebuildIndexAsksFirst();
  void helpAndWebItemsAct();
  void copyWithoutLineBreaksActsOnTheFocusedText();
  void theTrustAlertNamesNoMissingButton();

private:
  std::unique_ptr<SearchCenterController> mShell;
  std::unique_ptr<QWidget> mWindow;
  QString mFolder;
};

void ShellCommandsTest::initTestCase() {
  WindowRegistry::setSearchWindowFactory([] { return std::make_unique<RecordingWindow>(); });
  UserDefaults::standardUserDefaults().setBool("FirstTimeAssistantRun", true);  // no welcome window
  mFolder = qtestsupport::TestRoot() + "/notes";
  QVERIFY(WriteFiles(mFolder + "/sub", {{"first.txt", "an ordinary note"}}));
  mShell = std::make_unique<SearchCenterController>();
  QVERIFY(Launch(*mShell));
  QVCollectionRef collection = QVGetUniqueCollection(sSearchCenterRef);
  QVERIFY(collection && QVGetCollectionSettingsWithTimeout(collection, 20));
  const int32_t count = QVCollectionSettingsAddIndexedLocation(collection);
  QVCollectionSettingsIndexedLocationSetInfo(collection, count - 1, true, mFolder.toUtf8().constData(), -1, 2, false);
  QVSetCollectionSettings(collection);
  QTRY_COMPARE_WITH_TIMEOUT(Find("ordinary"), QStringList{mFolder + "/sub/first.txt"}, 120000);
  // The first update is over once the index reports the end of an update (0 until then).
  QTRY_VERIFY_WITH_TIMEOUT(Progress().lastUpdate > 0 && Progress().state == 100, 120000);
  mWindow = std::make_unique<QWidget>();
}

void ShellCommandsTest::cleanupTestCase() {
  mWindow.reset();
  if (mShell) mShell->applicationWillTerminate();
  mShell.reset();
}

void ShellCommandsTest::updateIndexAndUpdateFolderFindWhatChanged() {
  QMenu* indexing = ShellMenus::indexingMenu(mWindow.get());
  Validate(indexing);
  QVERIFY(Item(indexing, "updateIndex")->isEnabled());
  QVERIFY(!Item(indexing, "abortUpdateRunningIndices")->isEnabled());  // nothing is indexed now
  // No file watching: files written now are found only after an update.
  const Snapshot before = Progress();
  QVERIFY(WriteFiles(mFolder, {{"second.txt", "a zymurgical afterthought"}}));
  QList<QPair<QString, QByteArray>> bulk;
  for (int i = 0; i < 1500; ++i) bulk.append({QString("n%1.txt").arg(i), QByteArray("note number ") + QByteArray::number(i)});
  QVERIFY(WriteFiles(mFolder + "/bulk", bulk));
  // The index dates an update's end in whole seconds: this one must end in a later second
  // than the one before, so that its end is told apart from the earlier one's.
  QTRY_VERIFY(QDateTime::currentSecsSinceEpoch() > before.lastUpdate);
  Item(indexing, "updateIndex")->trigger();
  // The update's end as the index reports it: a later end date, idle, every new file counted.
  // (Its running state is not asserted: the engine samples the status once a second, and an
  // update this small may start and end between two samples.)
  QTRY_VERIFY_WITH_TIMEOUT(Progress().lastUpdate > before.lastUpdate && Progress().state == 100, 120000);
  const Snapshot after = Progress();
  QCOMPARE(after.documentCount - before.documentCount, 1 + 1500 + 1);  // second.txt, bulk/ and its files
  QVERIFY(!IndexUpdateCommands::canAbortUpdate());
  Validate(indexing);
  QVERIFY(!Item(indexing, "abortUpdateRunningIndices")->isEnabled());
  QCOMPARE(Find("zymurgical"), QStringList{mFolder + "/second.txt"});

  // One folder of the index.
  QVERIFY(WriteFiles(mFolder + "/sub", {{"third.txt", "a quincuncial pattern"}}));
  QVERIFY(mShell->indexUpdates().updateFolder(mFolder + "/sub"));
  QTRY_COMPARE_WITH_TIMEOUT(Find("quincuncial"), QStringList{mFolder + "/sub/third.txt"}, 120000);
}

void ShellCommandsTest::aFolderOutsideEveryIndexIsRefused() {
  const QString outside = qtestsupport::TestRoot() + "/elsewhere";
  QVERIFY(WriteFiles(outside, {{"x.txt", "not indexed"}}));
  Alerts alerts;
  QVERIFY(!mShell->indexUpdates().updateFolder(outside));
  QCOMPARE(alerts.seen.size(), size_t(1));
  QCOMPARE(alerts.seen[0].message, QString("This folder is not part of an existing index"));
  QCOMPARE(alerts.seen[0].buttons, QStringList{"Cancel"});
}

void ShellCommandsTest::aDroppedFolderIsSearchedOrUpdated() {
  Alerts alerts;
  // "Search": a tab limited to the folder.
  RecordingTab::folders.clear();
  alerts.answer = Alert::FirstButton;
  mShell->opening().openFiles({mFolder + "/sub"});
  QCOMPARE(alerts.seen.back().message,
           QString("Do you want to update the folder “sub” in running indices, or to search in this folder?"));
  QCOMPARE(alerts.seen.back().buttons, (QStringList{"Search", "Update", "Cancel"}));
  QCOMPARE(RecordingTab::folders, QStringList{mFolder + "/sub"});

  // "Update": the folder's new file is found.
  QVERIFY(WriteFiles(mFolder + "/sub", {{"fourth.txt", "a borborygmic noise"}}));
  alerts.answer = Alert::SecondButton;
  mShell->opening().openFiles({mFolder + "/sub"});
  QTRY_COMPARE_WITH_TIMEOUT(Find("borborygmic"), QStringList{mFolder + "/sub/fourth.txt"}, 120000);

  // "Cancel": nothing; a file (not a folder) goes to the default application unasked.
  const size_t asked = alerts.seen.size();
  alerts.answer = Alert::ThirdButton;
  mShell->opening().openFiles({mFolder + "/sub"});
  QCOMPARE(RecordingTab::folders.size(), 1);
  UrlRecorder urls;
  mShell->opening().openArguments({mFolder + "/second.txt", "--relaunch-after=1"});
  QCOMPARE(alerts.seen.size(), asked + 1);
  QCOMPARE(urls.opened, QList<QUrl>{QUrl::fromLocalFile(mFolder + "/second.txt")});
}

void ShellCommandsTest::folderDropsOpenAsTheShellOpens() {
  QWidget window;
  FolderDrops::install(&window);
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(mFolder + "/sub")});
  QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&window, &enter);
  QVERIFY(enter.isAccepted());
  Alerts alerts;
  alerts.answer = Alert::ThirdButton;  // Cancel
  QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&window, &drop);
  QVERIFY(drop.isAccepted());
  QTRY_COMPARE(alerts.seen.size(), size_t(1));
  QCOMPARE(alerts.seen[0].message,
           QString("Do you want to update the folder “sub” in running indices, or to search in this folder?"));

  // Text is not a file: the window leaves it to its controls.
  QMimeData text;
  text.setText("just words");
  QDragEnterEvent words(QPoint(5, 5), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
  words.ignore();
  QApplication::sendEvent(&window, &words);
  QVERIFY(!words.isAccepted());
}

void ShellCommandsTest::rebuildIndexAsksFirst() {
  // The relaunch itself would start a second program: the test stops at the request.
  disconnect(&mShell->indexUpdates(), &IndexUpdateCommands::relaunchRequested, mShell.get(), nullptr);
  QSignalSpy relaunch(&mShell->indexUpdates(), &IndexUpdateCommands::relaunchRequested);
  UserDefaults& defaults = UserDefaults::standardUserDefaults();
  Alerts alerts;
  alerts.answer = Alert::SecondButton;  // Cancel
  mShell->indexUpdates().rebuildIndex();
  QCOMPARE(alerts.seen.back().message, QString("Do you wish to reindex all your documents?"));
  QCOMPARE(alerts.seen.back().buttons, (QStringList{"OK", "Cancel"}));
  QVERIFY(!defaults.boolForKey("rebuildIndexAtStartup"));
  QCOMPARE(relaunch.count(), 0);
  alerts.answer = Alert::FirstButton;
  mShell->indexUpdates().rebuildIndex();
  QVERIFY(defaults.boolForKey("rebuildIndexAtStartup"));
  QCOMPARE(relaunch.count(), 1);
  defaults.removeObjectForKey("rebuildIndexAtStartup");
}

void ShellCommandsTest::helpAndWebItemsAct() {
  UrlRecorder urls;
  QMenu* help = ShellMenus::helpMenu(mWindow.get());
  Item(help, "searchPatternHelp")->trigger();
  HelpWindow* window = mShell->helpCommands().helpWindow();
  QVERIFY(window && window->isVisible());
  QVERIFY(window->browser()->toPlainText().contains("Excluding a word"));
  // A page link loads in place; a web link goes to the browser and the page stays.
  emit window->browser()->anchorClicked(QUrl("index.html"));
  QVERIFY(window->browser()->toPlainText().contains("Update Folder…"));
  emit window->browser()->anchorClicked(QUrl("https://quorval.example.org/help/"));
  QVERIFY(window->browser()->toPlainText().contains("Update Folder…"));
  // Closed, it loads again on the next request.
  window->close();
  QTRY_VERIFY(!mShell->helpCommands().helpWindow());
  Item(help, "help")->trigger();
  QVERIFY(mShell->helpCommands().helpWindow() && mShell->helpCommands().helpWindow()->isVisible());
  mShell->helpCommands().helpWindow()->close();

  for (const char* name : {"gettingStarted", "goToWebSite", "quorvalDiscussionGroup", "releaseNotes",
                           "sendMessageToSupport"}) {
    Item(help, name)->trigger();
  }
  QCOMPARE(urls.opened.size(), 6);
  QCOMPARE(urls.opened[0], QUrl("https://quorval.example.org/help/"));
  QVERIFY(urls.opened[4].toString().endsWith("/release-notes/QVPersonal.html"));
  const QUrl mail = urls.opened[5];
  QCOMPARE(mail.scheme(), QString("mailto"));
  const QUrlQuery query(mail);
  QVERIFY(QRegularExpression("^Quorval Personal feedback #[BCDFGHJKLMNPQRSTVWXZ][AEIOUY][BCDFGHJKLMNPQRSTVWXZ][AEIOUY]"
                             "[BCDFGHJKLMNPQRSTVWXZ][AEIOUY]$")
              .match(query.queryItemValue("subject", QUrl::FullyDecoded))
              .hasMatch());
  QVERIFY(query.queryItemValue("body", QUrl::FullyDecoded).contains("\nQuorval version: "));
  QCOMPARE(Item(help, "sendMessageToSupport")->text(), QString("Send Feedback to HVN…"));
}

void ShellCommandsTest::copyWithoutLineBreaksActsOnTheFocusedText() {
  QWidget window;
  QTextEdit* text = new QTextEdit(&window);
  QMenu* edit = ShellMenus::editMenu(&window);
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  text->setFocus();
  Validate(edit);
  QVERIFY(!Item(edit, "copyWithoutLineBreaks")->isEnabled());  // nothing selected
  QVERIFY(!Item(edit, "copy")->isEnabled());
  text->setPlainText("a wrapped\nparagraph\n\n  indented");
  text->selectAll();
  Validate(edit);
  QVERIFY(Item(edit, "copyWithoutLineBreaks")->isEnabled());
  Item(edit, "copyWithoutLineBreaks")->trigger();
  QCOMPARE(QGuiApplication::clipboard()->text(), QString("a wrapped paragraph\n\n  indented"));
  Item(edit, "copy")->trigger();
  QCOMPARE(QGuiApplication::clipboard()->text(), QString("a wrapped\nparagraph\n\n  indented"));
}

void ShellCommandsTest::theTrustAlertNamesNoMissingButton() {
  Alerts alerts;
  mShell->serverDialogs().showTrustForTrusted(false, "Office", reinterpret_cast<QVTrustRef>(1));
  QCOMPARE(alerts.seen.size(), size_t(1));
  // Every button the text tells the user to click is one of the alert's.
  static const QRegularExpression sClick("clicking “([^”]+)”");
  for (auto it = sClick.globalMatch(alerts.seen[0].informative); it.hasNext();) {
    QVERIFY(alerts.seen[0].buttons.contains(it.next().captured(1)));
  }
  QVERIFY(!alerts.seen[0].informative.contains("Show Certificate"));
}

QUORVAL_QTEST_MAIN(ShellCommandsTest)
#include "ShellCommands_test.moc"
