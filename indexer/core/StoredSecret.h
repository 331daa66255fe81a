// StoredSecret: the enciphered form of secrets that the indexer writes out or receives
// (the archive password, the params-file keys): AES-256 and Base64 under the pass phrase of
// the setting StoredSecretPassPhrase.
//
// Stateless functions; safe for concurrent access. Never log what they take or return.
#pragma once

#include <string>

namespace StoredSecret {

// Throws what the crypto services throw.
std::string Encipher(const std::string& clear);
// A text that was not enciphered with this pass phrase gives what the crypto services
// give (possibly empty); throws what they throw.
std::string Decipher(const std::string& stored);
// The older Blowfish form, read and never written.
std::string DecipherLegacy(const std::string& stored);

}  // namespace StoredSecret
