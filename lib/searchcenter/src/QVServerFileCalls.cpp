// The QV calls of a server's files. This machine's server answers them from its own file
// system (ServerFiles: plain absolute paths, no link followed); nothing in the protocol
// reaches a remote server's files, so for one the calls fail and say why in the log.
#include <unistd.h>

#include "AdminChannel.h"
#include "SearchCenter.h"
#include "SearchSource.h"
#include "ServerFiles.h"
#include "searchcenter/EngineErrors.h"
#include "searchcenter/QVCollections.h"

namespace {

// Each call resolves the settings handle to its server, stops there for a remote one, and
// otherwise hands the path to ServerFiles; results go back through optional output pointers.
// Browsing a folder takes two calls in order: QVServerGetFolderContents stores the listing in the
// server's ServerState and returns its size, and QVServerGetFolderContentsItem reads entries from
// that stored listing by index. A new listing therefore changes what earlier indexes refer to.
// Texts are handed out through ServerState::Return under these slot numbers, which start at 101 to
// stay clear of 1 to 8, used by the settings calls on the same state.
enum Slot { kDisplayName = 101, kItemPath, kItemName, kFolder, kVolume, kURL };

SearchSource* ServerOf(QVServerSettingsRef server) {
  auto* handle = reinterpret_cast<QVServerSettingsOpaque*>(server);
  // Both the handle and its source are tested before either is used; callers rely on the throw and
  // use the result without a check.
  if (!handle || !handle->source) {
    throw HierarchicalException(EngineErrors::kClass, EngineErrors::kBadHandle, 0, 0,
                                "null server settings");
  }
  return handle->source->Server();
}

// This machine's server; null (and a log line) for a remote one.
SearchSource* LocalServer(QVServerSettingsRef server, const char* call) {
  // A bad handle throws here, so a null result from this function means a remote server and
  // nothing else.
  SearchSource* s = ServerOf(server);
  if (s->local) return s;
  s->center->Log("%s: not available for the remote server %s:%u\n", call, s->host.c_str(),
                 unsigned(s->port));
  return nullptr;
}

// Output pointers are optional: a caller passes null for a fact it does not want.
void Put(bool* out, bool value) {
  if (out) *out = value;
}
// Only the pointer is stored, so the text must outlive the call. Callers pass what
// ServerState::Return gives back, not a local string.
void Put(const char** out, const char* text) {
  if (out) *out = text;
}

// Null becomes the empty string, because building a std::string from a null pointer is undefined.
std::string Text(const char* text) { return text ? text : ""; }

// The result is false in every case, so a caller can write "attempt || Refused(...)": the log line
// appears only when the attempt failed, and the whole expression is then false.
bool Refused(SearchSource* s, const char* call, const std::string& path) {
  s->center->Log("%s: %s refused or failed\n", call, path.c_str());
  return false;
}

// The share a folder suggests: its name, and the address other machines reach it by.
bool Suggest(const std::string& folder, std::string& volume, std::string& url) {
  ServerFiles::Facts facts;
  // The outputs are written only after this test, so they keep their old values when the folder is
  // missing or is not a folder.
  if (!ServerFiles::Check(folder, facts) || !facts.exists || !facts.isFolder) return false;
  volume = facts.displayName;
  // The buffer starts zeroed and gethostname is offered one byte less than its size, so even a
  // name that fills all 255 bytes stays terminated.
  char host[256] = "";
  if (::gethostname(host, sizeof host - 1) != 0 || !host[0])
    std::snprintf(host, sizeof host, "localhost");
  url = "smb://" + std::string(host) + "/" + volume;
  return true;
}

}  // namespace

bool QVServerCheckPath(QVServerSettingsRef server, const char* path, bool* exists, bool* isFolder,
                       bool* isFile, bool* isAlias, bool* isDiskImage, bool* isVisible,
                       bool* isWritable, bool* accessRefused, const char** displayName,
                       int32_t timeout) {
  SearchSource* s = LocalServer(server, "QVServerCheckPath");
  if (!s) return false;
  ServerFiles::Facts facts;
  // Returning true means the path could be examined, not that something is there; the caller has
  // to look at exists. On a refusal none of the outputs is written.
  if (!ServerFiles::Check(Text(path), facts)) return Refused(s, "QVServerCheckPath", Text(path));
  Put(exists, facts.exists);
  Put(isFolder, facts.isFolder);
  Put(isFile, facts.isFile);
  Put(isAlias, facts.isAlias);
  Put(isDiskImage, facts.isDiskImage);
  Put(isVisible, facts.isVisible);
  Put(isWritable, facts.isWritable);
  Put(accessRefused, facts.accessRefused);
  Put(displayName, s->center->Admin().Server(s).Return(kDisplayName, facts.displayName));
  return true;
}

