#include "toolkit/ManagedWindow.h"

#include <QCloseEvent>
#include <QGuiApplication>

PseudoKeyWindow::PseudoKeyWindow(QWidget* parent, Qt::WindowFlags flags) : QWidget(parent, flags) {}

void PseudoKeyWindow::force(bool forceKeyWindow, bool keyWindowFlag) {
  mForceKeyWindow = forceKeyWindow;
  mKeyWindowFlag = keyWindowFlag;
}

bool PseudoKeyWindow::isKeyWindow() const { return mForceKeyWindow ? mKeyWindowFlag : isActiveWindow(); }

ManagedWindow::ManagedWindow(QWidget* parent) : PseudoKeyWindow(parent) {}

void ManagedWindow::closeEvent(QCloseEvent* event) {
  const bool alt = QGuiApplication::queryKeyboardModifiers() & Qt::AltModifier;
  if (alt && event->spontaneous() && mWindowLayout && !mWindowLayout->closingAll()) {
    event->ignore();
    mWindowLayout->performCloseAll();
    return;
  }
  PseudoKeyWindow::closeEvent(event);
}
