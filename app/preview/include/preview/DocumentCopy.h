// DocumentCopy: a copy of a file written off the main thread. The copy is written beside the
// target and renamed over it only once whole, with the source's permissions; a failed copy
// leaves the target as it was. The answer: whether the target now holds the copy.
#pragma once

#include <QFuture>
#include <QString>

namespace DocumentCopy {
QFuture<bool> copyFile(const QString& source, const QString& target);
// The copy itself, on the calling thread.
bool copyFileNow(const QString& source, const QString& target);
}  // namespace DocumentCopy
