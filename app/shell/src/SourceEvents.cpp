// SourceEvents: the engine's source events and the alerts that answer them.
#include "SourceEvents.h"

#include <QCoreApplication>
#include <QTimer>

#include "searchcenter/QVSearchCenter.h"
#include "shell/EngineErrorTexts.h"
#include "shell/LocalIndex.h"
#include "shell/ReportHandOff.h"
#include "shell/SearchCenterController.h"
#include "shell/ServerDialogs.h"
#include "shell/ShellAlerts.h"
#include "toolbelt/HierarchicalException.h"
#include "toolkit/Alert.h"
#include "toolkit/AlertAccessoryViews.h"
#include "toolkit/AlertFixWidth.h"
#include "toolkit/ModernRunAlertPanel.h"
#include "toolkit/TextFormat.h"
#include "toolkit/ToolkitStrings.h"

namespace {
QString Controller(const char* key) { return QCoreApplication::translate("SearchCenterController", key); }
QString Connecting(const char* key) { return QCoreApplication::translate("Connecting", key); }
QString OK() { return LocalizableTr::tr("OK"); }

bool IsLoopback(const char* host) {
  const QString h = host ? QString::fromUtf8(host) : QString();
  return h == "localhost" || h == "127.0.0.1" || h == "::1" || h == "::ffff:127.0.0.1";
}
}  // namespace

SourceEvents::SourceEvents(ServerDialogs& dialogs, QObject* parent) : QObject(parent), mDialogs(dialogs) {}

void SourceEvents::registerWith(QVSearchCenterRef center) {
  // `this` travels as the context and comes back in engineCallback, so the object must live as
  // long as the engine may call.
  QVRegisterSourceNotification(center, &SourceEvents::engineCallback, this);
}

void SourceEvents::engineCallback(void*, void* context) {
  // The queued call returns to the engine at once and runs readEvents later from the event loop of
  // this object's thread. Several notifications may queue several readings; one that finds no
  // event left simply ends.
  QMetaObject::invokeMethod(static_cast<SourceEvents*>(context), &SourceEvents::readEvents, Qt::QueuedConnection);
}

void SourceEvents::readEvents() {
  // A dialog of one event runs a nested event loop: later events wait for the loop below.
  if (mReadingSourceEvents || !sSearchCenterRef) return;
  mReadingSourceEvents = true;
  // Catching the engine's exception here lets control reach the reset of the flag below; otherwise
  // every later reading would return at once.
  try {
    for (;;) {
      // Declared inside the loop, so that a value the engine does not fill in starts from zero and
      // is not left over from the previous event.
      QVSourceRef source = nullptr;
      uint8_t removed = 0, reserved = 0;
      QVDisconnectReason reason = 0;
      QVTrustRef trust = nullptr;
      QVErrorCode error = 0;
      const char *text1 = nullptr, *text2 = nullptr;
      int32_t value = 0;
      QVGetSourceChangeAndUserInteractions(sSearchCenterRef, this, &source, &removed, &reserved,
                                           &reason, &trust, &error, &text1, &text2, &value);
      // No source means that no event is pending.
      if (!source) break;
      handleSourceEvent(source, error, reason, trust);
      if (!sSearchCenterRef) break;  // the user chose to quit
    }
  } catch (const HierarchicalException& e) {
    emit engineErrorOccurred(e, "[SearchCenterController sourceNotificationCallback:]");
  }
  mReadingSourceEvents = false;
}

