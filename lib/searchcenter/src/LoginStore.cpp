/*
 * Keeps server logins in the desktop's Secret Service through libsecret's synchronous calls. Items
 * carry host, port and user as attributes and the password as the secret, but they are searched
 * and cleared by host and port alone, so a caller need not know the user name. Store therefore
 * clears the server's old item before it writes. Each call turns a libsecret error into false or
 * an empty result and frees it.
 */
#include "LoginStore.h"

#include <libsecret/secret.h>

#include <cstring>

namespace LoginStore {
namespace {

// The schema of our items; attributes "host", "port" and "user".
const SecretSchema* Schema() {
  // Static because a pointer to it is returned. The entry with the null name ends the attribute
  // list. The types given here fix what the variadic calls below must pass: C strings for host and
  // user, an int for port.
  static const SecretSchema schema = {"com.hvnsoft.Quorval.ServerLogin",
                                      SECRET_SCHEMA_NONE,
                                      {
                                          {"host", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                          {"port", SECRET_SCHEMA_ATTRIBUTE_INTEGER},
                                          {"user", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                          {nullptr, SecretSchemaAttributeType(0)},
                                      },
                                      0,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      nullptr};
  return &schema;
}

std::string Label(const std::string& host, uint16_t port) {
  return "Quorval login for " + host + ":" + std::to_string(port);
}

}  // namespace

bool Store(const std::string& host, uint16_t port, const Login& login, std::string* why) {
  // libsecret replaces an item only if all its attributes match, and the user name is one of them;
  // a login under another name would otherwise become a second item.
  Clear(host, port);  // one item per server, whatever name it held before
  GError* error = nullptr;
  const gboolean stored =
      secret_password_store_sync(Schema(), SECRET_COLLECTION_DEFAULT, Label(host, port).c_str(),
                                 login.password.c_str(), nullptr, &error, "host", host.c_str(),
                                 "port", int(port), "user", login.user.c_str(), nullptr);
  if (!stored) {
    // The message is copied before the error is freed, and the fixed text stands in when no error
    // was set.
    if (why) *why = error && error->message ? error->message : "no Secret Service";
    if (error) g_error_free(error);
    return false;
  }
  return true;
}

std::optional<Login> Lookup(const std::string& host, uint16_t port) {
  GError* error = nullptr;
  // Unlocking may show the user a prompt. Without the flag for all matches libsecret returns at
  // most one item, so only the head of the list is looked at.
  GList* items = secret_password_search_sync(
      Schema(), SecretSearchFlags(SECRET_SEARCH_UNLOCK | SECRET_SEARCH_LOAD_SECRETS), nullptr,
      &error, "host", host.c_str(), "port", int(port), nullptr);
  if (error) {
    g_error_free(error);
    return std::nullopt;
  }
  std::optional<Login> found;
  if (items) {
    SecretRetrievable* item = SECRET_RETRIEVABLE(items->data);
    GHashTable* itemAttributes = secret_retrievable_get_attributes(item);
    SecretValue* value = secret_retrievable_retrieve_secret_sync(item, nullptr, nullptr);
    // An item whose secret cannot be had, for instance because it stayed locked, counts as no
    // login.
    if (value) {
      Login login;
      const char* user = static_cast<const char*>(g_hash_table_lookup(itemAttributes, "user"));
      login.user = user ? user : "";
      // The text is null if the secret is not valid text. It belongs to `value`, so it is copied
      // into the login before the unref below.
      login.password = secret_value_get_text(value) ? secret_value_get_text(value) : "";
      found = std::move(login);
      secret_value_unref(value);
    }
    g_hash_table_unref(itemAttributes);
    g_list_free_full(items, g_object_unref);
  }
  return found;
}

bool Exists(const std::string& host, uint16_t port) {
  GError* error = nullptr;
  GList* items = secret_password_search_sync(Schema(), SECRET_SEARCH_NONE, nullptr, &error, "host",
                                             host.c_str(), "port", int(port), nullptr);
  if (error) {
    g_error_free(error);
    return false;
  }
  const bool found = items != nullptr;
  // An empty result is a null list, which this call accepts.
  g_list_free_full(items, g_object_unref);
  return found;
}

bool Clear(const std::string& host, uint16_t port) {
  GError* error = nullptr;
  secret_password_clear_sync(Schema(), nullptr, &error, "host", host.c_str(), "port", int(port),
                             nullptr);
  // The error decides, not the call's own result, which is also false when nothing matched.
  // Clearing a login that was never stored therefore returns true.
  if (error) {
    g_error_free(error);
    return false;
  }
  return true;
}

}  // namespace LoginStore
