/*
 * Stores the Preferences pointer and deletes the pane's view on destruction.
 */
#include "settings/PreferencePane.h"

PreferencePane::PreferencePane(Preferences* preferences) : mPreferences(preferences) {}

PreferencePane::~PreferencePane() { delete mView; }
