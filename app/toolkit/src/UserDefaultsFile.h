// UserDefaultsFile: what one user-defaults domain's file holds, as this process last read it,
// so that a read of the user defaults never touches the disk. Private to toolkit.
//
// The file is read once when the domain's object is made. From then on a file watcher on the
// file and on its folder (the writers of every program replace the file by a rename) says
// when another program may have changed it, and the file is read again on a reader thread of
// the domain's own; reads in between answer from memory. The watcher is one for the whole
// process (one inotify instance), and goes with the application object. What this process writes is merged
// into memory by the writer (wrote()) before it lets go of the values it held, so a read
// never falls back to the file's older value in between; a reading that began before such a
// write is dropped and taken again.
//
// Without an application object on the thread that makes it (a tool, an early start), there
// is no event loop to watch with: every read then reads through to bedrock's store, which
// checks the file each time.
//
// One object per domain per process, shared by the domain's UserDefaults and its writer
// (forDomain). value() and wrote() are safe for concurrent access; the watch belongs to the
// main thread.
#pragma once

#include <QFileSystemWatcher>
#include <QObject>
#include <QPointer>
#include <QThreadPool>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "bedrock/CPreferences.h"

class UserDefaultsFile : public QObject {
  Q_OBJECT
public:
  // The file of `domain`, made (and read) at the first call; it lives while a caller holds it.
  static std::shared_ptr<UserDefaultsFile> forDomain(const std::string& domain);
  ~UserDefaultsFile() override;

  // The file's value of `key` as last read (nullopt: the file has no such key).
  std::optional<CPropertyList> value(const std::string& key) const;
  // This process has just written `changes` to the file (on the thread that wrote them).
  void wrote(const CPreferences::Changes& changes);
  // Reads the file again now, on the calling thread. True when it is absent or reads as a
  // property list.
  bool reload();

private:
  explicit UserDefaultsFile(std::string domain);
  // Watches the file and its folder (or, while they are missing, the nearest folder above).
  void watch();
  // The watch saw a change: the file is read again on the reader thread.
  void onChanged();
  void readWhileChanged();

  CPreferences mPreferences;       // the domain's own file, no suites
  const bool mWatched;             // false: reads go through to the store
  mutable std::mutex mMutex;
  CPropertyList::Dictionary mValues;  // guarded by mMutex
  uint64_t mWrites = 0;               // guarded by mMutex: sets merged by wrote()
  bool mChanged = false;              // guarded by mMutex: a reading is due
  bool mReading = false;              // guarded by mMutex: the reader thread is at it
  const QString mFilePath;
  QString mFolder;                       // the folder watched for the file: its own, or the nearest above
  QPointer<QFileSystemWatcher> mWatcher;  // the process's
  QThreadPool mReader;  // one thread; last, so that it is stopped before the rest goes
};
