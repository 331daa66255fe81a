/*
 * Gives the protocol's usual port as hint text, and empty text for other actions.
 */
#include "settings/ArchiveActions.h"

QString ArchiveActions::portPlaceholder(int action) {
  switch (action) {
    case kFTP: return "21";
    case kFTPS: return "990";
    case kFTPTLS: return "21";
    case kHTTP: return "80";
    case kHTTPS: return "443";
    default: return QString("");
  }
}
