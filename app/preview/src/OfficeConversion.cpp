/*
 * Turns an office document into PDF bytes by running an installed soffice or libreoffice without a
 * window. A conversion writes into a temporary folder of its own, and the bytes are read back
 * before that folder goes. The mutex lets one conversion run at a time, because they share one
 * profile folder. The list of crashing types is kept in the user defaults, but convert neither
 * reads nor extends it: the caller passes the list in and records a crash through addCrashingType.
 */
#include "preview/OfficeConversion.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

#include "bedrock/CFileSpec.h"
#include "toolkit/PreviewCacheMgr.h"
#include "toolkit/UserDefaults.h"

namespace OfficeConversion {
namespace {
// 512 shifted left by 20 bits is 536,870,912 bytes; a larger PDF is not read into memory.
constexpr qint64 kMaxPdfBytes = qint64(512) << 20;
QMutex sConverting;  // one profile: one conversion at a time
std::atomic<int> sConversions{0};

QString TemporaryFolder() {
  try {
    return QString::fromStdString(CFileSpec::GetContainerPath(CBasicFileSpec::kTemporaryFolder));
  } catch (...) {
    return QDir::tempPath();
  }
}

void RegisterCrashingDefault() {
  CPropertyList::Array initial{CPropertyList::String("com.apple.property-list")};
  UserDefaults::standardUserDefaults().registerDefaults({{kCrashingTypesKey, CPropertyList::MakeArray(initial)}});
}
}  // namespace

QString converterProgram() {
  for (const char* name : {"soffice", "libreoffice"}) {
    const QString program = QStandardPaths::findExecutable(name);
    if (!program.isEmpty()) return program;
  }
  return {};
}

QString profileFolder() { return PreviewCacheMgr::cachesFolder() + "/OfficeProfile"; }

int conversionsRun() { return sConversions.load(); }

// A missing converter and a refused type are answered before the lock, so they never wait for a
// running conversion. Failures without a status of their own return the status a new Result starts
// with. The timeout counts from the start of the process, not from the wait for the lock.
Result convert(const QString& path, const QString& contentType, const QStringList& crashing, int timeoutMs) {
  Result result;
  const QString program = converterProgram();
  if (program.isEmpty()) {
    result.status = Status::NoConverter;
    return result;
  }
  if (crashing.contains(contentType)) {
    result.status = Status::Refused;
    return result;
  }
  QMutexLocker locker(&sConverting);
  QTemporaryDir output(TemporaryFolder() + "/office-XXXXXX");
  if (!output.isValid()) return result;
  QDir().mkpath(profileFolder());
  const QString source = QFileInfo(path).absoluteFilePath();  // starts with "/": never read as an option
  QProcess converter;
  converter.setProgram(program);
  converter.setArguments({"--headless", "--norestore", "--nologo", "--nodefault", "--nolockcheck",
                          "-env:UserInstallation=" + QUrl::fromLocalFile(profileFolder()).toString(QUrl::FullyEncoded),
                          "--convert-to", "pdf", "--outdir", output.path(), source});
  converter.setStandardInputFile(QProcess::nullDevice());
  ++sConversions;
  converter.start();
  // Also false when the program could not be started.
  if (!converter.waitForFinished(timeoutMs)) {
    // Past its time the converter is stopped: a document it cannot finish is not shown.
    converter.kill();
    converter.waitForFinished(2000);
    return result;
  }
  const QByteArray errors = converter.readAllStandardError();
  // A crash may show only in the error output, with an ordinary exit.
  if (converter.exitStatus() == QProcess::CrashExit ||
      (errors.contains("uncaught exception") || errors.contains("Fatal exception"))) {
    result.status = Status::Crashed;
    return result;
  }
  // Only the last suffix is replaced: "report.v2.docx" gives "report.v2.pdf".
  QFile pdf(output.path() + "/" + QFileInfo(source).completeBaseName() + ".pdf");
  if (converter.exitCode() != 0 || !pdf.open(QIODevice::ReadOnly) || pdf.size() == 0 || pdf.size() > kMaxPdfBytes)
    return result;
  result.pdf = pdf.readAll();
  result.status = Status::Converted;
  return result;
}

QStringList crashingTypes() {
  RegisterCrashingDefault();
  return UserDefaults::standardUserDefaults().stringArrayForKey(kCrashingTypesKey);
}

void addCrashingType(const QString& contentType) {
  QStringList types = crashingTypes();
  if (types.contains(contentType)) return;
  types << contentType;
  UserDefaults::standardUserDefaults().setStringArray(kCrashingTypesKey, types);
}
}  // namespace OfficeConversion
