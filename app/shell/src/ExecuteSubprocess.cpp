/*
 * Runs a tool to its end, blocking the caller, and returns its standard output as text. An empty
 * result means that the tool was missing, did not start, crashed or ran out of time, and status
 * tells which. A non-zero exit code still returns the output, so callers must look at status as
 * well.
 */
#include "shell/ExecuteSubprocess.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace {
constexpr int kGraceMs = 1000;  // between the polite and the forced stop of a hung tool

std::optional<QString> Finish(int32_t* status, int32_t code, std::optional<QString> output) {
  if (status) *status = code;
  return output;
}
}  // namespace

std::optional<QString> ExecuteSubprocess(const QString& toolPath, const QStringList& arguments,
                                         const SubprocessOptions& options, int32_t* status) {
  if (!QFileInfo::exists(toolPath)) return Finish(status, kExecuteSubprocessToolMissing, std::nullopt);
  QString program = toolPath;
  QStringList programArguments = arguments;
  if (!options.rightPaths.isEmpty()) {
    const QString elevator = QFileInfo(options.elevator).isAbsolute()
                                 ? options.elevator
                                 : QStandardPaths::findExecutable(options.elevator);
    if (elevator.isEmpty()) return Finish(status, kExecuteSubprocessToolMissing, std::nullopt);
    // The elevator becomes the program and the tool its first argument, ahead of the tool's own
    // arguments.
    programArguments.prepend(toolPath);
    program = elevator;
  }
  QProcess process;
  process.setProgram(program);
  process.setArguments(programArguments);
  // A tool that reads its input meets the end of file at once instead of waiting for someone to
  // type.
  process.setStandardInputFile(QProcess::nullDevice());
  process.setStandardErrorFile(QProcess::nullDevice());
  process.start();
  if (!process.waitForStarted()) return Finish(status, kExecuteSubprocessNotStarted, std::nullopt);
  // A timeout of 2 becomes 2000 ms; zero or less becomes -1, which waits without limit.
  const int limitMs = options.timeout > 0 ? int(options.timeout * 1000) : -1;
  if (!process.waitForFinished(limitMs)) {
    process.terminate();
    if (!process.waitForFinished(kGraceMs)) {
      process.kill();
      process.waitForFinished(-1);
    }
    return Finish(status, kExecuteSubprocessTimedOut, std::nullopt);
  }
  const QString output = QString::fromUtf8(process.readAllStandardOutput());
  if (process.exitStatus() == QProcess::CrashExit) return Finish(status, kExecuteSubprocessCrashed, std::nullopt);
  return Finish(status, process.exitCode(), output);
}
