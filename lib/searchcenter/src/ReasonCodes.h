// ReasonCodes: the one table from what went wrong to the codes the application is told:
// exceptions of a connection to QVDisconnectReason, login errors of "LoginResult" to
// QVDisconnectReason, and the levels of an indexer's results file to QVErrorCode.
#pragma once

#include <cstdint>
#include <vector>

#include "searchcenter/QVTypes.h"
#include "toolbelt/HierarchicalException.h"

namespace ReasonCodes {

// The reason of a connection that ended with `e`. established: the session was logged in (a
// peer that goes away is then "disconnected", before that a protocol fault).
QVDisconnectReason ForConnectionFault(const HierarchicalException& e, bool established);
// The reason of a refused login ("Error" of "LoginResult": 3000 to 3004).
QVDisconnectReason ForLoginError(int32_t error);
// The launch error of an indexer whose results file holds these levels (none: 0).
QVErrorCode ForStartupLevels(const std::vector<HierarchicalException::Level>& levels);

}  // namespace ReasonCodes
