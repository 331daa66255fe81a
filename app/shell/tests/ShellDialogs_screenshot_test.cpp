// Screenshots of the shell's windows and alerts under a private X server: the login window
// (clear text and TLS), the encryption password and connect windows, the launch-error,
// indexer-exited, index-start, disconnection, trust, disk-full, already-running and
// internal-error alerts. Each is checked for its texts and kept in build/screenshots/.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "qtestsupport/QtTestEnvironment.h"
#include "shell/ConnectWindow.h"
#include "shell/EncryptionPasswordWindow.h"
#include "shell/EngineErrorTexts.h"
#include "shell/LoginWindow.h"
#include "shell/QuorvalApp.h"
#include "shell/SearchCenterController.h"
#include "shell/SingleInstance.h"
#include "shell/ServerDialogs.h"
#include "shell/LocalIndexerLauncher.h"
#include "toolkit/Alert.h"
#include "toolkit/AlertAccessoryViews.h"
#include "toolkit/UserDefaults.h"

namespace {
// Shows each alert for real, takes its picture and answers `answer`.
struct AlertCamera {
  // Both lists get one entry per alert, in the order shown, so their sizes also tell how many
  // alerts there were.
  QStringList shots, messages;
  int answer = Alert::FirstButton;
  // The picture's name. It stays in force until it is changed, so a test sets it before the call
  // that raises the alert.
  QString next;
  AlertCamera() {
    // The hook captures this object and is the only one installed, so a test keeps one camera
    // alive for as long as it raises alerts. Returning `answer` stands for the click, which lets
    // the code that raised the alert carry on without a user.
    Alert::setRunHookForTesting([this](Alert& alert) {
      alert.layoutAlert();
      alert.show();
      // Lets the event loop run so that the alert is laid out and painted before the picture is
      // taken.
      QTest::qWait(150);
      shots << qtestsupport::SaveScreenshot(&alert, next.isEmpty() ? "shell_alert" : next);
      messages << alert.messageText();
      alert.hide();
      return answer;
    });
  }
  ~AlertCamera() { Alert::setRunHookForTesting(nullptr); }
};

// Shows the window without running it as a dialog, so nothing waits for an answer. It is hidden
// again afterwards and can be set up anew for another picture; the returned path goes to
// `QUORVAL_VERIFY_PICTURE`.
QString Shoot(QWidget* window, const QString& name) {
  window->show();
  QTest::qWait(150);
  const QString path = qtestsupport::SaveScreenshot(window, name);
  window->hide();
  return path;
}
}  // namespace

class ShellDialogsScreenshotTest : public QObject {
  Q_OBJECT
private slots:
  void initTestCase();
  void cleanupTestCase();
  void loginWindows();
  void encryptionAndConnectWindows();
  void launchAndSourceAlerts();
  void internalErrorAndAlreadyRunning();

private:
  std::unique_ptr<SearchCenterController> mController;
};

void ShellDialogsScreenshotTest::initTestCase() {
  // No indexer is started, so the launch results in `launchAndSourceAlerts` are passed in by hand.
  UserDefaults::standardUserDefaults().setBool("LaunchLocalIndexer", false);
  mController = std::make_unique<SearchCenterController>();
  mController->applicationWillFinishLaunching();
}

void ShellDialogsScreenshotTest::cleanupTestCase() { mController.reset(); }

