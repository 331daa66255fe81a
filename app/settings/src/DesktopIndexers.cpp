/*
 * Finds the command-line tools of the GNOME and KDE desktop searches, asks them for their status
 * and switches them on or off. installed() builds the entries that status() and setEnabled() take;
 * both run the entry's program and block the caller until it ends or the time-out passes. The
 * status is read from the tool's printed words, so a changed wording ends as Unknown.
 */
#include "settings/DesktopIndexers.h"

#include <QCoreApplication>
#include <QProcess>
#include <QStandardPaths>

namespace {
QString Tr(const char* key) { return QCoreApplication::translate("Spotlight Preferences", key); }

// The order of the names is the order of preference: "localsearch" is used before "tracker3" when
// both are installed. An empty result is what status() reports as NotInstalled.
QString FirstFound(const QStringList& programs) {
  for (const QString& program : programs) {
    const QString path = QStandardPaths::findExecutable(program);
    if (!path.isEmpty()) return path;
  }
  return QString();
}

// The tool's standard output, or a null string when it cannot run, times out or fails.
QString Run(const QString& program, const QStringList& arguments) {
  QProcess process;
  process.setProcessChannelMode(QProcess::SeparateChannels);
  process.start(program, arguments);
  // The wait takes milliseconds and also fails when the program could not be started. After the
  // kill, the second wait lets the process end before its QProcess object is destroyed.
  if (!process.waitForFinished(DesktopIndexers::kTimeout * 1000)) {
    process.kill();
    process.waitForFinished();
    return QString();
  }
  if (process.exitStatus() != QProcess::NormalExit) return QString();
  const QString output = QString::fromUtf8(process.readAllStandardOutput());
  // Text on standard output is handed back even when the exit code is not zero, so parseStatus can
  // still judge it.
  return process.exitCode() == 0 || !output.isEmpty() ? output : QString();
}
}  // namespace

QList<DesktopIndexers::Indexer> DesktopIndexers::installed() {
  return {{Family::Tracker, Tr("GNOME desktop search (Tracker)"), FirstFound({"localsearch", "tracker3"})},
          {Family::Baloo, Tr("KDE desktop search (Baloo)"), FirstFound({"balooctl6", "balooctl"})}};
}

DesktopIndexers::State DesktopIndexers::parseStatus(Family family, const QString& output) {
  const QString text = output.toLower();
  if (text.trimmed().isEmpty()) return State::Unknown;
  // This test must come first: "indexing is disabled" also contains "indexing", which would count
  // as Enabled for Tracker below.
  if (text.contains("disabled") || text.contains("not running")) return State::Disabled;
  if (family == Family::Baloo) {
    if (text.contains("is running") || text.contains("indexer state")) return State::Enabled;
  } else if (text.contains("currently indexed") || text.contains("miners are idle") ||
             text.contains("indexing")) {
    return State::Enabled;
  }
  return State::Unknown;
}

DesktopIndexers::State DesktopIndexers::status(const Indexer& indexer) {
  if (indexer.program.isEmpty()) return State::NotInstalled;
  const QString output = Run(indexer.program, {"status"});
  if (output.isNull()) return State::Unknown;
  return parseStatus(indexer.family, output);
}

bool DesktopIndexers::setEnabled(const Indexer& indexer, bool enabled) {
  if (!indexer.switchable()) return false;
  return !Run(indexer.program, {enabled ? "enable" : "disable"}).isNull();
}

QString DesktopIndexers::stateText(State state) {
  switch (state) {
    case State::NotInstalled: return Tr("Not installed");
    case State::Enabled: return Tr("Enabled");
    case State::Disabled: return Tr("Disabled");
    case State::Unknown: break;
  }
  return Tr("Unknown");
}
