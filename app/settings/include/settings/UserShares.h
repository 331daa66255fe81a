// UserShares: the folders this machine shares with others through Samba's user shares
// (`net usershare info`, when Samba's tools are installed), and the file-sharing set-up they
// suggest for an index: the shared folder holding the indexed folders, its share name as
// the volume name, and "smb://<host>/<share>" as the address clients mount. Without the
// tool, or when no share holds the folder, there is no suggestion. The tool runs with an
// argument vector and a time-out; main thread only.
#pragma once

#include <QList>
#include <QString>
#include <optional>

namespace UserShares {
struct Share {
  QString name;
  QString path;
};
struct Suggestion {
  QString folder;
  QString volume;
  QString url;
};

// Seconds the tool may take.
constexpr int kTimeout = 10;

// The shares of an `net usershare info` output ("[name]" sections with "path=" lines).
QList<Share> parse(const QString& output);
// The share holding `folder` (itself or its nearest enclosing share), and what it suggests.
std::optional<Suggestion> suggest(const QList<Share>& shares, const QString& folder, const QString& host);
// The machine's shares now; empty when the tool is missing or fails.
QList<Share> current();
// The suggestion of the machine's shares for `folder`.
std::optional<Suggestion> suggestForFolder(const QString& folder);
}  // namespace UserShares
