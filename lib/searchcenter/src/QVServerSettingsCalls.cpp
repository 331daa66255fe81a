// The QV calls of server settings. This machine's server keeps them in the starter settings
// file (users, the indexes it serves, their sharing and encryption); the calls edit a copy
// read by QVGetServerSettings and written by QVSaveServerSettings. Nothing in the protocol
// carries a remote server's settings: for a remote server the calls throw ("SCen",
// kNotAvailable).
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "AdminChannel.h"
#include "SearchCenter.h"
#include "SearchSource.h"
#include "bedrock/CCryptoServices.h"
#include "bedrock/CFileSpec.h"
#include "bedrock/StMutexLocker.h"
#include "searchcenter/EngineErrors.h"
#include "searchcenter/QVCollections.h"

namespace {

// The calls edit one StarterSettingsFile in memory, held in the local server's ServerState.
// QVGetServerSettings loads it, the getters and setters address its indexes by position in the
// sources list, and QVSaveServerSettings carries out the queued package moves and then writes the
// file. Calls that go through Loaded throw until a read has succeeded. Deleting or repositioning
// an index renumbers others, so a caller must not keep index numbers across those calls. A rename
// waits for the save, whereas deleting an index's files happens at once.
constexpr const char* kPackageExtension = ".qvindex";

// Each text has its own number, so the three that QVServerSettingsGetCollectionSharing hands out
// together do not share one.
enum Slot {
  kFolder = 1,
  kUserName,
  kName,
  kLocation,
  kUnique,
  kSharingPath,
  kSharingName,
  kSharingURL
};

std::string Text(const char* text) { return text ? text : ""; }

SearchSource* ServerOf(QVServerSettingsRef server) {
  auto* handle = reinterpret_cast<QVServerSettingsOpaque*>(server);
  // Tested before the source is used; every call below reaches its server through here.
  if (!handle || !handle->source) {
    throw HierarchicalException(EngineErrors::kClass, EngineErrors::kBadHandle, 0, 0,
                                "null server settings");
  }
  return handle->source->Server();
}

// Marked noreturn because LocalState simply carries on after the call, with no return of its own
// for the remote case.
[[noreturn]] void ThrowNotAvailable(const char* call) {
  throw HierarchicalException(EngineErrors::kClass, EngineErrors::kNotAvailable, 0, 0,
                              std::string(call) + ": not available for a remote server");
}

// The local server's state; a remote server's throws.
ServerState& LocalState(QVServerSettingsRef server, const char* call) {
  SearchSource* s = ServerOf(server);
  if (!s->local) ThrowNotAvailable(call);
  // Returned by reference, so edits land in the state kept for the server and are seen by the next
  // call.
  return s->center->Admin().Server(s);
}

// The same, with the settings read first.
StarterSettingsFile& Loaded(QVServerSettingsRef server, const char* call) {
  // The remote check comes first: a remote server gives kNotAvailable even though nothing was read
  // for it, and a local one that was not read gives kNotAllowed.
  ServerState& state = LocalState(server, call);
  if (!state.loaded) {
    throw HierarchicalException(EngineErrors::kClass, EngineErrors::kNotAllowed, 0, 0,
                                std::string(call) + ": the server's settings were not read");
  }
  return state.settings;
}

// The pointer leads into the sources vector, so it must not be used after an entry is added,
// erased or moved. Null means the number is out of range, and each caller decides what that
// amounts to.
StarterSettingsFile::Source* SourceAt(StarterSettingsFile& settings, int32_t indexNumber) {
  if (indexNumber < 0 || size_t(indexNumber) >= settings.sources.size()) return nullptr;
  return &settings.sources[size_t(indexNumber)];
}

void Put(const char** out, const char* text) {
  if (out) *out = text;
}

// The reverse of PackagePath: "/Users/Shared/Main.qvindex" gives the location "/Users/Shared" and
// the name "Main". A path without a slash is all name and has an empty location.
void SplitPackagePath(const std::string& path, std::string& name, std::string& location) {
  const size_t slash = path.rfind('/');
  // When the only slash is the first character, one character is kept, so "/Main.qvindex" has the
  // location "/" rather than an empty one.
  location = slash == std::string::npos ? std::string() : path.substr(0, slash ? slash : 1);
  name = slash == std::string::npos ? path : path.substr(slash + 1);
  // The extension is 8 characters long. The size is tested first because subtracting 8 from a
  // shorter length would wrap around. A name with another ending is kept whole.
  const size_t extension = name.size() >= 8 ? name.size() - 8 : std::string::npos;
  if (extension != std::string::npos && name.compare(extension, 8, kPackageExtension) == 0) {
    name.erase(extension);
  }
}

// A name an index package can have: no folder separator, not "." or "..", not empty.
bool ValidName(const std::string& name) {
  // The name is joined to a folder: a slash let through would put the package in a different
  // folder, and a zero byte would cut the path short at c_str().
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\0') == std::string::npos;
}

// Settings entries are found by comparing path texts, so trailing slashes are dropped to give one
// place one spelling: "/Data//" and "Main" become "/Data/Main.qvindex". The root keeps its slash
// and gives "/Main.qvindex", not "//Main.qvindex".
std::string PackagePath(const std::string& location, const std::string& name) {
  std::string folder = location;
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return (folder == "/" ? folder : folder + "/") + name + kPackageExtension;
}

bool Exists(const std::string& path) {
  struct stat st;
  // lstat looks at the name itself, so a link whose target is gone still counts as existing and is
  // not overwritten by a move. Any failure of lstat counts as not existing.
  return ::lstat(path.c_str(), &st) == 0;
}

int RemoveOne(const char* path, const struct stat*, int type, struct FTW*) {
  // FTW_DP marks a folder whose contents were already visited, which is when rmdir can work;
  // everything else is unlinked. A non-zero result stops the walk and makes RemovePackage fail.
  return type == FTW_DP ? ::rmdir(path) : ::unlink(path);
}

// Removes an index package and everything in it; links inside are removed, never followed.
bool RemovePackage(const std::string& path) {
  // Nothing is removed unless the path ends in the package extension with something in front of
  // it, so a settings entry that points at an ordinary folder cannot get that folder deleted.
  if (path.size() <= 8 || path.compare(path.size() - 8, 8, kPackageExtension) != 0) return false;
  // A package that is already absent counts as removed, so its settings entry can still be
  // deleted.
  if (!Exists(path)) return true;
  // FTW_DEPTH visits contents before their folder, which rmdir needs, and FTW_PHYS keeps the walk
  // from following links out of the package. 16 limits the folders held open at once.
  return ::nftw(path.c_str(), RemoveOne, 16, FTW_DEPTH | FTW_PHYS) == 0;
}

}  // namespace

