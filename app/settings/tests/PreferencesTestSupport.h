// What the preferences tests share: controls found by their accessible names, alerts
// recorded instead of shown, and the preferences window opened the way the shell opens it.
#pragma once

#include <QAbstractButton>
#include <QComboBox>
#include <QMainWindow>
#include <QPushButton>
#include <QTest>
#include <functional>

#include "qtestsupport/AlertRecorder.h"
#include "settings/Preferences.h"
#include "shell/SearchCenterController.h"
#include "toolkit/Alert.h"

namespace preftest {

// The control of that type whose accessible name is `name` (null when there is none).
template <typename Control>
Control* Named(QWidget* root, const QString& name) {
  for (Control* control : root->findChildren<Control*>())
    if (control->accessibleName() == name) return control;
  return nullptr;
}

// Alerts answered and noted instead of shown.
using qtestsupport::AlertRecorder;

// Opens the window as the shell does and answers its controller.
inline Preferences* Open() {
  SearchCenterController::sharedInstance()->getPreferences();
  return Preferences::openedPreferences();
}

// Closes the window (if open) and lets the controller go.
inline void CloseAndWait() {
  Preferences* preferences = Preferences::openedPreferences();
  if (!preferences) return;
  QPointer<Preferences> gone(preferences);
  preferences->window()->close();
  QTRY_VERIFY(gone.isNull());
}

}  // namespace preftest
