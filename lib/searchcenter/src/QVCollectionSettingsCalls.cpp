// The QV calls that read and edit the engine's copy of a collection's "IndexSettings" tree.
// The copy keeps every element the indexer sent, also those no call reads, so that sending
// it back changes only what was edited.
#include <mxml.h>

#include "CollectionAccess.h"
#include "bedrock/CCryptoServices.h"
#include "bedrock/StMutexLocker.h"
#include "quorvalopen/XMLHelper.h"
#include "searchcenter/QVCollections.h"

using namespace CollectionAccess;

namespace {

// Getter slots of CollectionState::returned.
enum Slot {
  kArchiveFolder = 1,
  kArchiveScript,
  kArchiveServer,
  kArchiveUser,
  kArchivePassword,
  kArchivePath,
  kIgnoredFile,
  kManualIgnoredFile,
  kDefinitionID,
  kLabel,
  kComments,
  kIcon,
  kPath,
  kIgnoredFolder,
};

// Runs `f(state, settings)` under the engine lock.
template <typename F>
auto WithState(QVCollectionRef collection, F&& f) {
  SearchSource* index = IndexOf(collection);
  StMutexLocker lock(index->center->Link().lock);
  CollectionState& state = AdminOf(index).State(index);
  return f(state, Settings(state));
}

void Put(const char** out, const char* text) {
  if (out) *out = text;
}

std::string ChildText(mxml_node_t* node, const char* name) {
  std::string text;
  if (node) XMLHelper::GetString(node, name, text);
  return text;
}

void SetUInt(mxml_node_t* node, const char* name, uint32_t value) {
  XMLHelper::SetString(node, name, std::to_string(value));
}

mxml_node_t* Path(mxml_node_t* root, std::initializer_list<const char*> names) {
  mxml_node_t* node = root;
  for (const char* name : names) {
    mxml_node_t* child = XMLHelper::GetElement(node, name);
    node = child ? child : XMLHelper::AddElement(node, name);
  }
  return node;
}

// The label and comments of a location that comes from a file-type definition: the
// definition's texts for English, else for its first language.
mxml_node_t* LanguageTexts(mxml_node_t* location) {
  mxml_node_t* languages = XMLHelper::GetElement(location, "Languages");
  if (!languages) return nullptr;
  mxml_node_t* english = XMLHelper::GetElement(languages, "en");
  return english ? english : XMLHelper::GetElement(languages, nullptr);
}

void RemoveRange(std::vector<std::string>& items, int32_t first, int32_t count) {
  if (first < 0 || count <= 0 || size_t(first) >= items.size()) return;
  const size_t end = std::min(items.size(), size_t(first) + size_t(count));
  items.erase(items.begin() + first, items.begin() + long(end));
}

}  // namespace

bool QVCollectionSettingsGetStoreContents(QVCollectionRef collection) {
  return WithState(collection, [](CollectionState&, mxml_node_t* s) {
    bool store = false;
    if (s) XMLHelper::GetBool(s, "StoreContents", store);
    return store;
  });
}

void QVCollectionSettingsSetStoreContents(QVCollectionRef collection, bool store) {
  WithState(collection, [&](CollectionState& state, mxml_node_t*) {
    XMLHelper::SetBool(SettingsToChange(state, "QVCollectionSettingsSetStoreContents"),
                       "StoreContents", store);
  });
}

bool QVCollectionSettingsGetStoreRawFiles(QVCollectionRef collection) {
  return WithState(collection, [](CollectionState&, mxml_node_t* s) {
    bool store = false;
    if (s) XMLHelper::GetBool(s, "StoreRawFiles", store);
    return store;
  });
}

void QVCollectionSettingsSetStoreRawFiles(QVCollectionRef collection, bool store) {
  WithState(collection, [&](CollectionState& state, mxml_node_t*) {
    XMLHelper::SetBool(SettingsToChange(state, "QVCollectionSettingsSetStoreRawFiles"),
                       "StoreRawFiles", store);
  });
}

