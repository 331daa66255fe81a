// FolderSizeCache: the byte totals of folders, computed on worker threads and remembered,
// so that a size column never walks a folder on the main thread. sizeOf() answers a known
// total at once (and refreshes it in the background when it is older than the refresh
// age); an unknown one is started and announced with folderSizeReady when done. Destroying
// the cache cancels the walks. Main thread only (the walks run on its own thread pool).
#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QThreadPool>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>

class FolderSizeCache : public QObject {
  Q_OBJECT
public:
  explicit FolderSizeCache(QObject* parent = nullptr);
  ~FolderSizeCache() override;

  // The process-wide cache of the files tables.
  static FolderSizeCache& shared();

  std::optional<uint64_t> sizeOf(const QString& folder);
  void setRefreshAgeMs(qint64 ms) { mRefreshAgeMs = ms; }

  // The total of the regular files below `folder`, sub-folders included; symbolic links,
  // devices and sockets count nothing; an unreadable folder counts 0. Stops early (with what
  // it has) when `cancelled` becomes true.
  static uint64_t folderSize(const QString& folder, const std::atomic<bool>* cancelled = nullptr);

Q_SIGNALS:
  void folderSizeReady(const QString& folder, quint64 bytes);

private:
  struct Entry {
    uint64_t bytes = 0;
    QElapsedTimer age;
  };
  void start(const QString& folder);

  QHash<QString, Entry> mKnown;
  QSet<QString> mPending;
  qint64 mRefreshAgeMs = 30000;
  std::shared_ptr<std::atomic<bool>> mCancelled;
  QThreadPool mPool;
};
