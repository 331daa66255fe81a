#include "toolkit/ManagedWindow.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QTimer>

PseudoKeyWindow::PseudoKeyWindow(QWidget* parent, Qt::WindowFlags flags) : QWidget(parent, flags) {}

void PseudoKeyWindow::force(bool forceKeyWindow, bool keyWindowFlag) {
  mForceKeyWindow = forceKeyWindow;
  mKeyWindowFlag = keyWindowFlag;
}

bool PseudoKeyWindow::isKeyWindow() const { return mForceKeyWindow ? mKeyWindowFlag : isActiveWindow(); }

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
