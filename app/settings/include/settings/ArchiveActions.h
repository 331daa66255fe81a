// ArchiveActions: what an index's archive and upload settings do with its archive: the tags
// of the archive pop-up's entries (nothing, a folder, an FTP or HTTP server, a script), stored
// in the index's settings, and the port each server action uses by default. Constants and
// pure functions; any thread.
#pragma once

#include <QString>

namespace ArchiveActions {
constexpr int kNone = 0;
constexpr int kWebFolder = 2;
constexpr int kCloudDrive = 3;
constexpr int kFTP = 1000;
constexpr int kFTPS = 1001;
constexpr int kFTPTLS = 1002;
constexpr int kSFTP = 1003;
constexpr int kHTTP = 1004;
constexpr int kHTTPS = 1005;
constexpr int kScript = 1101;
// The port a server address without one uses for that action ("21", "990", …), empty for
// the others.
QString portPlaceholder(int action);
}  // namespace ArchiveActions
