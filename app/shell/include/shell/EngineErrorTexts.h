// EngineErrorTexts: what the application says about the engine's error and disconnection
// codes (QVErrorCode, QVDisconnectReason): the corrupt-index description, the disconnection
// reasons, the title and details of a failed launch of the local indexer and the details of
// an index that could not start. Texts come from the strings tables "SearchCenterController"
// and "Connecting".
#pragma once

#include <QString>
#include <optional>

#include "searchcenter/QVTypes.h"

class EngineErrorTexts {
public:
  // "The index appears corrupt (%@)." with the cause of 1006, 1007 or "error %d".
  static QString errorDescription(QVErrorCode error);
  // The text of a disconnection reason; nullopt for a reason without one (6 included).
  static std::optional<QString> disconnectReason(QVDisconnectReason reason);
  // True for the codes of a damaged index (1006 to 1010).
  static bool isIndexOpenError(QVErrorCode error) { return error >= 1006 && error <= 1010; }

  struct LaunchFailure {
    QString title;
    QString details;
  };
  // The alert of a launch that failed other than by a damaged index.
  static LaunchFailure launchFailure(QVErrorCode error, QVDisconnectReason reason);
  // The details of "An error occurred when starting the index “%@”".
  static QString sourceStartError(QVErrorCode error);
};