int32_t QVServerGetFolderContents(QVServerSettingsRef server, const char* folder, int32_t timeout) {
  SearchSource* s = LocalServer(server, "QVServerGetFolderContents");
  // Zero stands for a remote server, a failed listing and an empty folder alike; the first two can
  // be told apart from the third only by the log.
  if (!s) return 0;
  ServerState& state = s->center->Admin().Server(s);
  if (!ServerFiles::List(Text(folder), state.listing)) {
    Refused(s, "QVServerGetFolderContents", Text(folder));
    return 0;
  }
  return int32_t(state.listing.size());
}

bool QVServerGetFolderContentsItem(QVServerSettingsRef server, int32_t index, const char** path,
                                   bool* isFolder, bool* isFile, bool* isAlias, bool* isDiskImage,
                                   bool* isVisible, const char** name) {
  // Uses ServerOf instead of LocalServer, so a remote server gets false without a log line for
  // each item asked for.
  SearchSource* s = ServerOf(server);
  if (!s->local) return false;
  ServerState& state = s->center->Admin().Server(s);
  // With three items, indexes 0 to 2 pass. An index is also refused when no listing was made yet,
  // since the listing is then empty.
  if (index < 0 || size_t(index) >= state.listing.size()) return false;
  const ServerState::Item& item = state.listing[size_t(index)];
  Put(path, state.Return(kItemPath, item.path));
  Put(isFolder, item.isFolder);
  Put(isFile, item.isFile);
  Put(isAlias, item.isAlias);
  Put(isDiskImage, item.isDiskImage);
  Put(isVisible, item.isVisible);
  Put(name, state.Return(kItemName, item.name));
  return true;
}

bool QVServerCreateFolders(QVServerSettingsRef server, const char* path, int32_t timeout) {
  SearchSource* s = LocalServer(server, "QVServerCreateFolders");
  if (!s) return false;
  return ServerFiles::CreateFolders(Text(path)) || Refused(s, "QVServerCreateFolders", Text(path));
}

// Only bit 0 of options is looked at: 1 and 3 allow an existing file to be replaced, 0 and 2 do
// not.
bool QVServerCreateFile(QVServerSettingsRef server, const char* path, int32_t options,
                        const void* bytes, int32_t length, int32_t timeout) {
  SearchSource* s = LocalServer(server, "QVServerCreateFile");
  if (!s) return false;
  // Must come before the cast below: size_t(-1) would be the largest possible length.
  if (length < 0) return Refused(s, "QVServerCreateFile", Text(path));
  // Option bit 0: an existing file is replaced.
  return ServerFiles::CreateFile(Text(path), (options & 1) != 0, bytes, size_t(length)) ||
         Refused(s, "QVServerCreateFile", Text(path));
}

bool QVServerDeletePath(QVServerSettingsRef server, const char* path, int32_t timeout) {
  SearchSource* s = LocalServer(server, "QVServerDeletePath");
  if (!s) return false;
  return ServerFiles::Delete(Text(path)) || Refused(s, "QVServerDeletePath", Text(path));
}

bool QVServerSuggestFileSharingIntegration(QVServerSettingsRef server, const char* path,
                                           const char** folder, const char** volume,
                                           const char** url, int32_t timeout) {
  SearchSource* s = LocalServer(server, "QVServerSuggestFileSharingIntegration");
  if (!s) return false;
  std::string v, u;
  // An unsuitable folder gives false with no log line, and the outputs stay as they were.
  if (!Suggest(Text(path), v, u)) return false;
  ServerState& state = s->center->Admin().Server(s);
  // The folder handed back is the given path itself, not a parent that is already shared.
  Put(folder, state.Return(kFolder, Text(path)));
  Put(volume, state.Return(kVolume, v));
  Put(url, state.Return(kURL, u));
  return true;
}

// Works as QVServerSuggestFileSharingIntegration does, without the folder, and uses the same two
// slots for its texts.
bool QVSuggestVolumeNameAndURLForSharedPath(QVServerSettingsRef server, const char* folder,
                                            const char** volume, const char** url,
                                            int32_t timeout) {
  SearchSource* s = LocalServer(server, "QVSuggestVolumeNameAndURLForSharedPath");
  if (!s) return false;
  std::string v, u;
  if (!Suggest(Text(folder), v, u)) return false;
  ServerState& state = s->center->Admin().Server(s);
  Put(volume, state.Return(kVolume, v));
  Put(url, state.Return(kURL, u));
  return true;
}
