/*
 * Seals stored data with AES-256-GCM under a key derived from a secret and a salt. A sealed item
 * is a nonce, the enciphered bytes and a tag, and opening succeeds only if the tag fits. SetKey
 * must come before sealing or opening; while no key is set, both pass the data through unchanged.
 */
#include "StoredCipher.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <memory>

#include "QuorvalInternal.h"

namespace {

// Part of the key derivation: another value gives another key for the same secret and salt, and
// items sealed before would no longer open.
constexpr int kKeyRounds = 100000;

struct CtxFree {
  void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
using Ctx = std::unique_ptr<EVP_CIPHER_CTX, CtxFree>;

const unsigned char* Bytes(std::string_view s) {
  return reinterpret_cast<const unsigned char*>(s.data());
}

}  // namespace

std::string StoredCipher::NewSalt() {
  std::string salt(kSaltBytes, '\0');
  if (RAND_bytes(reinterpret_cast<unsigned char*>(salt.data()), int(kSaltBytes)) != 1)
    quorval_internal::Fail(Quorval::kErrDatabase, 10, "no random bytes for the index key's salt");
  return salt;
}

void StoredCipher::SetKey(const std::string& secret, const std::string& salt) {
  // Turned off first, so a failed derivation leaves no earlier key in use.
  Clear();
  if (!PKCS5_PBKDF2_HMAC(secret.data(), int(secret.size()), Bytes(salt), int(salt.size()),
                         kKeyRounds, EVP_sha256(), int(mKey.size()), mKey.data()))
    quorval_internal::Fail(Quorval::kErrDatabase, 10, "cannot derive the index key");
  mOn = true;
}

void StoredCipher::Clear() {
  // Unlike a plain memset, this wipe is not optimized away.
  OPENSSL_cleanse(mKey.data(), mKey.size());
  mOn = false;
}

std::string StoredCipher::Seal(std::string_view plain) const {
  if (!mOn) return std::string(plain);
  std::string out(kNonceBytes + plain.size() + kTagBytes, '\0');
  auto* nonce = reinterpret_cast<unsigned char*>(out.data());
  // A fresh nonce for each item, since GCM loses its protection when one repeats under the same
  // key. Sealing the same text twice therefore gives different bytes.
  if (RAND_bytes(nonce, int(kNonceBytes)) != 1)
    quorval_internal::Fail(Quorval::kErrDatabase, 10, "no random bytes for a nonce");
  Ctx ctx(EVP_CIPHER_CTX_new());
  int n = 0;
  unsigned char* body = nonce + kNonceBytes;
  if (!ctx || EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, mKey.data(), nonce) != 1 ||
      EVP_EncryptUpdate(ctx.get(), body, &n, Bytes(plain), int(plain.size())) != 1 ||
      EVP_EncryptFinal_ex(ctx.get(), body + n, &n) != 1 ||
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, int(kTagBytes),
                          body + plain.size()) != 1)
    quorval_internal::Fail(Quorval::kErrDatabase, 10, "cannot encipher a stored item");
  return out;
}

bool StoredCipher::Open(std::string_view sealed, std::string& plain) const {
  if (!mOn) {
    plain.assign(sealed);
    return true;
  }
  // Too short to hold nonce and tag. Exactly their sum is valid and opens to an empty text.
  if (sealed.size() < kNonceBytes + kTagBytes) return false;
  const size_t length = sealed.size() - kNonceBytes - kTagBytes;
  plain.resize(length);
  Ctx ctx(EVP_CIPHER_CTX_new());
  int n = 0;
  auto* out = reinterpret_cast<unsigned char*>(plain.data());
  std::string tag(sealed.substr(kNonceBytes + length));
  // The tag has to be set before the final call, which is where it is checked.
  const bool ok =
      ctx && EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, mKey.data(), Bytes(sealed)) == 1 &&
      EVP_DecryptUpdate(ctx.get(), out, &n, Bytes(sealed) + kNonceBytes, int(length)) == 1 &&
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, int(kTagBytes), tag.data()) == 1 &&
      EVP_DecryptFinal_ex(ctx.get(), out + n, &n) == 1;
  // Decryption writes to plain before the tag is checked, so unverified bytes are dropped here.
  if (!ok) plain.clear();
  return ok;
}
