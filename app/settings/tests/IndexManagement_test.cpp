// The index management window over the real engine and the real local indexer: the outline
// lists "This Computer" and its indexes with their states; a second index made from the
// window is launched, selected and searched; its settings pane follows the index's state
// (stop, start, tabs after the settings answer, progress and health texts); crashes before
// a start are reported once; a start that failed asks to rebuild; logs, encryption and
// compaction answer as they should; a drop reorders the server's indexes (and is refused
// elsewhere); the archive tab's actions; and deleting a running index quits it, then
// erases its package.
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTimer>
#include <QTreeView>
#include <QUrl>

#include "LocationsFixture.h"
#include "SettingsWindowsFixture.h"
#include "../src/TaggedPopup.h"
#include "qtestsupport/QtTestEnvironment.h"
#include "searchcenter/QVCollections.h"
#include "searchcenter/StarterSettingsFile.h"
#include "settings/ArchiveActions.h"
#include "settings/ArchiveTabController.h"
#include "settings/GenericPathControl.h"
#include "settings/IndexManagementActions.h"
#include "settings/IndexStorageOptions.h"
#include "settings/SettingItem.h"
#include "settings/SettingPaneCollection.h"
#include "settings/SettingsController.h"
#include "settings/SharingTabController.h"
#include "settings/UserShares.h"
#include "shell/SatchelFeatures.h"

using preftest::AlertRecorder;
using searchtest::WaitFor;
using settingstest::CellText;
using settingstest::Node;
using settingstest::Pane;
using settingstest::PresentsTheCompanion;

namespace {
class UrlRecorder : public QObject {
  Q_OBJECT
public:
  QStringList names;
public slots:
  void openUrl(const QUrl& url) { names << QFileInfo(url.toLocalFile()).fileName(); }
};

// The pane's texts are read after the pane exists and its status was refreshed.
QString Status(SettingsController* c) {
  SettingPaneCollection* pane = Pane(c);
  return pane ? pane->widgets().statusFld->text() : QString();
}

const QStringList kAllTabs = {"status", "indexedData", "schedule", "sharing", "iOSSync"};
const QStringList kStoppedTabs = {"status", "sharing"};
}  // namespace

class IndexManagementTest : public QObject {
  Q_OBJECT
private slots:
  void initTestCase();
  void cleanupTestCase();
  void theWindowListsThisComputerAndItsIndex();
  void aSecondIndexIsLaunchedAndSearched();
  void thePaneFollowsTheIndexState();
  void progressAndHealthTexts();
  void crashesBeforeAStartAreReportedOnce();
  void aFailedStartAsksToRebuild();
  void theLogButtonsOpenTheIndexLogs();
  void encryptionPasswordsAreChecked();
  void compactionWithoutRoomExplains();
  void theArchiveTabFollowsItsAction();
  void theArchiveTabPresentsTheCompanion();
  void uploadScriptsAndTheDriveFolder();
  void fileSharingIsSetUpFromTheSambaShares();
  void aDropReordersTheServersIndexes();
  void deletingARunningIndexQuitsAndErasesIt();
  void closingAnIndexKeepsItsPackage();
  void closingLeavesNoController();

private:
  SettingItem* server() { return Node(mController, "This Computer"); }
  SettingItem* second() { return server() ? Node(mController, "Second", server()) : nullptr; }
  bool selectSecondAndWaitForSettings();
  QString packagePath() const { return mIndexes + "/Second.qvindex"; }

  std::unique_ptr<SearchCenterController> mShell;
  SettingsController* mController = nullptr;
  QString mIndexes;
};

void IndexManagementTest::initTestCase() {
  mShell = std::make_unique<SearchCenterController>();
  QVERIFY(searchtest::LaunchLocalIndexer(*mShell));
  mController = SettingsController::getSettings(true);
  QVERIFY(mController);
  QCOMPARE(SettingsController::getSettings(true), mController);  // one window at a time
  mController->open();
  mIndexes = qtestsupport::TestRoot() + "/Indexes";
  QVERIFY(QDir().mkpath(mIndexes));
}

void IndexManagementTest::cleanupTestCase() {
  if (SettingsController* c = SettingsController::getSettings(false)) c->close(false);
  mShell->applicationWillTerminate();
  mShell.reset();
}

bool IndexManagementTest::selectSecondAndWaitForSettings() {
  mController->selectItem(server());
  mController->selectItem(second());
  return WaitFor([&] { return Pane(mController) && Pane(mController)->settingsReceived(); }, 30000);
}

