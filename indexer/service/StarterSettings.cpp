/*
 * Loads the access settings into users and sources held in memory, then decides logins from that
 * model without going back to the file. A refresh compares the file's stamp with the last one
 * applied, parses the file and merges it: users are replaced, sources are matched by path.
 * Permission questions look up a source by path or ID and treat an unknown one as a refusal. The
 * login decision tries the local key first, then the password proof, then the right to the source.
 * Until the first refresh the model is empty, so password logins fail.
 */
#include "service/StarterSettings.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "bedrock/CBasicFileSpec.h"
#include "bedrock/CCryptoServices.h"
#include "bedrock/CFileSpec.h"
#include "bedrock/CRandomServices.h"
#include "bedrock/StMutexLocker.h"
#include "common/StarterSettingsVocabulary.h"
#include "quorvalopen/XMLHelper.h"
#include "quorvalopen/XMLTree.h"
#include "toolbelt/ErrorClasses.h"

namespace {
constexpr const char kDefaultSourceName[] = "Main Index.qvindex";
constexpr const char kSettingsFileName[] = "Quorval Starter Settings.qvsstg";
// 4 MiB (4,194,304 bytes); a larger file is not read and leaves the model as it is.
constexpr size_t kMaxSettingsFileBytes = size_t(4) << 20;

using namespace StarterSettingsVocabulary;

// The range is checked before the cast to 16 bits: 70000 gives 0 instead of wrapping to 4464.
uint16_t ReadPort(mxml_node_t* node, const char* name) {
  int32_t value = 0;
  XMLHelper::GetInt(node, name, value);
  return value > 0 && value <= 65535 ? uint16_t(value) : 0;
}

// T is deduced from both arguments, so they must have exactly the same type: clearing a string
// takes std::string(), not a literal.
template <typename T>
void Assign(T& field, const T& value) {
  if (!(field == value)) field = value;  // unchanged fields are not written (see header)
}
}  // namespace

// The random part fills the upper 16 bits and NewSourceID counts in the lower 16, so a high part
// of 0xABCD0000 gives 0xABCD0001 as its first ID.
StarterSettings::StarterSettings()
    : mSourceIDHighBits(CRandomServices::GetRandomServices().GetRandomUInt32() & 0xFFFF0000u) {}

// Fills spec whether or not the file exists, so a caller may ignore the result when it needs just
// the path.
bool StarterSettings::GetSettingsSpec(const char* name, CFileSpec& spec) {
  const CFileSpec folder(CBasicFileSpec::kUserAppSupport, "Quorval");
  if (!folder.IsFolder()) {
    std::error_code error;
    std::filesystem::create_directories(folder.GetFullPath(), error);
    if (error) throw HierarchicalException(kFileErrorClass, WatchErrors::kListFolder, WatchErrors::kInit, error.value(), folder.GetFullPath());
  }
  {
    // Both the indexer thread and the watcher thread come through here; the first one sets the
    // path and later calls leave the string untouched.
    StMutexLocker lock(mFolderMutex);
    if (mSettingsFolderPath.empty()) mSettingsFolderPath = folder.GetFullPath();
  }
  spec = CFileSpec(folder, name ? name : "");
  return spec.Exists();
}

int32_t StarterSettings::NewSourceID() {
  mSourceIDCounter += 1;
  return int32_t(uint32_t(mSourceIDCounter) | mSourceIDHighBits);
}

void StarterSettings::ReadStarterSettings() {
  CFileSpec file("");
  if (GetSettingsSpec(kSettingsFileName, file)) {
    struct stat info {};
    // The stamp is taken before the file is read: a write that lands during the reading gives a
    // different stamp next time and causes another reading. A failed stat leaves size at -1, which
    // the test below rejects.
    FileStamp stamp;
    if (::stat(file.GetFullPath().c_str(), &info) == 0) {
      stamp = {info.st_dev, info.st_ino, info.st_size,
               (long long)info.st_mtim.tv_sec * 1000000000LL + info.st_mtim.tv_nsec};
    }
    if (!(stamp == mFileStamp) && stamp.size >= 0 && size_t(stamp.size) <= kMaxSettingsFileBytes) {
      std::ifstream in(file.GetFullPath(), std::ios::binary);
      const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      XMLTree root = AdoptXMLTree(XMLHelper::LoadXMLText(text));
      // A file caught half-written or damaged is read again at its next change.
      if (in.good() || in.eof()) {
        // The stamp is stored just for a file that was applied; a rejected one is tried again at
        // the next call, even if it has not changed.
        if (ApplySettingsFile(root.get())) mFileStamp = stamp;
      }
    }
  }
  // Sources are not removed, so the default one is added at most once, and it stays in the model
  // when a later file lists others.
  if (!mSources.empty()) return;
  CFileSpec spec("");
  GetSettingsSpec(kDefaultSourceName, spec);
  Source source;
  source.ID = NewSourceID();
  source.Path = spec.GetFullPath();
  mSources.push_back(std::move(source));
}

