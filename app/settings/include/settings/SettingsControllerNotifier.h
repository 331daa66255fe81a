// SettingsControllerNotifier: carries the engine's source events from the engine's thread to
// the index management window on the main thread. The engine calls
// settingsSourceNotificationCallback (registered with the window controller as context) on
// its own thread; each call queues that controller and posts one hop to the main thread,
// and each hop delivers one queued entry, in arrival order, to a controller that is still
// listening. One shared instance, made on the main thread on first use and kept for the
// process's life. addListener / removeListener: main thread; the callback: any thread.
#pragma once

#include <QList>
#include <QMutex>
#include <QObject>
#include <QQueue>

class SettingsController;

class SettingsControllerNotifier : public QObject {
  Q_OBJECT
public:
  static SettingsControllerNotifier& shared();

  void addListener(SettingsController* controller);
  void removeListener(SettingsController* controller);

  // The engine's source-notification callback; `context` is the controller.
  static void settingsSourceNotificationCallback(void* engine, void* context);

private:
  SettingsControllerNotifier() = default;
  void sourceNotificationCallback();

  QMutex mMutex;  // guards both lists
  QList<SettingsController*> mSettingsControllers;
  QQueue<SettingsController*> mSourceNotificationReceivers;
};