void IndexManagementTest::theWindowListsThisComputerAndItsIndex() {
  QTRY_VERIFY_WITH_TIMEOUT(server() && Node(mController, "Indexed Files", server()), 20000);
  QTRY_COMPARE_WITH_TIMEOUT(CellText(mController, Node(mController, "Indexed Files", server()),
                                     SettingsOutlineModel::kStatus),
                            QString("Connected"), 20000);
  // A connected server is chosen when nothing is selected, and its indexes are shown.
  QTRY_VERIFY(mController->outline()->selectionModel()->hasSelection());
  QVERIFY(mController->outline()->isExpanded(mController->outlineModel()->indexForItem(server())));
  QCOMPARE(mController->outlineModel()->headerData(SettingsOutlineModel::kActivity, Qt::Horizontal, Qt::DisplayRole),
           QVariant("Activity"));
  // Without any engine event the rows are redrawn from fresh engine values, status and
  // activity included, every few seconds.
  QSignalSpy redrawn(mController->outlineModel(), &QAbstractItemModel::dataChanged);
  QVERIFY(redrawn.wait(SettingsController::kRefreshInterval * 3));
  const QModelIndex last = redrawn.first().at(1).toModelIndex();
  QCOMPARE(last.column(), SettingsOutlineModel::kColumnCount - 1);
}

void IndexManagementTest::aSecondIndexIsLaunchedAndSearched() {
  AlertRecorder alerts;
  mController->selectItem(server());
  QTRY_VERIFY_WITH_TIMEOUT(mController->addCollectionEnabled(), 20000);
  mController->actions()->newCollectionWithPath(mIndexes, "Second", false, false);
  // The engine reports it; the window launches and selects it.
  QTRY_VERIFY_WITH_TIMEOUT(second(), 20000);
  QTRY_COMPARE_WITH_TIMEOUT(CellText(mController, second(), SettingsOutlineModel::kStatus), QString("Connected"), 60000);
  QTRY_VERIFY(mController->outline()->selectionModel()->isRowSelected(second()->row(),
                                                                      mController->outlineModel()->indexForItem(server())));
  QVERIFY(QFileInfo(packagePath()).isDir());
  QTRY_VERIFY_WITH_TIMEOUT(Pane(mController) && Pane(mController)->settingsReceived(), 30000);
  QCOMPARE(Pane(mController)->tabIdentifiers(), kAllTabs);
  QCOMPARE(Pane(mController)->widgets().nameFld->text(), QString("Second"));
  // A fresh place: no question about it, only the advice on a folder outside the
  // application's data folder, once.
  QCOMPARE(alerts.messages.size(), 1);
  QCOMPARE(alerts.messages[0].section(" / ", 0, 0), QString("It is recommended to store indices in the Library folder"));
  mController->selectItem(server());
  mController->selectItem(second());
  QTRY_VERIFY_WITH_TIMEOUT(Pane(mController) && Pane(mController)->settingsReceived(), 30000);
  QCOMPARE(alerts.messages.size(), 1);

  // Leaves the pane (its edits applied), then gives the index a folder, as its editor does.
  mController->selectItem(server());
  const QString docs = qtestsupport::TestRoot() + "/SecondDocs";
  QVERIFY(searchtest::WriteTextFiles(docs, {{"note.txt", "the quixotic zorblax hides here"}}));
  QVSourceInfos infos;
  QVGetSourceInfos(second()->source(), &infos);
  QVERIFY(infos.collection);
  QVERIFY(QVGetCollectionSettingsWithTimeout(infos.collection, 20));
  QVERIFY(locationstest::AddLocationAndCommit(infos.collection, docs));
  QTRY_COMPARE_WITH_TIMEOUT(locationstest::SearchPaths(second()->source(), "zorblax"), QStringList{docs + "/note.txt"},
                            60000);
}

void IndexManagementTest::thePaneFollowsTheIndexState() {
  QVERIFY(selectSecondAndWaitForSettings());
  SettingPaneCollection* pane = Pane(mController);
  QCOMPARE(pane->widgets().startStopBtn->text(), QString("Stop"));
  QVERIFY(!pane->widgets().nameFld->isEnabled());  // not while it runs
  pane->startStop();
  QTRY_COMPARE_WITH_TIMEOUT(Status(mController), QString("Stopped"), 30000);
  QCOMPARE(pane->widgets().startStopBtn->text(), QString("Start"));
  QCOMPARE(pane->tabIdentifiers(), kStoppedTabs);
  QVERIFY(pane->widgets().nameFld->isEnabled());
  QCOMPARE(CellText(mController, second(), SettingsOutlineModel::kStatus), QString("Not Running"));
  QVERIFY(mController->removeCollectionEnabled());

  pane->startStop();
  QTRY_COMPARE_WITH_TIMEOUT(Status(mController), QString("Running"), 30000);
  QTRY_COMPARE_WITH_TIMEOUT(pane->tabIdentifiers(), kAllTabs, 30000);
  QVERIFY(pane->widgets().startStopRebuildBtn->isHidden());
}