void ShellDialogsScreenshotTest::loginWindows() {
  LoginWindow* login = mController->serverDialogs().loginWindow();
  QVSourceInfos clear;
  clear.name = "Archive Server";
  clear.passwordChangeable = 1;
  // The second argument is worded to continue "Log in ", as the title checked next shows.
  login->setupForSource(clear, "to the server “Archive Server”", "Archive Server");
  QCOMPARE(login->titleField()->text(), QString("Log in to the server “Archive Server”"));
  QVERIFY(login->trustButton()->isHidden());
  QVERIFY(!login->upgradeButton()->isHidden());
  QVERIFY(!login->securityButton()->isEnabled());
  // `passwordChangeable` brings up the part for changing the password, but its fields stay
  // disabled until the box is ticked, as done further down.
  QVERIFY(login->changePasswordShown());
  QVERIFY(!login->newPasswordField()->isEnabled());
  QUORVAL_VERIFY_PICTURE(Shoot(login, "shell_login_clear"));

  QVSourceInfos tls;
  tls.name = "Office";
  // A guest needs no name: the name field and its label give way to the guest label.
  tls.guestLogin = 1;
  tls.encrypted = 1;
  tls.trusted = 0;
  tls.tlsProtocol = "TLSv1.3";
  tls.tlsCipher = "TLS_AES_256_GCM_SHA384";
  tls.tlsGroup = "X25519MLKEM768";
  // The same window is set up again, so this also checks that nothing of the clear-text state is
  // left over, such as the disabled security button.
  login->setupForSource(tls, "to the server “Office”", "Office");
  QVERIFY(login->nameField()->isHidden());
  QVERIFY(login->nameLabel()->isHidden());  // no "Name:" left without its field
  QVERIFY(!login->guestLabel()->isHidden());
  QCOMPARE(login->securityField()->text(), QString("Connection: encrypted (TLS 1.3)"));
  QCOMPARE(login->trustField()->text(), QString("Certificate: not trusted"));
  // The engine's names are turned into readable ones: "TLSv1.3" becomes "TLS 1.3" and
  // "TLS_AES_256_GCM_SHA384" becomes "AES 256". The group keeps its name and gets an explanation
  // in parentheses.
  QCOMPARE(login->tlsDetails(),
           QString("TLS 1.3, AES 256, X25519MLKEM768 (secure key exchange - hybrid post-quantum forward secrecy)"));
  QVERIFY(login->securityButton()->isEnabled());
  QUORVAL_VERIFY_PICTURE(Shoot(login, "shell_login_tls"));

  // A new password that differs from its confirmation keeps the window open.
  AlertCamera alerts;
  alerts.next = "shell_login_mismatch";
  login->setupForSource(clear, "to the server “Archive Server”", "Archive Server");
  login->show();
  login->changePasswordBox()->setChecked(true);
  QVERIFY(login->newPasswordField()->isEnabled());
  login->newPasswordField()->setText("one");
  login->confirmPasswordField()->setText("two");
  QPushButton* connectButton = nullptr;
  // Picks the button by its visible text, so a changed label makes the check below fail.
  for (auto* b : login->findChildren<QPushButton*>()) if (b->text() == "Connect") connectButton = b;
  QVERIFY(connectButton);
  // The camera answers within the click, so the alert's message can be checked straight away
  // without waiting.
  connectButton->click();
  QCOMPARE(alerts.messages, QStringList{"New password verification does not match"});
  QVERIFY(login->isVisible());
  // `Rejected` is also the result a dialog has before it is answered; together with the window
  // still being visible it means that the click did not finish the dialog.
  QCOMPARE(login->result(), int(QDialog::Rejected));
  // Correcting only the confirmation is enough: both fields now hold "one", and the next click
  // accepts.
  login->confirmPasswordField()->setText("one");
  connectButton->click();
  QCOMPARE(login->result(), int(QDialog::Accepted));
  for (const QString& shot : alerts.shots) QUORVAL_VERIFY_PICTURE(shot);
  login->clearAfterUse();
  QVERIFY(login->passwordField()->text().isEmpty());
}

void ShellDialogsScreenshotTest::encryptionAndConnectWindows() {
  EncryptionPasswordWindow* encryption = mController->serverDialogs().encryptionPasswordWindow();
  encryption->setIndexName("Finance");
  QCOMPARE(encryption->titleField()->text(), QString("Password of the encrypted index “Finance”"));
  QUORVAL_VERIFY_PICTURE(Shoot(encryption, "shell_encryption_password"));
  ConnectWindow* connectWindow = mController->serverDialogs().connectWindow();
  // The brackets keep the port 4000 apart from the colons inside the IPv6 address. The window is
  // only shown for its picture; no connection is requested.
  connectWindow->addressField()->setText("[fe80::1]:4000");
  QUORVAL_VERIFY_PICTURE(Shoot(connectWindow, "shell_connect"));
}

