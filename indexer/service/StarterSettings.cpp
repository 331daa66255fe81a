#include "StarterSettings.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "bedrock/CBasicFileSpec.h"
#include "bedrock/CCryptoServices.h"
#include "bedrock/CFileSpec.h"
#include "bedrock/CRandomServices.h"
#include "bedrock/StMutexLocker.h"
#include "toolbelt/HierarchicalException.h"

namespace {
constexpr const char kDefaultSourceName[] = "Main Index.qvindex";
}

StarterSettings::StarterSettings()
    : mSourceIDHighBits(CRandomServices::GetRandomServices().GetRandomUInt32() & 0xFFFF0000u) {}

bool StarterSettings::GetSettingsSpec(const char* name, CFileSpec& spec) {
  const CFileSpec folder(CBasicFileSpec::kUserAppSupport, "Quorval");
  if (!folder.IsFolder()) {
    std::error_code error;
    std::filesystem::create_directories(folder.GetFullPath(), error);
    if (error) throw HierarchicalException(FourCC("file"), 2, 1, error.value(), folder.GetFullPath());
  }
  {
    StMutexLocker lock(mFolderMutex);
    if (mSettingsFolderPath.empty()) mSettingsFolderPath = folder.GetFullPath();
  }
  spec = CFileSpec(folder, name ? name : "");
  return spec.Exists();
}

void StarterSettings::ReadStarterSettings() {
  if (!mSources.empty()) return;
  CFileSpec spec("");
  GetSettingsSpec(kDefaultSourceName, spec);
  Source source;
  mSourceIDCounter += 1;
  source.ID = int32_t(uint32_t(mSourceIDCounter) | mSourceIDHighBits);
  source.Path = spec.GetFullPath();
  mSources.push_back(std::move(source));
}

StarterSettings::Source* StarterSettings::SearchSourceWithPath(const std::string& path) {
  for (auto& source : mSources) {
    if (source.Path == path) return &source;
  }
  return nullptr;
}

StarterSettings::Source* StarterSettings::SearchSourceWithID(int32_t id) {
  for (auto& source : mSources) {
    if (source.ID == id) return &source;
  }
  return nullptr;
}

bool StarterSettings::HasAdminUsersDefined() const {
  return std::any_of(mUsers.begin(), mUsers.end(), [](const User& u) { return u.Admin; });
}

bool StarterSettings::HasUsersDefinedForSource(const std::string& path) {
  const Source* source = SearchSourceWithPath(path);
  return source && !source->UserIDs.empty();
}

bool StarterSettings::HasAnonymousLoginForSource(const std::string& path) {
  const Source* source = SearchSourceWithPath(path);
  return source && source->AnonymousLogin;
}

bool StarterSettings::UserAllowedForSource(const std::string& userName,
                                           const std::string& path) {
  const Source* source = SearchSourceWithPath(path);
  if (!source || !source->Shared) return false;
  for (const auto& user : mUsers) {
    if (user.Name != userName) continue;
    if (std::find(source->UserIDs.begin(), source->UserIDs.end(), user.ID) !=
        source->UserIDs.end()) {
      return true;
    }
  }
  return false;
}

bool StarterSettings::AllowsRemoteConnectionForSource(int32_t id) {
  const Source* source = SearchSourceWithID(id);
  if (!source) return false;
  if (source->Shared) return true;
  return std::any_of(mUsers.begin(), mUsers.end(),
                     [](const User& u) { return u.Admin && u.RemoteAdmin; });
}

bool StarterSettings::ProofMatches(const std::string& proof, const std::string& storedHash,
                                   const std::string& challenge) {
  return !storedHash.empty() && CCryptoServices::VerifyLoginDigest(proof, storedHash, challenge);
}

bool StarterSettings::VerifyAnonymousPasswordForSource(const std::string& proof,
                                                       const std::string& challenge,
                                                       const std::string& path) {
  const Source* source = SearchSourceWithPath(path);
  if (!source || !source->AnonymousLogin) return false;
  // Both candidates are always tried, so the time does not tell which one matched.
  const bool current = ProofMatches(proof, source->AnonymousPasswordHash, challenge);
  const bool previous = ProofMatches(proof, source->PreviousAnonymousPasswordHash, challenge);
  return current || previous;
}

bool StarterSettings::VerifyAnonymousPasswordForAnySource(const std::string& proof,
                                                          const std::string& challenge) {
  for (const auto& source : mSources) {
    if (VerifyAnonymousPasswordForSource(proof, challenge, source.Path)) return true;
  }
  return false;
}

void StarterSettings::AuthenticateUserAndPassword(const std::string& userName,
                                                  const std::string& proof,
                                                  const std::string& challenge,
                                                  bool peerIsLocal, bool& logged, bool& admin) {
  logged = false;
  admin = false;
  for (const auto& user : mUsers) {
    if (user.Name != userName) continue;
    const bool current = ProofMatches(proof, user.PasswordHash, challenge);
    const bool previous = ProofMatches(proof, user.PreviousPasswordHash, challenge);
    if (current || previous) {
      logged = true;
      admin = user.Admin && (peerIsLocal || user.RemoteAdmin);
      return;
    }
  }
}

void StarterSettings::VerifyLoginForSource(const std::string& userName, const std::string& proof,
                                           const std::string& challenge,
                                           const std::string& clientLocalKey,
                                           const std::string& expectedLocalKey,
                                           const std::string& path, bool peerIsLocal,
                                           bool adminRequested, bool& logged, bool& admin,
                                           bool& allowed) {
  logged = admin = allowed = false;
  if (peerIsLocal && !expectedLocalKey.empty() &&
      CCryptoServices::ConstantTimeEquals(clientLocalKey, expectedLocalKey)) {
    logged = admin = allowed = true;
    return;
  }
  if (!peerIsLocal && challenge.empty()) return;
  if (path.empty()) {
    if (!userName.empty()) {
      AuthenticateUserAndPassword(userName, proof, challenge, peerIsLocal, logged, admin);
      allowed = logged;
    } else {
      logged = allowed = VerifyAnonymousPasswordForAnySource(proof, challenge);
    }
    return;
  }
  if (userName.empty()) {
    logged = allowed = VerifyAnonymousPasswordForSource(proof, challenge, path);
    return;
  }
  AuthenticateUserAndPassword(userName, proof, challenge, peerIsLocal, logged, admin);
  if (logged) allowed = (adminRequested && admin) || UserAllowedForSource(userName, path);
}