bool StarterSettings::ApplySettingsFile(mxml_node_t* root) {
  // Checked before anything is assigned, so a file with the wrong root element leaves the whole
  // model unchanged.
  if (!root || !mxmlGetElement(root) || std::string(mxmlGetElement(root)) != kRoot) return false;
  bool keepIdentity = false;
  XMLHelper::GetBool(root, kKeepProcessIdentity, keepIdentity);
  // Goes through a local that starts as false, so a setting dropped from the file returns to false
  // instead of keeping its last value.
  mKeepProcessIdentity = keepIdentity;
  mFirstQueryPort = ReadPort(root, kFirstQueryPort);
  mLastQueryPort = ReadPort(root, kLastQueryPort);

  std::vector<User> users;
  for (mxml_node_t* node = XMLHelper::GetElement(root, kUser); node;
       node = XMLHelper::GetNextTwinElement(node)) {
    User user;
    XMLHelper::GetInt(node, kID, user.ID);
    XMLHelper::GetString(node, kName, user.Name);
    XMLHelper::GetString(node, kPasswordHash, user.PasswordHash, true);
    XMLHelper::GetString(node, kPreviousPasswordHash, user.PreviousPasswordHash, true);
    XMLHelper::GetBool(node, kAdmin, user.Admin);
    XMLHelper::GetBool(node, kRemoteAdmin, user.RemoteAdmin);
    users.push_back(std::move(user));
  }
  mUsers = std::move(users);

  // Addresses of the sources met in this file. They survive the push_back calls below because
  // appending to a deque does not move its elements; a vector would break this.
  std::vector<Source*> seen;
  for (mxml_node_t* node = XMLHelper::GetElement(root, kSource); node;
       node = XMLHelper::GetNextTwinElement(node)) {
    Source read;
    XMLHelper::GetString(node, kPath, read.Path);
    // The path is the key for merging, so an entry without one cannot be matched and is skipped.
    if (read.Path.empty()) continue;
    XMLHelper::GetInt(node, kID, read.ID);
    for (mxml_node_t* id = XMLHelper::GetElement(node, kUserID); id;
         id = XMLHelper::GetNextTwinElement(id)) {
      int32_t value = 0;
      // An entry without a readable number is dropped; otherwise it would grant access to user ID
      // 0.
      if (XMLHelper::GetInt(id, nullptr, value)) read.UserIDs.push_back(value);
    }
    XMLHelper::GetBool(node, kAnonymousLogin, read.AnonymousLogin);
    XMLHelper::GetString(node, kAnonymousPasswordHash, read.AnonymousPasswordHash, true);
    XMLHelper::GetString(node, kPreviousAnonymousPasswordHash, read.PreviousAnonymousPasswordHash, true);
    XMLHelper::GetBool(node, kShared, read.Shared);
    XMLHelper::GetString(node, kSharedRoot, read.SharedRoot);
    XMLHelper::GetString(node, kSharedVolumeName, read.SharedVolumeName);
    XMLHelper::GetString(node, kSharedVolumeURL, read.SharedVolumeURL);
    XMLHelper::GetBool(node, kKeepRunning, read.KeepRunning);
    // Looks in the model being updated, so a path listed twice in the file ends as one source with
    // the values of its last entry.
    Source* source = SearchSourceWithPath(read.Path);
    if (!source) {
      if (read.ID == 0) read.ID = NewSourceID();
      mSources.push_back(read);
      seen.push_back(&mSources.back());
      continue;
    }
    // An entry without an ID keeps the one the source already has, so IDs that were generated here
    // stay stable over refreshes.
    if (read.ID != 0) Assign(source->ID, read.ID);
    Assign(source->UserIDs, read.UserIDs);
    Assign(source->AnonymousLogin, read.AnonymousLogin);
    Assign(source->AnonymousPasswordHash, read.AnonymousPasswordHash);
    Assign(source->PreviousAnonymousPasswordHash, read.PreviousAnonymousPasswordHash);
    Assign(source->Shared, read.Shared);
    Assign(source->SharedRoot, read.SharedRoot);
    Assign(source->SharedVolumeName, read.SharedVolumeName);
    Assign(source->SharedVolumeURL, read.SharedVolumeURL);
    Assign(source->KeepRunning, read.KeepRunning);
    seen.push_back(source);
  }
  // A source that left the file loses every permission it had; it is kept (see header).
  for (Source& source : mSources) {
    // Compares addresses, not paths: seen holds pointers into this same deque.
    if (std::find(seen.begin(), seen.end(), &source) != seen.end()) continue;
    Assign(source.UserIDs, std::vector<int32_t>());
    Assign(source.AnonymousLogin, false);
    Assign(source.AnonymousPasswordHash, std::string());
    Assign(source.PreviousAnonymousPasswordHash, std::string());
    Assign(source.Shared, false);
    Assign(source.KeepRunning, false);
  }
  return true;
}