void QVCollectionSettingsGetUpdateSettings(QVCollectionRef collection, bool* enabled, int32_t* day,
                                           int32_t* hour, int32_t* minute) {
  WithState(collection, [&](CollectionState&, mxml_node_t* s) {
    mxml_node_t* update = s ? XMLHelper::GetElement(s, "Update") : nullptr;
    mxml_node_t* every = update ? XMLHelper::GetElement(update, "Every") : nullptr;
    bool on = false;
    int32_t d = 0, h = 0, m = 0;
    if (every) {
      XMLHelper::GetBool(every, "Enabled", on);
      XMLHelper::GetInt(every, "Day", d);
      XMLHelper::GetInt(every, "Hour", h);
      XMLHelper::GetInt(every, "Minute", m);
    }
    if (enabled) *enabled = on;
    if (day) *day = d;
    if (hour) *hour = h;
    if (minute) *minute = m;
  });
}

void QVCollectionSettingsSetUpdateSettings(QVCollectionRef collection, bool enabled, int32_t day,
                                           int32_t hour, int32_t minute) {
  WithState(collection, [&](CollectionState& state, mxml_node_t*) {
    mxml_node_t* every =
        Path(SettingsToChange(state, "QVCollectionSettingsSetUpdateSettings"), {"Update", "Every"});
    XMLHelper::SetBool(every, "Enabled", enabled);
    XMLHelper::SetInt(every, "Day", day);
    XMLHelper::SetInt(every, "Hour", hour);
    XMLHelper::SetInt(every, "Minute", minute);
  });
}

void QVCollectionSettingsGetArchiveSettings(QVCollectionRef collection, const char** folder,
                                            bool* afterManual, bool* afterScheduled,
                                            int32_t* action, const char** script,
                                            const char** server, const char** user,
                                            const char** password, int32_t* port,
                                            const char** path) {
  WithState(collection, [&](CollectionState& state, mxml_node_t* s) {
    mxml_node_t* archive = s ? XMLHelper::GetElement(s, "Archive") : nullptr;
    bool manual = false, scheduled = false;
    int32_t a = 0, p = 0;
    if (archive) {
      XMLHelper::GetBool(archive, "ArchiveAfterManualUpdate", manual);
      XMLHelper::GetBool(archive, "ArchiveAfterScheduledUpdate", scheduled);
      XMLHelper::GetInt(archive, "ArchiveAction", a);
      XMLHelper::GetInt(archive, "ArchiveActionPort", p);
    }
    // The password travels and is kept enciphered; it is deciphered only for the caller.
    std::string secret = ChildText(archive, "ArchiveActionPasswordAES256");
    if (!secret.empty() && !CCryptoServices::SymetricEncryptAES256AndBase64Encode(false, secret)) {
      secret.clear();
    }
    Put(folder, state.Return(kArchiveFolder, ChildText(archive, "ArchivePath")));
    if (afterManual) *afterManual = manual;
    if (afterScheduled) *afterScheduled = scheduled;
    if (action) *action = a;
    Put(script, state.Return(kArchiveScript, ChildText(archive, "ArchiveActionScriptPath")));
    Put(server, state.Return(kArchiveServer, ChildText(archive, "ArchiveActionServer")));
    Put(user, state.Return(kArchiveUser, ChildText(archive, "ArchiveActionUsername")));
    Put(password, state.Return(kArchivePassword, std::move(secret)));
    if (port) *port = p;
    Put(path, state.Return(kArchivePath, ChildText(archive, "ArchiveActionUploadPath")));
  });
}

void QVCollectionSettingsSetArchiveSettings(QVCollectionRef collection, const char* folder,
                                            bool afterManual, bool afterScheduled, int32_t action,
                                            const char* script, const char* server,
                                            const char* user, const char* password, int32_t port,
                                            const char* path) {
  WithState(collection, [&](CollectionState& state, mxml_node_t*) {
    mxml_node_t* archive =
        Path(SettingsToChange(state, "QVCollectionSettingsSetArchiveSettings"), {"Archive"});
    XMLHelper::SetString(archive, "ArchivePath", Text(folder));
    XMLHelper::SetBool(archive, "ArchiveAfterManualUpdate", afterManual);
    XMLHelper::SetBool(archive, "ArchiveAfterScheduledUpdate", afterScheduled);
    XMLHelper::SetInt(archive, "ArchiveAction", action);
    XMLHelper::SetString(archive, "ArchiveActionScriptPath", Text(script));
    XMLHelper::SetString(archive, "ArchiveActionServer", Text(server));
    XMLHelper::SetString(archive, "ArchiveActionUsername", Text(user));
    std::string secret = Text(password);
    if (!secret.empty()) CCryptoServices::SymetricEncryptAES256AndBase64Encode(true, secret);
    XMLHelper::SetString(archive, "ArchiveActionPasswordAES256", secret);
    XMLHelper::Delete(archive, "ArchiveActionPassword");  // an older form, never sent back
    XMLHelper::SetInt(archive, "ArchiveActionPort", port);
    XMLHelper::SetString(archive, "ArchiveActionUploadPath", Text(path));
    // The deciphered password handed out earlier is not kept.
    std::string& returned = state.returned[kArchivePassword];
    std::fill(returned.begin(), returned.end(), '\0');
    returned.clear();
  });
}

