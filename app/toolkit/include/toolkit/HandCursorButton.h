// HandCursorButton: a push button that shows the pointing-hand cursor over itself.
#pragma once

#include <QPushButton>

class HandCursorButton : public QPushButton {
  Q_OBJECT
public:
  explicit HandCursorButton(const QString& text = QString(), QWidget* parent = nullptr) : QPushButton(text, parent) {
    setCursor(Qt::PointingHandCursor);
  }
};
