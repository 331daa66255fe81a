/*
 * Sounds the application beep and keeps count of the calls.
 */
#include "search/Alerts.h"

#include <QApplication>

namespace {
int sBeepCount = 0;
}  // namespace

void Alerts::beep() {
  ++sBeepCount;
  QApplication::beep();
}

int Alerts::beepCount() { return sBeepCount; }