void QVCollectionSettingsGetConsecutiveUnexpectedStops(QVCollectionRef collection, int32_t* stops,
                                                       int32_t* notified) {
  WithState(collection, [&](CollectionState&, mxml_node_t* s) {
    int32_t a = 0, b = 0;
    if (s) {
      XMLHelper::GetInt(s, "ConsecutiveUnexpectedStops", a);
      XMLHelper::GetInt(s, "ConsecutiveUnexpectedStopsNotified", b);
    }
    if (stops) *stops = a;
    if (notified) *notified = b;
  });
}

void QVCollectionSettingsSetConsecutiveUnexpectedStopsNotified(QVCollectionRef collection,
                                                               int32_t stops) {
  WithState(collection, [&](CollectionState& state, mxml_node_t*) {
    XMLHelper::SetInt(
        SettingsToChange(state, "QVCollectionSettingsSetConsecutiveUnexpectedStopsNotified"),
        "ConsecutiveUnexpectedStopsNotified", stops);
  });
}

void QVCollectionSettingsCountIgnoredFiles(QVCollectionRef collection, int32_t* count,
                                           int32_t* newChangeCount, int32_t* oldChangeCount) {
  WithState(collection, [&](CollectionState&, mxml_node_t* s) {
    int32_t n = 0, o = 0;
    if (s) {
      XMLHelper::GetInt(s, "IgnoredFilesNewChangeCount", n);
      XMLHelper::GetInt(s, "IgnoredFilesOldChangeCount", o);
    }
    if (count) *count = int32_t(Items(s, "IgnoredFiles", "IgnoredFile").size());
    if (newChangeCount) *newChangeCount = n;
    if (oldChangeCount) *oldChangeCount = o;
  });
}

bool QVCollectionSettingsGetIgnoredFile(QVCollectionRef collection, int32_t index,
                                        const char** path) {
  return WithState(collection, [&](CollectionState& state, mxml_node_t* s) {
    const std::vector<std::string> items = Items(s, "IgnoredFiles", "IgnoredFile");
    if (index < 0 || size_t(index) >= items.size()) return false;
    Put(path, state.Return(kIgnoredFile, items[size_t(index)]));
    return true;
  });
}

void QVCollectionSettingsAddIgnoredFile(QVCollectionRef collection, const char* path) {
  WithState(collection, [&](CollectionState& state, mxml_node_t*) {
    mxml_node_t* s = SettingsToChange(state, "QVCollectionSettingsAddIgnoredFile");
    std::vector<std::string> items = Items(s, "IgnoredFiles", "IgnoredFile");
    items.push_back(Text(path));
    SetItems(s, "IgnoredFiles", "IgnoredFile", items);
  });
}

void QVCollectionSettingsRemoveIgnoredFiles(QVCollectionRef collection, int32_t first,
                                            int32_t count) {
  WithState(collection, [&](CollectionState& state, mxml_node_t*) {
    mxml_node_t* s = SettingsToChange(state, "QVCollectionSettingsRemoveIgnoredFiles");
    std::vector<std::string> items = Items(s, "IgnoredFiles", "IgnoredFile");
    RemoveRange(items, first, count);
    SetItems(s, "IgnoredFiles", "IgnoredFile", items);
  });
}

void QVCollectionSettingsSetIgnoredFilesOldChangeCount(QVCollectionRef collection, int32_t count) {
  WithState(collection, [&](CollectionState& state, mxml_node_t*) {
    XMLHelper::SetInt(SettingsToChange(state, "QVCollectionSettingsSetIgnoredFilesOldChangeCount"),
                      "IgnoredFilesOldChangeCount", count);
  });
}

