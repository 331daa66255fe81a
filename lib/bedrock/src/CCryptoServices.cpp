/*
 * Enciphers and deciphers stored secrets, and makes digests, login proofs and random keys, on top
 * of OpenSSL. The current stored form is the Base64 of a version byte, salt, nonce, AES-256-GCM
 * ciphertext and tag; Encipher writes it, Decipher reads it, and the key for a pass phrase and
 * salt comes from the shared CSecretKeyCache. Blowfish text is only read. Text that does not open
 * gives nullopt or false, while a failing library call throws a HierarchicalException of the
 * crypto class. The at-rest methods use the user's own key, and deciphering falls back to the
 * shared pass phrase.
 */
#include "bedrock/CCryptoServices.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/provider.h>
#include <openssl/rand.h>

#include <memory>
#include <mutex>

#include "bedrock/CBase64.h"
#include "bedrock/CPreferences.h"
#include "bedrock/CUTFConverter.h"
#include "bedrock/CUserSecretKey.h"
#include "CSecretKeyCache.h"
#include "toolbelt/ErrorClasses.h"

namespace {

// The built-in pass phrase of stored secrets, used when the StoredSecretPassPhrase setting
// is absent. Programs and clients that share secrets must agree on it, so it lives here only.
constexpr char kBuiltInPassPhrase[] = "Qv8nR2wLx5TzK9mPc3HjD7sYb4";
static_assert(sizeof(kBuiltInPassPhrase) - 1 == 26);
constexpr char kPassPhraseKey[] = "StoredSecretPassPhrase";

constexpr uint8_t kFormatVersion = 1;
constexpr size_t kSaltSize = CSecretKeyCache::kSaltSize;
constexpr size_t kNonceSize = 12;
constexpr size_t kTagSize = 16;
constexpr size_t kKeySize = CSecretKeyCache::kKeySize;
// The ciphertext starts at this offset and the tag follows it, so even an empty secret takes
// kHeaderSize + 16 bytes before Base64. Changing a size here makes texts already stored
// unreadable.
constexpr size_t kHeaderSize = 1 + kSaltSize + kNonceSize;

[[noreturn]] void Fail(int what, int when) { throw HierarchicalException(CryptoErrors::kClass, what, when); }

// Frees the context on every way out, including the throws of Fail.
struct CipherContextFree {
  void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree>;

CipherContext NewContext() {
  CipherContext ctx(EVP_CIPHER_CTX_new());
  if (!ctx) Fail(CryptoErrors::kLibrary, CryptoErrors::kContext);
  return ctx;
}

// Key material that is wiped when it goes.
struct Secret {
  // The size is fixed here: growing the string later could move it and leave the old buffer
  // unwiped.
  explicit Secret(size_t size) : bytes(size, '\0') {}
  ~Secret() { OPENSSL_cleanse(bytes.data(), bytes.size()); }
  Secret(const Secret&) = delete;
  Secret& operator=(const Secret&) = delete;
  unsigned char* data() { return reinterpret_cast<unsigned char*>(bytes.data()); }
  std::string bytes;
};

void RandomBytes(void* out, size_t count) {
  if (RAND_bytes(static_cast<unsigned char*>(out), int(count)) != 1)
    Fail(CryptoErrors::kNoRandom, CryptoErrors::kOnly);
}

std::string Encipher(const std::string& clear, const std::string& passPhrase) {
  std::string out(kHeaderSize + clear.size() + kTagSize, '\0');
  auto* bytes = reinterpret_cast<unsigned char*>(out.data());
  bytes[0] = kFormatVersion;
  Secret key(kKeySize);
  // The salt's place in the header goes along with the key buffer, because Decipher hands those
  // same bytes to KeyForDeciphering to get the same key.
  CSecretKeyCache::Shared().KeyForEnciphering(passPhrase, bytes + 1, key.data());
  // GCM must not meet the same nonce twice under one key, so each call draws a new one, whatever
  // key the cache gives.
  RandomBytes(bytes + 1 + kSaltSize, kNonceSize);

  CipherContext ctx = NewContext();
  int length = 0;
  // The order matters: the cipher first, then the nonce length, and only then key and nonce, which
  // are read by that length. An update with a null output adds its input to what the tag covers
  // without enciphering it.
  if (EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, int(kNonceSize), nullptr) != 1 ||
      EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, key.data(), bytes + 1 + kSaltSize) != 1 ||
      EVP_EncryptUpdate(ctx.get(), nullptr, &length, bytes, 1) != 1)  // the version byte, authenticated
    Fail(CryptoErrors::kLibrary, CryptoErrors::kEncipher);
  unsigned char* cipher = bytes + kHeaderSize;
  if (!clear.empty() &&
      EVP_EncryptUpdate(ctx.get(), cipher, &length, reinterpret_cast<const unsigned char*>(clear.data()),
                        int(clear.size())) != 1)
    Fail(CryptoErrors::kLibrary, CryptoErrors::kEncipher);
  // GCM writes no bytes at the final step, so the tag can go right behind the ciphertext. It can
  // be fetched only after that step.
  if (EVP_EncryptFinal_ex(ctx.get(), cipher + clear.size(), &length) != 1 ||
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, int(kTagSize), cipher + clear.size()) != 1)
    Fail(CryptoErrors::kLibrary, CryptoErrors::kEncipher);
  return CBase64::Encode(out);
}

