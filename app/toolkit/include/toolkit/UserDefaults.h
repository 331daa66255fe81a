// UserDefaults: the application's user defaults, NSUserDefaults-style, over bedrock's
// CPreferences, so that the application and the worker programs share one store (one
// property list per domain under $XDG_CONFIG_HOME/Quorval/).
//
// A read looks at the stored value first and then at the registered defaults (registered
// with registerDefaults, never written to disk). The typed getters answer as NSUserDefaults
// does: boolForKey reads a boolean or a number (non-zero is true), integerForKey and
// doubleForKey read a number or a boolean, stringForKey only a string; anything else, and a
// missing key, gives the zero value. arrayForKey and dictionaryForKey give nullopt for a
// value of another kind.
//
// Main thread only (the underlying store is safe for concurrent access, the registered
// defaults are not guarded).
#pragma once

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <string>

#include "bedrock/CPropertyList.h"

class CPreferences;

class UserDefaults {
public:
  // The application's own domain (ApplicationSetup::kApplicationDomain).
  static UserDefaults& standardUserDefaults();
  // The domain shared with the worker programs ("com.hvnsoft.QuorvalShared").
  static UserDefaults& sharedUserDefaults();

  explicit UserDefaults(const std::string& domain);
  ~UserDefaults();
  UserDefaults(const UserDefaults&) = delete;
  UserDefaults& operator=(const UserDefaults&) = delete;

  // Adds `defaults` to the registered defaults (a later registration of a key wins).
  void registerDefaults(const CPropertyList::Dictionary& defaults);

  std::optional<CPropertyList> objectForKey(const QString& key) const;
  bool boolForKey(const QString& key) const;
  int64_t integerForKey(const QString& key) const;
  double doubleForKey(const QString& key) const;
  QString stringForKey(const QString& key) const;
  std::optional<CPropertyList::Array> arrayForKey(const QString& key) const;
  // The strings of an array value (other elements are left out); empty when absent.
  QStringList stringArrayForKey(const QString& key) const;
  std::optional<CPropertyList::Dictionary> dictionaryForKey(const QString& key) const;

  // Each setter writes the domain's file at once; true when written.
  bool setObject(const QString& key, const CPropertyList& value);
  bool setBool(const QString& key, bool value);
  bool setInteger(const QString& key, int64_t value);
  bool setDouble(const QString& key, double value);
  bool setString(const QString& key, const QString& value);
  bool setStringArray(const QString& key, const QStringList& value);
  bool removeObjectForKey(const QString& key);

  // Re-reads the files at the next access (another process may have written them).
  bool synchronize();

  std::string domain() const;

private:
  std::unique_ptr<CPreferences> mPreferences;
  CPropertyList::Dictionary mRegistered;
};

// Conversions between Qt strings and the store's UTF-8 strings.
std::string ToStd(const QString& text);
QString FromStd(const std::string& text);
