// QVPreferences: the application's preferences window controller (the class the shell opens
// by name); it adds nothing to Preferences yet.
#pragma once

#include "settings/Preferences.h"

class QVPreferences : public Preferences {
  Q_OBJECT
public:
  explicit QVPreferences(const QStringList& paneClassNames) : Preferences(paneClassNames) {}
};
