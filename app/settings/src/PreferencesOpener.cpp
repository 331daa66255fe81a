// The shell's way into the preferences window.
#include <QMainWindow>

#include "settings/PreferencePaneFiles.h"
#include "settings/Preferences.h"
#include "shell/SearchCenterController.h"

namespace {
// Keeps no pointer to the window and asks Preferences for the open one each time, so closing does
// nothing when there is none.
class ShellPreferencesOpener : public PreferencesOpener {
public:
  void getPreferences() override { open(); }

  void closePreferences() override {
    if (Preferences* preferences = Preferences::openedPreferences()) preferences->window()->close();
  }

  // The pane must be switched to first, as it is what opens the list. A pane that is missing or of
  // another type leaves the window open with no list shown.
  void showBlacklist() override {
    Preferences* preferences = open();
    if (!preferences) return;
    if (auto* files = qobject_cast<PreferencePaneFiles*>(preferences->switchToPreferencePane("PreferencePaneFiles")))
      files->blackListOpen();
  }

private:
  static Preferences* open() {
    Preferences* preferences =
        Preferences::uniquePreferencesWithClassName("QVPreferences", Preferences::defaultPaneClassNames());
    if (!preferences) return nullptr;
    QMainWindow* window = preferences->window();
    window->show();
    window->raise();
    window->activateWindow();
    return preferences;
  }
};
}  // namespace

void Preferences::installOpener() {
  SearchCenterController::setPreferencesOpener(std::make_unique<ShellPreferencesOpener>());
}
