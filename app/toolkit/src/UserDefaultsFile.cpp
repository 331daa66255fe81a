#include "UserDefaultsFile.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QThread>

#include "DomainRegistry.h"

std::shared_ptr<UserDefaultsFile> UserDefaultsFile::forDomain(const std::string& domain) {
  static auto* sFiles = new DomainRegistry<UserDefaultsFile>;  // never destroyed: usable at exit
  return sFiles->get(domain, [&] { return new UserDefaultsFile(domain); });
}

namespace {
bool OnTheApplicationThread() {
  const QCoreApplication* app = QCoreApplication::instance();
  return app && QThread::currentThread() == app->thread();
}

// The process's one watcher of preference files, made on the main thread; it goes with the
// application object (memory still answers after that).
QFileSystemWatcher* SharedWatcher() {
  static QPointer<QFileSystemWatcher> sWatcher;
  if (!sWatcher) sWatcher = new QFileSystemWatcher(QCoreApplication::instance());
  return sWatcher;
}
}  // namespace

UserDefaultsFile::UserDefaultsFile(std::string domain)
    : mPreferences(domain), mWatched(OnTheApplicationThread()),
      mFilePath(QString::fromStdString(mPreferences.FilePath())) {
  mReader.setMaxThreadCount(1);
  if (!mWatched) return;
  mWatcher = SharedWatcher();
  connect(mWatcher, &QFileSystemWatcher::fileChanged, this, [this](const QString& path) {
    if (path == mFilePath) onChanged();
  });
  connect(mWatcher, &QFileSystemWatcher::directoryChanged, this, [this](const QString& path) {
    if (path == mFolder) onChanged();
  });
  // Watched first, so that a change made while the file is read is not missed.
  watch();
  mValues = mPreferences.Values();
}

UserDefaultsFile::~UserDefaultsFile() { mReader.waitForDone(); }

std::optional<CPropertyList> UserDefaultsFile::value(const std::string& key) const {
  if (!mWatched) return mPreferences.Copy(key);
  std::lock_guard lock(mMutex);
  if (auto it = mValues.find(key); it != mValues.end()) return it->second;
  return std::nullopt;
}

void UserDefaultsFile::wrote(const CPreferences::Changes& changes) {
  if (!mWatched) return;
  std::lock_guard lock(mMutex);
  for (const auto& [key, value] : changes) {
    if (value)
      mValues.insert_or_assign(key, *value);
    else
      mValues.erase(key);
  }
  ++mWrites;
}

bool UserDefaultsFile::reload() {
  const bool sound = mPreferences.Synchronize();
  if (!mWatched) return sound;
  uint64_t writes = 0;
  {
    std::lock_guard lock(mMutex);
    writes = mWrites;
  }
  CPropertyList::Dictionary values = mPreferences.Values();
  bool taken = false;
  {
    std::lock_guard lock(mMutex);
    taken = writes == mWrites;
    if (taken) mValues = std::move(values);
  }
  // A set written meanwhile may be missing from what was read: read once more, off this thread.
  if (!taken) onChanged();
  return sound;
}

void UserDefaultsFile::watch() {
  if (!mWatcher) return;
  mFolder = QFileInfo(mFilePath).path();
  while (!QFileInfo(mFolder).isDir() && mFolder != QLatin1String("/")) mFolder = QFileInfo(mFolder).path();
  if (!mWatcher->directories().contains(mFolder)) mWatcher->addPath(mFolder);
  // Watched again each time: a file replaced by a rename is another file.
  if (mWatcher->files().contains(mFilePath)) mWatcher->removePath(mFilePath);
  if (QFileInfo::exists(mFilePath)) mWatcher->addPath(mFilePath);
}

void UserDefaultsFile::onChanged() {
  watch();
  {
    std::lock_guard lock(mMutex);
    mChanged = true;
    if (mReading) return;
    mReading = true;
  }
  mReader.start([this] { readWhileChanged(); });
}

void UserDefaultsFile::readWhileChanged() {
  for (;;) {
    uint64_t writes = 0;
    {
      std::lock_guard lock(mMutex);
      if (!mChanged) {
        mReading = false;
        return;
      }
      mChanged = false;
      writes = mWrites;
    }
    CPropertyList::Dictionary values = mPreferences.Values();
    std::lock_guard lock(mMutex);
    // A set written while the file was read may be missing from it: read again.
    if (writes == mWrites)
      mValues = std::move(values);
    else
      mChanged = true;
  }
}
