/*
 * Finds out whether applications may read protected folders and waits for the user to grant it. A
 * checker does the reading; the helper answers a single check with checked(), or polls once a
 * second after a request and emits granted(). The store's modification time noted at the request
 * stands in when permissions cannot be read.
 */
#include "shell/FullDiskAccessHelper.h"

#include <QCoreApplication>

#include "toolkit/Alert.h"
#include "toolkit/AlertAccessoryViews.h"

namespace {
QString Tr(const char* english) { return QCoreApplication::translate("FullDiskAccessHelper-str", english); }

// Linux grants no per-application permission for protected folders: every application may
// read what its user may read.
class SystemChecker : public FullDiskAccessChecker {
public:
  Result check(const QStringList&) override { return {}; }
  // A constant time means that timer() never sees a change of the store with this checker.
  qint64 storeModificationTime() override { return 0; }
};
}  // namespace

FullDiskAccessHelper& FullDiskAccessHelper::shared() {
  // Never deleted, so no destructor runs while the process exits.
  static FullDiskAccessHelper* sHelper = new FullDiskAccessHelper;
  return *sHelper;
}

FullDiskAccessHelper::FullDiskAccessHelper(std::unique_ptr<FullDiskAccessChecker> checker)
    : mChecker(checker ? std::move(checker) : std::make_unique<SystemChecker>()) {
  mTimer.setInterval(1000);
  connect(&mTimer, &QTimer::timeout, this, &FullDiskAccessHelper::timer);
}

FullDiskAccessHelper::~FullDiskAccessHelper() = default;

void FullDiskAccessHelper::checkFullDiskAccessForApps(const QStringList& applications) {
  const FullDiskAccessChecker::Result result = mChecker->check(applications);
  // Emitted from the event loop, so the signal never arrives inside the caller's own call.
  QTimer::singleShot(0, this, [this, result] { emit checked(result.checked, result.missing); });
}

void FullDiskAccessHelper::requestFullDiskAccessForApps(const QStringList& applications, const QString& title,
                                                        const QString& details) {
  const FullDiskAccessChecker::Result now = mChecker->check(applications);
  if (now.checked && now.missing.isEmpty()) {
    QTimer::singleShot(0, this, &FullDiskAccessHelper::granted);
    return;
  }
  // An empty title skips the question and goes straight to polling.
  if (!title.isEmpty()) {
    const int answer = AlertAccessoryViews::runIgnorableAlertPanel(title, details, Tr("Enable Full Disk Access…"),
                                                                   Tr("Ignore"), QString(), QString(), Alert::SecondButton);
    // Any answer but the first button leaves polling as it was.
    if (answer != Alert::FirstButton) return;
  }
  // Taken after the alert is closed, so changes made while it was up do not count as the grant.
  mStoreModificationTime = mChecker->storeModificationTime();
  mApplications = applications;
  if (!mTimer.isActive()) mTimer.start();
}

// timer() does not stop itself after granted(); polling ends here.
void FullDiskAccessHelper::cancel() { mTimer.stop(); }

void FullDiskAccessHelper::timer() {
  const FullDiskAccessChecker::Result result = mChecker->check(mApplications);
  if (result.checked && result.missing.isEmpty()) {
    emit granted();
    return;
  }
  if (!result.checked) {
    // The permissions cannot be read: a change of their store is taken as the grant.
    const qint64 time = mChecker->storeModificationTime();
    if (time != mStoreModificationTime) {
      // Recording the new time makes one change of the store report one grant, not one each
      // second.
      mStoreModificationTime = time;
      emit granted();
    }
  }
}