void IndexManagementTest::progressAndHealthTexts() {
  QVERIFY(selectSecondAndWaitForSettings());
  SettingPaneCollection* pane = Pane(mController);
  const SettingsCollectionView& ui = pane->widgets();
  QVIndexingProgress p;
  p.state = 201;
  p.done = 1200;
  p.total = 1000;
  p.healthFlags = 2;
  p.archiveState = 4;
  p.uploadState = 1;
  p.uploadedBytes = 50;
  p.uploadTotalBytes = 200;
  pane->showProgress(p);
  QCOMPARE(ui.indexingProgressFld->text(), QString("1,200 files"));
  QVERIFY(!ui.indexingProgressBar->isHidden());
  QCOMPARE(ui.indexingProgressBar->maximum(), 0);  // indeterminate
  QCOMPARE(ui.indexingStatusFld->text(), QString("Indexing content…"));
  QCOMPARE(ui.statusFld->text(), QString("Running - Index limits reached"));
  QVERIFY(!ui.fixSanityButton->isHidden());
  QCOMPARE(ui.archiveStatusFld->text(), QString("Uploading (25 %)"));
  QCOMPARE(ui.updateBtn->text(), QString("Cancel"));  // a running update is cancelled from it
  QVERIFY(!ui.rebuildBtn->isEnabled());

  AlertRecorder alerts;
  ui.fixSanityButton->click();
  QCOMPARE(alerts.messages.value(0).section(" / ", 0, 0),
           QString("Quorval has reached its internal limits. The index should be rebuilt."));
  // The next refresh shows the index's own figures again.
  QTRY_COMPARE(ui.statusFld->text(), QString("Running"));
  QTRY_VERIFY(ui.fixSanityButton->isHidden());
}

void IndexManagementTest::crashesBeforeAStartAreReportedOnce() {
  QVERIFY(selectSecondAndWaitForSettings());
  Pane(mController)->startStop();
  QTRY_COMPARE_WITH_TIMEOUT(Status(mController), QString("Stopped"), 30000);
  // The package as an indexer leaves it when it did not stop in order, once before already.
  QFile config(packagePath() + "/Config");
  QVERIFY(config.open(QIODevice::ReadOnly));
  QString xml = QString::fromUtf8(config.readAll());
  config.close();
  xml.replace(QRegularExpression("<ConsecutiveUnexpectedStops>\\d+<"), "<ConsecutiveUnexpectedStops>1<");
  xml.insert(xml.indexOf("<Config>") + 8, "<IndexerPID>99999</IndexerPID>");
  QVERIFY(config.open(QIODevice::WriteOnly | QIODevice::Truncate));
  config.write(xml.toUtf8());
  config.close();

  AlertRecorder alerts;
  Pane(mController)->startStop();
  const QString crashed = "The “Second” index seems to have previously crashed 2 consecutive times / "
                          "You can consider rebuilding it if it behaves incorrectly again.";
  QTRY_COMPARE_WITH_TIMEOUT(alerts.messages, QStringList{crashed}, 60000);
  // A new pane over the same counts says nothing more.
  QVERIFY(selectSecondAndWaitForSettings());
  QVERIFY(selectSecondAndWaitForSettings());
  QCOMPARE(alerts.messages, QStringList{crashed});
}

void IndexManagementTest::aFailedStartAsksToRebuild() {
  QVERIFY(selectSecondAndWaitForSettings());
  SettingPaneCollection* pane = Pane(mController);
  pane->startStop();
  QTRY_COMPARE_WITH_TIMEOUT(Status(mController), QString("Stopped"), 30000);
  // Without the folder that holds its package, the index cannot start.
  const QString away = mIndexes + "-away";
  QVERIFY(QDir().rename(mIndexes, away));
  {
    AlertRecorder shellAlerts;  // the application says so too
    pane->startStop();
    QTRY_COMPARE_WITH_TIMEOUT(Status(mController), QString("Starting failed"), 30000);
    QTRY_VERIFY(!shellAlerts.messages.filter("An error occurred when starting the index “Second”").isEmpty());
  }
  QVERIFY(QDir().rename(away, mIndexes));
  {
    AlertRecorder alerts;
    alerts.answer = Alert::ThirdButton;  // Cancel
    pane->startStop();
    QCOMPARE(alerts.messages,
             QStringList{"The “Second” index previously failed to start. Do you want to rebuild it? / "});
    QCOMPARE(alerts.buttons.value(0), (QStringList{"Start", "Rebuild", "Cancel"}));
    QCOMPARE(Status(mController), QString("Starting failed"));  // untouched
  }
  AlertRecorder alerts;  // Start
  pane->startStop();
  QTRY_COMPARE_WITH_TIMEOUT(Status(mController), QString("Running"), 30000);
}

