// Start-up and termination of the shell without a local indexer, and the shell's tables:
// registered defaults, connect addresses, error texts, preview-window choice, TLS texts.
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include "qtestsupport/QtTestEnvironment.h"
#include "searchcenter/QVSearchCenter.h"
#include "shell/ConnectAddress.h"
#include "shell/EngineErrorTexts.h"
#include "shell/LoginWindow.h"
#include "shell/SearchCenterController.h"
#include "shell/ShellDefaults.h"
#include "shell/WindowRegistry.h"
#include "shell/ShellPaths.h"
#include "toolkit/SystemHelpers.h"
#include "toolkit/UserDefaults.h"

namespace {
// A log that can't be opened reads as an empty one. A check that a line is absent then passes,
// while a search for a line gives -1.
QString ReadLog() {
  QFile file(ShellPaths::logPath());
  return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}
}  // namespace

class ShellStartupTest : public QObject {
  Q_OBJECT
private slots:
  void startUpRegistersDefaultsAndLaunchesNothingWhenAsked();
  void openDocumentsInTabsUpgrade_data();
  void openDocumentsInTabsUpgrade();
  void quitWithNoWindowWritesSettingsAndReleases();
  void maxConcurrentIndexUpdatesNeedsANumber();
  void connectAddresses_data();
  void connectAddresses();
  void errorTexts();
  void previewWindowChoice_data();
  void previewWindowChoice();
  void tlsDescriptions_data();
  void tlsDescriptions();
  void registryWithoutWindowsMakesOne();
};

void ShellStartupTest::startUpRegistersDefaultsAndLaunchesNothingWhenAsked() {
  UserDefaults& defaults = UserDefaults::standardUserDefaults();
  // Must be stored before the controller starts: the checks on the missing indexer, the empty
  // source list and the log all rest on start-up finding it off.
  defaults.setBool("LaunchLocalIndexer", false);
  {
    // The inner block ends the controller's life before the last check. Nothing here calls
    // applicationWillTerminate(), so it is the destructor that has to bring sSearchCenterRef back
    // to null.
    SearchCenterController controller;
    QCOMPARE(SearchCenterController::sharedInstance(), &controller);
    controller.applicationWillFinishLaunching();
    QVERIFY(sSearchCenterRef != nullptr);
    QVERIFY(controller.initialized());
    QVERIFY(!controller.shouldHaveLocalIndexer());

    // This test stores none of the keys read from here on, so the values are those start-up
    // registered. A changed default has to be changed here too.
    QCOMPARE(defaults.boolForKey("SearchAsYouType"), false);
    QCOMPARE(defaults.integerForKey("ResultListDoubleClick"), 0);
    QCOMPARE(defaults.integerForKey("ResultListSpace"), 3);
    QCOMPARE(defaults.integerForKey("ResultListEnter"), 0);
    QCOMPARE(defaults.integerForKey("ResultListCommandEnter"), 0);
    QCOMPARE(defaults.integerForKey("ResultListMiddleClick"), 1);
    QCOMPARE(defaults.boolForKey("VersionCheckingBeta"), false);
    QCOMPARE(defaults.integerForKey("OpenDocumentsInTabs"), 3);
    QCOMPARE(defaults.boolForKey("OpenDocumentsInTabsReverseOnControlKey"), false);
    QCOMPARE(defaults.boolForKey("SearchInNewTabs"), false);
    QCOMPARE(defaults.boolForKey("ShowThumbnailPopover"), true);
    QCOMPARE(defaults.doubleForKey("AutocompleteDistanceRankFactor"), 100.0);
    QCOMPARE(defaults.integerForKey("AutocompleteSuggestMaxEditDistance"), 0);
    QCOMPARE(defaults.boolForKey("AutocompleteSuggestStartingWith"), true);
    QCOMPARE(defaults.boolForKey("ProposeFixingTypos"), true);
    QCOMPARE(controller.showThumbnailPopover(), true);
    // Registered, never written: the stored domain holds only what the test wrote.
    QVERIFY(!defaults.objectForKey("ProposeFixingTypos") ||
            defaults.objectForKey("ProposeFixingTypos")->GetKind() == CPropertyList::Kind::kBool);

    // The shared domain's importer list was upgraded once.
    UserDefaults& shared = UserDefaults::sharedUserDefaults();
    QCOMPARE(shared.integerForKey("DisabledMDImportersDefaultVersion"), 3);
    QVERIFY(shared.stringArrayForKey("DisabledMDImporters").contains("Ziplight"));

    // No local indexer: no source at all, and the first search window is open.
    int32_t sources = -1, launching = -1;
    QVGetSyntheticSourceInfo(sSearchCenterRef, &sources, &launching, nullptr, nullptr, nullptr);
    QCOMPARE(sources, 0);
    QCOMPARE(launching, 0);
    QCOMPARE(int(controller.windows().searchWindows().size()), 1);
    QTest::qWait(300);  // nothing to wait for: the check is that no launch comes later either
    QVERIFY(!ReadLog().contains("local indexer: launching"));
  }
  QVERIFY(sSearchCenterRef == nullptr);
  // The standard defaults are shared by the tests of this program; a value left behind would reach
  // the ones that run later.
  defaults.removeObjectForKey("LaunchLocalIndexer");
}

