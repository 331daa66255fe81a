/*
 * Collects small helpers for system version queries, CPU counts, wall-clock time and rounded
 * rectangle drawing, plus a startup warning. The version queries share one cached triple that is
 * filled on first use from the kernel release string, so what they compare is the kernel version.
 * CPU counts start from sysconf, while physical cores are worked out from sysfs lists and topology
 * files, with fallback values when those cannot be read. The drawing functions build one path and
 * use the brush or pen already set on the painter.
 */
#include "toolkit/SystemHelpers.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QSet>
#include <sys/time.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>

#include "toolkit/ModernRunAlertPanel.h"
#include "toolkit/ToolkitStrings.h"

namespace {
int64_t sVers[3] = {0, 0, 0};
std::once_flag sVersKnown;

// Must run before sVers is read. Threads that arrive during the first call wait until the values
// are complete.
void FillVersion() {
  std::call_once(sVersKnown, [] {
    struct utsname name;
    if (uname(&name) == 0) ParseSystemVersion(name.release, &sVers[0], &sVers[1], &sVers[2]);
  });
}

// The number of CPUs in a sysfs list such as "0-3,8-11".
int CountCpuList(const QByteArray& list) {
  // For "0-3,8-11" the ranges give 3 - 0 + 1 = 4 and 11 - 8 + 1 = 4, so the result is 8. A single
  // number such as "5" adds one, and an empty list gives 0.
  int count = 0;
  for (const QByteArray& part : list.trimmed().split(',')) {
    if (part.isEmpty()) continue;
    const int dash = int(part.indexOf('-'));
    if (dash < 0) ++count;
    else count += part.mid(dash + 1).toInt() - part.left(dash).toInt() + 1;
  }
  return count;
}

QByteArray ReadSys(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The CPUs of a sysfs list, one by one.
QList<int> CpuList(const QByteArray& list) {
  QList<int> cpus;
  for (const QByteArray& part : list.trimmed().split(',')) {
    if (part.isEmpty()) continue;
    const int dash = int(part.indexOf('-'));
    const int first = dash < 0 ? part.toInt() : part.left(dash).toInt();
    const int last = dash < 0 ? first : part.mid(dash + 1).toInt();
    // The size limit keeps a malformed, huge range from filling memory. A reversed range adds
    // nothing.
    for (int c = first; c <= last && cpus.size() < 65536; ++c) cpus << c;
  }
  return cpus;
}

// Distinct (package, core) pairs among `cpus`; 0 when the topology cannot be read.
int PhysicalCores(const QList<int>& cpus) {
  // Core ids may repeat across packages, so the pair is the key. Two hardware threads of one core
  // insert the same pair and count once.
  QSet<QPair<int, int>> cores;
  for (int cpu : cpus) {
    const QString base = QStringLiteral("/sys/devices/system/cpu/cpu%1/topology/").arg(cpu);
    const QByteArray package = ReadSys(base + "physical_package_id"), core = ReadSys(base + "core_id");
    if (package.isEmpty() || core.isEmpty()) continue;
    cores.insert({package.trimmed().toInt(), core.trimmed().toInt()});
  }
  return int(cores.size());
}
}  // namespace

// Reads up to three dot-separated numbers and leaves the rest at 0. "6.8.0-45-generic" gives 6, 8,
// 0, and "6.8-rc1" gives 6, 8, 0 because the dash ends the scan. A null or non-numeric release
// gives three zeros, but the three output pointers must be valid.
void ParseSystemVersion(const char* release, int64_t* major, int64_t* minor, int64_t* bugFix) {
  int64_t parts[3] = {0, 0, 0};
  const char* p = release;
  for (int i = 0; i < 3 && p && *p; ++i) {
    char* end = nullptr;
    parts[i] = std::strtoll(p, &end, 10);
    // No digits were consumed, so going on would read the same position again.
    if (end == p) break;
    p = *end == '.' ? end + 1 : nullptr;
  }
  *major = parts[0];
  *minor = parts[1];
  *bugFix = parts[2];
}

int64_t GetSystemVersionMajor() { return FillVersion(), sVers[0]; }
int64_t GetSystemVersionMinor() { return FillVersion(), sVers[1]; }
int64_t GetSystemVersionBugFix() { return FillVersion(), sVers[2]; }

bool SystemVersionAtLeast2(int major, int minor, int bugFix) {
  FillVersion();
  // The first differing part decides. Version 6.2.0 satisfies 5.15 because 6 > 5, although 2 < 15.
  if (sVers[0] != major) return sVers[0] > major;
  if (sVers[1] != minor) return sVers[1] > minor;
  return sVers[2] >= bugFix;
}

bool SystemVersionAtLeast(int major, int minor) { return SystemVersionAtLeast2(major, minor, 0); }

// Null output pointers are skipped. The others start at 1, so a failed lookup still leaves a
// usable divisor or thread count, and the return value is 0 in either case.
int SystemCountCPUCores(int* physicalMaximum, int* logicalMaximum, int* physicalAvailable, int* logicalAvailable) {
  for (int* out : {physicalMaximum, logicalMaximum, physicalAvailable, logicalAvailable})
    if (out) *out = 1;
  const long configured = sysconf(_SC_NPROCESSORS_CONF), online = sysconf(_SC_NPROCESSORS_ONLN);
  if (logicalMaximum && configured > 0) *logicalMaximum = int(configured);
  if (logicalAvailable && online > 0) *logicalAvailable = int(online);
  if (physicalMaximum || physicalAvailable) {
    const QByteArray present = ReadSys("/sys/devices/system/cpu/present");
    const QByteArray onlineList = ReadSys("/sys/devices/system/cpu/online");
    // Offline CPUs hide their topology; count them as whole cores of the same shape.
    const int physicalOnline = PhysicalCores(CpuList(onlineList));
    if (physicalAvailable && physicalOnline > 0) *physicalAvailable = physicalOnline;
    if (physicalMaximum && physicalOnline > 0) {
      // Scales the online cores by present / online CPUs. With 4 cores on 8 online CPUs and 16
      // present, the estimate is 4 * 16 / 8 = 8. The lower bound of 1 prevents a division by zero.
      const int onlineCount = std::max(1, CountCpuList(onlineList));
      const int presentCount = std::max(onlineCount, CountCpuList(present));
      *physicalMaximum = std::max(physicalOnline, physicalOnline * presentCount / onlineCount);
    }
  }
  return 0;
}

int64_t getCurrentMicroTime() {
  struct timeval now;
  gettimeofday(&now, nullptr);
  // The seconds are widened before the multiplication so that it is done in 64 bits. This is
  // wall-clock time and can jump when the clock is set, so differences are not strictly elapsed
  // time.
  return int64_t(now.tv_sec) * 1000000 + now.tv_usec;
}

void addRoundedRectToPath(QPainterPath& path, const QRectF& rect, qreal ovalWidth, qreal ovalHeight) {
  // A zero radius in either direction means square corners.
  if (ovalWidth == 0 || ovalHeight == 0) {
    path.addRect(rect);
    return;
  }
  path.addRoundedRect(rect, ovalWidth, ovalHeight);
}

void fillRoundedRect(QPainter* painter, const QRectF& rect, qreal ovalWidth, qreal ovalHeight) {
  QPainterPath path;
  addRoundedRectToPath(path, rect, ovalWidth, ovalHeight);
  painter->fillPath(path, painter->brush());
}

void strokeRoundedRect(QPainter* painter, const QRectF& rect, qreal ovalWidth, qreal ovalHeight) {
  QPainterPath path;
  addRoundedRectToPath(path, rect, ovalWidth, ovalHeight);
  painter->strokePath(path, painter->pen());
}

void CheckPathRandomization() {
  const QString path = QCoreApplication::applicationDirPath();
  // The panel appears only when the application folder has this component in its path. The name is
  // passed three times, once for each %@ in the message.
  if (!path.contains(QStringLiteral("/AppTranslocation/"))) return;
  const QString name = QCoreApplication::applicationName();
  ModernRunAlertPanel(
      SearchCenterControllerTr::tr("Gatekeeper path randomization is active"),
      SearchCenterControllerTr::tr(
          "macOS is currently using Gatekeeper path randomization to enhance security, but this may prevent %@ to "
          "work correctly.\n\nPlease quit %@, then go to the file manager and move the application file to another folder "
          "(typically, to the Applications folder; if it is already there, move it to another folder, then move it "
          "back).\n\nMake sure to move the application file (%@.app) itself, and not its parent folder, nor a "
          "selection of multiple files, or path randomization will still be enabled."),
      LocalizableTr::tr("OK"), QString(), QString(), {name, name, name});
}
