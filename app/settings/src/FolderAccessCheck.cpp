#include "FolderAccessCheck.h"

#include <QtConcurrent/QtConcurrentRun>
#include <QFile>
#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>

#include "searchcenter/QVCollections.h"

namespace {
constexpr int32_t kServerTimeoutSeconds = 10;

bool ServerPathRefusesAccess(QVServerSettingsRef server, const QString& path) {
  bool refused = false;
  return QVServerCheckPath(server, path.toUtf8().constData(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                           nullptr, &refused, nullptr, kServerTimeoutSeconds) &&
         refused;
}
}  // namespace

FolderAccessCheck::FolderAccessCheck(QObject* parent) : QObject(parent) {}

// A check still running is not waited for (a stalled mount would hold up the window that
// closes): the worker reads only its own copy of the paths, and its answer is dropped with
// the watcher.
FolderAccessCheck::~FolderAccessCheck() = default;

bool FolderAccessCheck::localPathRefusesAccess(const QString& path) {
  const QByteArray name = QFile::encodeName(path);
  struct stat info;
  if (lstat(name.constData(), &info) != 0) return false;  // missing: nothing to report
  DIR* dir = opendir(name.constData());
  if (dir) {
    closedir(dir);
    return false;
  }
  return errno == EACCES || errno == EPERM;
}

void FolderAccessCheck::check(const QStringList& paths, QVServerSettingsRef server) {
  if (server) {
    QStringList refused;
    for (const QString& path : paths)
      if (ServerPathRefusesAccess(server, path)) refused << path;
    Q_EMIT checked(refused);
    return;
  }
  if (mWatcher) {
    mWatcher->disconnect(this);
    mWatcher->deleteLater();
  }
  mWatcher = new QFutureWatcher<QStringList>(this);
  connect(mWatcher, &QFutureWatcher<QStringList>::finished, this, [this, watcher = mWatcher] {
    if (watcher == mWatcher) Q_EMIT checked(watcher->result());
  });
  mWatcher->setFuture(QtConcurrent::run([paths] {
    QStringList refused;
    for (const QString& path : paths)
      if (localPathRefusesAccess(path)) refused << path;
    return refused;
  }));
}
