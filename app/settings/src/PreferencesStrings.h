// The strings tables of the preferences window and its panes.
#pragma once

#include <QCoreApplication>

struct PreferencesTr {
  Q_DECLARE_TR_FUNCTIONS(Preferences)
};

// Button titles of the default table ("OK", "Cancel").
inline QString DefaultButtonTitle(const char* english) {
  return QCoreApplication::translate("QPlatformTheme", english);
}
