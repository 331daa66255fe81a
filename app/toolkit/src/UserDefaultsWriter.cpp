#include "toolkit/UserDefaultsWriter.h"

#include <QCoreApplication>
#include <QThread>
#include <QtGlobal>
#include <algorithm>
#include <map>

#include "DomainRegistry.h"
#include "UserDefaultsFile.h"

std::shared_ptr<UserDefaultsWriter> UserDefaultsWriter::forDomain(const std::string& domain) {
  static auto* sWriters = new DomainRegistry<UserDefaultsWriter>;  // never destroyed: usable at exit
  return sWriters->get(domain, [&] { return new UserDefaultsWriter(domain); });
}

UserDefaultsWriter::UserDefaultsWriter(std::string domain)
    : mDomain(std::move(domain)), mFile(UserDefaultsFile::forDomain(mDomain)), mTimer(this) {
  mTimer.setSingleShot(true);
  mTimer.setInterval(kWriteDelayMs);
  connect(&mTimer, &QTimer::timeout, this, &UserDefaultsWriter::handOver);
  mWriterThread.setMaxThreadCount(1);
  // The timer runs on the main thread, whichever thread asked first for the domain.
  if (QCoreApplication* app = QCoreApplication::instance(); app && thread() != app->thread())
    moveToThread(app->thread());
  watchApplication();
}

UserDefaultsWriter::~UserDefaultsWriter() { flush(); }

void UserDefaultsWriter::watchApplication() {
  QCoreApplication* app = QCoreApplication::instance();
  if (mWatchingApplication || !app) return;
  mWatchingApplication = true;
  // Nothing is lost at quit, nor when a program ends without running the event loop.
  connect(app, &QCoreApplication::aboutToQuit, this, [this] { flush(); });
  connect(app, &QObject::destroyed, this, [this] { flush(); });
}

std::optional<std::optional<CPropertyList>> UserDefaultsWriter::heldValue(const std::string& key) const {
  std::lock_guard lock(mMutex);
  if (auto it = mHeld.find(key); it != mHeld.end()) return it->second;
  for (auto set = mInFlight.rbegin(); set != mInFlight.rend(); ++set)
    if (auto it = (*set)->find(key); it != (*set)->end()) return it->second;
  return std::nullopt;
}

void UserDefaultsWriter::change(const std::string& key, std::optional<CPropertyList> value) {
  {
    std::lock_guard lock(mMutex);
    mHeld.insert_or_assign(key, std::move(value));
  }
  if (!QCoreApplication::instance()) {
    flush();
    return;
  }
  QMetaObject::invokeMethod(this, [this] { armTimer(); });
}

bool UserDefaultsWriter::hasChangesToHandOver() const {
  std::lock_guard lock(mMutex);
  return !mHeld.empty();
}

bool UserDefaultsWriter::hasChangesToWrite() const {
  std::lock_guard lock(mMutex);
  return !mHeld.empty() || !mInFlight.empty();
}

void UserDefaultsWriter::armTimer() {
  watchApplication();
  // Not restarted by later changes: a value that keeps changing is still written every
  // kWriteDelayMs.
  if (!mTimer.isActive()) mTimer.start();
}

void UserDefaultsWriter::handOver() {
  ChangesPtr changes;
  {
    std::lock_guard lock(mMutex);
    if (mHeld.empty()) return;
    changes = std::make_shared<const Changes>(std::move(mHeld));
    mHeld.clear();
    mInFlight.push_back(changes);
  }
  // The destructor waits for the writer thread, so `this` outlives the task.
  mWriterThread.start([this, changes] {
    const bool succeeded = write(changes);
    QMetaObject::invokeMethod(this, [this, succeeded] { Q_EMIT written(succeeded); }, Qt::QueuedConnection);
  });
}

bool UserDefaultsWriter::write(const ChangesPtr& changes) {
  const bool succeeded = CPreferences(mDomain).Apply(*changes);
  // Into the file's copy in memory before the values held go, so no read sees older ones.
  if (succeeded) mFile->wrote(*changes);
  {
    std::lock_guard lock(mMutex);
    auto mine = std::find(mInFlight.begin(), mInFlight.end(), changes);
    if (!succeeded) {
      // Kept for the next write, unless a newer change of the key is held or on its way.
      for (const auto& [key, value] : *changes) {
        const bool newer = mHeld.count(key) || std::any_of(std::next(mine), mInFlight.end(),
                                                           [&](const ChangesPtr& later) { return later->count(key); });
        if (!newer) mHeld.emplace(key, value);
      }
    }
    mInFlight.erase(mine);
  }
  if (!succeeded)
    qWarning("Quorval settings: the changes of \"%s\" could not be written; they are kept and written with the "
             "next change",
             mDomain.c_str());
  return succeeded;
}

bool UserDefaultsWriter::flush() {
  if (QThread::currentThread() == thread()) mTimer.stop();
  mWriterThread.waitForDone();
  ChangesPtr changes;
  {
    std::lock_guard lock(mMutex);
    if (mHeld.empty()) return true;
    changes = std::make_shared<const Changes>(std::move(mHeld));
    mHeld.clear();
    mInFlight.push_back(changes);
  }
  const bool succeeded = write(changes);
  if (QThread::currentThread() == thread()) Q_EMIT written(succeeded);
  return succeeded;
}
