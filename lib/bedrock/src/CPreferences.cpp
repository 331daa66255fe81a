/*
 * Reads and writes the keys of one preference domain through the shared CPreferencesStore. The
 * typed getters go through Copy, which looks in mDomain first and then in the suites in the order
 * they were added, while writes go to mDomain alone. The store's mutex is held while its cache is
 * used, and it also guards mSuites and sApplicationDomain. SetApplicationDomain has to run before
 * the first call of Application, which picks its domain once.
 */
#include "bedrock/CPreferences.h"

#include <errno.h>  // program_invocation_short_name

#include <algorithm>

#include "CPreferencesStore.h"
#include "bedrock/StMutexLocker.h"
#include "toolbelt/ErrorClasses.h"

namespace {

std::string sApplicationDomain;  // guarded by the store's mutex

// Throws kBadDomain for a name the store cannot use. Callers run it before they take the mutex or
// change a list.
void CheckDomain(const std::string& domain) {
  if (!CPreferencesStore::IsValidDomain(domain))
    throw HierarchicalException(PreferencesErrors::kClass, PreferencesErrors::kBadDomain,
                                PreferencesErrors::kOnly, 0, domain);
}

// The value of `key` through the search list `domains`. REQUIRES: the store's mutex held.
const CPropertyList* Find(CPreferencesStore& store, const std::string& own, const std::vector<std::string>& suites,
                          const std::string& key) {
  // The result points into the store's cache, so the caller must copy it before releasing the
  // mutex or calling the store again. The first domain that has the key wins, whatever the type of
  // its value.
  const CPropertyList::Dictionary* values = &store.Read(own);
  if (auto it = values->find(key); it != values->end()) return &it->second;
  for (const std::string& suite : suites) {
    values = &store.Read(suite);
    if (auto it = values->find(key); it != values->end()) return &it->second;
  }
  return nullptr;
}

}  // namespace

// The check reads mDomain because the parameter has already been moved from.
CPreferences::CPreferences(std::string domain) : mDomain(std::move(domain)) { CheckDomain(mDomain); }

void CPreferences::SetApplicationDomain(const std::string& domain) {
  CheckDomain(domain);
  StMutexLocker locker(CPreferencesStore::Shared().Mutex());
  sApplicationDomain = domain;
}

CPreferences& CPreferences::Application() {
  // The static's initialiser runs once even when several threads call at the same time; later
  // calls return the same object.
  static CPreferences* sApplication = [] {
    std::string domain;
    {
      StMutexLocker locker(CPreferencesStore::Shared().Mutex());
      domain = sApplicationDomain;
    }
    if (domain.empty()) domain = std::string("com.hvnsoft.") + program_invocation_short_name;
    // The program name can make the domain too long: the prefix has 12 characters, so a name of
    // 189 gives 201, over the limit of 200. The fixed name keeps the constructor from throwing.
    if (!CPreferencesStore::IsValidDomain(domain)) domain = "com.hvnsoft.QuorvalProgram";
    return new CPreferences(domain);  // never destroyed: usable at exit
  }();
  return *sApplication;
}

void CPreferences::AddSuite(const std::string& domain) {
  CheckDomain(domain);
  StMutexLocker locker(CPreferencesStore::Shared().Mutex());
  // Find already searches mDomain first, so listing it again would be useless. A suite that is
  // already listed keeps its place in the order.
  if (domain != mDomain && std::find(mSuites.begin(), mSuites.end(), domain) == mSuites.end())
    mSuites.push_back(domain);
}

void CPreferences::RemoveSuite(const std::string& domain) {
  StMutexLocker locker(CPreferencesStore::Shared().Mutex());
  mSuites.erase(std::remove(mSuites.begin(), mSuites.end(), domain), mSuites.end());
}

std::vector<std::string> CPreferences::Suites() const {
  StMutexLocker locker(CPreferencesStore::Shared().Mutex());
  return mSuites;
}

// Returns a copy, since another thread may change the cached value once the mutex is released.
std::optional<CPropertyList> CPreferences::Copy(const std::string& key) const {
  CPreferencesStore& store = CPreferencesStore::Shared();
  StMutexLocker locker(store.Mutex());
  if (const CPropertyList* value = Find(store, mDomain, mSuites, key)) return *value;
  return std::nullopt;
}

// A value found in mDomain for which AsBool gives nothing yields nullopt; the suites are not
// searched for a better one. The other typed getters behave alike.
std::optional<bool> CPreferences::GetBool(const std::string& key) const {
  std::optional<CPropertyList> value = Copy(key);
  return value ? value->AsBool() : std::nullopt;
}