void SourceEvents::handleSourceEvent(QVSourceRef source, QVErrorCode error, QVDisconnectReason reason,
                                     QVTrustRef trust) {
  // The steps below are not exclusive: one event can pass through several of them, each with its
  // own dialog. The dialogs are modal, so a step starts only after the previous one is answered.
  QVSourceInfos infos;
  QVGetSourceInfos(source, &infos);
  const QString name = SearchCenterController::localizedSourceName(infos.name);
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
  if (error == kQVErrorIndexEncrypted && mDialogs.askEncryptionPassword(source, infos)) error = 0;

  // 3. An index that could not start.
  if (error != 0) {
    const QString title =
        TextFormat::fill(Controller("An error occurred when starting the index “%@”"), {name});
    const QString details = EngineErrorTexts::sourceStartError(error);
    const int answer = AlertAccessoryViews::runIgnorableAlertPanel(
        title, details, OK(), Controller("Send a Report"), QString(),
        Controller("Do not show this message again for this index"), Alert::FirstButton);
    // The second button is "Send a Report"; the report carries the same title and details that the
    // user has just read.
    if (answer == Alert::SecondButton) ReportHandOff::sendReport(title, details);
  }

  // 4. Disconnections and failed connections.
  const std::optional<QString> reasonText = EngineErrorTexts::disconnectReason(reason);
  // An empty title means that there is no connection problem to show. A plain disconnection gives
  // “The server “X” has disconnected.”, a reason with its own text gives “Can’t connect to the
  // server “X””, so the subject must be worded to fit its title.
  QString title, subject;
  if (!reasonText && reason == kQVReasonProcessDisconnected) {
    title = Connecting("%@ has disconnected.");
    subject = TextFormat::fill(isServer ? Connecting("The server “%@”") : Connecting("The index “%@”"),
                               {name});
  } else if (reasonText) {
    title = Connecting("Can’t connect %@");
  }
  // Filled even when there is no title, because the login windows in step 5 take the subject too.
  if (subject.isEmpty()) {
    subject = TextFormat::fill(
        isServer ? Connecting("to the server “%@”") : Connecting("to the index “%@”"), {name});
  }
  // Both the name and a loopback host are required, so an index of the same name on another
  // machine gets the ordinary message. The null test comes first because std::string can't be
  // built from a null pointer.
  if (reason == kQVReasonProcessDisconnected && infos.name &&
      std::string(infos.name) == kQVLocalIndexName && IsLoopback(infos.host)) {
    const int answer = AlertFixWidth::runModalAlertWithMessage(
        Controller("The indexer has unexpectedly exited. Do you want to relaunch it, or to quit Quorval?"),
        QString(), Controller("Relaunch"), Controller("Quit"), QString());
    // Any answer but Relaunch counts as Quit, including a dialog closed without a choice if it
    // reports another code.
    if (answer == Alert::FirstButton) {
      emit relaunchIndexerRequested();
    } else {
      emit quitRequested();
    }
  } else if (!title.isEmpty()) {
    // For an untrusted certificate or a wrong address the trust dialog takes the place of the
    // alert, but only when the engine supplied a trust object; otherwise the plain message is
    // shown.
    if ((reason == kQVReasonTLSUntrusted || reason == kQVReasonTLSAddressMismatch) && trust) {
      mDialogs.showTrustForTrusted(false, name, trust);
    } else {
      // A plain disconnection has no reason text, so its details stay empty.
      AlertFixWidth::runModalAlertWithMessage(TextFormat::fill(title, {subject}),
                                              reasonText.value_or(QString()), OK(), QString(), QString());
    }
  }

  // 5. Logins.
  if (reason == kQVReasonLoginNeeded) {
    mDialogs.runLoginWindow(source, infos, subject);
    if (isServer && infos.name && std::string(infos.name) == kQVLocalServerName &&
        !mSuggestRebootAlertPending) {
      // Set before the timer starts and cleared only after the alert is closed, so repeated login
      // requests from the local server lead to one alert at a time. The 100 ms timer lets the
      // alert open from the event loop and not from within this handler.
      mSuggestRebootAlertPending = true;
      QTimer::singleShot(100, this, &SourceEvents::delayedSuggestRebootAlert);
    }
  } else if (reason == kQVReasonLoginFailed || reason == kQVReasonNotAdministrator ||
             reason == kQVReasonNotAuthorized || reason == kQVReasonTooManyAttempts) {
    // The outer condition admits just four reasons, so the last branch can only be too many
    // attempts.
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
    if (answer == Alert::FirstButton) mDialogs.runLoginWindow(source, infos, subject);
  } else if (reason == kQVReasonAdministratorLoggedIn) {
    // This function answers 1, 0 or -1 and not an Alert button code, which is why the result is
    // compared with 1 below. The last argument makes Force the default button.
    const int answer = RunCriticalAlertPanel(
        TextFormat::fill(Controller("Login failed on “%@”"), {name}),
        Controller("An administrator is already logged in. You can force the connection, but this "
                   "will disconnect the currently logged administrator."),
        Controller("Force"), LocalizableTr::tr("Cancel"), QString(), 1);
    if (answer == 1) QVConnectSource(source, 0, true);
  }

  // 7. The first source that became available.
  QVGetSourceInfos(source, &infos);
  // The infos were read again just above, since the dialogs and logins may have changed the
  // source's state. If the local collection does not exist yet, the flag stays unset and a later
  // event can still send the signal.
  if (infos.collection && infos.availability == kQVAvailabilityAvailable && !mFirstSourceNotified &&
      LocalIndex::collection()) {
    // Set before the signal, so that a slot which leads back here can't send it a second time.
    mFirstSourceNotified = true;
    emit firstSourceAvailable();
  }
  // 8. The trust object belongs to the engine's record here; nothing to release yet.
}

void SourceEvents::delayedSuggestRebootAlert() {
  AlertFixWidth::runModalAlertWithMessage(
      Controller("An unexpected situation occurred"),
      Controller("It is recommended that you restart your computer. If the problem persists, please report "
                 "it to Quorval Support via the Help menu or our website."),
      LocalizableTr::tr("Continue"), QString(), QString());
  // Cleared after the modal alert returns; until then no second one is scheduled.
  mSuggestRebootAlertPending = false;
}
