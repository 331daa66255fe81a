// StoredCipher: AES-256-GCM for what an index stores of its documents (texts, records,
// file copies, the text dictionary) when it was made with an index secret.
//
// Sealed form: a fresh 12-byte random nonce, the ciphertext, the 16-byte tag. The key is
// derived once per open from the secret and the index's own salt (PBKDF2-HMAC-SHA256; the
// salt differs from the one of the secret's digest, so the stored digest says nothing of
// the key). Without a key the cipher is off and Seal/Open pass bytes through unchanged.
// Seal and Open keep no state between calls: any thread may use them once the key is set.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

class StoredCipher {
public:
  static constexpr size_t kSaltBytes = 16;
  static constexpr size_t kNonceBytes = 12;
  static constexpr size_t kTagBytes = 16;

  ~StoredCipher() { Clear(); }

  // A new random salt; throws the engine's exception when the kernel gives no random bytes.
  static std::string NewSalt();
  // Derives the key from the secret and salt; the cipher is on afterwards.
  void SetKey(const std::string& secret, const std::string& salt);
  // Forgets the key (wiped); the cipher is off.
  void Clear();
  bool On() const { return mOn; }

  std::string Seal(std::string_view plain) const;
  // False when the bytes are too short, damaged or sealed under another key.
  bool Open(std::string_view sealed, std::string& plain) const;

private:
  bool mOn = false;
  std::array<unsigned char, 32> mKey{};
};
