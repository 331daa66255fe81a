// SoftwareUpdater: the settings of the version checker, kept in the user defaults where the
// checker reads them. The application only checks for new versions (installing them is the
// package manager's), so there is nothing about downloading or about the machine here.
// Main thread only.
#pragma once

class UserDefaults;

class SoftwareUpdater {
public:
  // The keys, in one place.
  static constexpr const char* kAutomaticChecksKey = "VersionCheckingAutomatic";
  static constexpr const char* kBetaVersionsKey = "VersionCheckingBeta";
  // Stored by earlier versions: NO switched the checks off.
  static constexpr const char* kLegacyEnabledKey = "VersionCheckingEnabled";

  explicit SoftwareUpdater(UserDefaults& defaults);

  bool automaticallyChecksForUpdates() const;
  void setAutomaticallyChecksForUpdates(bool check);
  bool checksBetaVersions() const;
  void setChecksBetaVersions(bool beta);

  // Carries the earlier versions' switch over: when the legacy key exists, a NO there turns
  // the automatic checks off; the key is then removed.
  void setupVersionChecking();

private:
  UserDefaults& mDefaults;
};