void IndexManagementTest::theLogButtonsOpenTheIndexLogs() {
  QVERIFY(selectSecondAndWaitForSettings());
  UrlRecorder recorder;
  QDesktopServices::setUrlHandler("file", &recorder, "openUrl");
  for (const char* name : {"QuorvalExtractor-1.log", "QuorvalExtractor-2.log", "QuorvalExtractor-3.log",
                           "QuorvalExtractor-5.log"}) {
    QFile log(packagePath() + "/" + name);
    QVERIFY(log.open(QIODevice::WriteOnly));
  }
  Pane(mController)->widgets().mainLogsBtn->click();
  QDesktopServices::unsetUrlHandler("file");
  QStringList opened = recorder.names.filter("QuorvalExtractor");
  QCOMPARE(opened, (QStringList{"QuorvalExtractor-1.log", "QuorvalExtractor-2.log", "QuorvalExtractor-3.log"}));
  QVERIFY(recorder.names.contains("QuorvalIndexer.log"));
}

namespace {
QList<QPair<QString, QString>> sPasswords;  // the texts typed into the sheet, one pair a run
int sSheetRuns = 0;
bool TypedPasswords(QWidget*, QString* password, QString* verify) {
  if (sSheetRuns >= sPasswords.size()) return false;  // Cancel
  *password = sPasswords[sSheetRuns].first;
  *verify = sPasswords[sSheetRuns].second;
  ++sSheetRuns;
  return true;
}
}  // namespace

void IndexManagementTest::encryptionPasswordsAreChecked() {
  QVERIFY(selectSecondAndWaitForSettings());
  SettingPaneCollection* pane = Pane(mController);
  sPasswords = {{"", ""}, {"secret", "Secret"}};
  sSheetRuns = 0;
  IndexStorageOptions::setPasswordPromptForTesting(&TypedPasswords);
  AlertRecorder alerts;
  pane->widgets().encryptDataChk->click();
  IndexStorageOptions::setPasswordPromptForTesting(nullptr);
  QCOMPARE(sSheetRuns, 2);
  QCOMPARE(alerts.messages.size(), 3);
  QVERIFY(alerts.messages[0].startsWith("Do you wish to encrypt the index? / "));
  QCOMPARE(alerts.messages[1], QString("Your password should not be empty. / "));
  QCOMPARE(alerts.messages[2], QString("Your password is not the same as the verify password. / "));
  // Cancelled: nothing was stored, and the box shows so again.
  bool encrypted = true;
  QVServerSettingsGetEncryptionPassword(mController->selectedServer(), [&] {
    QVSourceInfos infos;
    QVGetSourceInfos(second()->source(), &infos);
    return infos.indexNumber;
  }(), &encrypted);
  QVERIFY(!encrypted);
  QTRY_VERIFY(!pane->widgets().encryptDataChk->isChecked());
}

void IndexManagementTest::compactionWithoutRoomExplains() {
  QVERIFY(selectSecondAndWaitForSettings());
  SettingPaneCollection* pane = Pane(mController);
  QVIndexingProgress p;
  p.missingFreeSpaceKiB = 2500;
  p.compactCopySizeKiB = 1500;
  AlertRecorder alerts;
  pane->showProgress(p);
  pane->compactIndex();
  QCOMPARE(alerts.messages,
           QStringList{"Your disk is almost full. / Quorval is unable to complete compaction because it temporarily "
                       "needs an additional 2.6 MB free space.\nThe temporary index data (1.5 MB) can only be "
                       "reclaimed by completing compaction."});
  QCOMPARE(alerts.buttons.value(0), QStringList{"Cancel"});
}

namespace {
// Answers the next save panel of that name with `path` (cancels it when `path` is empty), for
// as long as the answer returned is kept.
std::unique_ptr<QTimer> AnswerSavePanel(const QString& objectName, const QString& path) {
  auto timer = std::make_unique<QTimer>();
  timer->setInterval(20);
  QTimer* raw = timer.get();
  QObject::connect(raw, &QTimer::timeout, [raw, objectName, path] {
    auto* panel = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (!panel || !panel->isVisible() || panel->objectName() != objectName) return;
    raw->stop();
    if (path.isEmpty()) return panel->reject();
    // Typed into the name field, as a person does (selectFile keeps a proposed name).
    auto* name = panel->findChild<QLineEdit*>("fileNameEdit");
    if (!name) return panel->reject();
    name->setText(path);
    QMetaObject::invokeMethod(panel, "accept");
  });
  timer->start();
  return timer;
}
}  // namespace

