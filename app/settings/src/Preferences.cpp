#include "settings/Preferences.h"

void Preferences::installOpener() {}