StarterSettings::Source* StarterSettings::SearchSourceWithPath(const std::string& path) {
  for (auto& source : mSources) {
    if (source.Path == path) return &source;
  }
  return nullptr;
}

// Returns the first match in list order if two sources carry the same ID.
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

// A source that is not shared refuses even its listed users. With UserIDs {3, 7} on a shared
// source, the user with ID 3 is allowed and the one with ID 5 is not.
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

// An unshared source still accepts connections when some user is an administrator with remote
// rights; whether that peer gets in is left to the login decision.
bool StarterSettings::AllowsRemoteConnectionForSource(int32_t id) {
  const Source* source = SearchSourceWithID(id);
  if (!source) return false;
  if (source->Shared) return true;
  return std::any_of(mUsers.begin(), mUsers.end(),
                     [](const User& u) { return u.Admin && u.RemoteAdmin; });
}

bool StarterSettings::ProofMatches(const std::string& proof, const std::string& storedHash,
                                   const std::string& challenge) {
  // The empty test comes first, so an account without a previous hash can match through its
  // current one alone.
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

// A failed proof moves on to the next user with the same name; with no match both results stay
// false.
void StarterSettings::AuthenticateUserAndPassword(const std::string& userName,
                                                  const std::string& proof,
                                                  const std::string& challenge,
                                                  bool peerIsLocal, bool& logged, bool& admin) {
  logged = false;
  admin = false;
  for (const auto& user : mUsers) {
    if (user.Name != userName) continue;
    // Both proofs are computed before they are combined; putting the calls inside the || would
    // skip the second one after a match and change the timing.
    const bool current = ProofMatches(proof, user.PasswordHash, challenge);
    const bool previous = ProofMatches(proof, user.PreviousPasswordHash, challenge);
    if (current || previous) {
      logged = true;
      // An administrator without remote rights who connects from elsewhere is logged in as an
      // ordinary user: logged is true, admin false.
      admin = user.Admin && (peerIsLocal || user.RemoteAdmin);
      return;
    }
  }
}

// The results are cleared first, so each early return below is a refusal unless it has set them.
void StarterSettings::VerifyLoginForSource(const std::string& userName, const std::string& proof,
                                           const std::string& challenge,
                                           const std::string& clientLocalKey,
                                           const std::string& expectedLocalKey,
                                           const std::string& path, bool peerIsLocal,
                                           bool adminRequested, bool& logged, bool& admin,
                                           bool& allowed) {
  logged = admin = allowed = false;
  // The empty test keeps a missing local key from matching a client that sends none, which would
  // otherwise receive all three rights.
  if (peerIsLocal && !expectedLocalKey.empty() &&
      CCryptoServices::ConstantTimeEquals(clientLocalKey, expectedLocalKey)) {
    logged = admin = allowed = true;
    return;
  }
  if (!peerIsLocal && challenge.empty()) return;
  // Without a path the login is not tied to a source: a valid user is allowed at once, and an
  // anonymous proof may match any source. Anonymous logins leave admin false.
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
  // Administrator rights open the source just when they were requested. An administrator missing
  // from UserIDs is allowed with adminRequested true; with it false, logged and admin are true but
  // allowed stays false.
  if (logged) allowed = (adminRequested && admin) || UserAllowedForSource(userName, path);
}
