// CSecretKeyCache: the PBKDF2 keys of stored secrets, kept for the life of the process, so
// that the deliberately slow derivation is paid once per pass phrase and salt rather than
// at every enciphering and deciphering. Private to bedrock.
//
// Enciphering reuses one salt per pass phrase for the whole process: the salt of the first
// text deciphered under that phrase when there was one (its key is then derived once for
// both), else a random one; each stored text still gets a fresh random nonce, so equal
// texts encipher differently. Keys are wiped
// from memory when they leave the cache (at most kMaxEntries are kept).
//
// Safe for concurrent access. Throws "Cryp" 1 when the derivation fails, 2 when no random
// bytes can be had.
#pragma once

#include <cstddef>
#include <deque>
#include <string>

#include "bedrock/CMutex.h"

class CSecretKeyCache {
public:
  static constexpr size_t kSaltSize = 16;
  static constexpr size_t kKeySize = 32;
  static constexpr int kRounds = 100000;
  static constexpr size_t kMaxEntries = 32;

  static CSecretKeyCache& Shared();

  // The salt with which this process enciphers under `passPhrase`, and its key.
  void KeyForEnciphering(const std::string& passPhrase, unsigned char* salt, unsigned char* key);
  // The key of `passPhrase` and `salt`.
  void KeyForDeciphering(const std::string& passPhrase, const unsigned char* salt, unsigned char* key);

private:
  struct Entry {
    std::string phraseDigest;
    std::string salt;
    std::string key;
    bool enciphering = false;  // the salt this process enciphers with
  };
  Entry& Find(const std::string& passPhrase, const unsigned char* salt, bool enciphering);
  static void Wipe(Entry& entry);

  CMutex mMutex;
  std::deque<Entry> mEntries;  // most recently made first
};
