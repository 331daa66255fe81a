// CPreferences: the typed preference store. A domain ("com.hvnsoft.QuorvalShared", a
// program's own application domain, …) is one XML property-list file, "<domain>.plist" in
// the preferences folder ($XDG_CONFIG_HOME/Quorval, by default ~/.config/Quorval), whose
// root is a dictionary of keys. See CPropertyListXML for the file's text form.
//
// Reading: every read checks the file (inode, size, modification time) and parses it again
// when it changed, so a value written by another process is seen at the next read. A
// missing key, and a value of another kind than the getter asks for, read as absent
// (nullopt). A damaged file reads as empty, with one line on stderr each time it changes; it
// is left as it is until a write replaces it, and that write first keeps its text as
// "<domain>.plist.damaged" beside it.
//
// Writing: each Set/Remove (or Apply, for several keys at once) rewrites the domain's file at once: under an advisory lock on
// the folder (so that writers of several processes do not lose each other's keys), the
// current file is read, the change applied, the new text written to a temporary file in the
// same folder, flushed to disk (fsync), checked by parsing it back and renamed over the old
// file. A crash at any step leaves the old file or the new one, never a mix. Files are made
// with mode 0600 and the folder with 0700, since values may be enciphered secrets.
//
// Search list: an object reads its own domain, then each of its suites in the order they
// were added; the first domain that has the key gives the value (its kind is checked after
// that, as with one domain). Writes go to the object's own domain only.
//
// Safe for concurrent access: one process-wide CMutex guards the file caches and the
// search lists. Values are never logged.
//
// Errors: the constructor and AddSuite throw HierarchicalException "Pref" what 1 for a domain
// name that cannot be a file name (empty, ".", "..", a "/" or a NUL). Reads never throw.
// Writes report failure through their result (false, with a line on stderr) and then leave
// the stored value as it was.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "bedrock/CPropertyList.h"

class CPreferences {
public:
  // The preference domain that every Quorval program shares.
  static constexpr const char* kSharedDomain = "com.hvnsoft.QuorvalShared";

  // The preferences of `domain`, with no suites. Throws "Pref" 1 for a bad name.
  explicit CPreferences(std::string domain);

  // The program's own application preferences, one object per process. Its domain is the
  // one given to SetApplicationDomain before the first call, else "com.hvnsoft." followed by
  // the program's file name.
  static CPreferences& Application();
  // Names the application domain; effective only before the first Application() call.
  // Throws "Pref" 1 for a bad name.
  static void SetApplicationDomain(const std::string& domain);

  const std::string& Domain() const { return mDomain; }

  // Appends `domain` to the search list unless it is already there or is this object's own
  // domain. Throws "Pref" 1 for a bad name.
  void AddSuite(const std::string& domain);
  void RemoveSuite(const std::string& domain);
  std::vector<std::string> Suites() const;

  // The value of `key` of any kind, through the search list.
  std::optional<CPropertyList> Copy(const std::string& key) const;
  std::optional<bool> GetBool(const std::string& key) const;
  std::optional<int64_t> GetInteger(const std::string& key) const;
  std::optional<double> GetReal(const std::string& key) const;  // a real or an integer
  std::optional<std::string> GetString(const std::string& key) const;
  std::optional<CPropertyList::Data> GetData(const std::string& key) const;
  std::optional<CPropertyList::Date> GetDate(const std::string& key) const;
  std::optional<CPropertyList::Array> GetArray(const std::string& key) const;
  std::optional<CPropertyList::Dictionary> GetDictionary(const std::string& key) const;
  // The keys of the object's own domain, sorted.
  std::vector<std::string> Keys() const;
  // Every key of the object's own domain with its value, as one reading of the file.
  CPropertyList::Dictionary Values() const;

  // Stores `value` under `key` in the own domain and writes the file; true when written.
  bool Set(const std::string& key, const CPropertyList& value);
  bool SetBool(const std::string& key, bool value) { return Set(key, CPropertyList::Bool(value)); }
  bool SetInteger(const std::string& key, int64_t value) { return Set(key, CPropertyList::Integer(value)); }
  bool SetReal(const std::string& key, double value) { return Set(key, CPropertyList::Real(value)); }
  bool SetString(const std::string& key, const std::string& value) {
    return Set(key, CPropertyList::String(value));
  }
  bool SetData(const std::string& key, const void* bytes, size_t length) {
    return Set(key, CPropertyList::MakeData(bytes, length));
  }
  bool SetDate(const std::string& key, CPropertyList::Date value) {
    return Set(key, CPropertyList::MakeDate(value));
  }
  // Removes `key` from the own domain; true when the file no longer holds it.
  bool Remove(const std::string& key);

  // Several keys changed in one write of the own domain's file: a key with a value is stored,
  // a key with nullopt removed. True when written (an empty set writes nothing); on failure
  // the file keeps every key as it was.
  using Changes = std::map<std::string, std::optional<CPropertyList>>;
  bool Apply(const Changes& changes);

  // Forgets what was cached, so the next read parses the files again. True when the own
  // domain's file is absent or reads as a property list.
  bool Synchronize();

  // The folder of the preference files, and the file of a domain.
  static std::string FolderPath();
  std::string FilePath() const;

  // Test hook: called with the temporary file's path after it was written and flushed and
  // before it is renamed over the domain's file; null removes it.
  static void SetBeforeRenameHookForTest(std::function<void(const std::string& tempPath)> hook);
  // Test hook: called with a preference file's path each time the store looks at the file on
  // disk (its stat before a read, its reading, the read before a write); null removes it.
  // Called with the store's lock held: it must not call CPreferences.
  static void SetFileCheckHookForTest(std::function<void(const std::string& path)> hook);

private:
  std::string mDomain;
  std::vector<std::string> mSuites;  // guarded by the store's mutex
};
