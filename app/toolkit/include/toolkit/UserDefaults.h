// UserDefaults: the application's user defaults, NSUserDefaults-style, over bedrock's
// CPreferences, so that the application and the worker programs share one store (one
// property list per domain under $XDG_CONFIG_HOME/Quorval/).
//
// A read looks at the value held for writing first (a key removed there skips the file),
// then at the stored value and then at the registered defaults (registered with
// registerDefaults, never written to disk). The typed getters answer as NSUserDefaults
// does: boolForKey reads a boolean or a number (non-zero is true), integerForKey and
// doubleForKey read a number or a boolean, stringForKey only a string; anything else, and a
// missing key, gives the zero value. arrayForKey and dictionaryForKey give nullopt for a
// value of another kind.
//
// Writing: a setter holds the value in memory at once, where every UserDefaults of the domain
// in this process reads it first, and leaves the file to the domain's UserDefaultsWriter,
// which writes the changes of half a second together off the main thread. Another program
// sees a change once it is written: call flush() before handing the file to one.
//
// Reading never touches the disk: the stored values are the process's copy of the file,
// read again off the main thread when a file watcher says that another program changed it
// (UserDefaultsFile); a change by another program is seen a moment after it, or at once
// after synchronize().
//
// Main thread only (the underlying store and the writer are safe for concurrent access, the
// registered defaults are not guarded).
#pragma once

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <string>

#include "bedrock/CPropertyList.h"

class UserDefaultsFile;
class UserDefaultsWriter;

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

  // Each setter holds the value for the next write of the domain's file and answers true;
  // a failed write is logged, and its values stay held for the write after it.
  bool setObject(const QString& key, const CPropertyList& value);
  bool setBool(const QString& key, bool value);
  bool setInteger(const QString& key, int64_t value);
  bool setDouble(const QString& key, double value);
  bool setString(const QString& key, const QString& value);
  bool setStringArray(const QString& key, const QStringList& value);
  bool removeObjectForKey(const QString& key);

  // Reads the file again now, on the calling thread (another process may have written it
  // a moment ago); the values held for writing still come first. True when the file is
  // absent or reads as a property list.
  bool synchronize();
  // Writes the held values now, on the calling thread (for another program about to read the
  // file); true when the file holds them all.
  bool flush();
  // The domain's writer, shared by every UserDefaults of the domain (its `written` signal).
  UserDefaultsWriter& writer() const { return *mWriter; }

  std::string domain() const;

private:
  std::shared_ptr<UserDefaultsFile> mFile;
  std::shared_ptr<UserDefaultsWriter> mWriter;
  CPropertyList::Dictionary mRegistered;
};

// Conversions between Qt strings and the store's UTF-8 strings.
std::string ToStd(const QString& text);
QString FromStd(const std::string& text);
