// SearchCenterController: the engine's source events and the dialogs that answer them.
#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

#include "toolkit/ToolkitStrings.h"
#include "searchcenter/QVCollections.h"
#include "searchcenter/QVSearchCenter.h"
#include "shell/ConnectAddress.h"
#include "shell/ConnectWindow.h"
#include "shell/EncryptionPasswordWindow.h"
#include "shell/EngineErrorTexts.h"
#include "shell/LocalIndex.h"
#include "shell/LoginWindow.h"
#include "shell/SearchCenterController.h"
#include "shell/ShellAlerts.h"
#include "toolbelt/HierarchicalException.h"
#include "toolkit/AlertAccessoryViews.h"
#include "toolkit/Alert.h"
#include "toolkit/AlertFixWidth.h"
#include "toolkit/ModernRunAlertPanel.h"
#include "toolkit/TextFormat.h"

namespace {
QString Controller(const char* key) {
  return QCoreApplication::translate("SearchCenterController", key);
}
QString Connecting(const char* key) { return QCoreApplication::translate("Connecting", key); }
QString OK() { return LocalizableTr::tr("OK"); }

bool IsLoopback(const char* host) {
  const QString h = host ? QString::fromUtf8(host) : QString();
  return h == "localhost" || h == "127.0.0.1" || h == "::1" || h == "::ffff:127.0.0.1";
}
}  // namespace

// Drains the engine's pending source events, one per turn of the loop, and passes each to
// handleSourceEvent(). The notification carries no data, so one call can serve several events.
void SearchCenterController::sourceNotificationCallback() {
  // A dialog of one event runs a nested event loop: later events wait for the loop below.
  if (mReadingSourceEvents || !sSearchCenterRef) return;
  // Must be set before the first event is handled and cleared on the way out. Left set, it would
  // make each later notification return at once.
  mReadingSourceEvents = true;
  try {
    for (;;) {
      QVSourceRef source = nullptr;
      uint8_t removed = 0, reserved = 0;
      QVDisconnectReason reason = 0;
      QVTrustRef trust = nullptr;
      QVErrorCode error = 0;
      const char *text1 = nullptr, *text2 = nullptr;
      int32_t value = 0;
      QVGetSourceChangeAndUserInteractions(sSearchCenterRef, this, &source, &removed, &reserved,
                                           &reason, &trust, &error, &text1, &text2, &value);
      // A null source means that the queue is empty. With two events pending, the engine is asked
      // three times.
      if (!source) break;
      handleSourceEvent(source, error, reason, trust);
      // The engine reference is tested after each event because a dialog's answer can end the
      // session, and the next turn would pass a null reference to the engine.
      if (!sSearchCenterRef) break;  // the user chose to quit
    }
  } catch (const HierarchicalException& e) {
    reportEngineError(e, "[SearchCenterController sourceNotificationCallback:]");
  }
  mReadingSourceEvents = false;
}

