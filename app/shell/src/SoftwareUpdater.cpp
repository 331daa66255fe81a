/*
 * Reads and writes the choices for update checks directly in UserDefaults, with no copy kept here,
 * and converts the older setting.
 */
#include "shell/SoftwareUpdater.h"

#include "toolkit/UserDefaults.h"

SoftwareUpdater::SoftwareUpdater(UserDefaults& defaults) : mDefaults(defaults) {}

bool SoftwareUpdater::automaticallyChecksForUpdates() const { return mDefaults.boolForKey(kAutomaticChecksKey); }

void SoftwareUpdater::setAutomaticallyChecksForUpdates(bool check) { mDefaults.setBool(kAutomaticChecksKey, check); }

bool SoftwareUpdater::checksBetaVersions() const { return mDefaults.boolForKey(kBetaVersionsKey); }

void SoftwareUpdater::setChecksBetaVersions(bool beta) { mDefaults.setBool(kBetaVersionsKey, beta); }

void SoftwareUpdater::setupVersionChecking() {
  if (!mDefaults.objectForKey(kLegacyEnabledKey)) return;
  // Only an old "off" is carried over; an old "on" leaves the current choice alone. Removing the
  // key afterwards makes this happen once, so it can't override a later choice.
  if (!mDefaults.boolForKey(kLegacyEnabledKey)) setAutomaticallyChecksForUpdates(false);
  mDefaults.removeObjectForKey(kLegacyEnabledKey);
}
