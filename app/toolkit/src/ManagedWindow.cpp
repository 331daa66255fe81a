#include "toolkit/ManagedWindow.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QTimer>

ManagedWindow::ManagedWindow(QWidget* parent) : PseudoKeyWindow(parent) {}

void ManagedWindow::closeEvent(QCloseEvent* event) {
  const bool alt = QGuiApplication::queryKeyboardModifiers() & Qt::AltModifier;
  if (alt && mWindowLayout && !mWindowLayout->closingAll()) {
    event->ignore();
    // After this close has ended, so that the layout can close this window too.
    QTimer::singleShot(0, this, [this] {
      if (mWindowLayout && !mWindowLayout->closingAll()) mWindowLayout->performCloseAll();
    });
    return;
  }
  PseudoKeyWindow::closeEvent(event);
}