uint32_t QVGetServerSettings(QVServerSettingsRef server) {
  SearchSource* s = ServerOf(server);
  ServerState& state = LocalState(server, "QVGetServerSettings");
  try {
    // The flag is set only after Load has returned. Moves queued by earlier edits are dropped,
    // since they belong to the copy that was just read over.
    state.settings.Load(StarterSettingsFile::DefaultPath());
    state.loaded = true;
    state.moves.clear();
  } catch (const HierarchicalException& e) {
    // A failed read does not throw to the caller: a tag is still returned and a result queued, and
    // the later calls that need the settings throw kNotAllowed.
    state.loaded = false;
    s->center->Log("server settings: %s cannot be read\n%s",
                   StarterSettingsFile::DefaultPath().c_str(), e.LevelLines().c_str());
  }
  // The same tag is queued and returned, so the caller can match the result to this request.
  const uint32_t tag = s->center->Admin().NewTag();
  s->center->Admin().QueueServerResult(s, tag);
  return tag;
}

uint32_t QVSaveServerSettings(QVServerSettingsRef server) {
  SearchSource* s = ServerOf(server);
  ServerState& state = LocalState(server, "QVSaveServerSettings");
  // Throws before any package is touched when the settings were not read, so an unread copy never
  // replaces the file.
  StarterSettingsFile& settings = Loaded(server, "QVSaveServerSettings");
  // Packages move first: a move that cannot be made keeps the index where it was.
  for (const ServerState::Move& move : state.moves) {
    // A package that is not there has nothing to move, for example an index that was never built;
    // its entry simply keeps the new path.
    if (move.from == move.to || !Exists(move.from)) continue;
    if (Exists(move.to)) {
      // The package in the way has to be removed first, because rename does not replace a folder
      // that has contents. Without the replace flag it is left alone and the move is given up.
      if (!move.replace || !RemovePackage(move.to)) {
        s->center->Log("server settings: %s not moved, %s exists\n", move.from.c_str(),
                       move.to.c_str());
        // The entry was given its new path when the move was queued, so it is pointed back at the
        // place where the package still is.
        for (auto& source : settings.sources) {
          if (source.path == move.to) source.path = move.from;
        }
        continue;
      }
    }
    // rename works only within one file system. A move to another volume fails here, and the entry
    // goes back to its old path as above.
    if (std::rename(move.from.c_str(), move.to.c_str()) != 0) {
      s->center->Log("server settings: %s not moved to %s (errno %d)\n", move.from.c_str(),
                     move.to.c_str(), errno);
      for (auto& source : settings.sources) {
        if (source.path == move.to) source.path = move.from;
      }
    }
  }
  // Moves that failed are dropped as well; the next save does not try them again.
  state.moves.clear();
  // Saved after the moves, so the file holds the paths where the packages ended up.
  settings.Save(StarterSettingsFile::DefaultPath());
  // Comes after the save, when the file already holds the new settings.
  s->center->Local().Changed();
  const uint32_t tag = s->center->Admin().NewTag();
  s->center->Admin().QueueServerResult(s, tag);
  return tag;
}