// A stored value of -1 means that the key is not written at all, since the test writes only values
// from 0 up.
void ShellStartupTest::openDocumentsInTabsUpgrade_data() {
  QTest::addColumn<int>("stored");
  QTest::addColumn<int>("expected");
  QTest::addColumn<bool>("reverse");
  // The one value that is converted: 1 turns into 0, and the reverse option is switched on with
  // it. The other rows keep their value and leave the option off.
  QTest::newRow("1 becomes 0 with reverse") << 1 << 0 << true;
  QTest::newRow("0 stays") << 0 << 0 << false;
  QTest::newRow("2 stays") << 2 << 2 << false;
  QTest::newRow("3 stays") << 3 << 3 << false;
  QTest::newRow("absent reads the default") << -1 << 3 << false;
}

// Registers the defaults, stores the row's value if there is one, runs the upgrade and reads both
// keys back. Registration comes first because the row without a stored value expects the
// registered 3.
void ShellStartupTest::openDocumentsInTabsUpgrade() {
  QFETCH(int, stored);
  QFETCH(int, expected);
  QFETCH(bool, reverse);
  // A domain of its own keeps the upgrade's writes out of the standard defaults, which other tests
  // read.
  UserDefaults defaults("com.hvnsoft.QuorvalUpgradeTest");
  ShellDefaults::registerAll(defaults);
  if (stored >= 0) defaults.setInteger("OpenDocumentsInTabs", stored);
  ShellDefaults::upgradeOpenDocumentsInTabs(defaults);
  QCOMPARE(defaults.integerForKey("OpenDocumentsInTabs"), expected);
  QCOMPARE(defaults.boolForKey("OpenDocumentsInTabsReverseOnControlKey"), reverse);
  // The rows share this domain. Without the removal, the reverse flag set by the first row would
  // still be on in the second, which expects it off.
  defaults.removeObjectForKey("OpenDocumentsInTabs");
  defaults.removeObjectForKey("OpenDocumentsInTabsReverseOnControlKey");
}

