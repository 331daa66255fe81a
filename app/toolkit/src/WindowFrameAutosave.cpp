/*
 * Remembers a window's geometry in the standard user defaults under a name and restores it when
 * the name is set. The object is a child of the window and filters its events: moves and resizes
 * are saved after a pause, hiding saves at once. The frame is stored as four numbers separated by
 * spaces.
 */
#include "toolkit/WindowFrameAutosave.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QStringList>
#include <QWidget>

#include "toolkit/UserDefaults.h"

WindowFrameAutosave::WindowFrameAutosave(QWidget* window, const QString& name)
    : QObject(window), mWindow(window), mName(name) {
  mSaveTimer.setSingleShot(true);
  // Each move or resize restarts the wait, so a drag is saved once, 500 ms after its last event.
  mSaveTimer.setInterval(500);
  connect(&mSaveTimer, &QTimer::timeout, this, &WindowFrameAutosave::saveFrame);
  window->installEventFilter(this);
}

bool WindowFrameAutosave::setFrameAutosaveName(QWidget* window, const QString& name) {
  if (!window || name.isEmpty()) return false;
  // A saver left from an earlier call would go on saving under its old name.
  for (auto* old : window->findChildren<WindowFrameAutosave*>(Qt::FindDirectChildrenOnly)) delete old;
  new WindowFrameAutosave(window, name);
  const QRect frame = savedFrame(name);
  // False from here on means no frame was applied; autosaving is already on.
  if (frame.isNull()) return false;
  // A frame saved on a screen that is gone would open the window out of sight.
  bool onScreen = false;
  for (QScreen* screen : QGuiApplication::screens())
    onScreen = onScreen || screen->availableGeometry().intersects(frame);
  if (!onScreen) return false;
  window->setGeometry(frame);
  return true;
}

QRect WindowFrameAutosave::savedFrame(const QString& name) {
  const QStringList parts = UserDefaults::standardUserDefaults().stringForKey(defaultsKey(name)).split(u' ');
  // A missing key gives an empty string, which splits into one part and ends here. "100 80 640
  // 480" gives four.
  if (parts.size() != 4) return QRect();
  int values[4];
  for (int i = 0; i < 4; ++i) {
    bool ok = false;
    values[i] = parts[i].toInt(&ok);
    if (!ok) return QRect();
  }
  if (values[2] <= 0 || values[3] <= 0) return QRect();
  return QRect(values[0], values[1], values[2], values[3]);
}

bool WindowFrameAutosave::eventFilter(QObject* watched, QEvent* event) {
  if (watched == mWindow) {
    if (event->type() == QEvent::Hide) {
      saveFrame();
    } else if (mWindow->isVisible() && (event->type() == QEvent::Move || event->type() == QEvent::Resize)) {
      mSaveTimer.start();
    }
  }
  return QObject::eventFilter(watched, event);
}

void WindowFrameAutosave::saveFrame() {
  mSaveTimer.stop();
  const QRect frame = mWindow->geometry();
  if (frame.width() <= 0 || frame.height() <= 0) return;
  const QString text = QStringLiteral("%1 %2 %3 %4").arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height());
  // An unchanged frame causes no write.
  if (UserDefaults::standardUserDefaults().stringForKey(defaultsKey(mName)) != text)
    UserDefaults::standardUserDefaults().setString(defaultsKey(mName), text);
}
