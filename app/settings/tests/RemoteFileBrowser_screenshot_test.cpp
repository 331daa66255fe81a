// Screenshots of the server file browser on a real folder tree of the local server (a
// column selected down the path), its save form with the name field, the new-folder window,
// and path controls showing a server path and a local folder with its reveal menu open.
// Kept in build/screenshots/.
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>

#include "RemoteBrowserFixture.h"
#include "settings/GenericPathControl.h"
#include "settings/RemoteFileBrowser.h"

using namespace browsertest;

namespace {
// The wait keeps the event loop running for 200 ms, so layout and painting still pending when the
// window appears are done before the picture is taken.
QString Shoot(QWidget* window, const QString& name) {
  QTest::qWait(200);
  return qtestsupport::SaveScreenshot(window, name);
}
}  // namespace

// The controller, server and folder tree are made once and serve all the tests. The browser calls
// return only when their window has closed, so each test first hands WhenModal a callback that
// works on the open window, and checks what the callback stored after the call returns.
class RemoteFileBrowserScreenshotTest : public QObject {
  Q_OBJECT
private slots:
  void initTestCase();
  void cleanupTestCase();
  void browserWithASelectedColumn();
  void saveFormAndNewFolderWindow();
  void pathControls();

private:
  std::unique_ptr<SearchCenterController> mShell;
  QVServerSettingsRef mServer = nullptr;
  QString mTree;
};

// The order matters: the local server's settings are asked for only once the indexer has been
// launched. If a check fails here, QtTest runs none of the test functions, so they can use mServer
// without testing it.
void RemoteFileBrowserScreenshotTest::initTestCase() {
  mShell = std::make_unique<SearchCenterController>();
  QVERIFY(searchtest::LaunchLocalIndexer(*mShell));
  mServer = LocalServerSettings();
  QVERIFY(mServer);
  mTree = qtestsupport::TestRoot() + "/Projects";
  // Entries ending in a slash become empty folders, the others files with their parent folders.
  // Chapters 1, 2 and 10 make the picture show numbers sorted by value.
  QVERIFY(MakeTree(mTree, {"Atlas/Drafts/chapter 1.txt", "Atlas/Drafts/chapter 2.txt", "Atlas/Drafts/chapter 10.txt",
                           "Atlas/Figures/", "Atlas/notes.md", "Atlas/cover.png", "Budget 2026.ods",
                           "Letters/", "Recipes/", "release.iso", "todo.txt"}));
}

// The controller is told of the termination while it still exists. It is the first thing
// initTestCase sets, so it is not null here even when a later step there failed.
void RemoteFileBrowserScreenshotTest::cleanupTestCase() {
  mShell->applicationWillTerminate();
  mShell.reset();
}

void RemoteFileBrowserScreenshotTest::browserWithASelectedColumn() {
  QString shot;
  QStringList selected;
  WhenModal("RemoteBrowser", [&](QWidget* window) {
    for (QListView* column : Columns(window)) selected << SelectedName(column);
    shot = Shoot(window, "settings_remote_browser");
  });
  // Files can be chosen and folders cannot, no extension list applies, the new-folder button is on
  // and invisible items are off.
  RemoteFileBrowser::chooseFile(true, false, false, false, std::nullopt, true, false, mServer,
                                mTree + "/Atlas/Drafts/chapter 2.txt", RemoteFileBrowser::kActionOpen);
  QUORVAL_VERIFY_PICTURE(shot);
  // Only the last four columns are compared, as the ones before them depend on where the test root
  // lies.
  QCOMPARE(selected.mid(selected.size() - 4), (QStringList{"Projects", "Atlas", "Drafts", "chapter 2.txt"}));
}

void RemoteFileBrowserScreenshotTest::saveFormAndNewFolderWindow() {
  QString save, ask;
  WhenModal("RemoteBrowser", [&](QWidget* window) {
    QVERIFY(Named<QLineEdit>(window, "Name")->isVisible());
    save = Shoot(window, "settings_remote_browser_save");
    // The inner callback has to be in place before the click below opens the second window.
    WhenModal("NewRemoteFolder", [&](QWidget* newFolder) {
      QTest::keyClicks(Named<QLineEdit>(newFolder, "Folder name"), "Archive");
      ask = Shoot(newFolder, "settings_remote_browser_new_folder");
    });
    QTest::mouseClick(Named<QPushButton>(window, "New Folder…"), Qt::LeftButton);
  });
  RemoteFileBrowser::saveFileInDefaultFolder(mTree + "/Atlas", "Upload Script.sh", false, mServer);
  QUORVAL_VERIFY_PICTURE(save);
  QUORVAL_VERIFY_PICTURE(ask);
}

void RemoteFileBrowserScreenshotTest::pathControls() {
  QWidget window;
  window.setWindowTitle("Path controls");
  auto* layout = new QVBoxLayout(&window);
  auto* server = new GenericPathControl(&window);
  // A Windows path, which the control has to show as given although it names no folder of this
  // machine.
  server->setGenericPath("C:\\Data\\Shared Reports\\2026");
  auto* local = new GenericPathControl(&window);
  local->setURL(QUrl::fromLocalFile(mTree + "/Atlas/Drafts"));
  layout->addWidget(server);
  layout->addWidget(local);
  window.resize(760, 110);
  window.move(40, 40);
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  QUORVAL_VERIFY_PICTURE(Shoot(&window, "settings_path_controls"));
  // A press without a release is enough to open the menu, and the next line polls until it is the
  // active popup.
  QTest::mousePress(local->componentButtons().last(), Qt::LeftButton);
  QTRY_VERIFY(qobject_cast<QMenu*>(QApplication::activePopupWidget()));
  QTest::qWait(200);
  // No window is passed here, because the menu is a popup window of its own and not part of the
  // path controls' window.
  QUORVAL_VERIFY_PICTURE(qtestsupport::SaveScreenShot("settings_path_control_reveal_menu"));
  QApplication::activePopupWidget()->close();
}

QUORVAL_QTEST_MAIN(RemoteFileBrowserScreenshotTest)
#include "RemoteFileBrowser_screenshot_test.moc"
