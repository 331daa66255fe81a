#include "CSecretKeyCache.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cstring>

#include "bedrock/StMutexLocker.h"
#include "toolbelt/ErrorClasses.h"

namespace {

// The cache is keyed by a digest of the pass phrase, not by the phrase itself.
std::string PhraseDigest(const std::string& passPhrase) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_Digest(passPhrase.data(), passPhrase.size(), digest, &length, EVP_sha256(), nullptr) != 1)
    throw HierarchicalException(CryptoErrors::kClass, CryptoErrors::kLibrary, CryptoErrors::kKey);
  return std::string(reinterpret_cast<char*>(digest), length);
}

}  // namespace

CSecretKeyCache& CSecretKeyCache::Shared() {
  static CSecretKeyCache* sCache = new CSecretKeyCache;  // never destroyed: usable at exit
  return *sCache;
}

void CSecretKeyCache::Wipe(Entry& entry) { OPENSSL_cleanse(entry.key.data(), entry.key.size()); }

// REQUIRES: mMutex held. A null salt (enciphering) means "this process's salt".
CSecretKeyCache::Entry& CSecretKeyCache::Find(const std::string& passPhrase, const unsigned char* salt,
                                              bool enciphering) {
  std::string digest = PhraseDigest(passPhrase);
  Entry* sameSecret = nullptr;
  for (Entry& entry : mEntries) {
    if (entry.phraseDigest != digest) continue;
    if (enciphering ? entry.enciphering
                    : std::memcmp(entry.salt.data(), salt, kSaltSize) == 0)
      return entry;
    if (!sameSecret) sameSecret = &entry;
  }
  if (enciphering && sameSecret) {
    // A key of this pass phrase is at hand (a stored text was deciphered): its salt serves
    // as this process's enciphering salt, which saves a second slow derivation.
    sameSecret->enciphering = true;
    return *sameSecret;
  }
  Entry entry;
  entry.phraseDigest = std::move(digest);
  entry.enciphering = enciphering;
  entry.salt.assign(kSaltSize, '\0');
  if (enciphering) {
    if (RAND_bytes(reinterpret_cast<unsigned char*>(entry.salt.data()), int(kSaltSize)) != 1)
      throw HierarchicalException(CryptoErrors::kClass, CryptoErrors::kNoRandom, CryptoErrors::kOnly);
  } else {
    std::memcpy(entry.salt.data(), salt, kSaltSize);
  }
  entry.key.assign(kKeySize, '\0');
  if (PKCS5_PBKDF2_HMAC(passPhrase.data(), int(passPhrase.size()),
                        reinterpret_cast<const unsigned char*>(entry.salt.data()), int(kSaltSize), kRounds,
                        EVP_sha256(), int(kKeySize), reinterpret_cast<unsigned char*>(entry.key.data())) != 1) {
    Wipe(entry);
    throw HierarchicalException(CryptoErrors::kClass, CryptoErrors::kLibrary, CryptoErrors::kKey);
  }
  if (mEntries.size() >= kMaxEntries) {
    Wipe(mEntries.back());
    mEntries.pop_back();
  }
  mEntries.push_front(std::move(entry));
  return mEntries.front();
}

void CSecretKeyCache::KeyForEnciphering(const std::string& passPhrase, unsigned char* salt, unsigned char* key) {
  StMutexLocker locker(mMutex);
  Entry& entry = Find(passPhrase, nullptr, true);
  std::memcpy(salt, entry.salt.data(), kSaltSize);
  std::memcpy(key, entry.key.data(), kKeySize);
}

void CSecretKeyCache::KeyForDeciphering(const std::string& passPhrase, const unsigned char* salt,
                                        unsigned char* key) {
  StMutexLocker locker(mMutex);
  Entry& entry = Find(passPhrase, salt, false);
  std::memcpy(key, entry.key.data(), kKeySize);
}
