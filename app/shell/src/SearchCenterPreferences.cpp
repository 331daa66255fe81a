// SearchCenterController: the preferences window and the blacklist notice.
#include <QCoreApplication>

#include "shell/SearchCenterController.h"
#include "toolkit/ModernRunAlertPanel.h"
#include "toolkit/ToolkitStrings.h"

namespace {
std::unique_ptr<PreferencesOpener> sPreferencesOpener;

QString Tr(const char* key) { return QCoreApplication::translate("Blacklist", key); }
}  // namespace

void SearchCenterController::setPreferencesOpener(std::unique_ptr<PreferencesOpener> opener) {
  sPreferencesOpener = std::move(opener);
}

void SearchCenterController::getPreferences() {
  if (sPreferencesOpener) sPreferencesOpener->getPreferences();
}

void SearchCenterController::closePreferences() {
  if (sPreferencesOpener) sPreferencesOpener->closePreferences();
}

void SearchCenterController::blacklistUpdated() {
  // The gears of every window report the same change while the notice is up: one notice.
  if (mBlacklistAlertShown) return;
  mBlacklistAlertShown = true;
  const int answer = ModernRunAlertPanel(
      Tr("Some files have not been indexed"),
      Tr("The files that have caused troubles to the indexer have been added to the blacklist. "
         "Quorval will ignore them."),
      LocalizableTr::tr("OK"), Tr("View Blacklist…"));
  mBlacklistAlertShown = false;
  if (answer == 0 && sPreferencesOpener) sPreferencesOpener->showBlacklist();
}
