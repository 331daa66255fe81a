// PassiveButton: a button that ignores clicks until it is made active, so that they fall
// through to the widget beneath it; active, it is an ordinary button with the
// pointing-hand cursor. Main thread only.
#pragma once

#include <QPushButton>

class PassiveButton : public QPushButton {
  Q_OBJECT
public:
  explicit PassiveButton(const QString& text = QString(), QWidget* parent = nullptr) : QPushButton(text, parent) {
    setActive(false);
  }
  bool active() const { return mActive; }
  void setActive(bool active) {
    mActive = active;
    setAttribute(Qt::WA_TransparentForMouseEvents, !active);
    if (active) setCursor(Qt::PointingHandCursor);
    else unsetCursor();
  }

private:
  bool mActive = false;
};