// Gives nullopt when the text is not of this format, the pass phrase is wrong or a byte was
// changed; the last two show alike, as a tag mismatch.
std::optional<std::string> Decipher(const std::string& stored, const std::string& passPhrase) {
  std::optional<std::string> raw = CBase64::Decode(stored);
  // The size check also keeps the subtraction for cipherSize from wrapping below zero.
  if (!raw || raw->size() < kHeaderSize + kTagSize || uint8_t((*raw)[0]) != kFormatVersion) return std::nullopt;
  auto* bytes = reinterpret_cast<unsigned char*>(raw->data());
  size_t cipherSize = raw->size() - kHeaderSize - kTagSize;
  Secret key(kKeySize);
  CSecretKeyCache::Shared().KeyForDeciphering(passPhrase, bytes + 1, key.data());

  CipherContext ctx = NewContext();
  Secret clear(cipherSize);
  int length = 0;
  // Mirrors the set-up in Encipher, version byte included; without that byte the tag would not
  // match.
  if (EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, int(kNonceSize), nullptr) != 1 ||
      EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, key.data(), bytes + 1 + kSaltSize) != 1 ||
      EVP_DecryptUpdate(ctx.get(), nullptr, &length, bytes, 1) != 1)
    Fail(CryptoErrors::kLibrary, CryptoErrors::kDecipher);
  // What this writes is not yet verified. It stays in the wiped buffer until the final step has
  // checked the tag.
  if (cipherSize > 0 &&
      EVP_DecryptUpdate(ctx.get(), clear.data(), &length, bytes + kHeaderSize, int(cipherSize)) != 1)
    return std::nullopt;
  if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, int(kTagSize), bytes + kHeaderSize + cipherSize) != 1)
    Fail(CryptoErrors::kLibrary, CryptoErrors::kDecipher);
  unsigned char end[16];
  if (EVP_DecryptFinal_ex(ctx.get(), end, &length) != 1) return std::nullopt;  // tag mismatch
  // Returns a copy for the caller; the buffer itself is wiped on the way out.
  return clear.bytes;
}

// Blowfish lives in OpenSSL's legacy provider. It is loaded into a context of its own, so
// that the rest of the program keeps the default algorithms only.
EVP_CIPHER* BlowfishCipher() {
  // Made once and kept for the life of the process.
  static OSSL_LIB_CTX* sContext = OSSL_LIB_CTX_new();
  // Needs sContext, so it must stay below it. A failed load is kept too: every later call then
  // throws without trying again. Loading a provider by hand stops OpenSSL from adding the default
  // one to that context, hence both names.
  static EVP_CIPHER* sCipher = [] {
    if (!sContext || !OSSL_PROVIDER_load(sContext, "legacy") || !OSSL_PROVIDER_load(sContext, "default"))
      return static_cast<EVP_CIPHER*>(nullptr);
    return EVP_CIPHER_fetch(sContext, "BF-CBC", nullptr);
  }();
  if (!sCipher) Fail(CryptoErrors::kNoBlowfish, CryptoErrors::kOnly);
  return sCipher;
}

