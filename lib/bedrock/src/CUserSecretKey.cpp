#include "bedrock/CUserSecretKey.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gio/gio.h>
#include <libsecret/secret.h>
#include <openssl/crypto.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <thread>

#include "CPreferencesStore.h"
#include "bedrock/CBase64.h"
#include "bedrock/CCryptoServices.h"
#include "toolbelt/ErrorClasses.h"

namespace {

constexpr size_t kKeyBytes = 32;
constexpr char kKeyFileName[] = "StoredSecretKey";
constexpr char kSecretServiceName[] = "org.freedesktop.secrets";

[[noreturn]] void Fail(int when, int err = 0) {
  throw HierarchicalException(CryptoErrors::kClass, CryptoErrors::kNoUserKey, when, err,
                              "no key for stored secrets");
}

bool IsKey(const std::string& text) {
  std::optional<std::string> bytes = CBase64::Decode(text);
  const bool ok = bytes && bytes->size() == kKeyBytes;
  if (bytes) OPENSSL_cleanse(bytes->data(), bytes->size());
  return ok;
}

// The item holding the key; its one attribute tells it from any other item of ours.
const SecretSchema* Schema() {
  static const SecretSchema schema = {"com.hvnsoft.Quorval.StoredSecretKey",
                                      SECRET_SCHEMA_NONE,
                                      {
                                          {"purpose", SECRET_SCHEMA_ATTRIBUTE_STRING},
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
constexpr char kPurpose[] = "stored-secrets";

// Cancels a call to the session bus that has not returned by its deadline (a service that
// waits for an unlock prompt nobody answers, a bus that does not answer).
class Deadline {
public:
  explicit Deadline(int seconds) : mCancellable(g_cancellable_new()) {
    mWatch = std::thread([this, seconds] {
      std::unique_lock<std::mutex> lock(mMutex);
      if (!mDone.wait_for(lock, std::chrono::seconds(seconds), [this] { return mFinished; }))
        g_cancellable_cancel(mCancellable);
    });
  }
  ~Deadline() {
    {
      std::lock_guard<std::mutex> lock(mMutex);
      mFinished = true;
    }
    mDone.notify_all();
    mWatch.join();
    g_object_unref(mCancellable);
  }
  Deadline(const Deadline&) = delete;
  Deadline& operator=(const Deadline&) = delete;
  GCancellable* Cancellable() const { return mCancellable; }

private:
  GCancellable* mCancellable;
  std::mutex mMutex;
  std::condition_variable mDone;
  bool mFinished = false;
  std::thread mWatch;
};

// ---- the key file

// The key the file holds; nothing when there is no file. Throws when it cannot be read or
// holds no key (a damaged key file is never replaced: what it enciphered would be lost).
std::optional<std::string> ReadKeyFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return std::nullopt;
    Fail(CryptoErrors::kKeyFileRead, errno);
  }
  struct stat info {};
  if (::fstat(fd, &info) == 0 && (info.st_mode & 077) != 0) ::fchmod(fd, 0600);  // a copy made loosely
  char buffer[128];
  ssize_t length = ::read(fd, buffer, sizeof buffer);
  ::close(fd);
  std::string key(buffer, length > 0 ? size_t(length) : 0);
  OPENSSL_cleanse(buffer, sizeof buffer);
  while (!key.empty() && (key.back() == '\n' || key.back() == '\r' || key.back() == ' ')) key.pop_back();
  if (!IsKey(key)) Fail(CryptoErrors::kKeyFileRead, 0);
  return key;
}

// Makes the key file with `key`, unless another program made it first: then its key.
std::string MakeKeyFile(const std::string& path, const std::string& key) {
  const std::string folder = path.substr(0, path.rfind('/'));
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) Fail(CryptoErrors::kKeyFileWrite, errno);
  std::string temporary = path + ".XXXXXX";
  const int fd = ::mkstemp(temporary.data());  // mode 0600
  if (fd < 0) Fail(CryptoErrors::kKeyFileWrite, errno);
  const std::string text = key + "\n";
  const bool written = ::write(fd, text.data(), text.size()) == ssize_t(text.size()) && ::fsync(fd) == 0;
  ::close(fd);
  // link() never replaces: of two programs making the key at once, the first one wins.
  const bool linked = written && ::link(temporary.c_str(), path.c_str()) == 0;
  const int linkError = errno;
  ::unlink(temporary.c_str());
  if (linked) return key;
  if (written && linkError == EEXIST) {
    if (std::optional<std::string> existing = ReadKeyFile(path)) return *existing;
  }
  Fail(CryptoErrors::kKeyFileWrite, written ? linkError : EIO);
}

// ---- the Secret Service

enum class ServiceItem { kNone, kPresent, kNoAnswer };

// Whether the service holds our item, without unlocking anything (no prompt).
ServiceItem FindServiceItem() {
  Deadline deadline(CUserSecretKey::kSecretServiceSeconds);
  GError* error = nullptr;
  GList* items = secret_password_search_sync(Schema(), SECRET_SEARCH_NONE, deadline.Cancellable(), &error,
                                             "purpose", kPurpose, nullptr);
  if (error) {
    g_error_free(error);
    return ServiceItem::kNoAnswer;
  }
  const bool present = items != nullptr;
  g_list_free_full(items, g_object_unref);
  return present ? ServiceItem::kPresent : ServiceItem::kNone;
}

// The item's key; unlocking a locked keyring may ask the user, who gets kUnlockSeconds.
std::optional<std::string> LookupServiceKey(bool& answered, int seconds = CUserSecretKey::kSecretServiceSeconds) {
  Deadline deadline(seconds);
  GError* error = nullptr;
  gchar* secret = secret_password_lookup_sync(Schema(), deadline.Cancellable(), &error, "purpose", kPurpose,
                                              nullptr);
  answered = error == nullptr;
  if (error) g_error_free(error);
  if (!secret) return std::nullopt;
  std::string key = secret;
  secret_password_free(secret);
  if (!IsKey(key)) return std::nullopt;
  return key;
}

bool StoreServiceKey(const std::string& key) {
  Deadline deadline(CUserSecretKey::kSecretServiceSeconds);
  GError* error = nullptr;
  const gboolean stored = secret_password_store_sync(Schema(), SECRET_COLLECTION_DEFAULT,
                                                     "Quorval key of stored secrets", key.c_str(),
                                                     deadline.Cancellable(), &error, "purpose", kPurpose,
                                                     nullptr);
  if (error) g_error_free(error);
  return stored;
}

struct Resolved {
  std::string key;
  CUserSecretKey::Place place = CUserSecretKey::Place::kKeyFile;
};

Resolved Resolve() {
  const std::string path = CUserSecretKey::KeyFilePath();
  if (std::optional<std::string> key = ReadKeyFile(path)) return {*key, CUserSecretKey::Place::kKeyFile};
  if (CUserSecretKey::SecretServiceRuns()) {
    bool answered = false;
    switch (FindServiceItem()) {
      case ServiceItem::kPresent:
        if (std::optional<std::string> key = LookupServiceKey(answered, CUserSecretKey::kUnlockSeconds))
          return {*key, CUserSecretKey::Place::kSecretService};
        // Never a key file in its place: what the service's key enciphered would be lost.
        Fail(CryptoErrors::kKeyLocked);
      case ServiceItem::kNone:
        if (StoreServiceKey(CCryptoServices::GenerateRandomKeyBase64(kKeyBytes))) {
          // Read back: of two programs storing at once, the item kept is the one both use.
          if (std::optional<std::string> key = LookupServiceKey(answered))
            return {*key, CUserSecretKey::Place::kSecretService};
        }
        break;
      case ServiceItem::kNoAnswer:
        break;
    }
  }
  return {MakeKeyFile(path, CCryptoServices::GenerateRandomKeyBase64(kKeyBytes)),
          CUserSecretKey::Place::kKeyFile};
}

std::mutex sMutex;
std::optional<Resolved> sResolved;  // under sMutex

const Resolved& TheKey() {
  std::lock_guard<std::mutex> lock(sMutex);
  if (!sResolved) sResolved = Resolve();
  return *sResolved;
}

}  // namespace

std::string CUserSecretKey::Key() { return TheKey().key; }

CUserSecretKey::Place CUserSecretKey::KeyPlace() { return TheKey().place; }

std::string CUserSecretKey::KeyFilePath() { return CPreferencesStore::FolderPath() + "/" + kKeyFileName; }

bool CUserSecretKey::SecretServiceRuns() {
  // Only a bus the environment names: never one started on demand (autolaunch).
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (!address || !*address) return false;
  Deadline deadline(kSecretServiceSeconds);
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, deadline.Cancellable(), &error);
  if (!bus) {
    if (error) g_error_free(error);
    return false;
  }
  // NameHasOwner rather than a call to the service itself, which would start it.
  GVariant* reply = g_dbus_connection_call_sync(
      bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
      g_variant_new("(s)", kSecretServiceName), G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE,
      kSecretServiceSeconds * 1000, deadline.Cancellable(), &error);
  bool runs = false;
  if (reply) {
    gboolean owned = FALSE;
    g_variant_get(reply, "(b)", &owned);
    runs = owned;
    g_variant_unref(reply);
  }
  if (error) g_error_free(error);
  g_object_unref(bus);
  return runs;
}
