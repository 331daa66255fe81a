/*
 * Turns engine error codes and disconnection reasons into translated sentences for the user.
 * launchFailure builds a title and details from a table and asks disconnectReason when the error
 * alone does not explain the failure. sourceStartError hands index-opening errors to
 * errorDescription and words the others itself. The tables hold English keys that are translated
 * at each call, so the texts follow the translators installed at that moment.
 */
#include "shell/EngineErrorTexts.h"

#include <QCoreApplication>

#include "toolkit/TextFormat.h"

namespace {

// The English text is itself the lookup key: changing a character loses its translation, and
// translate then returns the English text.
QString Tr(const char* table, const char* key) { return QCoreApplication::translate(table, key); }
QString Controller(const char* key) { return Tr("SearchCenterController", key); }
QString Connecting(const char* key) { return Tr("Connecting", key); }

const char* const sRebootHint = "You may consider restarting your computer if the problem persists.";
const char* const sOtherAccount = "Make sure Quorval is not already running on another user’s account.";

}  // namespace

QString EngineErrorTexts::errorDescription(QVErrorCode error) {
  QString cause;
  if (error == kQVErrorIndexUnexpectedFormat) {
    cause = Controller("unexpected file format");
  } else if (error == kQVErrorIndexNewerVersion) {
    cause = Controller("the file seems to have been created by a newer application version");
  } else {
    // An error with neither special case and the value 12 would read “The index appears corrupt
    // (error 12).”
    cause = TextFormat::fill(Controller("error %d"), {int(error)});
  }
  return TextFormat::fill(Controller("The index appears corrupt (%@)."), {cause});
}

// An empty result means that the reason has no text here, which leaves the caller to choose its
// own wording.
std::optional<QString> EngineErrorTexts::disconnectReason(QVDisconnectReason reason) {
  static const struct {
    QVDisconnectReason reason;
    const char* key;
  } sReasons[] = {
      {kQVReasonUnresolvedHost, "The address can’t be resolved"},
      {kQVReasonCantConnect, "The connection can’t be established"},
      {kQVReasonProtocolError, "Protocol error"},
      {kQVReasonNewerVersionRequired, "A newer version is required to connect to this server"},
      {kQVReasonServerTooOld, "The server version is no longer supported"},
      {kQVReasonTLSUntrusted,
       "Can’t establish a secured SSL/TLS connection because the server’s certificate "
       "verification failed, or the certificate is not trusted."},
      {kQVReasonTLSAddressMismatch,
       "Can’t establish a secured SSL/TLS connection because the server’s certificate address "
       "does not match the expected address"},
      {kQVReasonTLSFailed, "Can’t establish a secured SSL/TLS connection"},
  };
  for (const auto& r : sReasons) {
    if (r.reason == reason) return Connecting(r.key);
  }
  return std::nullopt;
}

EngineErrorTexts::LaunchFailure EngineErrorTexts::launchFailure(QVErrorCode error,
                                                                QVDisconnectReason reason) {
  static const struct {
    QVErrorCode error;
    const char* reasonText;
    const char* explanation;  // null: told by the disconnection reason
  } sFailures[] = {
      {kQVErrorUnavailablePort, " (unavailable port)", sOtherAccount},
      {kQVErrorConnectionFailed, " (connection failed)", nullptr},
      {kQVErrorCantLaunchProcess, " (can’t launch process)",
       "The application seems broken. Please reinstall it."},
      {kQVErrorIndexNotAccessible, " (the index file is not accessible)",
       "If Quorval has just exited, the previous indexer may still be busy (or maybe another "
       "copy of Quorval is already launched)."},
      {kQVErrorCrawlerCantLaunch, " (the crawler can’t be launched)", sOtherAccount},
  };
  // These two defaults serve errors outside the table: a code 99 not listed there would give a
  // title ending in “(error 99)” and the troubleshooting tip as explanation.
  QString reasonText = TextFormat::fill(Controller(" (error %d)"), {int(error)});
  QString explanation =
      Controller("Tip: you can press the command and option keys while launching Quorval for troubleshooting");
  for (const auto& f : sFailures) {
    if (f.error != error) continue;
    reasonText = Controller(f.reasonText);
    // A row with its own explanation ignores the disconnection reason. For a failed connection the
    // reason is tried first in the shared table, then as a lost process, which that table does not
    // list, and last comes the hint about another account.
    if (f.explanation) {
      explanation = Controller(f.explanation);
    } else if (auto text = disconnectReason(reason)) {
      explanation = *text;
    } else if (reason == kQVReasonProcessDisconnected) {
      explanation = Connecting("The process has disconnected.");
    } else {
      explanation = Controller(sOtherAccount);
    }
  }
  LaunchFailure failure;
  failure.title = TextFormat::fill(Controller("The indexer could not be launched%@"), {reasonText});
  failure.details = TextFormat::fill(Controller("%@\n%@"), {explanation, Connecting(sRebootHint)});
  return failure;
}

QString EngineErrorTexts::sourceStartError(QVErrorCode error) {
  // Has to come before the switch: codes that isIndexOpenError accepts get the corrupt-index
  // wording and do not reach the cases below.
  if (isIndexOpenError(error)) return errorDescription(error);
  switch (error) {
    case kQVErrorIndexNotAccessible:
      return Controller("File permissions error.");
    case kQVErrorIndexEncrypted:
      return Controller("The index is encrypted.");
    case kQVErrorFileAccessDeadLock:
      return Controller(
          "File access dead lock.\n\nMake sure that no other process is accessing the index file "
          "(especially cloud synchronization; it is not recommended to store the index in a folder "
          "that is synchronized with iCloud Drive or any other cloud service).");
    case kQVErrorIndexLocationNotFound:
      return Controller("The index location is not found.");
    default:
      // The inner fill makes the line with the error number, and the outer one puts the restart
      // hint on a line below it.
      return TextFormat::fill(Controller("%@\n%@"),
                              {TextFormat::fill(Controller("Quorval error %d"), {int(error)}),
                               Controller(sRebootHint)});
  }
}
