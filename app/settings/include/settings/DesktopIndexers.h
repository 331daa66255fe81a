// DesktopIndexers: the desktop's own file indexers, where installed: GNOME's (its
// `localsearch` tool, or `tracker3` before it) and KDE's Baloo (`balooctl6`, or `balooctl`).
// Each one's status comes from its tool's "status" output; Baloo can also be switched on and
// off for the user ("enable", "disable"). Tools run with an argument vector and a time-out,
// on the calling thread; main thread only.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace DesktopIndexers {
enum class Family { Tracker, Baloo };
enum class State { NotInstalled, Unknown, Enabled, Disabled };

struct Indexer {
  Family family;
  QString title;    // what the user reads
  QString program;  // the tool's full path; empty when not installed
  bool switchable() const { return family == Family::Baloo && !program.isEmpty(); }
};

// Seconds a tool may take.
constexpr int kTimeout = 10;

// The two families, with the tool found for each (on PATH).
QList<Indexer> installed();
// The state a tool's status output tells (case is ignored).
State parseStatus(Family family, const QString& output);
// Runs the tool's status and reads it; NotInstalled without the tool, Unknown when it fails.
State status(const Indexer& indexer);
// Switches the indexer on or off; false when it cannot (not switchable, or the tool failed).
bool setEnabled(const Indexer& indexer, bool enabled);
// The words of a state ("Enabled", "Disabled", "Unknown", "Not installed").
QString stateText(State state);
}  // namespace DesktopIndexers
