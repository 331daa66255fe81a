// The strings table of the preferences window and its panes (button titles such as "Cancel"
// come from the default table, LocalizableTr).
#pragma once

#include <QCoreApplication>

struct PreferencesTr {
  Q_DECLARE_TR_FUNCTIONS(Preferences)
};
