// LoginStore: remembered server logins in the Secret Service (libsecret), one item per server
// (host and port), holding the login name as an attribute and the password as the secret.
// Nothing is ever written to a file.
//
// Stateless; safe for concurrent access (libsecret's synchronous calls on their own context).
// The calls talk to the session bus and may wait for it: the engine makes them on its own
// threads where it can.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace LoginStore {

struct Login {
  std::string user;
  std::string password;
};

// Stores the login; false with the reason in *why when no Secret Service answers.
bool Store(const std::string& host, uint16_t port, const Login& login, std::string* why);
// The stored login; empty when none is stored or no Secret Service answers.
std::optional<Login> Lookup(const std::string& host, uint16_t port);
// Whether a login of this server is stored, without unlocking anything (no prompt).
bool Exists(const std::string& host, uint16_t port);
// Removes a stored login; true when none is left.
bool Clear(const std::string& host, uint16_t port);

}  // namespace LoginStore
