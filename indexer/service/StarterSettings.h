// StarterSettings: the indexer's model of the index server's access settings: the served
// indexes ("sources"), the users, anonymous logins, remote access, the listener ports, and the
// login decision.
//
// Owned by the Indexer (one object). The indexer thread refreshes it and answers logins; the
// command receiver threads call SearchSourceWithID and read the keep-running flag. The lists
// only grow in ReadStarterSettings, which adds the default source once; lookups return
// pointers into the lists, valid until they change. Nothing here logs a secret.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "bedrock/CMutex.h"

class CFileSpec;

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

  // Adds the default source ("Main Index.qvindex" in the per-user "Quorval" folder) when the
  // model holds none; nothing else changes. Throws what the file services throw.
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
  std::vector<Source>& Sources() { return mSources; }
  const std::string& SettingsFolderPath() const { return mSettingsFolderPath; }
  bool KeepProcessIdentity() const { return mKeepProcessIdentity; }
  uint16_t FirstQueryPort() const { return mFirstQueryPort; }
  uint16_t LastQueryPort() const { return mLastQueryPort; }
  bool TLS() const { return mTLS; }
  uint32_t SourceIDHighBits() const { return mSourceIDHighBits; }

private:
  static bool ProofMatches(const std::string& proof, const std::string& storedHash,
                           const std::string& challenge);

  std::string mSettingsFolderPath;
  std::vector<User> mUsers;
  std::vector<Source> mSources;
  bool mKeepProcessIdentity = false;
  uint16_t mFirstQueryPort = 0;
  uint16_t mLastQueryPort = 0;
  int32_t mSourceIDCounter = 0;
  uint32_t mSourceIDHighBits = 0;
  bool mTLS = false;
  CMutex mFolderMutex;  // the settings folder path is filled from the watcher thread too
};
