// The source calls of the interface: argument checks, then the source's SearchCenter.
#include "AdminChannel.h"
#include "SearchCenter.h"
#include "SearchSource.h"
#include "searchcenter/EngineErrors.h"
#include "searchcenter/QVSearchCenter.h"
#include "searchcenter/StarterSettingsFile.h"

namespace {

// Turns the interface's references into SearchSource and SearchCenter objects and passes the work
// to the center that owns the source. Two areas do more. Auto-launch lives in the starter settings
// entry for a local index and in the server's autoConnect flag for other sources. Changes are
// fetched with NextChange for a context, the same value that registers and unregisters the
// notification callback.
std::string Text(const char* text) { return text ? text : ""; }

}  // namespace

QVSourceRef QVAddSource(QVSearchCenterRef center, const char* host, uint16_t port, bool remember,
                        bool connect, const char* displayName) {
  const std::string name = Text(host);
  // A null host arrives here as an empty one, so both are refused before the center is asked for
  // anything.
  if (name.empty()) {
    throw HierarchicalException(EngineErrors::kClass, EngineErrors::kBadHandle, 1, 0, "empty host");
  }
  return SearchCenter::From(center)
      ->AddSource(name, port, remember, connect, Text(displayName))
      ->Ref();
}

void QVConnectSource(QVSourceRef source, int32_t options, bool forceAdmin) {
  SearchSource* s = SearchSource::From(source);
  s->center->Connect(s, options, forceAdmin);
}

void QVDisconnectSource(QVSourceRef source, int32_t byUser) {
  SearchSource* s = SearchSource::From(source);
  // Any non-zero value counts as a disconnect by the user.
  s->center->Disconnect(s, byUser != 0);
}

void QVRemoveSource(QVSourceRef source) {
  SearchSource* s = SearchSource::From(source);
  s->center->Remove(s);
}

void QVUpdateSourceStatus(QVSourceRef source) {
  // The record is kept current by the sessions as they go; nothing is to be fetched.
  SearchSource::From(source);
}

void QVLaunchSource(QVSourceRef source, bool rebuild, int32_t extractorCount,
                    const char* credentials) {
  SearchSource* s = SearchSource::From(source);
  s->center->LaunchSource(s, rebuild, extractorCount);
}

void QVQuitSource(QVSourceRef source, int32_t options, const char* credentials) {
  SearchSource* s = SearchSource::From(source);
  s->center->QuitSource(s);
}

void QVGetSourceInfos(QVSourceRef source, QVSourceInfos* infos) {
  SearchSource* s = SearchSource::From(source);
  s->center->GetInfos(s, infos);
}

namespace {

// A local index starts by itself as its starter settings entry says: the copy the server
// settings calls edit once it was read (QVSaveServerSettings writes it), else the file.
bool LocalIndexAutoLaunch(SearchSource* index, const bool* set) {
  ServerState& state = index->center->Admin().Server(index->Server());
  StarterSettingsFile file;
  // Once the settings were read, the copy in memory is used: a change written only to the file
  // would be lost when QVSaveServerSettings writes that copy over it.
  StarterSettingsFile& settings = state.loaded ? state.settings : file;
  // Without such a copy the file is read anew on each call, and an exception from Load goes on to
  // the caller.
  if (!state.loaded) settings.Load(StarterSettingsFile::DefaultPath());
  const std::string path = index->center->Admin().LocalIndexPath(index);
  StarterSettingsFile::Source* entry = settings.FindSourceWithPath(path);
  // The main index starts with the launch call itself, whatever its flag says.
  const bool main = path == index->center->Admin().LocalIndexPath();
  // Without an entry there is nowhere to keep the flag, so setting it has no effect: the main
  // index reports true and others false.
  if (!entry) return main;
  // A null pointer makes this a plain query; QVGetSourceAutoLaunch passes one.
  if (set) {
    entry->autoLaunch = *set;
    // Written at once only when no edited copy exists. Otherwise the change waits for
    // QVSaveServerSettings with the other edits.
    if (!state.loaded) settings.Save(StarterSettingsFile::DefaultPath());
  }
  // For the main index the result stays true even after its flag was set to false; the flag itself
  // is stored as given.
  return entry->autoLaunch || main;
}

// The local server itself does not match, because its kind is not that of an index; its flag is
// autoConnect, as for remote sources.
bool IsLocalIndex(SearchSource* s) { return s->local && s->kind == kQVSourceKindIndex; }

}  // namespace

