// CCryptoServices: enciphering of stored secrets, random keys, the login digest and digest
// helpers, over OpenSSL 3.
//
// Stateless apart from a lazily made OpenSSL context for the older cipher; safe for
// concurrent access. No function logs a secret, a key or a clear text.
//
// Stored form of a secret (what SymetricEncryptAES256AndBase64Encode writes): the Base64
// text of  version (1 byte, 1) | salt (16 random bytes) | nonce (12 random bytes) |
// AES-256-GCM cipher text of the secret | GCM tag (16 bytes). The key is PBKDF2-HMAC-SHA256
// of the pass phrase and the salt, 100,000 rounds; the version byte is authenticated too.
// A process enciphers with one random salt per pass phrase and a fresh random nonce per
// text, and keeps derived keys, so only the first use of a pass phrase and salt pays for
// the derivation. Equal texts encipher differently; a wrong pass phrase or a damaged text
// fails the tag check instead of giving garbage.
//
// Older stored form (read only): what `openssl enc -bf-cbc -md md5 -a` writes: Base64 of
// "Salted__", an 8-byte salt and the Blowfish-CBC cipher text with PKCS#7 padding, key
// (16 bytes) and IV (8 bytes) from EVP_BytesToKey with MD5, one round, over the pass phrase
// and the salt. Without the "Salted__" prefix the text is taken as made with no salt
// (`-nosalt`). Having no authentication, a wrong pass phrase is caught only when the
// padding does not check out.
//
// Errors: HierarchicalException "Cryp": what 1 an OpenSSL call failed, what 2 no random
// bytes could be had, what 3 the older form was asked to encipher (it is never written),
// what 4 the Blowfish cipher is not available (OpenSSL's legacy provider missing).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

class CCryptoServices {
public:
  // encipher true: replaces the bytes of `text` with their stored form (Base64) and returns
  // true. encipher false: replaces a stored form with the bytes it holds and returns true;
  // when the text is no stored form or the pass phrase is not the one it was made with,
  // returns false and leaves `text` as it was. Throws "Cryp" 1 or 2 on an OpenSSL failure.
  static bool SymetricEncryptAES256AndBase64Encode(bool encipher, std::string& text, const std::string& passPhrase);
  // The same with the StoredSecretPassPhrase setting.
  static bool SymetricEncryptAES256AndBase64Encode(bool encipher, std::string& text);
  // The same for a UTF-16 text, enciphered as its UTF-8 bytes.
  static bool SymetricEncryptAES256AndBase64Encode(bool encipher, std::u16string& text, const std::string& passPhrase);

  // The older form, deciphering only (encipher true throws "Cryp" 3). Returns false and
  // leaves `text` as it was when it does not decipher. Throws "Cryp" 4 when Blowfish is
  // not available.
  static bool SymetricEncryptBlowFishAndBase64Encode(bool encipher, std::string& text, const std::string& passPhrase);
  static bool SymetricEncryptBlowFishAndBase64Encode(bool encipher, std::u16string& text, const std::string& passPhrase);

  // The pass phrase of stored secrets: the "StoredSecretPassPhrase" text of the shared
  // preference domain when it is set and not empty, else the built-in one. Secrets that
  // travel to another machine (the archive password of an index's settings) use it; secrets
  // written to this machine's files use the per-user key (below).
  static std::string StoredSecretPassPhrase();

  // Secrets at rest: the stored form under the per-user key of CUserSecretKey, which no
  // program carries. Throws "Cryp" 1 or 2, and what CUserSecretKey::Key throws.
  static std::string EncipherAtRest(const std::string& clear);
  // The clear text of a stored form made under the per-user key or, as files of earlier
  // builds hold them, under StoredSecretPassPhrase (*earlierForm then says so: the caller
  // writes it again under the per-user key). Nothing when neither opens it. Throws as
  // EncipherAtRest, except that without the per-user key a form of earlier builds still
  // opens.
  static std::optional<std::string> DecipherAtRest(const std::string& stored, bool* earlierForm = nullptr);

  // Base64 of `byteCount` bytes from the system's secure random source. Throws "Cryp" 2.
  static std::string GenerateRandomKeyBase64(size_t byteCount);

  // The login proof: SHA-256 (lower-case hex) of the stored password hash followed by the
  // challenge key (of the stored hash alone for an empty challenge).
  static std::string LoginDigestHex(std::string_view storedHash, std::string_view challenge);
  // True when `proof` (hex, either case) is the login digest of `storedHash` and
  // `challenge`. An empty stored hash never matches. Compares in constant time.
  static bool VerifyLoginDigest(std::string_view proof, std::string_view storedHash, std::string_view challenge);
  // Equality whose time depends on the lengths only.
  static bool ConstantTimeEquals(std::string_view a, std::string_view b);

  static std::string SHA256Hex(std::string_view bytes);
  static std::string MD5Hex(std::string_view bytes);
  static std::string Base64Encode(std::string_view bytes);
  static std::optional<std::string> Base64Decode(std::string_view text);  // see CBase64::Decode
};