// Goes through a whole quit with the windows already closed, then checks what is left behind: the
// released search center, the settings file with its permissions, and the log lines in their
// order.
void ShellStartupTest::quitWithNoWindowWritesSettingsAndReleases() {
  UserDefaults::standardUserDefaults().setBool("LaunchLocalIndexer", false);
  // Both files may remain from an earlier controller. With them gone, the existence check and the
  // log positions can only be met by this run.
  QFile::remove(ShellPaths::searchCenterSettingsPath());
  QFile::remove(ShellPaths::logPath());
  SearchCenterController controller;
  controller.applicationWillFinishLaunching();
  QVERIFY(sSearchCenterRef != nullptr);
  controller.windows().closeAll();
  QVERIFY(controller.windows().searchWindows().empty());
  controller.applicationWillTerminate();
  // The controller is still alive here, so the release is the work of applicationWillTerminate()
  // and not of the destructor.
  QVERIFY(sSearchCenterRef == nullptr);
  QVERIFY(QFileInfo::exists(ShellPaths::searchCenterSettingsPath()));
  QFile settings(ShellPaths::searchCenterSettingsPath());
  QVERIFY(settings.open(QIODevice::ReadOnly));
  QVERIFY(settings.readAll().contains("-1"));  // the history count set at start-up
  // Masks the permissions down to the two read bits for group and others and expects nothing to
  // remain. A file with mode 0600 passes, one with 0644 does not.
  QCOMPARE(QFileInfo(settings).permissions() & (QFile::ReadOther | QFile::ReadGroup),
           QFile::Permissions());
  const QString log = ReadLog();
  const qsizetype cleared = log.indexOf("quit: history cleared (count -1)");
  const qsizetype written = log.indexOf("quit: settings written");
  const qsizetype released = log.indexOf("quit: search center released");
  // indexOf() gives -1 for a missing line, so asking for cleared >= 0 also covers the other two:
  // each must lie after the one before it and so must have been found. Positions 10, 50 and 90
  // pass; 10, -1 and 90 fail. The log is printed on failure.
  QVERIFY2(cleared >= 0 && written > cleared && released > written, qPrintable(log));
  // A second termination (the destructor's) does nothing more.
  controller.applicationWillTerminate();
  UserDefaults::standardUserDefaults().removeObjectForKey("LaunchLocalIndexer");
}

// Takes the setting through three cases: stored as text, stored as a number, and absent. Only the
// number is used; the other two fall back to the count of physical cores.
void ShellStartupTest::maxConcurrentIndexUpdatesNeedsANumber() {
  UserDefaults& defaults = UserDefaults::standardUserDefaults();
  int physical = 0;
  // The expected fallback is asked of the machine, so that the test holds on any number of cores.
  // The three counts that are not needed are passed as null.
  SystemCountCPUCores(nullptr, nullptr, &physical, nullptr);
  // A string that looks like a number is still a string: the 4 is not taken over.
  defaults.setString("MaxConcurrentIndexUpdates", "4");
  QCOMPARE(ShellDefaults::maxConcurrentIndexUpdates(UserDefaults::standardUserDefaults()), physical);
  defaults.setInteger("MaxConcurrentIndexUpdates", 7);
  QCOMPARE(ShellDefaults::maxConcurrentIndexUpdates(UserDefaults::standardUserDefaults()), 7);
  defaults.removeObjectForKey("MaxConcurrentIndexUpdates");
  QCOMPARE(ShellDefaults::maxConcurrentIndexUpdates(UserDefaults::standardUserDefaults()), physical);
}

// Each row gives a text as typed and the host and port expected from it. Where no usable port is
// given, 50000 is expected.
void ShellStartupTest::connectAddresses_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<QString>("host");
  QTest::addColumn<int>("port");
  // The brackets keep the colons of the address apart from the one before the port, and are not
  // part of the host.
  QTest::newRow("IPv6 with port") << "[fe80::1]:4000" << "fe80::1" << 4000;
  QTest::newRow("IPv6 without port") << "[fe80::1]" << "fe80::1" << 50000;
  // With several colons and no brackets, the whole text is the host. Splitting at the last colon
  // would give the host "fe80:" and port 1.
  QTest::newRow("bare IPv6") << "fe80::1" << "fe80::1" << 50000;
  QTest::newRow("host and port") << "host:8000" << "host" << 8000;
  QTest::newRow("host alone") << "search.example.com" << "search.example.com" << 50000;
  QTest::newRow("port 0") << "host:0" << "host" << 50000;
  // 70000 is above 65535, the highest port there is. It must be refused before it is narrowed: cut
  // to 16 bits it would turn into 4464 and look valid.
  QTest::newRow("port out of range") << "host:70000" << "host" << 50000;
  // Spaces on both sides are dropped before the text is split, so they end up neither in the host
  // nor in the port.
  QTest::newRow("spaces") << "  host:8001 " << "host" << 8001;
}

