/*
 * Reads and writes the settings of one domain through three layers: changes the writer still
 * holds, the file's values, and defaults registered in this object. Typed getters go through
 * objectForKey and convert what it finds; typed setters wrap their value and go through setObject,
 * which only queues it with the writer. A change is therefore readable at once, before it reaches
 * the disk.
 */
#include "toolkit/UserDefaults.h"

#include "bedrock/CPreferences.h"
#include "toolkit/ApplicationSetup.h"
#include "toolkit/UserDefaultsWriter.h"
#include "UserDefaultsFile.h"

std::string ToStd(const QString& text) { return text.toStdString(); }
QString FromStd(const std::string& text) { return QString::fromStdString(text); }

UserDefaults& UserDefaults::standardUserDefaults() {
  static UserDefaults sStandard(ApplicationSetup::kApplicationDomain);
  return sStandard;
}

UserDefaults& UserDefaults::sharedUserDefaults() {
  static UserDefaults sShared(CPreferences::kSharedDomain);
  return sShared;
}

// The file and writer are shared by all objects of the domain, whereas registered defaults belong
// to this object alone.
UserDefaults::UserDefaults(const std::string& domain)
    : mFile(UserDefaultsFile::forDomain(domain)), mWriter(UserDefaultsWriter::forDomain(domain)) {}

UserDefaults::~UserDefaults() = default;

std::string UserDefaults::domain() const { return mWriter->domain(); }

void UserDefaults::registerDefaults(const CPropertyList::Dictionary& defaults) {
  // A later registration replaces an earlier one for the same key. Nothing here goes to the file.
  for (const auto& [key, value] : defaults) mRegistered[key] = value;
}

std::optional<CPropertyList> UserDefaults::objectForKey(const QString& key) const {
  const std::string k = ToStd(key);
  // The outer optional says whether a change is pending, the inner one whether it sets or removes
  // the key. The writer must be asked before the file: it merges a written set into the file's
  // values before letting go of it, so the opposite order could miss a change in both places.
  std::optional<std::optional<CPropertyList>> held = mWriter->heldValue(k);
  if (held && *held) return *held;
  // A pending removal skips the file, which may still have the old value, and falls through to the
  // registered default.
  if (auto stored = held ? std::nullopt : mFile->value(k)) return stored;
  auto registered = mRegistered.find(k);
  if (registered != mRegistered.end()) return registered->second;
  return std::nullopt;
}

bool UserDefaults::boolForKey(const QString& key) const {
  auto value = objectForKey(key);
  if (!value) return false;
  if (auto b = value->AsBool()) return *b;
  if (auto r = value->AsReal()) return *r != 0;
  return false;
}

int64_t UserDefaults::integerForKey(const QString& key) const {
  auto value = objectForKey(key);
  if (!value) return 0;
  if (auto i = value->AsInteger()) return *i;
  // The cast drops the fraction, so a real of 2.9 that AsInteger does not take becomes 2.
  if (auto r = value->AsReal()) return int64_t(*r);
  if (auto b = value->AsBool()) return *b ? 1 : 0;
  return 0;
}

double UserDefaults::doubleForKey(const QString& key) const {
  auto value = objectForKey(key);
  if (!value) return 0;
  if (auto r = value->AsReal()) return *r;
  if (auto b = value->AsBool()) return *b ? 1 : 0;
  return 0;
}

QString UserDefaults::stringForKey(const QString& key) const {
  auto value = objectForKey(key);
  // A missing key and a value of another type both give a null string.
  if (!value || !value->AsString()) return QString();
  return FromStd(*value->AsString());
}

std::optional<CPropertyList::Array> UserDefaults::arrayForKey(const QString& key) const {
  auto value = objectForKey(key);
  if (!value || !value->AsArray()) return std::nullopt;
  return *value->AsArray();
}

QStringList UserDefaults::stringArrayForKey(const QString& key) const {
  QStringList list;
  if (auto array = arrayForKey(key))
    for (const auto& element : *array)
      if (element.AsString()) list << FromStd(*element.AsString());
  return list;
}

std::optional<CPropertyList::Dictionary> UserDefaults::dictionaryForKey(const QString& key) const {
  auto value = objectForKey(key);
  if (!value || !value->AsDictionary()) return std::nullopt;
  return *value->AsDictionary();
}

bool UserDefaults::setObject(const QString& key, const CPropertyList& value) {
  mWriter->change(ToStd(key), value);
  // True means the change was accepted, not that it was written; flush() reports whether writing
  // worked.
  return true;
}
bool UserDefaults::setBool(const QString& key, bool value) {
  return setObject(key, CPropertyList::Bool(value));
}
bool UserDefaults::setInteger(const QString& key, int64_t value) {
  return setObject(key, CPropertyList::Integer(value));
}
bool UserDefaults::setDouble(const QString& key, double value) {
  return setObject(key, CPropertyList::Real(value));
}
bool UserDefaults::setString(const QString& key, const QString& value) {
  return setObject(key, CPropertyList::String(ToStd(value)));
}
bool UserDefaults::setStringArray(const QString& key, const QStringList& value) {
  CPropertyList::Array array;
  for (const QString& s : value) array.push_back(CPropertyList::String(ToStd(s)));
  return setObject(key, CPropertyList::MakeArray(std::move(array)));
}
bool UserDefaults::removeObjectForKey(const QString& key) {
  const std::string k = ToStd(key);
  std::optional<std::optional<CPropertyList>> held = mWriter->heldValue(k);
  // A pending change decides over the file here too. A registered default is not affected, and is
  // what reads return after the removal.
  if (held ? !*held : !mFile->value(k)) return true;  // nothing to remove
  mWriter->change(k, std::nullopt);
  return true;
}
// Rereads the file only; pending changes stay pending and still win over what was read.
bool UserDefaults::synchronize() { return mFile->reload(); }
// Waits for a write under way, then writes what is still held on the calling thread.
bool UserDefaults::flush() { return mWriter->flush(); }