std::optional<std::string> DecipherBlowfish(const std::string& stored, const std::string& passPhrase) {
  EVP_CIPHER* cipher = BlowfishCipher();
  std::optional<std::string> raw = CBase64::Decode(stored);
  if (!raw) return std::nullopt;
  static const char kMagic[] = "Salted__";
  const unsigned char* salt = nullptr;
  size_t offset = 0;
  // With the prefix, bytes 8 to 15 are the salt and the ciphertext starts at 16; without it there
  // is no salt and everything is ciphertext. So 32 decoded bytes hold 16 or 32 bytes of
  // ciphertext.
  if (raw->size() >= 16 && raw->compare(0, 8, kMagic) == 0) {
    salt = reinterpret_cast<const unsigned char*>(raw->data() + 8);
    offset = 16;
  }
  size_t cipherSize = raw->size() - offset;
  // Padded CBC text is at least one whole block of 8 bytes.
  if (cipherSize == 0 || cipherSize % 8 != 0) return std::nullopt;

  Secret key(EVP_MAX_KEY_LENGTH);
  Secret iv(EVP_MAX_IV_LENGTH);
  // Digest, salt and the count of 1 all shape the key and IV, so they must stay as they are for
  // existing texts to open.
  if (EVP_BytesToKey(cipher, EVP_md5(), salt, reinterpret_cast<const unsigned char*>(passPhrase.data()),
                     int(passPhrase.size()), 1, key.data(), iv.data()) <= 0)
    Fail(CryptoErrors::kLibrary, CryptoErrors::kDecipherBlowfish);
  CipherContext ctx = NewContext();
  // One block more than the input, the room OpenSSL may use while deciphering.
  Secret clear(cipherSize + 8);
  int length = 0, last = 0;
  if (EVP_DecryptInit_ex(ctx.get(), cipher, nullptr, key.data(), iv.data()) != 1)
    Fail(CryptoErrors::kLibrary, CryptoErrors::kDecipherBlowfish);
  if (EVP_DecryptUpdate(ctx.get(), clear.data(), &length,
                        reinterpret_cast<const unsigned char*>(raw->data() + offset), int(cipherSize)) != 1 ||
      EVP_DecryptFinal_ex(ctx.get(), clear.data() + length, &last) != 1)  // bad padding
    return std::nullopt;
  // The final step strips the padding: for 16 bytes of ciphertext holding 11 characters, the
  // update yields 8 and the final step 3.
  return clear.bytes.substr(0, size_t(length + last));
}

std::string Hex(const unsigned char* bytes, size_t length) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(length * 2);
  for (size_t i = 0; i < length; ++i) {
    out += kDigits[bytes[i] >> 4];
    out += kDigits[bytes[i] & 15];
  }
  return out;
}

std::string DigestHex(const EVP_MD* md, std::string_view bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  // The digest sets the length: SHA-256 gives 32 bytes and so 64 hex digits, MD5 16 bytes and 32
  // digits.
  if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, md, nullptr) != 1)
    Fail(CryptoErrors::kLibrary, CryptoErrors::kDigest);
  return Hex(digest, length);
}

// Runs a deciphering on the UTF-8 form of a UTF-16 text (Base64 is ASCII).
template <class Operation>
bool OnUTF8(std::u16string& text, Operation operation) {
  // The operation works on this copy, so `text` changes only when it succeeds.
  std::string bytes = CUTFConverter::ToUTF8(text);
  bool ok = operation(bytes);
  if (ok) text = CUTFConverter::ToUTF16(bytes);
  OPENSSL_cleanse(bytes.data(), bytes.size());
  return ok;
}

}  // namespace

bool CCryptoServices::SymetricEncryptAES256AndBase64Encode(bool encipher, std::string& text,
                                                           const std::string& passPhrase) {
  if (encipher) {
    // Enciphers into a second string first, so a throw leaves `text` as it was.
    std::string stored = Encipher(text, passPhrase);
    // Wiped before the assignment, which may release the old buffer with the clear text still in
    // it.
    OPENSSL_cleanse(text.data(), text.size());
    text = std::move(stored);
    return true;
  }
  std::optional<std::string> clear = Decipher(text, passPhrase);
  if (!clear) return false;
  text = std::move(*clear);
  return true;
}

bool CCryptoServices::SymetricEncryptAES256AndBase64Encode(bool encipher, std::string& text) {
  return SymetricEncryptAES256AndBase64Encode(encipher, text, StoredSecretPassPhrase());
}

bool CCryptoServices::SymetricEncryptAES256AndBase64Encode(bool encipher, std::u16string& text,
                                                           const std::string& passPhrase) {
  return OnUTF8(text, [&](std::string& bytes) { return SymetricEncryptAES256AndBase64Encode(encipher, bytes, passPhrase); });
}

