// EngineErrors: the error class of the search-center engine's own faults. Errors of the
// services below it (network "NetC", transport "XMLh", files "file", threads "thre") pass
// through with a level of this class appended where the engine knows what it was doing.
#pragma once

#include <cstdint>

#include "toolbelt/HierarchicalException.h"

namespace EngineErrors {

inline constexpr uint32_t kClass = FourCC("SCen");

// what codes of class "SCen".
enum : int32_t {
  // 1 is no longer used (calls of earlier releases that had no body yet).
  kBadHandle = 2,     // a null or foreign handle
  kThreadStart = 3,   // an engine thread could not start
  kProtocol = 4,      // the peer broke the protocol (err: the QVDisconnectReason)
  kLogin = 5,         // the login was refused (err: the QVDisconnectReason)
  kNotAllowed = 6,    // the call does not apply to this source (removing a local source)
  kSettingsFile = 7,  // a settings file could not be written (err: errno)
  kLaunch = 8,        // the local indexer could not be launched (err: the QVErrorCode)
  kNotAvailable = 9,  // what the call asks is not available for this source (a remote server)
};

}  // namespace EngineErrors
