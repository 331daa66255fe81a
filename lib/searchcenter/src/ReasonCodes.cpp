/*
 * Turns layered exceptions and numeric error codes into the codes reported to the application.
 * Connection faults and startup results are lists of levels, each with a class, a what and a when,
 * and the outcome depends on which level matches first. Login errors are a plain table lookup. The
 * functions keep no state, and each has a fallback code for input it does not recognise.
 */
#include "ReasonCodes.h"

#include "common/QuorvalProtocol.h"
#include "searchcenter/EngineErrors.h"

namespace QP = QuorvalProtocol;

namespace ReasonCodes {
namespace {

struct LoginErrorRow {
  int32_t error;
  QVDisconnectReason reason;
};
constexpr LoginErrorRow kLoginErrors[] = {
    {QP::kLoginRefused, kQVReasonLoginNeeded},
    {QP::kLoginNotAuthenticated, kQVReasonLoginFailed},
    {QP::kLoginNotAdmin, kQVReasonNotAdministrator},
    {QP::kLoginTooManyAttempts, kQVReasonTooManyAttempts},
    {QP::kLoginIndexNotAllowed, kQVReasonNotAuthorized},
};

// First level of the index engine ("Quor" what) when the open failed.
struct OpenErrorRow {
  int32_t what;
  QVErrorCode error;
};
constexpr OpenErrorRow kOpenErrors[] = {
    {EngineIndexErrors::kErrDatabase, kQVErrorIndexUnexpectedFormat},  // not a database this engine reads
    {EngineIndexErrors::kErrLocked, kQVErrorFileAccessDeadLock},       // another process writes the index
    {EngineIndexErrors::kErrWrongSecret, kQVErrorIndexEncrypted},      // made with another index secret
    {EngineIndexErrors::kErrIO, kQVErrorIndexNotAccessible},           // a file cannot be read or written
    {EngineIndexErrors::kErrNewerIndex, kQVErrorIndexNewerVersion},    // written by a newer engine
    {EngineIndexErrors::kErrVersion, kQVErrorIndexNewerVersion},       // a version this engine cannot open
};

}  // namespace

// Engine levels are looked for at any depth, because they already carry a finished reason in their
// err field. Network faults are judged by the first level alone.
QVDisconnectReason ForConnectionFault(const HierarchicalException& e, bool established) {
  for (const auto& level : e.Levels()) {
    if (level.classCode == EngineErrors::kClass &&
        (level.what == EngineErrors::kProtocol || level.what == EngineErrors::kLogin)) {
      return level.err;
    }
  }
  const HierarchicalException::Level& first = e.First();
  if (first.classCode == NetErrors::kClass) {
    // Tested before the connect phase, so a name that fails to resolve while connecting keeps its
    // own reason.
    if (first.what == NetErrors::kHostNotResolved) return kQVReasonUnresolvedHost;
    if (first.when == NetErrors::kConnect) return kQVReasonCantConnect;
    // The same close reads differently by phase: after login it is a disconnected process, before
    // login a protocol error.
    if (first.what == NetErrors::kClosedByPeer)
      return established ? kQVReasonProcessDisconnected : kQVReasonProtocolError;
    if (first.what == NetErrors::kSystem && established) return kQVReasonProcessDisconnected;
    return kQVReasonProtocolError;  // time-outs, over-long lines, broken streams
  }
  if (first.classCode == XMLErrors::kClass) return kQVReasonProtocolError;
  return kQVReasonProtocolError;
}

QVDisconnectReason ForLoginError(int32_t error) {
  for (const auto& row : kLoginErrors) {
    if (row.error == error) return row.reason;
  }
  return kQVReasonProtocolError;
}

// The scan returns at the first level that names a port, folder or configuration fault. An opening
// level is only remembered, since a later level may still be more specific.
QVErrorCode ForStartupLevels(const std::vector<HierarchicalException::Level>& levels) {
  if (levels.empty()) return kQVErrorNone;
  bool openingIndex = false;
  for (const auto& level : levels) {
    if (level.classCode == NetErrors::kClass && level.what == NetErrors::kRefused &&
        level.when == NetErrors::kListen)
      return kQVErrorUnavailablePort;
    if (level.classCode == IndexerErrors::kClass && level.what == IndexerErrors::kPackageFolderMissing &&
        level.when == IndexerErrors::kOpening)
      return kQVErrorIndexLocationNotFound;
    if (level.classCode == IndexerErrors::kClass && level.what == IndexerErrors::kConfig)
      return kQVErrorIndexConfig;
    if (level.classCode == IndexerErrors::kClass && level.when == IndexerErrors::kOpening)
      openingIndex = true;
  }
  // Without an opening level the index was never reached, so the first level's code must not be
  // read as an open error.
  if (!openingIndex) return kQVErrorIndexerStartFailed;
  const auto& first = levels.front();
  if (first.classCode == EngineIndexErrors::kClass) {
    for (const auto& row : kOpenErrors) {
      if (row.what == first.what) return row.error;
    }
    // An index engine error that has no row in the table still counts as a database fault, while a
    // first level of another class gives the general open failure below.
    return kQVErrorIndexDatabase;
  }
  return kQVErrorIndexOpenFailed;
}

}  // namespace ReasonCodes
