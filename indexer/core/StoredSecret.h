// StoredSecret: the enciphered form of secrets that the indexer writes out or receives (the
// archive password, the params-file keys): AES-256 and Base64, under the per-user key of
// CUserSecretKey in this machine's files, under the StoredSecretPassPhrase setting in what
// travels to clients (which may run on another machine).
//
// Stateless functions; safe for concurrent access. Never log what they take or return.
#pragma once

#include <string>

namespace StoredSecret {

// Which key a stored form is made under.
enum class Form {
  kAtRest,      // this machine's files: the per-user key
  kForClients,  // the settings tree clients read: the shared pass phrase
};

// Throws what the crypto services throw. kAtRest without the user's key: an empty text for
// an empty secret, else the kForClients form (earlier builds wrote it to files too).
std::string Encipher(const std::string& clear, Form form = Form::kAtRest);
// Either form (and the one earlier builds wrote to files, under the shared pass phrase). A
// text that neither key opens gives an empty text; throws what the crypto services throw.
std::string Decipher(const std::string& stored);
// The older Blowfish form, read and never written.
std::string DecipherLegacy(const std::string& stored);

}  // namespace StoredSecret