int32_t QVCollectionSettingsCountManualIgnoredFiles(QVCollectionRef collection) {
  return WithState(collection, [](CollectionState&, mxml_node_t* s) {
    return int32_t(Items(s, "ManualIgnoredFiles", "ManualIgnoredFile").size());
  });
}

bool QVCollectionSettingsGetManualIgnoredFile(QVCollectionRef collection, int32_t index,
                                              const char** path) {
  return WithState(collection, [&](CollectionState& state, mxml_node_t* s) {
    const std::vector<std::string> items = Items(s, "ManualIgnoredFiles", "ManualIgnoredFile");
    if (index < 0 || size_t(index) >= items.size()) return false;
    Put(path, state.Return(kManualIgnoredFile, items[size_t(index)]));
    return true;
  });
}

void QVCollectionSettingsAddManualIgnoredFile(QVCollectionRef collection, const char* path) {
  WithState(collection, [&](CollectionState& state, mxml_node_t*) {
    mxml_node_t* s = SettingsToChange(state, "QVCollectionSettingsAddManualIgnoredFile");
    std::vector<std::string> items = Items(s, "ManualIgnoredFiles", "ManualIgnoredFile");
    items.push_back(Text(path));
    SetItems(s, "ManualIgnoredFiles", "ManualIgnoredFile", items);
  });
}

void QVCollectionSettingsRemoveManualIgnoredFiles(QVCollectionRef collection, int32_t first,
                                                  int32_t count) {
  WithState(collection, [&](CollectionState& state, mxml_node_t*) {
    mxml_node_t* s = SettingsToChange(state, "QVCollectionSettingsRemoveManualIgnoredFiles");
    std::vector<std::string> items = Items(s, "ManualIgnoredFiles", "ManualIgnoredFile");
    RemoveRange(items, first, count);
    SetItems(s, "ManualIgnoredFiles", "ManualIgnoredFile", items);
  });
}

int32_t QVCollectionSettingsCountIndexedLocations(QVCollectionRef collection) {
  return WithState(collection, [](CollectionState&, mxml_node_t* s) {
    int32_t count = 0;
    while (Location(s, count)) ++count;
    return count;
  });
}

bool QVCollectionSettingsIndexedLocationGetInfo(QVCollectionRef collection, int32_t position,
                                                bool* enabled, const char** definitionID,
                                                const char** label, const char** comments,
                                                const char** icon, const char** path,
                                                int32_t* ignoredFolderCount, int32_t* fileTypes,
                                                int32_t* invisibleFlags, bool* onlyFileNames) {
  return WithState(collection, [&](CollectionState& state, mxml_node_t* s) {
    mxml_node_t* location = Location(s, position);
    if (!location) return false;
    bool on = false, onlyNames = false;
    uint32_t kinds = 0xFFFFFFFF;
    int32_t flags = 2;
    XMLHelper::GetBool(location, "Enabled", on);
    XMLHelper::GetUInt(location, "FileTypes", kinds);
    XMLHelper::GetInt(location, "IndexInvisibleFlags", flags);
    XMLHelper::GetBool(location, "OnlyIndexFilenameWhenIndexingContent", onlyNames);
    mxml_node_t* texts = LanguageTexts(location);
    std::string labelText = ChildText(texts, "Label");
    if (labelText.empty()) labelText = ChildText(texts, "Name");
    std::string commentsText = ChildText(texts, "Comments");
    if (commentsText.empty()) commentsText = ChildText(texts, "Description");
    if (enabled) *enabled = on;
    Put(definitionID, state.Return(kDefinitionID, ChildText(location, "QVDefID")));
    Put(label, state.Return(kLabel, labelText));
    Put(comments, state.Return(kComments, commentsText));
    Put(icon, state.Return(kIcon, ChildText(location, "IconPath")));
    Put(path, state.Return(kPath, ChildText(location, "Path")));
    if (ignoredFolderCount) {
      *ignoredFolderCount = int32_t(Items(location, "IgnoredFolders", "Path").size());
    }
    if (fileTypes) *fileTypes = int32_t(kinds);
    if (invisibleFlags) *invisibleFlags = flags;
    if (onlyFileNames) *onlyFileNames = onlyNames;
    return true;
  });
}