void IndexManagementTest::theArchiveTabPresentsTheCompanion() {
  QVERIFY(selectSecondAndWaitForSettings());
  QVERIFY(PresentsTheCompanion(Pane(mController)->widgets().archiveDiscoverSatchelBtn->parentWidget(), "About Satchel…"));
  QVERIFY(!SatchelFeatures::current());
}

void IndexManagementTest::theArchiveTabFollowsItsAction() {
  QVERIFY(selectSecondAndWaitForSettings());
  SettingPaneCollection* pane = Pane(mController);
  const SettingsCollectionView& ui = pane->widgets();
  auto choose = [&](int tag) {
    TaggedPopup::selectTag(ui.archiveActionPopup, tag);
    emit ui.archiveActionPopup->activated(ui.archiveActionPopup->currentIndex());
  };
  const QList<QPair<int, QString>> ports = {{1000, "21"}, {1001, "990"}, {1002, "21"}, {1004, "80"}, {1005, "443"}};
  for (const auto& [action, port] : ports) {
    choose(action);
    QCOMPARE(ui.archiveFTPPortFld->placeholderText(), port);
    QVERIFY(!ui.archiveFTPView->isHidden());
    QVERIFY(ui.archiveFTPScriptView->isHidden());
  }
  {
    AlertRecorder alerts;  // Cancel: back to HTTPS
    choose(1003);
    QCOMPARE(alerts.messages.value(0).section(" / ", 0, 0),
             QString("SFTP upload is currently only supported using a shell script"));
    QCOMPARE(TaggedPopup::selectedTag(ui.archiveActionPopup), 1005);
  }
  AlertRecorder alerts;
  alerts.answer = Alert::SecondButton;  // Use Shell Script; the new script's panel cancelled
  const auto cancelPanel = AnswerSavePanel("NewUploadScriptPanel", QString());
  choose(1003);
  QCOMPARE(TaggedPopup::selectedTag(ui.archiveActionPopup), 1101);
  QVERIFY(!ui.archiveFTPScriptView->isHidden());
  QCOMPARE(ui.archiveFTPPortFld->placeholderText(), QString(""));
  // A script that exists is kept; one that does not is written as none.
  QVSourceInfos infos;
  QVGetSourceInfos(second()->source(), &infos);
  auto storedScript = [&] {
    const char *folder = nullptr, *script = nullptr, *server = nullptr, *user = nullptr, *password = nullptr,
               *path = nullptr;
    bool manual = false, scheduled = false;
    int32_t action = 0, port = 0;
    QVCollectionSettingsGetArchiveSettings(infos.collection, &folder, &manual, &scheduled, &action, &script, &server,
                                           &user, &password, &port, &path);
    return QString::fromUtf8(script ? script : "");
  };
  const QString script = qtestsupport::TestRoot() + "/upload.sh";
  QVERIFY(searchtest::WriteTextFiles(qtestsupport::TestRoot(), {{"upload.sh", "#!/bin/sh\n"}}));
  ui.archiveFTPScriptPath->setURL(QUrl::fromLocalFile(script));
  pane->applyChanges(true);
  QCOMPARE(storedScript(), script);
  ui.archiveFTPScriptPath->setURL(QUrl::fromLocalFile(script + ".gone"));
  pane->applyChanges(true);
  QCOMPARE(storedScript(), QString());
  choose(0);
  QVERIFY(ui.archiveSyncView->isHidden());

  // The FTP fields keep the host of a typed address, and a path without its last "/".
  ui.archiveFTPServerFld->setText("ftp://files.example.org/some/where");
  pane->archiveTab()->ftpServerChanged();
  QCOMPARE(ui.archiveFTPServerFld->text(), QString("files.example.org"));
  ui.archiveFTPPathFld->setText("/uploads/");
  pane->archiveTab()->ftpPathChanged();
  QCOMPARE(ui.archiveFTPPathFld->text(), QString("/uploads"));
  ui.archiveFTPPathFld->setText("/");
  pane->archiveTab()->ftpPathChanged();
  QCOMPARE(ui.archiveFTPPathFld->text(), QString("/"));
}