void ShellDialogsScreenshotTest::launchAndSourceAlerts() {
  AlertCamera alerts;
  bool quit = false;
  // Choosing "Quit" only emits this signal, so the test can note the request and go on running.
  connect(mController.get(), &SearchCenterController::terminateRequested, this, [&] { quit = true; });
  alerts.next = "shell_alert_open_index";
  alerts.answer = Alert::FirstButton;  // "Quit"
  // Code 1008 leads to the alert about opening the index, while 101 with 6 below leads to the one
  // about a failed launch, where the 6 appears as "connection failed".
  mController->localIndexer().launchNotification(1008, 0);
  QVERIFY(quit);
  // Reset, so that the second check proves a request of its own and not the first one again.
  quit = false;
  alerts.next = "shell_alert_launch_failed";
  mController->localIndexer().launchNotification(101, 6);
  QVERIFY(quit);
  alerts.next = "shell_alert_disk_full";
  mController->indexerDiskFull(true);
  mController->indexerDiskFull(true);  // only a change shows it
  alerts.next = "shell_alert_trust";
  // The handle refers to no real trust object; being non-null is enough for the alert to be shown.
  mController->serverDialogs().showTrustForTrusted(false, "Office", reinterpret_cast<QVTrustRef>(1));
  mController->serverDialogs().showTrustForTrusted(false, "Office", nullptr);  // no trust object: nothing
  // Six calls but four messages: the repeated disk-full state and the null trust show nothing.
  QCOMPARE(alerts.messages, (QStringList{"An error occurred when opening the index.",
                                         "The indexer could not be launched (connection failed)",
                                         "The disk is almost full.",
                                         "“Office” does not have a trusted certificate."}));
  alerts.next = "shell_alert_index_start";
  // This alert and the next are put together here instead of being raised by the controller, so
  // they check the look and the wording of error 1024, not when the shell shows them.
  AlertAccessoryViews::runIgnorableAlertPanel(
      "An error occurred when starting the index “Finance”", EngineErrorTexts::sourceStartError(1024),
      "OK", "Send a Report", QString(), "Do not show this message again for this index", Alert::FirstButton);
  alerts.next = "shell_alert_indexer_exited";
  Alert exited;
  exited.setMessageText("The indexer has unexpectedly exited. Do you want to relaunch it, or to quit Quorval?");
  exited.addButtonWithTitle("Relaunch");
  exited.addButtonWithTitle("Quit");
  exited.runModal();
  // Four alerts from the controller and the two built here.
  QCOMPARE(alerts.shots.size(), 6);
  for (const QString& shot : alerts.shots) QUORVAL_VERIFY_PICTURE(shot);
}

void ShellDialogsScreenshotTest::internalErrorAndAlreadyRunning() {
  AlertCamera alerts;
  // Applies to each alert of this test, since the camera keeps giving the same answer until it is
  // changed.
  alerts.answer = Alert::SecondButton;  // "Continue"
  alerts.next = "shell_alert_internal_error";
  QuorvalApp::reportException("HierarchicalException",
                              "### HIERARCHICAL EXCEPTION CAUGHT in [SearchCenterController launchIndexer:] ###\n"
                              "    class=SCen, what=2, when=0, err=0, name=QVNewSearch: a null or foreign handle\n",
                              "0 quorval-search\n1 libc.so.6");
  // The alert is not shown inside `reportException` but later from the event loop, so it is still
  // pending here and the second report meets it in that state.
  QVERIFY(QuorvalApp::exceptionAlertPending());
  // One alert at a time: a second exception meanwhile is only logged.
  QuorvalApp::reportException("std::exception", "second", QString());
  QTRY_COMPARE(alerts.messages.size(), 1);
  // Gives a wrongly queued second alert time to appear; without the wait, the check for a single
  // message could pass too early.
  QTest::qWait(100);
  QCOMPARE(alerts.messages, QStringList{"Internal Error"});
  QVERIFY(!QuorvalApp::exceptionAlertPending());
  // The known harmless reason gets no alert.
  QuorvalApp::reportException("NSInvalidArgumentException",
                              "-[__NSPlaceholderDictionary initWithObjects:forKeys:count:]: attempt to insert nil object",
                              QString());
  // Can be checked at once, because a report that leads to an alert is pending as soon as
  // `reportException` returns.
  QVERIFY(!QuorvalApp::exceptionAlertPending());
  QVERIFY(QuorvalApp::exceptionDescription("n", "r", "s").contains("Exception name: n\nReason: r\n"));

  alerts.next = "shell_alert_already_running";
  // Unlike the exception alert, this one is run before the call returns, so its message is already
  // the last in the list.
  SingleInstance::showAlreadyRunning();
  QCOMPARE(alerts.messages.last(), QCoreApplication::applicationName() == QString()
                                       ? QString(" is already running")
                                       : QGuiApplication::applicationDisplayName() + " is already running");
  for (const QString& shot : alerts.shots) QUORVAL_VERIFY_PICTURE(shot);
}

QUORVAL_QTEST_MAIN(ShellDialogsScreenshotTest)
#include "ShellDialogs_screenshot_test.moc"
