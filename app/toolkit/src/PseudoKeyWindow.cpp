/*
 * A widget that reports whether it is the key window: the forced flag after force(true, flag),
 * otherwise its real activation state.
 */
#include "toolkit/PseudoKeyWindow.h"

PseudoKeyWindow::PseudoKeyWindow(QWidget* parent, Qt::WindowFlags flags) : QWidget(parent, flags) {}

void PseudoKeyWindow::force(bool forceKeyWindow, bool keyWindowFlag) {
  mForceKeyWindow = forceKeyWindow;
  mKeyWindowFlag = keyWindowFlag;
}

bool PseudoKeyWindow::isKeyWindow() const { return mForceKeyWindow ? mKeyWindowFlag : isActiveWindow(); }