// Takes one event through the numbered steps in order. The steps are not exclusive: the same event
// can show a start error, then a disconnection, then a login. Error and reason are separate codes,
// and 0 in error means no start error.
void SearchCenterController::handleSourceEvent(QVSourceRef source, QVErrorCode error,
                                               QVDisconnectReason reason, QVTrustRef trust) {
  QVSourceInfos infos;
  QVGetSourceInfos(source, &infos);
  // The name shown to the user. Comparisons with the kQV names below use infos.name instead,
  // because this one may be translated.
  const QString name = localizedSourceName(infos.name);
  const QString host = infos.host ? QString::fromUtf8(infos.host) : QString();
  const bool isServer = infos.kind == kQVSourceKindServer;

  // 1. A server that shares nothing with this login.
  if (infos.noIndexShared == 1) {
    AlertAccessoryViews::runIgnorableAlertPanel(
        TextFormat::fill(Connecting("No index is shared for you from server “%@”"), {name}),
        AlertDetails(), OK(), QString(), QString(),
        Connecting("Do not show this message again for this server"));
  }

  // 2. An encrypted index asks for its password when its server's settings are known.
  if (error == kQVErrorIndexEncrypted && handleEncryptedIndex(source, infos)) error = 0;

  // 3. An index that could not start.
  if (error != 0) {
    // Reached with an encrypted index only when handleEncryptedIndex() returned false. Once the
    // password window was shown, even if cancelled, error is 0 and this alert is skipped.
    const QString title =
        TextFormat::fill(Controller("An error occurred when starting the index “%@”"), {name});
    const QString details = EngineErrorTexts::sourceStartError(error);
    const int answer = AlertAccessoryViews::runIgnorableAlertPanel(
        title, details, OK(), Controller("Send a Report"), QString(),
        Controller("Do not show this message again for this index"), Alert::FirstButton);
    // Unlike a failed launch of the indexer, a failed source does not lead to quitting from here
    // unless the user chooses to send a report.
    if (answer == Alert::SecondButton) sendReport(title, details);
  }

  // 4. Disconnections and failed connections.
  const std::optional<QString> reasonText = EngineErrorTexts::disconnectReason(reason);
  // An empty title means no connection alert. It is set for a plain disconnection that has no text
  // of its own, or for a reason that has one.
  QString title, subject;
  if (!reasonText && reason == kQVReasonProcessDisconnected) {
    title = Connecting("%@ has disconnected.");
    // Here the subject opens the sentence, giving for a server named Office: The server “Office”
    // has disconnected.
    subject = TextFormat::fill(isServer ? Connecting("The server “%@”") : Connecting("The index “%@”"),
                               {name});
  } else if (reasonText) {
    title = Connecting("Can’t connect %@");
  }
  // The other form completes a sentence, as in: Can’t connect to the server “Office”. It is filled
  // in even when no alert follows, because the login window below takes the subject too.
  if (subject.isEmpty()) {
    subject = TextFormat::fill(
        isServer ? Connecting("to the server “%@”") : Connecting("to the index “%@”"), {name});
  }
  // The local index on this computer is the application's own indexer, so its loss offers a
  // relaunch in place of the general alert. The name test alone is not enough: an index of that
  // name on another host takes the general path. The null test must come before the std::string is
  // built.
  if (reason == kQVReasonProcessDisconnected && infos.name &&
      std::string(infos.name) == kQVLocalIndexName && IsLoopback(infos.host)) {
    const int answer = AlertFixWidth::runModalAlertWithMessage(
        Controller("The indexer has unexpectedly exited. Do you want to relaunch it, or to quit Quorval?"),
        QString(), Controller("Relaunch"), Controller("Quit"), QString());
    if (answer == Alert::FirstButton) {
      // An ordinary relaunch, which keeps the existing index; only launchNotification() asks for a
      // rebuild.
      launchIndexer(false);
    } else {
      terminate();
    }
  } else if (!title.isEmpty()) {
    // Certificate problems get the explanation of trusted certificates, provided the engine handed
    // over a trust object. Without one, showTrustForTrusted() would return silently, so the
    // general alert is used.
    if ((reason == kQVReasonTLSUntrusted || reason == kQVReasonTLSAddressMismatch) && trust) {
      showTrustForTrusted(false, name, trust);
    } else {
      // The title's placeholder takes the subject. A disconnection without a known reason has
      // empty details.
      AlertFixWidth::runModalAlertWithMessage(TextFormat::fill(title, {subject}),
                                              reasonText.value_or(QString()), OK(), QString(), QString());
    }
  }

  // 5. Logins.
  if (reason == kQVReasonLoginNeeded) {
    runLoginWindow(source, infos, subject);
    if (isServer && infos.name && std::string(infos.name) == kQVLocalServerName &&
        !mSuggestRebootAlertPending) {
      // The pending flag keeps several login requests from queuing several alerts;
      // delayedSuggestRebootAlert() clears it. The timer lets this event finish before the alert
      // opens.
      mSuggestRebootAlertPending = true;
      QTimer::singleShot(100, this, &SearchCenterController::delayedSuggestRebootAlert);
    }
  } else if (reason == kQVReasonLoginFailed || reason == kQVReasonNotAdministrator ||
             reason == kQVReasonNotAuthorized || reason == kQVReasonTooManyAttempts) {
    // The last branch needs no test: the enclosing condition admits four reasons, and the other
    // three are already ruled out, which leaves kQVReasonTooManyAttempts.
    const char* key = reason == kQVReasonLoginFailed ? "Unknown login name, or invalid password"
                      : reason == kQVReasonNotAdministrator
                          ? "The specified login name does not have administrator privileges"
                      : reason == kQVReasonNotAuthorized
                          ? "The specified login name is not authorized"
                          : "Sorry, too many password errors for this name.\nAfter 5 attempts, login "
                            "is disabled for 15 seconds, then each new attempt doubles the delay.";
    const int answer = AlertFixWidth::runModalAlertWithMessage(
        TextFormat::fill(Controller("Login failed on “%@”"), {name}), Controller(key),
        Controller("Retry…"), LocalizableTr::tr("Cancel"), QString());
    // A retry reopens the login window for the same source. If that login fails too, the engine
    // reports it as a new event, which comes back through this method.
    if (answer == Alert::FirstButton) runLoginWindow(source, infos, subject);
  } else if (reason == kQVReasonAdministratorLoggedIn) {
    const int answer = RunCriticalAlertPanel(
        TextFormat::fill(Controller("Login failed on “%@”"), {name}),
        Controller("An administrator is already logged in. You can force the connection, but this "
                   "will disconnect the currently logged administrator."),
        Controller("Force"), LocalizableTr::tr("Cancel"), QString(), 1);
    // Answer 1 is Force. The last argument is then true, where an ordinary login in
    // runLoginWindow() passes false. No credentials are asked for again.
    if (answer == 1) QVConnectSource(source, 0, true);
  }

  // 7. The first source that became available.
  QVGetSourceInfos(source, &infos);
  // The infos were read afresh just above, because the dialogs and logins of the earlier steps may
  // have changed the source. The condition needs an available source with a collection, and the
  // local index's collection as well.
  if (infos.collection && infos.availability == kQVAvailabilityAvailable && !mFirstSourceNotified &&
      LocalIndex::collection()) {
    // Set before the call, since that call emits a signal whose receivers could lead back here. It
    // is not reset here, so the first-run assistant is scheduled once.
    mFirstSourceNotified = true;
    setFirstTimeSourcesReady();
  }
  // 8. The trust object belongs to the engine's record here; nothing to release yet.
}

