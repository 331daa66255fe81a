/*
 * Redirects desktop opens through two environment variables, which child processes inherit, and
 * reads the record back line by line.
 */
#include "qtestsupport/RecordingXdgOpen.h"

#include <QFile>

#include "qtestsupport/QtTestEnvironment.h"

namespace qtestsupport {

// PrepareEnvironment() must have run, or TestRoot() is empty and the record would lie in "/".
RecordingXdgOpen::RecordingXdgOpen() : mRecord(TestRoot() + "/opened.txt") {
  qputenv("QUORVAL_OPENED_RECORD", mRecord.toLocal8Bit());
  qputenv("PATH", QByteArray(QUORVAL_STAND_IN_BIN) + ":" + qgetenv("PATH"));
}

QStringList RecordingXdgOpen::opened() const {
  QFile file(mRecord);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
}

void RecordingXdgOpen::clear() const { QFile::remove(mRecord); }

}  // namespace qtestsupport