const char* QVServerSettingsGetQuorvalFolder(QVServerSettingsRef server) {
  // Uses LocalState, not Loaded, so the folder can be asked for before the settings are read.
  ServerState& state = LocalState(server, "QVServerSettingsGetQuorvalFolder");
  return state.Return(kFolder, CFileSpec(CBasicFileSpec::kUserAppSupport, "Quorval").GetFullPath());
}

int32_t QVServerSettingsCountUsers(QVServerSettingsRef server) {
  return int32_t(Loaded(server, "QVServerSettingsCountUsers").users.size());
}

bool QVServerSettingsGetUser(QVServerSettingsRef server, int32_t index, int32_t* uid,
                             const char** name, bool* admin, bool* remoteAdmin, void* reserved5,
                             void* reserved6) {
  StarterSettingsFile& settings = Loaded(server, "QVServerSettingsGetUser");
  // For an index out of range the outputs are left untouched.
  if (index < 0 || size_t(index) >= settings.users.size()) return false;
  const StarterSettingsFile::User& user = settings.users[size_t(index)];
  if (uid) *uid = user.id;
  Put(name, LocalState(server, "QVServerSettingsGetUser").Return(kUserName, user.name));
  if (admin) *admin = user.admin;
  if (remoteAdmin) *remoteAdmin = user.remoteAdmin;
  return true;
}

int32_t QVServerSettingsCollectionCountUserUIDs(QVServerSettingsRef server, int32_t indexNumber) {
  StarterSettingsFile::Source* source =
      SourceAt(Loaded(server, "QVServerSettingsCollectionCountUserUIDs"), indexNumber);
  // Zero means either no users or no such index.
  return source ? int32_t(source->userIDs.size()) : 0;
}

int32_t QVServerSettingsCollectionGetUserUID(QVServerSettingsRef server, int32_t indexNumber,
                                             int32_t position) {
  StarterSettingsFile::Source* source =
      SourceAt(Loaded(server, "QVServerSettingsCollectionGetUserUID"), indexNumber);
  // -1 reports a missing index or position, so a caller can also walk the list until it appears.
  if (!source || position < 0 || size_t(position) >= source->userIDs.size()) return -1;
  return source->userIDs[size_t(position)];
}