// Returns whether the event was dealt with, not whether a password was given: Cancel also returns
// true, so the caller shows no start error. False means that the source has no parent, or that the
// parent's settings are not there to hold the password.
bool SearchCenterController::handleEncryptedIndex(QVSourceRef source, const QVSourceInfos& infos) {
  if (!infos.parentSource) return false;
  QVSourceInfos parent;
  QVGetSourceInfos(infos.parentSource, &parent);
  if (!parent.serverSettings) return false;
  EncryptionPasswordWindow* window = encryptionPasswordWindow();
  window->passwordField()->clear();
  window->setIndexName(localizedSourceName(infos.name));
  if (window->exec() == QDialog::Accepted) {
    const QByteArray password = window->passwordField()->text().toUtf8();
    try {
      // The order matters: the password goes into the parent server's settings under this index's
      // number, the settings are saved, and only then is the index launched again, so that it
      // starts with the password in place. An exception skips the steps that remain.
      QVServerSettingsSetEncryptionPassword(parent.serverSettings, infos.indexNumber, true,
                                            password.constData());
      QVSaveServerSettings(parent.serverSettings);
      QVLaunchSource(source, false, 0, nullptr);
    } catch (const HierarchicalException& e) {
      reportEngineError(e, "[SearchCenterController sourceNotificationCallback:]");
    }
  }
  // The window is reused, so the password is wiped after Cancel as well as after OK. The local
  // copy was taken before this.
  window->passwordField()->clear();
  window->hide();
  return true;
}

