// VersionChecker: version texts as numbers. A version value (64-bit) holds the major number
// in bits 32 and up, the minor in bits 24-31, the fix in bits 16-23, the stage in bits 8-15
// (1 alpha, 2 beta, 3 release) and the stage number in bits 0-7, so that values compare as
// versions do ("8.6a1" < "8.6b1" < "8.6"). Also the parts of a version text and whether the
// running version is a test version. Pure functions; safe for concurrent access.
#pragma once

#include <QString>
#include <cstdint>

class VersionChecker {
public:
  enum Stage { kAlpha = 1, kBeta = 2, kRelease = 3 };

  // Spaces removed; "a" (else "b") starts the stage number and ends the numbers; major
  // before the first ".", minor after it, fix after a second "." (0 when absent). 0 for an
  // empty text.
  static uint64_t getValueFromVersion(const QString& version);
  static uint32_t getMajorVersionFromValue(uint64_t value) { return uint32_t(value >> 32); }
  static uint32_t getMinorVersionFromValue(uint64_t value) { return (value >> 24) & 0xff; }
  static uint32_t getFixVersionFromValue(uint64_t value) { return (value >> 16) & 0xff; }
  static uint32_t getStageVersionFromValue(uint64_t value) { return (value >> 8) & 0xff; }
  static uint32_t getSubStageVersionFromValue(uint64_t value) { return value & 0xff; }

  // The parts of a version text as written ("8.6b3": 8, 6, 0, "b", 3); a part that is not
  // there is 0 or empty.
  struct Parts {
    int major = 0, minor = 0, bugFix = 0;
    QString cycle;
    int cycleRelease = 0;
  };
  static Parts version(const QString& text);

  // Whether the running version (the application's version text) is a beta ("b"), alpha
  // ("a") or development ("d") version, for the kinds asked.
  static bool currentAppVersionIsBeta(bool beta, bool alpha, bool development);
  static bool versionIsBeta(const QString& version, bool beta, bool alpha, bool development);

  // The feed of new versions: `feed` as given, or its beta feed ("…_appcast" becomes
  // "…_beta_appcast"; the last eight characters are replaced whatever they are) for a test
  // version or when beta versions are asked for; "_tmp" appended when `temporary`.
  static QString feedAddress(const QString& feed, bool testVersion, bool betaVersions, bool temporary);
};