void QVServerSettingsCollectionRemoveUserUID(QVServerSettingsRef server, int32_t indexNumber,
                                             int32_t position) {
  StarterSettingsFile::Source* source =
      SourceAt(Loaded(server, "QVServerSettingsCollectionRemoveUserUID"), indexNumber);
  if (!source || position < 0 || size_t(position) >= source->userIDs.size()) return;
  // Later positions move down by one: after removing position 0 of three, the old position 1 is 0.
  // Remove several from the highest position downwards.
  source->userIDs.erase(source->userIDs.begin() + position);
}

bool QVServerSettingsGetCollectionNameAndLocation(QVServerSettingsRef server, int32_t indexNumber,
                                                  const char** name, const char** location) {
  ServerState& state = LocalState(server, "QVServerSettingsGetCollectionNameAndLocation");
  StarterSettingsFile::Source* source =
      SourceAt(Loaded(server, "QVServerSettingsGetCollectionNameAndLocation"), indexNumber);
  if (!source) return false;
  std::string n, l;
  // The name comes without its extension, so this pair can be passed back to
  // QVServerSettingsSetCollectionNameAndLocation, which adds it again.
  SplitPackagePath(source->path, n, l);
  Put(name, state.Return(kName, n));
  Put(location, state.Return(kLocation, l));
  return true;
}

void QVServerSettingsSetCollectionNameAndLocation(QVServerSettingsRef server, int32_t indexNumber,
                                                  const char* name, const char* location, bool move,
                                                  bool replace) {
  ServerState& state = LocalState(server, "QVServerSettingsSetCollectionNameAndLocation");
  StarterSettingsFile::Source* source =
      SourceAt(Loaded(server, "QVServerSettingsSetCollectionNameAndLocation"), indexNumber);
  const std::string newName = Text(name);
  const std::string newLocation = Text(location);
  // Everything is checked before the entry changes, so a throw leaves the settings as they were.
  // The location has to be an absolute path.
  if (!source || !ValidName(newName) || newLocation.empty() || newLocation[0] != '/') {
    throw HierarchicalException(EngineErrors::kClass, EngineErrors::kNotAllowed, indexNumber, 0,
                                "QVServerSettingsSetCollectionNameAndLocation: bad name or place");
  }
  const std::string to = PackagePath(newLocation, newName);
  // The old path is recorded before the next line overwrites it. Moves run in the order queued,
  // which a package renamed twice before a save depends on: first from "/a/X" to "/a/Y", then from
  // "/a/Y" to "/a/Z", each with its extension.
  if (move) state.moves.push_back({source->path, to, replace});
  // The entry shows the new path from now on, though the package stays put until the save. Without
  // the move flag only the entry changes.
  source->path = to;
}

void QVServerSettingsSetCollectionPositionIndex(QVServerSettingsRef server, int32_t indexNumber,
                                                int32_t position) {
  StarterSettingsFile& settings = Loaded(server, "QVServerSettingsSetCollectionPositionIndex");
  if (!SourceAt(settings, indexNumber) || position < 0) return;
  // Copied out first, because the erase below destroys the original.
  StarterSettingsFile::Source moved = settings.sources[size_t(indexNumber)];
  settings.sources.erase(settings.sources.begin() + indexNumber);
  // The position counts in the list without the moved entry. With A, B, C, moving number 0 to
  // position 2 leaves B, C and inserts at 2, giving B, C, A; a position of 9 is cut to 2 and gives
  // the same.
  const size_t at = std::min(size_t(position), settings.sources.size());
  settings.sources.insert(settings.sources.begin() + long(at), std::move(moved));
}

