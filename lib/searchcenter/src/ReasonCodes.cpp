#include "ReasonCodes.h"

#include "searchcenter/EngineErrors.h"

namespace ReasonCodes {
namespace {

constexpr uint32_t kNetC = FourCC("NetC");
constexpr uint32_t kXMLh = FourCC("XMLh");
constexpr uint32_t kIndx = FourCC("Indx");
constexpr uint32_t kQuor = FourCC("Quor");

struct LoginErrorRow {
  int32_t error;
  QVDisconnectReason reason;
};
constexpr LoginErrorRow kLoginErrors[] = {
    {3000, kQVReasonLoginNeeded},       // neither a name nor a password was given
    {3001, kQVReasonLoginFailed},       // they did not authenticate
    {3002, kQVReasonNotAdministrator},  // administrator rights asked for, not held
    {3003, kQVReasonTooManyAttempts},   // logins of this name are held back for a while
    {3004, kQVReasonNotAuthorized},     // authenticated, not allowed on this index
};

// First level of the index engine ("Quor" what) when the open failed.
struct OpenErrorRow {
  int32_t what;
  QVErrorCode error;
};
constexpr OpenErrorRow kOpenErrors[] = {
    {2, kQVErrorIndexUnexpectedFormat},  // the database is not one this engine reads
    {3, kQVErrorFileAccessDeadLock},     // another process writes the index
    {4, kQVErrorIndexEncrypted},         // made with another index secret
    {6, kQVErrorIndexNotAccessible},     // a file of the index cannot be read or written
    {7, kQVErrorIndexNewerVersion},      // written by a newer engine
    {8, kQVErrorIndexNewerVersion},      // a version this engine cannot open
};

}  // namespace

QVDisconnectReason ForConnectionFault(const HierarchicalException& e, bool established) {
  for (const auto& level : e.Levels()) {
    if (level.classCode == EngineErrors::kClass &&
        (level.what == EngineErrors::kProtocol || level.what == EngineErrors::kLogin)) {
      return level.err;
    }
  }
  const HierarchicalException::Level& first = e.First();
  if (first.classCode == kNetC) {
    const int32_t connecting = 1;
    if (first.what == 2) return kQVReasonUnresolvedHost;
    if (first.when == connecting) return kQVReasonCantConnect;
    if (first.what == 3) return established ? kQVReasonProcessDisconnected : kQVReasonProtocolError;
    if (first.what == 7 && established) return kQVReasonProcessDisconnected;
    return kQVReasonProtocolError;  // time-outs, over-long lines, broken streams
  }
  if (first.classCode == kXMLh) return kQVReasonProtocolError;
  return kQVReasonProtocolError;
}

QVDisconnectReason ForLoginError(int32_t error) {
  for (const auto& row : kLoginErrors) {
    if (row.error == error) return row.reason;
  }
  return kQVReasonProtocolError;
}

QVErrorCode ForStartupLevels(const std::vector<HierarchicalException::Level>& levels) {
  if (levels.empty()) return kQVErrorNone;
  bool openingIndex = false;
  for (const auto& level : levels) {
    if (level.classCode == kNetC && level.what == 5 && level.when == 5)
      return kQVErrorUnavailablePort;
    if (level.classCode == kIndx && level.what == 6 && level.when == 1)
      return kQVErrorIndexLocationNotFound;
    if (level.classCode == kIndx && level.what == 101) return kQVErrorIndexConfig;
    if (level.classCode == kIndx && level.when == 1) openingIndex = true;
  }
  if (!openingIndex) return kQVErrorIndexerStartFailed;
  const auto& first = levels.front();
  if (first.classCode == kQuor) {
    for (const auto& row : kOpenErrors) {
      if (row.what == first.what) return row.error;
    }
    return kQVErrorIndexDatabase;
  }
  return kQVErrorIndexOpenFailed;
}

}  // namespace ReasonCodes
