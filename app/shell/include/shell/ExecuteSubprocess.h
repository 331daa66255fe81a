// ExecuteSubprocess: runs a command-line tool with an argument vector (never through a
// shell) and answers its standard output. The start-up permission repair uses it. Blocks
// the caller until the tool ends or the time-out passes: main thread only for the short,
// time-limited runs of start-up.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// Status codes beside the tool's own exit status.
inline constexpr int32_t kExecuteSubprocessToolMissing = -43;  // no file at the tool path
inline constexpr int32_t kExecuteSubprocessNotStarted = -1;    // could not be started
inline constexpr int32_t kExecuteSubprocessTimedOut = -60;     // stopped after the time-out
inline constexpr int32_t kExecuteSubprocessCrashed = -2;       // ended by a signal

struct SubprocessOptions {
  // With administrator rights: the tool runs through pkexec (the desktop's authentication
  // prompt), for the paths to authorize; nothing privileged when empty.
  QStringList rightPaths;
  // Why the rights are asked (logged; the desktop's prompt shows its own text).
  QString prompt;
  // Seconds; 0 or less: no limit. A tool still running then is terminated, then killed.
  double timeout = 0;
  // The program that grants the rights (tests point it at a stand-in).
  QString elevator = QStringLiteral("pkexec");
};

// The tool's standard output (UTF-8), or nullopt when it did not run to its end. `status`
// (when given) receives the tool's exit status or one of the codes above.
std::optional<QString> ExecuteSubprocess(const QString& toolPath, const QStringList& arguments,
                                         const SubprocessOptions& options, int32_t* status = nullptr);