const char* QVServerSettingsMakeUniqueCollectionName(QVServerSettingsRef server,
                                                     const char* baseName) {
  ServerState& state = LocalState(server, "QVServerSettingsMakeUniqueCollectionName");
  StarterSettingsFile& settings = Loaded(server, "QVServerSettingsMakeUniqueCollectionName");
  const std::string base = Text(baseName).empty() ? "Index" : Text(baseName);
  const std::string folder = CFileSpec(CBasicFileSpec::kUserAppSupport, "Quorval").GetFullPath();
  // A name is taken if any listed index has it, in whatever folder, or if a package of that name
  // lies in the Quorval folder without being listed.
  auto taken = [&](const std::string& name) {
    for (const auto& source : settings.sources) {
      std::string n, l;
      SplitPackagePath(source.path, n, l);
      if (n == name) return true;
    }
    return Exists(PackagePath(folder, name));
  };
  std::string name = base;
  // Counting starts at 2: if "Index" and "Index 2" are taken, the result is "Index 3".
  for (int n = 2; taken(name); ++n) name = base + " " + std::to_string(n);
  return state.Return(kUnique, name);
}

int32_t QVServerSettingsNewCollection(QVServerSettingsRef server, const char* name,
                                      const char* location) {
  StarterSettingsFile& settings = Loaded(server, "QVServerSettingsNewCollection");
  const std::string n = Text(name);
  const std::string l = Text(location);
  // Bad input gives -1 here, while QVServerSettingsSetCollectionNameAndLocation throws for it.
  if (!ValidName(n) || l.empty() || l[0] != '/') return -1;
  const std::string path = PackagePath(l, n);
  // A new index starts with the others, as the main one does.
  if (!settings.FindSourceWithPath(path)) settings.SourceForPath(path).autoLaunch = true;
  // Finds the entry whether it was just added or already there, so asking twice for one path gives
  // the same number and no duplicate. Only the entry is made here, not the package.
  for (size_t i = 0; i < settings.sources.size(); ++i) {
    if (settings.sources[i].path == path) return int32_t(i);
  }
  return -1;
}

bool QVServerSettingsDeleteCollection(QVServerSettingsRef server, int32_t indexNumber,
                                      bool deleteFiles, int32_t timeout) {
  SearchSource* s = ServerOf(server);
  StarterSettingsFile& settings = Loaded(server, "QVServerSettingsDeleteCollection");
  StarterSettingsFile::Source* source = SourceAt(settings, indexNumber);
  if (!source) return false;
  const std::string path = source->path;
  // An index a running local indexer holds is not taken away from under it.
  bool running = false;
  {
    // The link's lock is held only while the indexes are looked through, and is released before
    // the slow removal of files.
    StMutexLocker lock(s->center->Link().lock);
    for (SearchSource* index : s->center->Local().Indexes()) {
      // An index counts as running when it has a control connection and its path is exactly the
      // entry's.
      running = running || (index->control != nullptr && index->indexPath == path);
    }
  }
  if (running) {
    s->center->Log("server settings: %s is in use and is not deleted\n", path.c_str());
    return false;
  }
  // The files go now, not at the save. If they cannot be removed the entry stays, so the package
  // is not left behind unlisted.
  if (deleteFiles && !RemovePackage(path)) {
    s->center->Log("server settings: %s could not be deleted (errno %d)\n", path.c_str(), errno);
    return false;
  }
  // Higher index numbers drop by one. The file keeps the entry until QVSaveServerSettings.
  settings.sources.erase(settings.sources.begin() + indexNumber);
  return true;
}

bool QVServerSettingsCheckNewCollectionLocation(QVServerSettingsRef server, int32_t indexNumber,
                                                const char* path, bool* ok, bool* move,
                                                bool* exists, int32_t timeout) {
  StarterSettingsFile::Source* source =
      SourceAt(Loaded(server, "QVServerSettingsCheckNewCollectionLocation"), indexNumber);
  const std::string target = Text(path);
  // False means the question could not be answered; otherwise the result is true and the verdict
  // is in ok.
  if (!source || target.empty() || target[0] != '/') return false;
  std::string name, folder;
  SplitPackagePath(target, name, folder);
  struct stat st;
  // stat follows links, unlike Exists, so a link to a writable folder is accepted as the location.
  const bool folderOK = !folder.empty() && ::stat(folder.c_str(), &st) == 0 &&
                        S_ISDIR(st.st_mode) && ::access(folder.c_str(), W_OK) == 0;
  // Says only that the folder and name are usable. A package already in that place is reported
  // through exists, and the caller has to weigh both.
  if (ok) *ok = folderOK && ValidName(name);
  if (exists) *exists = Exists(target);
  // The index can move along when its package exists where it is now.
  if (move) *move = source->path != target && Exists(source->path);
  return true;
}