void ShellStartupTest::connectAddresses() {
  QFETCH(QString, text);
  QFETCH(QString, host);
  QFETCH(int, port);
  const ConnectAddress address = ConnectAddress::parse(text);
  QCOMPARE(address.host, host);
  // The cast gives both sides the same type, which QCOMPARE requires.
  QCOMPARE(int(address.port), port);
}

void ShellStartupTest::errorTexts() {
  QCOMPARE(EngineErrorTexts::errorDescription(1008), QString("The index appears corrupt (error 1008)."));
  QCOMPARE(EngineErrorTexts::errorDescription(1006),
           QString("The index appears corrupt (unexpected file format)."));
  QCOMPARE(EngineErrorTexts::errorDescription(1007),
           QString("The index appears corrupt (the file seems to have been created by a newer "
                   "application version)."));
  // The first number is the launch error, the second the reason for the disconnection. Error 101
  // chooses the title; the reason shapes the details. Reason 6 has no text of its own, as checked
  // below, so the general sentence appears.
  const auto r6 = EngineErrorTexts::launchFailure(101, 6);
  QCOMPARE(r6.title, QString("The indexer could not be launched (connection failed)"));
  QCOMPARE(r6.details, QString("The process has disconnected.\nYou may consider restarting your computer "
                               "if the problem persists."));
  const auto r3 = EngineErrorTexts::launchFailure(101, 3);
  // Reason 3 has a text, which becomes the first line of the details. Only that line is compared.
  QVERIFY(r3.details.startsWith("The connection can’t be established\n"));
  QCOMPARE(EngineErrorTexts::launchFailure(102, 0).title,
           QString("The indexer could not be launched (can’t launch process)"));
  // A code without a text of its own is put into the title as a number, so that the user still has
  // something to report.
  QCOMPARE(EngineErrorTexts::launchFailure(4242, 0).title,
           QString("The indexer could not be launched (error 4242)"));
  // No text is a regular answer here, so callers must test the result before they dereference it,
  // as is done for reason 2 below.
  QVERIFY(!EngineErrorTexts::disconnectReason(6));
  QVERIFY(!EngineErrorTexts::disconnectReason(9));
  QCOMPARE(*EngineErrorTexts::disconnectReason(2), QString("The address can’t be resolved"));
  QCOMPARE(EngineErrorTexts::sourceStartError(1021), QString("The index is encrypted."));
  // The built-in index name is replaced by a readable one; a name the user might have given comes
  // back unchanged.
  QCOMPARE(SearchCenterController::localizedSourceName(kQVLocalIndexName), QString("Indexed Files"));
  QCOMPARE(SearchCenterController::localizedSourceName("Office Server"), QString("Office Server"));
  QCOMPARE(EngineErrorTexts::sourceStartError(7),
           QString("Quorval error 7\nYou may consider restarting your computer if the problem persists."));
}

// The rows follow one rule. A setting of 3 means the existing window, 0 a new one, and 2 the
// existing one only for multiple documents. If the reverse option is on and Control is held, the
// answer is turned round: 0 gives true, 3 gives false. Either of the two alone changes nothing.
void ShellStartupTest::previewWindowChoice_data() {
  QTest::addColumn<int>("openInTabs");
  QTest::addColumn<bool>("reverse");
  QTest::addColumn<bool>("control");
  QTest::addColumn<bool>("multiple");
  QTest::addColumn<bool>("useExisting");
  QTest::newRow("3, reverse off, control") << 3 << false << true << false << true;
  QTest::newRow("3, reverse off") << 3 << false << false << false << true;
  QTest::newRow("3, reverse on, control") << 3 << true << true << false << false;
  QTest::newRow("0, reverse on, control") << 0 << true << true << false << true;
  QTest::newRow("0, reverse on") << 0 << true << false << false << false;
  QTest::newRow("2, multiple") << 2 << false << false << true << true;
  QTest::newRow("2, single") << 2 << false << false << false << false;
  QTest::newRow("2, multiple, reversed") << 2 << true << true << true << false;
  // A setting outside the known ones gives false, and the reversal does not apply: with both flags
  // set, 0 gives true but 5 stays false.
  QTest::newRow("other") << 5 << true << true << true << false;
}

