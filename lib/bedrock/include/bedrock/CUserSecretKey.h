// CUserSecretKey: the per-user key under which stored secrets are enciphered at rest (the
// index's encryption password in the starter settings and the params file, the archive
// password in an index's "Config"). The programs do not carry it: it is 32 random bytes made
// at the first need and kept
//   - in a key file, "StoredSecretKey" in the per-user preferences folder
//     ($XDG_CONFIG_HOME/Quorval/), mode 0600, once one was made (a key file always wins, so
//     that every program of the user keeps finding the key it enciphered with);
//   - else in the Secret Service (libsecret, one item of the schema
//     "com.hvnsoft.Quorval.StoredSecretKey") when one runs on the session bus;
//   - else in a new key file.
// The Secret Service counts as running when the session bus is set in the environment and
// the service's name has an owner: it is never started on demand, and each of its calls is
// cancelled after kSecretServiceSeconds, except the reading of a key kept in a locked keyring,
// whose unlocking may ask the user (kUnlockSeconds). A key the service keeps but does not
// give is an error, never a reason to make a key file beside it.
//
// Key() works the key out once per process and keeps it: safe for concurrent access; the
// first call may wait for the disk and the session bus (at most kSecretServiceSeconds for
// each call to the service). Never logs the key.
//
// Errors: ("Cryp", 5, when) when no key can be had: when 7 the key file cannot be written,
// 8 it cannot be read or holds no key, 9 the Secret Service keeps the key and did not give it
// (a locked keyring left locked); ("Cryp", 2) when no random bytes can be had. A failed
// Key() is tried again at the next call.
#pragma once

#include <string>

class CUserSecretKey {
public:
  static constexpr int kSecretServiceSeconds = 5;
  static constexpr int kUnlockSeconds = 60;

  enum class Place { kKeyFile, kSecretService };

  // The key as Base64 text (the pass phrase of CCryptoServices' stored form). Caller owns
  // the copy. Throws as the file comment says.
  static std::string Key();
  // Where Key() found or left the key.
  static Place KeyPlace();
  // "<$XDG_CONFIG_HOME>/Quorval/StoredSecretKey".
  static std::string KeyFilePath();
  // True when a Secret Service answers on the session bus right now (no activation).
  static bool SecretServiceRuns();
};
