// ShellPaths: where the application keeps its files (the main index, the engine's settings,
// the engine log) and where its helper programs lie. Static only; safe from any thread
// except setHelperProgramFolder, which is meant for start-up and tests.
#pragma once

#include <QString>

class ShellPaths {
public:
  // "$XDG_DATA_HOME/Quorval/Main Index.qvindex" ("Index.qvindex" for version 1); makes the
  // folder when missing.
  static QString getMainIndexPathForQVVersion(int version);
  // The engine's settings file: "com.hvnsoft.Quorval.prefs" in the preferences folder (made
  // when missing).
  static QString searchCenterSettingsPath();
  // The engine log: "$XDG_DATA_HOME/Quorval/Quorval Personal.log".
  static QString logPath();
  // The application's own folders ("Quorval") in the preferences and data containers; not made.
  static QString preferencesFolder();
  static QString dataFolder();
  // Where the helper programs lie (default: beside this executable).
  static void setHelperProgramFolder(const QString& folder);
  static QString helperProgramPath(const char* program);
};