bool QVCollectionSettingsIndexedLocationGetIgnoredFolder(QVCollectionRef collection,
                                                         int32_t position, int32_t index,
                                                         const char** path) {
  return WithState(collection, [&](CollectionState& state, mxml_node_t* s) {
    const std::vector<std::string> folders = Items(Location(s, position), "IgnoredFolders", "Path");
    if (index < 0 || size_t(index) >= folders.size()) return false;
    Put(path, state.Return(kIgnoredFolder, folders[size_t(index)]));
    return true;
  });
}

namespace {

mxml_node_t* LocationToChange(CollectionState& state, int32_t position, const char* call) {
  mxml_node_t* location = Location(SettingsToChange(state, call), position);
  if (!location) {
    throw HierarchicalException(EngineErrors::kClass, EngineErrors::kNotAllowed, position, 0,
                                std::string(call) + ": no location at that position");
  }
  return location;
}

void SetSelection(mxml_node_t* location, bool enabled, int32_t fileTypes, int32_t invisibleFlags,
                  bool onlyFileNames) {
  XMLHelper::SetBool(location, "Enabled", enabled);
  SetUInt(location, "FileTypes", uint32_t(fileTypes));
  XMLHelper::SetInt(location, "IndexInvisibleFlags", invisibleFlags);
  XMLHelper::SetBool(location, "IndexInvisibleFiles", (invisibleFlags & ~2) != 0);
  XMLHelper::SetBool(location, "OnlyIndexFilenameWhenIndexingContent", onlyFileNames);
  // The kinds are the user's own choice: the indexer takes them as they are.
  int32_t version = 0;
  XMLHelper::GetInt(location, "CustomLocationVersion", version);
  if (version <= 0) XMLHelper::SetInt(location, "CustomLocationVersion", 1);
}

}  // namespace

void QVCollectionSettingsIndexedLocationSetEnabled(QVCollectionRef collection, int32_t position,
                                                   bool enabled, int32_t fileTypes,
                                                   int32_t invisibleFlags, bool onlyFileNames) {
  WithState(collection, [&](CollectionState& state, mxml_node_t*) {
    SetSelection(LocationToChange(state, position, "QVCollectionSettingsIndexedLocationSetEnabled"),
                 enabled, fileTypes, invisibleFlags, onlyFileNames);
  });
}

void QVCollectionSettingsIndexedLocationSetInfo(QVCollectionRef collection, int32_t position,
                                                bool enabled, const char* path, int32_t fileTypes,
                                                int32_t invisibleFlags, bool onlyFileNames) {
  WithState(collection, [&](CollectionState& state, mxml_node_t*) {
    mxml_node_t* location =
        LocationToChange(state, position, "QVCollectionSettingsIndexedLocationSetInfo");
    XMLHelper::SetString(location, "Path", Text(path));
    SetSelection(location, enabled, fileTypes, invisibleFlags, onlyFileNames);
  });
}

void QVCollectionSettingsIndexedLocationSetIgnoredFolders(QVCollectionRef collection,
                                                          int32_t position,
                                                          const std::vector<std::string>& folders) {
  WithState(collection, [&](CollectionState& state, mxml_node_t*) {
    SetItems(
        LocationToChange(state, position, "QVCollectionSettingsIndexedLocationSetIgnoredFolders"),
        "IgnoredFolders", "Path", folders);
  });
}

int32_t QVCollectionSettingsAddIndexedLocation(QVCollectionRef collection) {
  return WithState(collection, [&](CollectionState& state, mxml_node_t*) {
    mxml_node_t* settings = SettingsToChange(state, "QVCollectionSettingsAddIndexedLocation");
    mxml_node_t* location = XMLHelper::AddElement(Locations(settings), "Location");
    XMLHelper::AddBool(location, "Enabled", false);
    XMLHelper::AddString(location, "Path", "");
    XMLHelper::AddElement(location, "IgnoredFolders");
    SetSelection(location, false, -1, 2, false);
    int32_t count = 0;
    while (Location(settings, count)) ++count;
    return count;
  });
}

void QVCollectionSettingsRemoveIndexedLocation(QVCollectionRef collection, int32_t position) {
  WithState(collection, [&](CollectionState& state, mxml_node_t*) {
    // Held as a tree, the location leaves the settings and is freed with everything below it.
    XMLTree removed(LocationToChange(state, position, "QVCollectionSettingsRemoveIndexedLocation"));
  });
}