void IndexManagementTest::uploadScriptsAndTheDriveFolder() {
  QVERIFY(selectSecondAndWaitForSettings());
  SettingPaneCollection* pane = Pane(mController);
  const SettingsCollectionView& ui = pane->widgets();
  auto choose = [&](int tag) {
    TaggedPopup::selectTag(ui.archiveActionPopup, tag);
    emit ui.archiveActionPopup->activated(ui.archiveActionPopup->currentIndex());
  };
  UrlRecorder opened;
  QDesktopServices::setUrlHandler("file", &opened, "openUrl");
  {  // SFTP → "Use Shell Script" with no script yet: a new one from the template, runnable.
    const QString made = qtestsupport::TestRoot() + "/made upload.sh";
    ui.archiveFTPScriptPath->setURL(QUrl());
    AlertRecorder alerts;
    alerts.answer = Alert::SecondButton;
    auto answer = AnswerSavePanel("NewUploadScriptPanel", made);
    choose(ArchiveActions::kSFTP);
    QCOMPARE(TaggedPopup::selectedTag(ui.archiveActionPopup), ArchiveActions::kScript);
    QFile script(made);
    QVERIFY(script.open(QIODevice::ReadOnly));
    const QByteArray text = script.readAll();
    QVERIFY(text.startsWith("#!/bin/sh\n"));
    QVERIFY(text.contains("QUORVAL_ARCHIVE_PASSWORD"));
    QVERIFY(QFileInfo(made).isExecutable());
    QCOMPARE(ui.archiveFTPScriptPath->url().toLocalFile(), made);
    QVERIFY(ui.archiveFTPEditScriptBtn->isEnabled());
    QCOMPARE(opened.names, QStringList{"made upload.sh"});
    // Never over an existing file: the panel's answer names one, nothing is written.
    QVERIFY(!ArchiveTabController::writeArchiveScriptTemplate(made));
    answer = AnswerSavePanel("NewUploadScriptPanel", QString());  // cancelled: nothing changes
    QVERIFY(!pane->archiveTab()->newArchiveScript());
    QCOMPARE(ui.archiveFTPScriptPath->url().toLocalFile(), made);
  }
  {  // The upload log button opens the index's UploadScript.log.
    QFile log(packagePath() + "/UploadScript.log");
    QVERIFY(log.open(QIODevice::WriteOnly));
    log.close();
    opened.names.clear();
    ui.archiveScriptLogBtn->click();
    QCOMPARE(opened.names, QStringList{"UploadScript.log"});
  }
  QDesktopServices::unsetUrlHandler("file");
  const QString drive = QDir::homePath() + "/Google Drive";
  const QString archive = (drive + "/Quorval sync").normalized(QString::NormalizationForm_D);
  {  // No drive folder: the explanation, and no folder made.
    AlertRecorder alerts;
    choose(ArchiveActions::kCloudDrive);
    QCOMPARE(alerts.messages.value(0).section(" / ", 0, 0), QString("Can’t find the Google Drive folder."));
    QVERIFY(!QFileInfo::exists(archive));
  }
  {  // A synced folder: its archive folder is made and shown; another action does not keep it.
    QVERIFY(QDir().mkpath(drive));
    AlertRecorder alerts;
    choose(ArchiveActions::kCloudDrive);
    QVERIFY(alerts.messages.isEmpty());
    QVERIFY(QFileInfo(archive).isDir());
    QCOMPARE(ui.archiveFolderPath->url().toLocalFile(), archive);
    choose(ArchiveActions::kWebFolder);
    QVERIFY(ui.archiveFolderPath->url().toLocalFile() != archive);
  }
  choose(ArchiveActions::kNone);
}

