/*
 * Finds the Samba user share that holds a folder. current() runs "net usershare info" and parse()
 * turns its output into shares, from which suggest() picks one and builds the smb URL.
 */
#include "settings/UserShares.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringList>
#include <algorithm>
#include <unistd.h>

QList<UserShares::Share> UserShares::parse(const QString& output) {
  QList<Share> shares;
  static const QRegularExpression sSection("^\\[(.+)\\]$");
  for (QString line : output.split('\n')) {
    line = line.trimmed();
    const QRegularExpressionMatch section = sSection.match(line);
    if (section.hasMatch()) {
      shares.append({section.captured(1), QString()});
    } else if (!shares.isEmpty() && line.startsWith("path=")) {
      // A path belongs to the latest section header, so lines before the first header are ignored.
      shares.last().path = line.mid(5);
    }
  }
  // Drops sections that had no path line or a relative path.
  shares.erase(std::remove_if(shares.begin(), shares.end(), [](const Share& s) { return !s.path.startsWith('/'); }),
               shares.end());
  return shares;
}

std::optional<UserShares::Suggestion> UserShares::suggest(const QList<Share>& shares, const QString& folder,
                                                          const QString& host) {
  const Share* best = nullptr;
  for (const Share& share : shares) {
    // "/srv/" is compared as "/srv", while "/" itself stays whole.
    const QString root = share.path.endsWith('/') && share.path.size() > 1 ? share.path.chopped(1) : share.path;
    // The added slash keeps a share of "/srv/data" from claiming "/srv/database".
    const bool holds = folder == root || root == "/" || folder.startsWith(root + '/');
    // The deepest share wins: for "/srv/data/a", "/srv/data" beats "/srv".
    if (holds && (!best || root.size() > best->path.size())) best = &share;
  }
  if (!best) return std::nullopt;
  return Suggestion{best->path, best->name, QStringLiteral("smb://%1/%2").arg(host, best->name)};
}

QList<UserShares::Share> UserShares::current() {
  const QString net = QStandardPaths::findExecutable("net");
  if (net.isEmpty()) return {};
  QProcess process;
  process.start(net, {"usershare", "info"});
  if (!process.waitForFinished(kTimeout * 1000)) {
    process.kill();
    process.waitForFinished();
    return {};
  }
  if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) return {};
  return parse(QString::fromUtf8(process.readAllStandardOutput()));
}

std::optional<UserShares::Suggestion> UserShares::suggestForFolder(const QString& folder) {
  char host[256] = "";
  // The last byte is held back so that the zero-filled buffer stays terminated even if a long name
  // is cut.
  if (::gethostname(host, sizeof host - 1) != 0 || !host[0]) return suggest(current(), folder, "localhost");
  return suggest(current(), folder, QString::fromLocal8Bit(host));
}
