/*
 * Reads one figure from the kernel's text status of a process.
 */
#include "qtestsupport/ProcessStatus.h"

#include <QFile>
#include <QList>
#include <cstring>

namespace qtestsupport {

size_t StatusKB(qint64 pid, const char* field) {
  QFile status(pid > 0 ? QString("/proc/%1/status").arg(pid) : QString("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : status.readAll().split('\n')) {
    // A line such as "VmRSS:   1234 kB" loses its label and padding, and the first word gives
    // 1234.
    if (line.startsWith(field)) return line.mid(int(std::strlen(field))).trimmed().split(' ').front().toULongLong();
  }
  return 0;
}

}  // namespace qtestsupport