void QVServerSettingsGetCollectionSharing(QVServerSettingsRef server, int32_t indexNumber,
                                          bool* shared, bool* sharedToo, bool* hasPassword,
                                          const char** folderPath, const char** folderName,
                                          const char** folderURL) {
  ServerState& state = LocalState(server, "QVServerSettingsGetCollectionSharing");
  StarterSettingsFile::Source* source =
      SourceAt(Loaded(server, "QVServerSettingsGetCollectionSharing"), indexNumber);
  // An unknown index is answered with the values of a default entry, so the outputs are filled in
  // either case.
  const StarterSettingsFile::Source none;
  const StarterSettingsFile::Source& s = source ? *source : none;
  if (shared) *shared = s.shared;
  if (sharedToo) *sharedToo = s.anonymousLogin;
  // Only the presence of a hash is reported; the hash itself is not handed out.
  if (hasPassword) *hasPassword = !s.anonymousPasswordHash.empty();
  Put(folderPath, state.Return(kSharingPath, s.sharedRoot));
  Put(folderName, state.Return(kSharingName, s.sharedVolumeName));
  Put(folderURL, state.Return(kSharingURL, s.sharedVolumeURL));
}

void QVServerSettingsSetCollectionSharing(QVServerSettingsRef server, int32_t indexNumber,
                                          bool shared, bool sharedToo, bool passwordChanged,
                                          const char* password, const char* folderPath,
                                          const char* folderName, const char* folderURL) {
  StarterSettingsFile::Source* source =
      SourceAt(Loaded(server, "QVServerSettingsSetCollectionSharing"), indexNumber);
  if (!source) return;
  source->shared = shared;
  source->anonymousLogin = sharedToo;
  // Without this flag the password argument is ignored, so the other sharing values can be changed
  // without knowing it. The old hash has to be copied before it is overwritten.
  if (passwordChanged) {
    // Only the hash is kept; the earlier one still lets clients in until they learn the new.
    source->previousAnonymousPasswordHash = source->anonymousPasswordHash;
    const std::string clear = Text(password);
    // An empty new password clears the hash, and QVServerSettingsGetCollectionSharing then reports
    // no password.
    source->anonymousPasswordHash =
        clear.empty() ? std::string() : StarterSettingsFile::StoredLoginHash("", clear);
  }
  // These three are replaced on every call: a null argument empties the stored value instead of
  // keeping it.
  source->sharedRoot = Text(folderPath);
  source->sharedVolumeName = Text(folderName);
  source->sharedVolumeURL = Text(folderURL);
}

bool QVServerSettingsGetEncryptionPassword(QVServerSettingsRef server, int32_t indexNumber,
                                           bool* encrypted) {
  StarterSettingsFile::Source* source =
      SourceAt(Loaded(server, "QVServerSettingsGetEncryptionPassword"), indexNumber);
  if (!source) return false;
  // Tells whether a password is set and does not hand it out, in spite of the name.
  if (encrypted) *encrypted = !source->encryptionPassword.empty();
  return true;
}

void QVServerSettingsSetEncryptionPassword(QVServerSettingsRef server, int32_t indexNumber,
                                           bool encrypted, const char* password) {
  StarterSettingsFile::Source* source =
      SourceAt(Loaded(server, "QVServerSettingsSetEncryptionPassword"), indexNumber);
  if (!source) return;
  // Turning encryption off and giving an empty password end the same way, with the stored password
  // cleared, so an entry is never marked encrypted without one.
  std::string secret = encrypted ? Text(password) : std::string();
  if (secret.empty()) {
    source->encryptionPassword.clear();
    return;
  }
  // Enciphered at once under the per-user key; the clear text is wiped and never kept.
  source->encryptionPassword = CCryptoServices::EncipherAtRest(secret);
  std::fill(secret.begin(), secret.end(), '\0');
}
