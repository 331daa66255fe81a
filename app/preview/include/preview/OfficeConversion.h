// OfficeConversion: an office document laid out as a PDF by the office suite's converter,
// "soffice --headless --convert-to pdf", run as an argument vector (no shell) with a private
// profile folder (its own user installation, so the user's running office suite is never
// touched), into a fresh temporary folder, for at most kTimeoutMs; the PDF's bytes come back.
// A converter that crashes (ends by a signal or reports an uncaught exception) gets the content
// type remembered in "qlmanage-crashing-UTIs", and such a type is never converted again.
//
// convert() blocks for the conversion: it runs on a worker thread, never on the main thread;
// conversions run one at a time (one profile). Safe for concurrent access.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <atomic>

namespace OfficeConversion {
// A converter's first start (its profile made, its libraries loaded) takes seconds on a busy
// machine; the conversion runs on a worker, so the bound only stops a converter that hangs.
constexpr int kTimeoutMs = 30000;
constexpr const char* kCrashingTypesKey = "qlmanage-crashing-UTIs";

enum class Status { Converted, NoConverter, Refused, Crashed, Failed };
struct Result {
  Status status = Status::Failed;
  QByteArray pdf;
};

// The converter program ("soffice", else "libreoffice", on PATH); empty when none is installed.
QString converterProgram();
// The profile folder the converter runs with.
QString profileFolder();
// Converts `path` (of `contentType`) unless that type is in `crashingTypes`.
Result convert(const QString& path, const QString& contentType, const QStringList& crashingTypes,
               int timeoutMs = kTimeoutMs);
// The conversions started in this process (tests see that a cached preview ran none).
int conversionsRun();

// The crash list of the user defaults (its registered default holds "com.apple.property-list");
// main thread only.
QStringList crashingTypes();
void addCrashingType(const QString& contentType);
}  // namespace OfficeConversion
