// StarterSettings: the indexer's model of the index server's access settings: the served
// indexes ("sources"), the users, anonymous logins, remote access, the listener ports, and the
// login decision.
//
// The model is filled from the starter settings file "Quorval Starter Settings.qvsstg" in the
// per-user "Quorval" folder, which the search-center engine writes (its format is described
// with the engine's StarterSettingsFile); without that file only the default source exists.
//
// Owned by the QueryService (one object). The indexer thread refreshes it and answers logins; the
// command receiver threads call SearchSourceWithID and read the keep-running flag. Sources are
// never removed and live in a deque, so a pointer from a lookup stays valid while a refresh
// appends sources; a refresh writes a field only when its value changed. Nothing here logs a
// secret.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <sys/types.h>
#include <vector>

#include "bedrock/CMutex.h"

class CFileSpec;
struct _mxml_node_s;

class StarterSettings {
public:
  struct Source {
    int32_t ID = 0;
    std::string Path;
    std::vector<int32_t> UserIDs;
    bool AnonymousLogin = false;
    std::string PreviousAnonymousPasswordHash;
    std::string AnonymousPasswordHash;
    bool Shared = false;
    std::string SharedRoot;
    std::string SharedVolumeName;
    std::string SharedVolumeURL;
    bool KeepRunning = false;
  };

  struct User {
    int32_t ID = 0;
    std::string Name;
    std::string PreviousPasswordHash;
    std::string PasswordHash;
    bool Admin = false;
    bool RemoteAdmin = false;
  };

  // Draws the source ID high bits. Throws what the random services throw.
  StarterSettings();

  // Reads the starter settings file when it changed since the last reading (a missing or
  // damaged file changes nothing), then adds the default source ("Main Index.qvindex" in the
  // per-user "Quorval" folder) when the model holds none. The file's users replace the
  // model's; its sources update those with the same path and the others are appended; a
  // source that left the file keeps its ID and path with every permission cleared. Throws
  // what the file services throw.
  void ReadStarterSettings();
  // `spec` = the file `name` in the per-user "Quorval" folder (made when missing); true when
  // the file exists.
  bool GetSettingsSpec(const char* name, CFileSpec& spec);

  Source* SearchSourceWithPath(const std::string& path);
  Source* SearchSourceWithID(int32_t id);
  bool HasAdminUsersDefined() const;
  bool HasUsersDefinedForSource(const std::string& path);
  bool HasAnonymousLoginForSource(const std::string& path);
  bool UserAllowedForSource(const std::string& userName, const std::string& path);
  bool AllowsRemoteConnectionForSource(int32_t id);

  // Login proofs: the login digest of a stored hash and the challenge, compared in constant
  // time; an empty stored hash never matches.
  bool VerifyAnonymousPasswordForSource(const std::string& proof, const std::string& challenge,
                                        const std::string& path);
  bool VerifyAnonymousPasswordForAnySource(const std::string& proof,
                                           const std::string& challenge);
  void AuthenticateUserAndPassword(const std::string& userName, const std::string& proof,
                                   const std::string& challenge, bool peerIsLocal, bool& logged,
                                   bool& admin);
  // The whole login decision. A proof from a peer that is not local is refused while the
  // connection has no challenge (a replayable proof is no proof).
  void VerifyLoginForSource(const std::string& userName, const std::string& proof,
                            const std::string& challenge, const std::string& clientLocalKey,
                            const std::string& expectedLocalKey, const std::string& path,
                            bool peerIsLocal, bool adminRequested, bool& logged, bool& admin,
                            bool& allowed);

  std::vector<User>& Users() { return mUsers; }
  std::deque<Source>& Sources() { return mSources; }
  const std::string& SettingsFolderPath() const { return mSettingsFolderPath; }
  bool KeepProcessIdentity() const { return mKeepProcessIdentity; }
  uint16_t FirstQueryPort() const { return mFirstQueryPort; }
  uint16_t LastQueryPort() const { return mLastQueryPort; }
  bool TLS() const { return mTLS; }
  uint32_t SourceIDHighBits() const { return mSourceIDHighBits; }

private:
  static bool ProofMatches(const std::string& proof, const std::string& storedHash,
                           const std::string& challenge);
  // Applies the parsed file (its root element); false when it is no starter settings file.
  bool ApplySettingsFile(_mxml_node_s* root);
  int32_t NewSourceID();

  std::string mSettingsFolderPath;
  std::vector<User> mUsers;
  std::deque<Source> mSources;
  // Identity of the file as last read (device, inode, size, modification time).
  struct FileStamp {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = -1;
    long long modifiedNanoseconds = 0;
    bool operator==(const FileStamp&) const = default;
  } mFileStamp;
  bool mKeepProcessIdentity = false;
  uint16_t mFirstQueryPort = 0;
  uint16_t mLastQueryPort = 0;
  int32_t mSourceIDCounter = 0;
  uint32_t mSourceIDHighBits = 0;
  bool mTLS = false;
  CMutex mFolderMutex;  // the settings folder path is filled from the watcher thread too
};