bool QVGetSourceAutoLaunch(QVSourceRef source) {
  SearchSource* s = SearchSource::From(source);
  if (IsLocalIndex(s)) return LocalIndexAutoLaunch(s, nullptr);
  // The flag sits on the server, so all sources of one server share it.
  return s->Server()->autoConnect;
}

void QVSetSourceAutoLaunch(QVSourceRef source, bool autoLaunch) {
  SearchSource* s = SearchSource::From(source);
  if (IsLocalIndex(s)) {
    LocalIndexAutoLaunch(s, &autoLaunch);
    return;
  }
  // Changing it through one index therefore changes it for the server and its other indexes too.
  s->Server()->autoConnect = autoLaunch;
}

void QVRegisterSourceNotification(QVSearchCenterRef center, QVSourceNotificationCallback callback,
                                  void* context) {
  SearchCenter::From(center)->Register(callback, context);
}

void QVUnregisterSourceNotification(QVSearchCenterRef center, void* context) {
  SearchCenter::From(center)->Unregister(context);
}

void QVGetSourceChange(QVSearchCenterRef center, void* context, QVSourceRef* source,
                       uint8_t* removed) {
  // Passes null for the details it does not offer, which works because each output below is
  // optional.
  QVGetSourceChangeAndUserInteractions(center, context, source, removed, nullptr, nullptr, nullptr,
                                       nullptr, nullptr, nullptr, nullptr);
}

void QVGetSourceChangeAndUserInteractions(QVSearchCenterRef center, void* context,
                                          QVSourceRef* source, uint8_t* removed, uint8_t* reserved,
                                          QVDisconnectReason* reason, QVTrustRef* trust,
                                          QVErrorCode* error, const char** text1,
                                          const char** text2, int32_t* value) {
  SearchSource* next = nullptr;
  bool gone = false;
  QVDisconnectReason why = 0;
  QVErrorCode fault = 0;
  const bool found = SearchCenter::From(center)->NextChange(context, &next, &gone, &why, &fault);
  // A null source is how the caller learns that no change was waiting; the loop that drains
  // changes ends on it.
  if (source) *source = found ? next->Ref() : nullptr;
  // Set only together with a found change, so a removed value of 1 always comes with a source.
  if (removed) *removed = found && gone ? 1 : 0;
  if (reserved) *reserved = 0;
  if (reason) *reason = found ? why : 0;
  // This output and the reserved one, the texts and the value carry no data: they get fixed
  // neutral values, so the caller never reads uninitialised variables.
  if (trust) *trust = nullptr;
  if (error) *error = found ? fault : 0;
  // An empty text rather than null, so a caller can read it without a check.
  if (text1) *text1 = "";
  if (text2) *text2 = "";
  if (value) *value = 0;
}

bool QVSetSourceLogin(QVSourceRef source, const char* user, const char* password,
                      const char* newPassword, bool remember) {
  SearchSource* s = SearchSource::From(source);
  // Null arguments are passed on as empty strings, so the center cannot tell a missing user,
  // password or new password from an empty one.
  return s->center->SetLogin(s, Text(user), Text(password), Text(newPassword), remember);
}

bool QVHasSourcePersistentLogin(QVSourceRef source) {
  SearchSource* s = SearchSource::From(source);
  return s->center->HasPersistentLogin(s);
}