std::optional<int64_t> CPreferences::GetInteger(const std::string& key) const {
  std::optional<CPropertyList> value = Copy(key);
  return value ? value->AsInteger() : std::nullopt;
}

std::optional<double> CPreferences::GetReal(const std::string& key) const {
  std::optional<CPropertyList> value = Copy(key);
  return value ? value->AsReal() : std::nullopt;
}

std::optional<std::string> CPreferences::GetString(const std::string& key) const {
  std::optional<CPropertyList> value = Copy(key);
  if (value && value->AsString()) return *value->AsString();
  return std::nullopt;
}

std::optional<CPropertyList::Data> CPreferences::GetData(const std::string& key) const {
  std::optional<CPropertyList> value = Copy(key);
  if (value && value->AsData()) return *value->AsData();
  return std::nullopt;
}

std::optional<CPropertyList::Date> CPreferences::GetDate(const std::string& key) const {
  std::optional<CPropertyList> value = Copy(key);
  return value ? value->AsDate() : std::nullopt;
}

std::optional<CPropertyList::Array> CPreferences::GetArray(const std::string& key) const {
  std::optional<CPropertyList> value = Copy(key);
  if (value && value->AsArray()) return *value->AsArray();
  return std::nullopt;
}

std::optional<CPropertyList::Dictionary> CPreferences::GetDictionary(const std::string& key) const {
  std::optional<CPropertyList> value = Copy(key);
  if (value && value->AsDictionary()) return *value->AsDictionary();
  return std::nullopt;
}

// Lists mDomain's own keys, so a key that Copy finds in a suite may be missing here.
std::vector<std::string> CPreferences::Keys() const {
  CPreferencesStore& store = CPreferencesStore::Shared();
  StMutexLocker locker(store.Mutex());
  std::vector<std::string> keys;
  for (const auto& [key, value] : store.Read(mDomain)) keys.push_back(key);
  return keys;
}

CPropertyList::Dictionary CPreferences::Values() const {
  CPreferencesStore& store = CPreferencesStore::Shared();
  StMutexLocker locker(store.Mutex());
  return store.Read(mDomain);
}

bool CPreferences::Set(const std::string& key, const CPropertyList& value) {
  CPreferencesStore& store = CPreferencesStore::Shared();
  StMutexLocker locker(store.Mutex());
  return store.Update(mDomain, [&](CPropertyList::Dictionary& values) { values.insert_or_assign(key, value); });
}

bool CPreferences::Remove(const std::string& key) {
  CPreferencesStore& store = CPreferencesStore::Shared();
  StMutexLocker locker(store.Mutex());
  // An absent key counts as removed, without a rewrite of the file. After a removal, Copy may
  // still find the key in a suite.
  if (store.Read(mDomain).count(key) == 0) return true;
  return store.Update(mDomain, [&](CPropertyList::Dictionary& values) { values.erase(key); });
}

// Makes the changes in a single Update, so the file gets them together or not at all. An entry
// without a value erases its key.
bool CPreferences::Apply(const Changes& changes) {
  if (changes.empty()) return true;
  CPreferencesStore& store = CPreferencesStore::Shared();
  StMutexLocker locker(store.Mutex());
  return store.Update(mDomain, [&](CPropertyList::Dictionary& values) {
    for (const auto& [key, value] : changes) {
      if (value) values.insert_or_assign(key, *value);
      else values.erase(key);
    }
  });
}

// Writes have already reached the file when Set, Remove or Apply returns true, so there is nothing
// to flush; this drops the cache and reads the file again.
bool CPreferences::Synchronize() {
  CPreferencesStore& store = CPreferencesStore::Shared();
  StMutexLocker locker(store.Mutex());
  return store.Forget(mDomain);
}

std::string CPreferences::FolderPath() { return CPreferencesStore::FolderPath(); }

std::string CPreferences::FilePath() const { return CPreferencesStore::FilePath(mDomain); }

// The hook is called inside Update, with the store's mutex and the folder lock held.
void CPreferences::SetBeforeRenameHookForTest(std::function<void(const std::string& tempPath)> hook) {
  CPreferencesStore& store = CPreferencesStore::Shared();
  StMutexLocker locker(store.Mutex());
  store.mBeforeRenameHook = std::move(hook);
}

void CPreferences::SetFileCheckHookForTest(std::function<void(const std::string& path)> hook) {
  CPreferencesStore& store = CPreferencesStore::Shared();
  StMutexLocker locker(store.Mutex());
  store.mFileCheckHook = std::move(hook);
}