void IndexManagementTest::fileSharingIsSetUpFromTheSambaShares() {
  QVERIFY(selectSecondAndWaitForSettings());
  SettingPaneCollection* pane = Pane(mController);
  const SettingsCollectionView& ui = pane->widgets();
  QTRY_VERIFY_WITH_TIMEOUT(pane->locationsEditor()->loaded(), 20000);
  const QString docs = qtestsupport::TestRoot() + "/SecondDocs";
  QCOMPARE(pane->locationsEditor()->commonIndexedFoldersAncestor(), docs);
  // Samba's tool, as it answers on a machine sharing the test's root folder.
  const QString bin = qtestsupport::TestRoot() + "/bin";
  QVERIFY(QDir().mkpath(bin));
  const QString shares = bin + "/shares.txt";
  QFile tool(bin + "/net");
  QVERIFY(tool.open(QIODevice::WriteOnly));
  tool.write(QString("#!/bin/sh\n[ \"$1 $2\" = \"usershare info\" ] || exit 1\ncat '%1'\n").arg(shares).toUtf8());
  tool.close();
  tool.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  const QByteArray path = qgetenv("PATH");
  qputenv("PATH", bin.toUtf8() + ":" + path);
  auto writeShares = [&](const QString& text) {
    QFile f(shares);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text.toUtf8());
  };
  const QString root = qtestsupport::TestRoot();
  writeShares(QString("[music]\npath=/srv/music\ncomment=\nusershare_acl=Everyone:R,\nguest_ok=n\n"
                      "[home]\npath=%1\ncomment=\nusershare_acl=Everyone:R,\nguest_ok=y\n").arg(root));
  const std::optional<UserShares::Suggestion> expected = UserShares::suggestForFolder(docs);
  QVERIFY(expected);
  QCOMPARE(expected->folder, root);
  QCOMPARE(expected->volume, QString("home"));
  QVERIFY(expected->url.startsWith("smb://") && expected->url.endsWith("/home"));

  {  // Sharing on with nothing set up: the suggestion is taken, then to be checked.
    AlertRecorder alerts;
    ui.sharingSharedChk->click();
    QVERIFY(ui.sharingSharedFolderChk->isChecked());
    QCOMPARE(ui.sharingSharedFolderPathPath->url().toLocalFile(), root);
    QCOMPARE(ui.sharingSharedFolderNameFld->text(), QString("home"));
    QCOMPARE(ui.sharingSharedFolderURLFld->text(), expected->url);
    QCOMPARE(alerts.messages.size(), 1);
    QVERIFY(alerts.messages[0].startsWith("Please verify that these File Sharing integration settings are correct."));
    // Shown values equal to the suggestion: nothing to ask.
    QVERIFY(pane->sharingTab()->autoSetupFileSharingIntegration());
    QCOMPARE(alerts.messages.size(), 1);
  }
  {  // Custom values: asked once, kept when the user keeps them.
    ui.sharingSharedFolderNameFld->setText("my-share");
    AlertRecorder alerts;
    alerts.answer = Alert::SecondButton;  // Keep custom settings
    QVERIFY(pane->sharingTab()->autoSetupFileSharingIntegration());
    QVERIFY(pane->sharingTab()->autoSetupFileSharingIntegration());
    QCOMPARE(alerts.messages.size(), 1);
    QVERIFY(alerts.messages[0].startsWith("Do you wish to configure File Sharing integration using the following "
                                          "suggested settings?"));
    QCOMPARE(alerts.buttons[0], (QStringList{"Change settings", "Keep custom settings"}));
    QCOMPARE(ui.sharingSharedFolderNameFld->text(), QString("my-share"));
    ui.sharingSharedFolderNameFld->setText("other");  // changed: asked again
    alerts.answer = Alert::FirstButton;  // Change settings
    QVERIFY(pane->sharingTab()->autoSetupFileSharingIntegration());
    QCOMPARE(alerts.messages.size(), 2);
    QCOMPARE(ui.sharingSharedFolderNameFld->text(), QString("home"));
  }
  {  // No share holds the indexed folders: the reminder, and no suggestion.
    writeShares("[music]\npath=/srv/music\n");
    AlertRecorder alerts;
    QVERIFY(!pane->sharingTab()->autoSetupFileSharingIntegration());
    QCOMPARE(alerts.messages.size(), 1);
    QVERIFY(alerts.messages[0].startsWith("Please make sure to share the indexed folders with Samba"));
  }
  qputenv("PATH", path);
  // The sharing settings go to the server settings with the next apply.
  ui.sharingSharedChk->click();
  QVERIFY(!ui.sharingSharedFolderChk->isEnabled());
  pane->applyChanges(true);

  // A password typed by the user is stored even when it reads like the field's mask, and a
  // field left alone keeps the stored one.
  QVERIFY(ui.sharingAnonymousPasswordFld->text().isEmpty());
  AlertRecorder alerts;  // the integration's questions, answered with the first button
  ui.sharingSharedChk->click();
  QTest::keyClicks(ui.sharingAnonymousPasswordFld, QString::fromUtf8(SharingTabController::kStoredPasswordPlaceholder));
  pane->applyChanges(true);
  QVERIFY(selectSecondAndWaitForSettings());
  const SettingsCollectionView& reloaded = Pane(mController)->widgets();
  QVERIFY(!reloaded.sharingAnonymousPasswordFld->text().isEmpty());
  Pane(mController)->applyChanges(true);
  QVERIFY(selectSecondAndWaitForSettings());
  QVERIFY(!Pane(mController)->widgets().sharingAnonymousPasswordFld->text().isEmpty());
}

