// StarterSettingsFile: the access settings of this machine's index server, as the engine
// writes them to "Quorval Starter Settings.qvsstg" in the per-user "Quorval" folder and every
// local indexer reads them (and watches them for changes).
//
// The file is UTF-8 XML, written atomically with mode 0600:
//   <QuorvalStarterSettings>
//     <Version>1</Version>
//     <KeepProcessIdentity>false</KeepProcessIdentity>   the indexer keeps its own name
//     <FirstQueryPort>0</FirstQueryPort>                 query port range (0 0: any port)
//     <LastQueryPort>0</LastQueryPort>
//     <User>                                             any number, in order
//       <ID>1</ID> <Name>ann</Name>
//       <PasswordHash>…</PasswordHash> <PreviousPasswordHash>…</PreviousPasswordHash>
//       <Admin>false</Admin> <RemoteAdmin>false</RemoteAdmin>
//     </User>
//     <Source>                                           one per served index
//       <ID>17</ID> <Path>/home/ann/.local/share/Quorval/Main Index.qvindex</Path>
//       <UserID>1</UserID> …                             the users that may use it
//       <AnonymousLogin>false</AnonymousLogin>
//       <AnonymousPasswordHash>…</AnonymousPasswordHash>
//       <PreviousAnonymousPasswordHash>…</PreviousAnonymousPasswordHash>
//       <Shared>false</Shared>                           reachable from other machines
//       <SharedRoot/> <SharedVolumeName/> <SharedVolumeURL/>
//       <KeepRunning>false</KeepRunning>                 survives its local client
//       <EncryptionPasswordAES256>…</EncryptionPasswordAES256>  the index's encryption
//                      password, AES-256 + Base64 under the per-user key (CUserSecretKey;
//                      Load re-enciphers the form earlier builds wrote); absent: none
//       <AutoLaunch>false</AutoLaunch>                   its indexer starts with the main one
//     </Source>
//   </QuorvalStarterSettings>
// A missing element reads as its default (0, false, empty). No password is stored: a hash is
// StoredLoginHash(name, password) (name empty for the anonymous password); a client proves it
// knows a hash with the login digest of the hash and the connection's challenge key.
//
// A value type; not safe for concurrent access.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class StarterSettingsFile {
 public:
  struct User {
    int32_t id = 0;
    std::string name;
    std::string passwordHash;
    std::string previousPasswordHash;
    bool admin = false;
    bool remoteAdmin = false;
  };
  struct Source {
    int32_t id = 0;
    std::string path;
    std::vector<int32_t> userIDs;
    bool anonymousLogin = false;
    std::string anonymousPasswordHash;
    std::string previousAnonymousPasswordHash;
    bool shared = false;
    std::string sharedRoot;
    std::string sharedVolumeName;
    std::string sharedVolumeURL;
    bool keepRunning = false;
    std::string encryptionPassword;  // enciphered (never the password itself); empty: none
    bool autoLaunch = false;         // launched together with the main local index
  };

  bool keepProcessIdentity = false;
  uint16_t firstQueryPort = 0;
  uint16_t lastQueryPort = 0;
  std::vector<User> users;
  std::vector<Source> sources;

  // The file's path: "Quorval Starter Settings.qvsstg" in the per-user "Quorval" folder.
  static std::string DefaultPath();
  // The stored hash of a password (hex); the name is part of it, empty for anonymous logins.
  static std::string StoredLoginHash(const std::string& name, const std::string& password);

  // Reads the file. False when it does not exist (the object is left empty). Throws ("SCen",
  // kSettingsFile) when it is not a starter settings file, ("file", …) when it cannot be read.
  bool Load(const std::string& path);
  // Writes the file atomically, mode 0600, making its folder when missing. Throws ("SCen",
  // kSettingsFile, errno) when it cannot be written.
  void Save(const std::string& path) const;

  Source* FindSourceWithPath(const std::string& path);
  User* FindUser(const std::string& name);
  // The source of `path`, added with a new random ID when missing.
  Source& SourceForPath(const std::string& path);
};