bool CCryptoServices::SymetricEncryptBlowFishAndBase64Encode(bool encipher, std::string& text,
                                                             const std::string& passPhrase) {
  if (encipher) Fail(CryptoErrors::kOlderFormat, CryptoErrors::kOnly);
  std::optional<std::string> clear = DecipherBlowfish(text, passPhrase);
  if (!clear) return false;
  text = std::move(*clear);
  return true;
}

bool CCryptoServices::SymetricEncryptBlowFishAndBase64Encode(bool encipher, std::u16string& text,
                                                             const std::string& passPhrase) {
  // Refused before the conversion, so that no UTF-8 copy of the clear text is made for nothing.
  if (encipher) Fail(CryptoErrors::kOlderFormat, CryptoErrors::kOnly);
  return OnUTF8(text, [&](std::string& bytes) { return SymetricEncryptBlowFishAndBase64Encode(false, bytes, passPhrase); });
}

std::string CCryptoServices::StoredSecretPassPhrase() {
  std::optional<std::string> setting = CPreferences(CPreferences::kSharedDomain).GetString(kPassPhraseKey);
  // An empty setting counts as absent.
  if (setting && !setting->empty()) return *setting;
  return kBuiltInPassPhrase;
}

std::string CCryptoServices::EncipherAtRest(const std::string& clear) {
  // When no user key can be had the exception passes to the caller; there is no fallback to the
  // shared pass phrase here.
  return Encipher(clear, CUserSecretKey::Key());
}

// Tries the user's key first and the shared pass phrase second. `earlierForm` becomes true only
// when the second one opened the text.
std::optional<std::string> CCryptoServices::DecipherAtRest(const std::string& stored, bool* earlierForm) {
  if (earlierForm) *earlierForm = false;
  try {
    // A text that does not open under the user's key leaves the try block and goes on to the
    // shared pass phrase below.
    if (std::optional<std::string> clear = Decipher(stored, CUserSecretKey::Key())) return clear;
  } catch (const HierarchicalException& e) {
    // Without the user's key, a form of earlier builds still opens.
    if (!e.FindLevel(CryptoErrors::kClass, CryptoErrors::kNoUserKey)) throw;
    std::optional<std::string> clear = Decipher(stored, StoredSecretPassPhrase());
    // Rethrows the missing-key error, so the caller learns that the key was not to be had rather
    // than that the text is bad.
    if (!clear) throw;
    if (earlierForm) *earlierForm = true;
    return clear;
  }
  std::optional<std::string> clear = Decipher(stored, StoredSecretPassPhrase());
  if (clear && earlierForm) *earlierForm = true;
  return clear;
}

// `byteCount` counts random bytes, not characters: 32 bytes give 44 characters of Base64.
std::string CCryptoServices::GenerateRandomKeyBase64(size_t byteCount) {
  std::string bytes(byteCount, '\0');
  RandomBytes(bytes.data(), byteCount);
  return CBase64::Encode(bytes);
}

std::string CCryptoServices::LoginDigestHex(std::string_view storedHash, std::string_view challenge) {
  std::string message;
  message.reserve(storedHash.size() + challenge.size());
  // Both sides must join the parts in this order, stored hash first, or the digests differ.
  message.append(storedHash).append(challenge);
  return SHA256Hex(message);
}

bool CCryptoServices::VerifyLoginDigest(std::string_view proof, std::string_view storedHash,
                                        std::string_view challenge) {
  // With an empty hash the expected proof would depend on the challenge alone.
  if (storedHash.empty()) return false;
  std::string expected = LoginDigestHex(storedHash, challenge);
  std::string given(proof);
  // DigestHex writes lower case, so a proof in upper-case hex is folded before the comparison.
  for (char& c : given)
    if (c >= 'A' && c <= 'F') c = char(c - 'A' + 'a');
  return ConstantTimeEquals(given, expected);
}

bool CCryptoServices::ConstantTimeEquals(std::string_view a, std::string_view b) {
  // CRYPTO_memcmp needs equal lengths, so these are compared first. Its time does not tell where
  // the bytes differ.
  return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

std::string CCryptoServices::SHA256Hex(std::string_view bytes) { return DigestHex(EVP_sha256(), bytes); }
std::string CCryptoServices::MD5Hex(std::string_view bytes) { return DigestHex(EVP_md5(), bytes); }
std::string CCryptoServices::Base64Encode(std::string_view bytes) { return CBase64::Encode(bytes); }
std::optional<std::string> CCryptoServices::Base64Decode(std::string_view text) { return CBase64::Decode(text); }