void IndexManagementTest::aDropReordersTheServersIndexes() {
  mController->selectItem(server());
  QTRY_VERIFY_WITH_TIMEOUT(mController->addCollectionEnabled(), 20000);
  SettingsOutlineModel* model = mController->outlineModel();
  SettingItem* moved = second();
  QVERIFY(moved && moved->row() == 1);
  const QModelIndex serverIndex = model->indexForItem(server());
  std::unique_ptr<QMimeData> drag(model->mimeData({model->indexForItem(moved)}));
  QVERIFY(drag);
  QCOMPARE(drag->urls(), QList<QUrl>{QUrl::fromLocalFile(packagePath())});
  // Onto an index, or from outside with a file that is no index package: refused.
  QVERIFY(!model->canDropMimeData(drag.get(), Qt::CopyAction, 0, 0, model->indexForItem(moved)));
  QMimeData outside;
  outside.setUrls({QUrl::fromLocalFile(mIndexes + "/Second.qvindex"), QUrl::fromLocalFile("/tmp/notes.txt")});
  QVERIFY(!model->canDropMimeData(&outside, Qt::CopyAction, -1, -1, QModelIndex()));
  outside.setUrls({QUrl::fromLocalFile(mIndexes + "/Other.qvindex")});
  QVERIFY(model->canDropMimeData(&outside, Qt::CopyAction, -1, -1, QModelIndex()));
  QVERIFY(!model->canDropMimeData(&outside, Qt::CopyAction, -1, -1, serverIndex));

  QVERIFY(model->dropMimeData(drag.get(), Qt::CopyAction, 0, 0, serverIndex));
  QCOMPARE(CellText(mController, server()->child(0), SettingsOutlineModel::kName), QString("Second"));
  QCOMPARE(CellText(mController, server()->child(1), SettingsOutlineModel::kName), QString("Indexed Files"));
  StarterSettingsFile starter;
  starter.Load(StarterSettingsFile::DefaultPath());
  QVERIFY(!starter.sources.empty());
  QCOMPARE(QString::fromStdString(starter.sources.front().path), packagePath());
}

void IndexManagementTest::deletingARunningIndexQuitsAndErasesIt() {
  QVERIFY(selectSecondAndWaitForSettings());
  QCOMPARE(Status(mController), QString("Running"));
  AlertRecorder alerts;
  mController->actions()->deleteCollection();
  QCOMPARE(alerts.messages, QStringList{"Do you really want to delete the index “Second”? / "
                                        "Its index file will be erased, and its settings deleted."});
  QCOMPARE(alerts.buttons.value(0), (QStringList{"Delete", "Cancel"}));
  QTRY_VERIFY_WITH_TIMEOUT(!second(), 60000);
  QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(packagePath()), 20000);
  QCOMPARE(alerts.messages.size(), 1);  // no failure to tell
  StarterSettingsFile starter;
  starter.Load(StarterSettingsFile::DefaultPath());
  for (const auto& source : starter.sources) QVERIFY(QString::fromStdString(source.path) != packagePath());
  QVERIFY(Node(mController, "Indexed Files", server()));
}

void IndexManagementTest::closingAnIndexKeepsItsPackage() {
  AlertRecorder alerts;
  mController->selectItem(server());
  QTRY_VERIFY_WITH_TIMEOUT(mController->addCollectionEnabled(), 20000);
  mController->actions()->newCollectionWithPath(mIndexes, "Third", false, false);
  QTRY_VERIFY_WITH_TIMEOUT(Node(mController, "Third", server()), 20000);
  SettingItem* third = Node(mController, "Third", server());
  QTRY_COMPARE_WITH_TIMEOUT(CellText(mController, third, SettingsOutlineModel::kStatus), QString("Connected"), 60000);
  mController->selectItem(third);
  {
    AlertRecorder cancel;
    cancel.answer = Alert::SecondButton;  // Cancel: nothing happens
    mController->actions()->deleteCollection();
    QCOMPARE(cancel.messages.size(), 1);
  }
  QCOMPARE(CellText(mController, third, SettingsOutlineModel::kStatus), QString("Connected"));
  mController->actions()->closeCollection();  // no question: only the settings entry goes
  QTRY_VERIFY_WITH_TIMEOUT(!Node(mController, "Third", server()), 60000);
  QVERIFY(QFileInfo(mIndexes + "/Third.qvindex").isDir());
  // Added again as an existing package, it is used as it is.
  mController->selectItem(server());
  QTRY_VERIFY_WITH_TIMEOUT(mController->addCollectionEnabled(), 20000);
  QVERIFY(mController->addIndexPackages({mIndexes + "/Third.qvindex"}));
  QTRY_VERIFY_WITH_TIMEOUT(Node(mController, "Third", server()), 20000);
  QVERIFY(alerts.messages.filter("already exists").isEmpty());
}

void IndexManagementTest::closingLeavesNoController() {
  QPointer<SettingsController> controller = mController;
  mController->window()->close();
  QTRY_VERIFY(controller.isNull());
  QVERIFY(!SettingsController::getSettings(false));
}

QUORVAL_QTEST_MAIN(IndexManagementTest)
#include "IndexManagement_test.moc"
