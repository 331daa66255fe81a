// DisplayModifierWatcher: the tray helper's keyboard shortcut on an X display. It reads the
// raw key presses and releases of the whole display (XInput 2, which sees them whichever
// window has the keyboard, without grabbing any key) and tells when the shortcut's modifier
// keys were pressed the chosen number of times. Wayland lets no program see other programs'
// keys: there the shortcut is not available and the tray icon opens the field. Main thread.
#pragma once

#include <QObject>
#include <cstdint>
#include <memory>

#include "settings/ModifierTapDetector.h"

class QSocketNotifier;
struct _XDisplay;

class DisplayModifierWatcher : public QObject {
  Q_OBJECT
public:
  explicit DisplayModifierWatcher(QObject* parent = nullptr);
  ~DisplayModifierWatcher() override;

  // Connects to the X display of $DISPLAY; false (with the reason in `why`) when there is
  // none or it has no XInput 2.
  bool start(QString* why);
  void setShortcut(int64_t modifierKeys, int64_t count);

signals:
  void shortcutPressed();

private:
  void readEvents();

  _XDisplay* mDisplay = nullptr;
  int mInputOpcode = 0;
  QSocketNotifier* mNotifier = nullptr;
  std::unique_ptr<ModifierTapDetector> mDetector;
};