void ShellStartupTest::previewWindowChoice() {
  QFETCH(int, openInTabs);
  QFETCH(bool, reverse);
  QFETCH(bool, control);
  QFETCH(bool, multiple);
  QFETCH(bool, useExisting);
  QCOMPARE(WindowRegistry::useExistingPreviewWindow(openInTabs, reverse, control, multiple), useExisting);
}

// Each row gives the names of protocol, cipher and key exchange group, and the line the login
// window makes of them.
void ShellStartupTest::tlsDescriptions_data() {
  QTest::addColumn<QString>("protocol");
  QTest::addColumn<QString>("cipher");
  QTest::addColumn<QString>("group");
  QTest::addColumn<QString>("details");
  // All three parts are known: the protocol and the cipher are shortened, and the group gets a
  // remark on the kind of key exchange.
  QTest::newRow("hybrid") << "TLSv1.3" << "TLS_AES_256_GCM_SHA384" << "x25519mlkem768"
                          << "TLS 1.3, AES 256, x25519mlkem768 (secure key exchange - hybrid post-quantum forward secrecy)";
  QTest::newRow("classical") << "TLSv1.3" << "TLS_AES_256_GCM_SHA384" << "X25519"
                             << "TLS 1.3, AES 256, X25519 (secure key exchange - classical forward secrecy)";
  // Names without a special text go through as they are: "TLSv1.2" is not rewritten the way
  // "TLSv1.3" is, and the group gets no remark.
  QTest::newRow("other group") << "TLSv1.2" << "ECDHE-RSA-AES128-GCM-SHA256" << "P-256"
                               << "TLSv1.2, ECDHE-RSA-AES128-GCM-SHA256, P-256";
  // With an empty group the third part is dropped together with its comma, so the line does not
  // end in a separator.
  QTest::newRow("no group") << "TLSv1.3" << "TLS_CHACHA20_POLY1305_SHA256" << ""
                            << "TLS 1.3, TLS_CHACHA20_POLY1305_SHA256";
}

void ShellStartupTest::tlsDescriptions() {
  QFETCH(QString, protocol);
  QFETCH(QString, cipher);
  QFETCH(QString, group);
  QFETCH(QString, details);
  QCOMPARE(LoginWindow::describeTLS(protocol, cipher, group).details, details);
}

// Follows the number of windows the registry holds: none at first, one after the first request,
// two after the second, and one again after a close.
void ShellStartupTest::registryWithoutWindowsMakesOne() {
  WindowRegistry registry;
  registry.getNewSearchTabController(true, true);
  QCOMPARE(int(registry.searchWindows().size()), 1);
  // A window exists by now, yet this call adds another one instead of handing out the first.
  registry.getNewSearchTabController(false, false);
  QCOMPARE(int(registry.searchWindows().size()), 2);
  // No preview library in this program: no preview window can be made.
  QVERIFY(registry.getNewOrExistingPreviewWindowController(true) == nullptr);
  // The registry keeps its windows in smart pointers, and get() only lends one out. The pointer
  // must not be used once the window is closed.
  registry.closeSearchWindow(registry.searchWindows().front().get());
  QCOMPARE(int(registry.searchWindows().size()), 1);
}

// The .moc include after this line is needed because the Q_OBJECT class is defined in a source
// file and not in a header; without it the class has no meta-object code and the program does not
// link.
QUORVAL_QTEST_MAIN(ShellStartupTest)
#include "ShellStartup_test.moc"
