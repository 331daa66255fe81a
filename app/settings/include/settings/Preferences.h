// Preferences: the one preferences window: a toolbar of panes, one pane shown at a time.
#pragma once

class Preferences {
public:
  // Installs the shell's preferences opener (called once by the application's main).
  static void installOpener();
};
