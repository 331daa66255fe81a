// ClickableLabel: a label that, while active (the default), shows the pointing-hand cursor
// and tells of clicks; inactive it is a plain label. Main thread only.
#pragma once

#include <QLabel>
#include <QMouseEvent>

class ClickableLabel : public QLabel {
  Q_OBJECT
public:
  explicit ClickableLabel(const QString& text = QString(), QWidget* parent = nullptr) : QLabel(text, parent) {
    setActive(true);
  }
  bool active() const { return mActive; }
  void setActive(bool active) {
    mActive = active;
    if (active) setCursor(Qt::PointingHandCursor);
    else unsetCursor();
  }

Q_SIGNALS:
  void clicked();

protected:
  void mousePressEvent(QMouseEvent* event) override {
    if (mActive && event->button() == Qt::LeftButton) Q_EMIT clicked();
  }

private:
  bool mActive = true;
};