// Asks for a login and, if accepted, stores it on the source and connects. Cancel leaves the
// source's login unchanged. The window is shared between sources, so it is set up on entry and
// cleaned on exit.
void SearchCenterController::runLoginWindow(QVSourceRef source, const QVSourceInfos& infos,
                                            const QString& subject) {
  LoginWindow* window = loginWindow();
  window->setupForSource(infos, subject, localizedSourceName(infos.name));
  // The trust handle travels as an untyped pointer in a dynamic property. It is borrowed from
  // infos and removed at the end, so the hidden window does not keep a stale pointer.
  window->setProperty("trust", QVariant::fromValue<void*>(infos.trust));
  window->raise();
  if (window->exec() == QDialog::Accepted) {
    // A guest login is sent as an empty name, whatever the name field holds.
    const QByteArray name = infos.guestLogin == 1 ? QByteArray() : window->nameField()->text().toUtf8();
    const QByteArray password = window->passwordField()->text().toUtf8();
    // An empty new password means no change. The box counts only while the change section is
    // shown, so a tick left in a hidden box has no effect.
    const QByteArray newPassword = window->changePasswordShown() && window->changePasswordBox()->isChecked()
                                       ? window->newPasswordField()->text().toUtf8()
                                       : QByteArray();
    // The login must be set before the connection is started, because QVConnectSource() takes no
    // name or password itself.
    QVSetSourceLogin(source, name.constData(), password.constData(), newPassword.constData(),
                     window->rememberBox()->isChecked());
    QVConnectSource(source, 0, false);
  }
  window->hide();
  // Runs after the fields have been copied, and on Cancel too.
  window->clearAfterUse();
  window->setProperty("trust", QVariant());
}

// Opens the window without blocking, unlike the login window's exec(). The address is handled
// later, in connectOK().
void SearchCenterController::connectServer() {
  ConnectWindow* window = connectWindow();
  window->show();
  window->raise();
  window->activateWindow();
  connect(window, &QDialog::accepted, this, [this, window] { connectOK(window->addressField()->text()); },
          Qt::UniqueConnection);
}

void SearchCenterController::connectOK(const QString& text) {
  if (!sSearchCenterRef) return;
  const ConnectAddress address = ConnectAddress::parse(text);
  // Text from which no host can be parsed is ignored without a message.
  if (address.host.isEmpty()) return;
  try {
    QVAddSource(sSearchCenterRef, address.host.toUtf8().constData(), address.port, true, true, nullptr);
  } catch (const HierarchicalException& e) {
    reportEngineError(e, "[SearchCenterController connectOK:]");
  }
}

// Despite its name, the host argument is just the text put between the quotes; handleSourceEvent()
// passes the source's display name. Without a trust object nothing is shown.
void SearchCenterController::showTrustForTrusted(bool trusted, const QString& host, QVTrustRef trust) {
  if (!trust) return;
  const QString message = TextFormat::fill(
      trusted ? Connecting("“%@” has a trusted certificate.")
              : Connecting("“%@” does not have a trusted certificate."),
      {host});
  AlertFixWidth::runModalAlertWithMessage(
      message,
      Connecting("A Quorval Server that has been discovered automatically on your local network can "
                 "be used with an untrusted certificate.\nA remote Quorval Server to which you have "
                 "manually connected requires a trusted certificate: either install a CA-issued "
                 "certificate server side, or manually trust the server's default self-signed "
                 "certificate."),
      OK(), QString(), QString());
}

// The engine may repeat the same state, and only the change to full shows the panel. A return to
// false just rearms it for the next time.
void SearchCenterController::indexerDiskFull(bool full) {
  if (full == mIndexDiskFull) return;
  mIndexDiskFull = full;
  if (!full) return;
  ModernRunAlertPanel(Controller("The disk is almost full."),
                      Controller("Indexing has been stopped. You can update the index manually after "
                                 "having made room on your disk."),
                      OK());
}

void SearchCenterController::delayedSuggestRebootAlert() {
  AlertFixWidth::runModalAlertWithMessage(
      Controller("An unexpected situation occurred"),
      Controller("It is recommended that you restart your computer. If the problem persists, please report "
                 "it to Quorval Support via the Help menu or our website."),
      LocalizableTr::tr("Continue"), QString(), QString());
  // Cleared only after the alert is closed, so a login request that arrives while it is open does
  // not schedule a second one.
  mSuggestRebootAlertPending = false;
}
