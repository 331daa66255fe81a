#include "settings/SettingsControllerNotifier.h"

#include <QMutexLocker>

#include "settings/SettingsController.h"

SettingsControllerNotifier& SettingsControllerNotifier::shared() {
  static SettingsControllerNotifier* sNotifier = new SettingsControllerNotifier;  // kept for the process's life
  return *sNotifier;
}

void SettingsControllerNotifier::addListener(SettingsController* controller) {
  QMutexLocker lock(&mMutex);
  mSettingsControllers.append(controller);
}

void SettingsControllerNotifier::removeListener(SettingsController* controller) {
  QMutexLocker lock(&mMutex);
  mSettingsControllers.removeOne(controller);
}

void SettingsControllerNotifier::settingsSourceNotificationCallback(void*, void* context) {
  SettingsControllerNotifier& notifier = shared();
  QMutexLocker lock(&notifier.mMutex);
  notifier.mSourceNotificationReceivers.enqueue(static_cast<SettingsController*>(context));
  QMetaObject::invokeMethod(&notifier, &SettingsControllerNotifier::sourceNotificationCallback,
                            Qt::QueuedConnection);
}

void SettingsControllerNotifier::sourceNotificationCallback() {
  SettingsController* controller = nullptr;
  {
    QMutexLocker lock(&mMutex);
    if (mSourceNotificationReceivers.isEmpty()) return;
    controller = mSourceNotificationReceivers.dequeue();
    if (!mSettingsControllers.contains(controller)) return;
  }
  // The reaction runs without the lock: it may show an alert (a nested event loop), and the
  // engine's thread must still be able to queue its next events meanwhile. Controllers are
  // removed on this thread only, so the one found above is still alive.
  controller->sourceNotificationCallback();
}
