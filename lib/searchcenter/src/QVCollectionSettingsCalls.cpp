// The QV calls that read and edit the engine's copy of a collection's "IndexSettings" tree.
// The copy keeps every element the indexer sent, also those no call reads, so that sending
// it back changes only what was edited.
#include <mxml.h>

#include "CollectionAccess.h"
#include "bedrock/CCryptoServices.h"
#include "bedrock/StMutexLocker.h"
#include "common/QuorvalProtocol.h"
#include "quorvalopen/XMLHelper.h"
#include "searchcenter/QVCollections.h"

namespace QP = QuorvalProtocol;
using namespace CollectionAccess;

namespace {

// Getter slots of CollectionState::returned.
enum Slot {
  // Numbering runs on from 1, so kArchivePassword is 5 and kIgnoredFolder is 14. Each text that a
  // getter hands out has a slot of its own, which lets one call return several strings without one
  // replacing another. Two slots with equal values would break that.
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
  // The source is looked up before the lock is taken, because the lock itself is reached through
  // the source's center.
  SearchSource* index = IndexOf(collection);
  // The lock is a local, so it is held until `f` has returned or thrown. Everything `f` does to
  // the tree, and every text it puts in a slot, happens under it.
  StMutexLocker lock(index->center->Link().lock);
  CollectionState& state = AdminOf(index).State(index);
  // The settings pointer may be null. Getters have to allow for that, while setters leave this
  // argument unnamed and ask SettingsToChange for the tree instead. The result type is whatever
  // `f` returns, including void.
  return f(state, Settings(state));
}

// A null `out` means the caller does not want this text. Only the pointer is stored, so `text`
// must outlive the call; the getters below pass what CollectionState::Return gives them, never a
// local string.
void Put(const char** out, const char* text) {
  if (out) *out = text;
}

// A null node gives an empty string, so callers can pass on the result of a failed lookup without
// testing it. An empty answer therefore does not tell whether the element was there.
std::string ChildText(mxml_node_t* node, const char* name) {
  std::string text;
  if (node) XMLHelper::GetString(node, name, text);
  return text;
}

// Written as unsigned decimal: with all 32 bits set the text is "4294967295", not "-1".
void SetUInt(mxml_node_t* node, const char* name, uint32_t value) {
  XMLHelper::SetString(node, name, std::to_string(value));
}

// Walks down from `root` one name at a time and returns the innermost element. For
// {settingsUpdate, settingsUpdateEvery} it returns the second, nested in the first. With no names
// it returns `root`.
mxml_node_t* Path(mxml_node_t* root, std::initializer_list<const char*> names) {
  mxml_node_t* node = root;
  for (const char* name : names) {
    // The lookup comes before the add, so elements already there are reused with all they hold,
    // and a second call with the same names does not make a second branch.
    mxml_node_t* child = XMLHelper::GetElement(node, name);
    node = child ? child : XMLHelper::AddElement(node, name);
  }
  return node;
}

// The label and comments of a location that comes from a file-type definition: the
// definition's texts for English, else for its first language.
mxml_node_t* LanguageTexts(mxml_node_t* location) {
  // Null is a normal result here for a location without languages. ChildText turns it into empty
  // texts.
  mxml_node_t* languages = XMLHelper::GetElement(location, QP::locationLanguages);
  if (!languages) return nullptr;
  mxml_node_t* english = XMLHelper::GetElement(languages, QP::languagesEnglish);
  // A null name asks for the first child, whatever language it is.
  return english ? english : XMLHelper::GetElement(languages, nullptr);
}

// Removes up to `count` items from `first` on and cuts the range at the end of the list. With 5
// items, first 3 and count 10, `end` is min(5, 13) = 5, so items 3 and 4 go.
void RemoveRange(std::vector<std::string>& items, int32_t first, int32_t count) {
  // A negative start, a count of zero or less, or a start at or past the end leaves the list as it
  // is. An empty list always ends here.
  if (first < 0 || count <= 0 || size_t(first) >= items.size()) return;
  // The sum is made in size_t, so first 1 with count 2147483647 does not overflow a 32-bit int
  // before it is cut to the list size.
  const size_t end = std::min(items.size(), size_t(first) + size_t(count));
  items.erase(items.begin() + first, items.begin() + long(end));
}

}  // namespace

// The false set beforehand is the answer when there are no settings, so a caller cannot tell "off"
// from "not loaded".
bool QVCollectionSettingsGetStoreContents(QVCollectionRef collection) {
  return WithState(collection, [](CollectionState&, mxml_node_t* s) {
    bool store = false;
    if (s) XMLHelper::GetBool(s, QP::settingsStoreContents, store);
    return store;
  });
}

// Changes the engine's copy only; nothing is sent to the indexer from here. The call's own name
// goes to SettingsToChange along with the state.
void QVCollectionSettingsSetStoreContents(QVCollectionRef collection, bool store) {
  WithState(collection, [&](CollectionState& state, mxml_node_t*) {
    XMLHelper::SetBool(SettingsToChange(state, "QVCollectionSettingsSetStoreContents"),
                       QP::settingsStoreContents, store);
  });
}

// Reads its own element, independent of the store-contents flag; without settings the answer is
// false as well.
bool QVCollectionSettingsGetStoreRawFiles(QVCollectionRef collection) {
  return WithState(collection, [](CollectionState&, mxml_node_t* s) {
    bool store = false;
    if (s) XMLHelper::GetBool(s, QP::settingsStoreRawFiles, store);
    return store;
  });
}

// Leaves the store-contents flag alone, so a caller that wants both changed makes both calls.
void QVCollectionSettingsSetStoreRawFiles(QVCollectionRef collection, bool store) {
  WithState(collection, [&](CollectionState& state, mxml_node_t*) {
    XMLHelper::SetBool(SettingsToChange(state, "QVCollectionSettingsSetStoreRawFiles"),
                       QP::settingsStoreRawFiles, store);
  });
}

// The values sit two levels down, in the "every" element inside the update element. If either
// level is missing, the outputs are still written, as false and zeros.
void QVCollectionSettingsGetUpdateSettings(QVCollectionRef collection, bool* enabled, int32_t* day,
                                           int32_t* hour, int32_t* minute) {
  WithState(collection, [&](CollectionState&, mxml_node_t* s) {
    mxml_node_t* update = s ? XMLHelper::GetElement(s, QP::settingsUpdate) : nullptr;
    mxml_node_t* every = update ? XMLHelper::GetElement(update, QP::settingsUpdateEvery) : nullptr;
    bool on = false;
    int32_t d = 0, h = 0, m = 0;
    if (every) {
      XMLHelper::GetBool(every, QP::settingsUpdateEnabled, on);
      XMLHelper::GetInt(every, QP::settingsUpdateDay, d);
      XMLHelper::GetInt(every, QP::settingsUpdateHour, h);
      XMLHelper::GetInt(every, QP::settingsUpdateMinute, m);
    }
    // Each output may be null on its own, so a caller can ask for just the values it needs.
    if (enabled) *enabled = on;
    if (day) *day = d;
    if (hour) *hour = h;
    if (minute) *minute = m;
  });
}

// All four values are written at each call. To change only the hour, read the others with
// QVCollectionSettingsGetUpdateSettings first and pass them back.
void QVCollectionSettingsSetUpdateSettings(QVCollectionRef collection, bool enabled, int32_t day,
                                           int32_t hour, int32_t minute) {
  WithState(collection, [&](CollectionState& state, mxml_node_t*) {
    // Path creates the two levels when they are missing, so the schedule can be set on settings
    // that have none yet.
    mxml_node_t* every = Path(SettingsToChange(state, "QVCollectionSettingsSetUpdateSettings"),
                              {QP::settingsUpdate, QP::settingsUpdateEvery});
    XMLHelper::SetBool(every, QP::settingsUpdateEnabled, enabled);
    XMLHelper::SetInt(every, QP::settingsUpdateDay, day);
    XMLHelper::SetInt(every, QP::settingsUpdateHour, hour);
    XMLHelper::SetInt(every, QP::settingsUpdateMinute, minute);
  });
}

// Without settings or an archive element the numbers come back as 0, the flags as false and the
// texts as empty. The six texts use six different slots, so they can be used side by side after
// one call.
void QVCollectionSettingsGetArchiveSettings(QVCollectionRef collection, const char** folder,
                                            bool* afterManual, bool* afterScheduled,
                                            int32_t* action, const char** script,
                                            const char** server, const char** user,
                                            const char** password, int32_t* port,
                                            const char** path) {
  WithState(collection, [&](CollectionState& state, mxml_node_t* s) {
    mxml_node_t* archive = s ? XMLHelper::GetElement(s, QP::settingsArchive) : nullptr;
    bool manual = false, scheduled = false;
    int32_t a = 0, p = 0;
    if (archive) {
      XMLHelper::GetBool(archive, QP::settingsArchiveAfterManualUpdate, manual);
      XMLHelper::GetBool(archive, QP::settingsArchiveAfterScheduledUpdate, scheduled);
      XMLHelper::GetInt(archive, QP::settingsArchiveAction, a);
      XMLHelper::GetInt(archive, QP::settingsArchiveActionPort, p);
    }
    // The password travels and is kept enciphered; it is deciphered only for the caller.
    std::string secret = ChildText(archive, QP::settingsArchiveActionPasswordAES256);
    // `false` selects deciphering, and the result replaces `secret` in place. An empty text is
    // skipped because it means that no password is set. If deciphering fails, the caller gets an
    // empty password rather than the enciphered text, so failure and "no password" look alike.
    if (!secret.empty() && !CCryptoServices::SymetricEncryptAES256AndBase64Encode(false, secret)) {
      secret.clear();
    }
    Put(folder, state.Return(kArchiveFolder, ChildText(archive, QP::settingsArchivePath)));
    if (afterManual) *afterManual = manual;
    if (afterScheduled) *afterScheduled = scheduled;
    if (action) *action = a;
    Put(script,
        state.Return(kArchiveScript, ChildText(archive, QP::settingsArchiveActionScriptPath)));
    Put(server, state.Return(kArchiveServer, ChildText(archive, QP::settingsArchiveActionServer)));
    Put(user, state.Return(kArchiveUser, ChildText(archive, QP::settingsArchiveActionUsername)));
    // `secret` is given up to the slot here and must not be read after this line.
    Put(password, state.Return(kArchivePassword, std::move(secret)));
    if (port) *port = p;
    Put(path, state.Return(kArchivePath, ChildText(archive, QP::settingsArchiveActionUploadPath)));
  });
}

// Rewrites the whole archive group, not just what differs. A caller changing one value has to pass
// the others as QVCollectionSettingsGetArchiveSettings gave them, the password included. A
// password pointer from an earlier get must not be used after this call.
void QVCollectionSettingsSetArchiveSettings(QVCollectionRef collection, const char* folder,
                                            bool afterManual, bool afterScheduled, int32_t action,
                                            const char* script, const char* server,
                                            const char* user, const char* password, int32_t port,
                                            const char* path) {
  WithState(collection, [&](CollectionState& state, mxml_node_t*) {
    // Reuses the archive element if there is one, so children that this call does not name stay in
    // it.
    mxml_node_t* archive = Path(SettingsToChange(state, "QVCollectionSettingsSetArchiveSettings"),
                                {QP::settingsArchive});
    XMLHelper::SetString(archive, QP::settingsArchivePath, Text(folder));
    XMLHelper::SetBool(archive, QP::settingsArchiveAfterManualUpdate, afterManual);
    XMLHelper::SetBool(archive, QP::settingsArchiveAfterScheduledUpdate, afterScheduled);
    XMLHelper::SetInt(archive, QP::settingsArchiveAction, action);
    XMLHelper::SetString(archive, QP::settingsArchiveActionScriptPath, Text(script));
    XMLHelper::SetString(archive, QP::settingsArchiveActionServer, Text(server));
    XMLHelper::SetString(archive, QP::settingsArchiveActionUsername, Text(user));
    std::string secret = Text(password);
    if (!secret.empty()) CCryptoServices::SymetricEncryptAES256AndBase64Encode(true, secret);
    XMLHelper::SetString(archive, QP::settingsArchiveActionPasswordAES256, secret);
    // The older form is never sent back.
    XMLHelper::Delete(archive, QP::settingsArchiveActionPasswordLegacy);
    XMLHelper::SetInt(archive, QP::settingsArchiveActionPort, port);
    XMLHelper::SetString(archive, QP::settingsArchiveActionUploadPath, Text(path));
    // The deciphered password handed out earlier is not kept.
    std::string& returned = state.returned[kArchivePassword];
    // The characters are overwritten before clear(), because clear() alone sets the length to
    // zero. In the other order the range would already be empty and the fill would write nothing.
    std::fill(returned.begin(), returned.end(), '\0');
    returned.clear();
  });
}

// Both numbers come back as 0 when there are no settings.
void QVCollectionSettingsGetConsecutiveUnexpectedStops(QVCollectionRef collection, int32_t* stops,
                                                       int32_t* notified) {
  WithState(collection, [&](CollectionState&, mxml_node_t* s) {
    int32_t a = 0, b = 0;
    if (s) {
      XMLHelper::GetInt(s, QP::settingsConsecutiveUnexpectedStops, a);
      XMLHelper::GetInt(s, QP::settingsConsecutiveUnexpectedStopsNotified, b);
    }
    if (stops) *stops = a;
    if (notified) *notified = b;
  });
}

// Only the notified number is written. The stop count that the getter returns beside it has no
// setter among these calls.
void QVCollectionSettingsSetConsecutiveUnexpectedStopsNotified(QVCollectionRef collection,
                                                               int32_t stops) {
  WithState(collection, [&](CollectionState& state, mxml_node_t*) {
    XMLHelper::SetInt(
        SettingsToChange(state, "QVCollectionSettingsSetConsecutiveUnexpectedStopsNotified"),
        QP::settingsConsecutiveUnexpectedStopsNotified, stops);
  });
}

// `count` is the length of the list itself, while the two change counts are numbers stored in
// elements of their own. They need not agree with each other.
void QVCollectionSettingsCountIgnoredFiles(QVCollectionRef collection, int32_t* count,
                                           int32_t* newChangeCount, int32_t* oldChangeCount) {
  WithState(collection, [&](CollectionState&, mxml_node_t* s) {
    int32_t n = 0, o = 0;
    if (s) {
      XMLHelper::GetInt(s, QP::settingsIgnoredFilesNewChangeCount, n);
      XMLHelper::GetInt(s, QP::settingsIgnoredFilesOldChangeCount, o);
    }
    // Items is called even when `s` is null, unlike the two reads above.
    if (count) *count = int32_t(Items(s, QP::settingsIgnoredFiles, QP::settingsIgnoredFile).size());
    if (newChangeCount) *newChangeCount = n;
    if (oldChangeCount) *oldChangeCount = o;
  });
}

// Positions start at 0. On false, `path` keeps what the caller had in it. The list is read anew at
// each call, so a loop over n files reads it n times.
bool QVCollectionSettingsGetIgnoredFile(QVCollectionRef collection, int32_t index,
                                        const char** path) {
  return WithState(collection, [&](CollectionState& state, mxml_node_t* s) {
    const std::vector<std::string> items =
        Items(s, QP::settingsIgnoredFiles, QP::settingsIgnoredFile);
    // The sign is tested before the cast, since a negative index turned into size_t would become a
    // very large number.
    if (index < 0 || size_t(index) >= items.size()) return false;
    Put(path, state.Return(kIgnoredFile, items[size_t(index)]));
    return true;
  });
}

// Reads the list, appends and writes the whole list back. Earlier entries keep their positions,
// and a path that is already listed is not looked for.
void QVCollectionSettingsAddIgnoredFile(QVCollectionRef collection, const char* path) {
  WithState(collection, [&](CollectionState& state, mxml_node_t*) {
    // The list is read from the tree that SettingsToChange returns, the same one it is written
    // back to below.
    mxml_node_t* s = SettingsToChange(state, "QVCollectionSettingsAddIgnoredFile");
    std::vector<std::string> items = Items(s, QP::settingsIgnoredFiles, QP::settingsIgnoredFile);
    items.push_back(Text(path));
    SetItems(s, QP::settingsIgnoredFiles, QP::settingsIgnoredFile, items);
  });
}

// Later entries move up to close the gap: removing 2 from position 1 in a list of 5 puts the old
// entry 3 at position 1. A caller that removes several ranges should start with the highest.
void QVCollectionSettingsRemoveIgnoredFiles(QVCollectionRef collection, int32_t first,
                                            int32_t count) {
  WithState(collection, [&](CollectionState& state, mxml_node_t*) {
    mxml_node_t* s = SettingsToChange(state, "QVCollectionSettingsRemoveIgnoredFiles");
    std::vector<std::string> items = Items(s, QP::settingsIgnoredFiles, QP::settingsIgnoredFile);
    // A range outside the list changes nothing, and the list is then written back as it was read.
    RemoveRange(items, first, count);
    SetItems(s, QP::settingsIgnoredFiles, QP::settingsIgnoredFile, items);
  });
}

// Sets the old count alone. The new count can be read with QVCollectionSettingsCountIgnoredFiles
// but has no setter among these calls.
void QVCollectionSettingsSetIgnoredFilesOldChangeCount(QVCollectionRef collection, int32_t count) {
  WithState(collection, [&](CollectionState& state, mxml_node_t*) {
    XMLHelper::SetInt(SettingsToChange(state, "QVCollectionSettingsSetIgnoredFilesOldChangeCount"),
                      QP::settingsIgnoredFilesOldChangeCount, count);
  });
}

// The manual list has its own elements, apart from the ignored files above, and no change counts
// are read with it.
int32_t QVCollectionSettingsCountManualIgnoredFiles(QVCollectionRef collection) {
  return WithState(collection, [](CollectionState&, mxml_node_t* s) {
    return int32_t(Items(s, QP::settingsManualIgnoredFiles, QP::settingsManualIgnoredFile).size());
  });
}

// Uses a slot other than that of QVCollectionSettingsGetIgnoredFile, so a path from each list can
// be held at the same time. On false, `path` is left untouched.
bool QVCollectionSettingsGetManualIgnoredFile(QVCollectionRef collection, int32_t index,
                                              const char** path) {
  return WithState(collection, [&](CollectionState& state, mxml_node_t* s) {
    const std::vector<std::string> items =
        Items(s, QP::settingsManualIgnoredFiles, QP::settingsManualIgnoredFile);
    if (index < 0 || size_t(index) >= items.size()) return false;
    Put(path, state.Return(kManualIgnoredFile, items[size_t(index)]));
    return true;
  });
}

// Adds to the end of the manual list only; the other list of ignored files is not changed.
void QVCollectionSettingsAddManualIgnoredFile(QVCollectionRef collection, const char* path) {
  WithState(collection, [&](CollectionState& state, mxml_node_t*) {
    mxml_node_t* s = SettingsToChange(state, "QVCollectionSettingsAddManualIgnoredFile");
    std::vector<std::string> items =
        Items(s, QP::settingsManualIgnoredFiles, QP::settingsManualIgnoredFile);
    items.push_back(Text(path));
    SetItems(s, QP::settingsManualIgnoredFiles, QP::settingsManualIgnoredFile, items);
  });
}

// Same range rules as for the other list: RemoveRange cuts a count that is too large and ignores a
// start outside the list.
void QVCollectionSettingsRemoveManualIgnoredFiles(QVCollectionRef collection, int32_t first,
                                                  int32_t count) {
  WithState(collection, [&](CollectionState& state, mxml_node_t*) {
    mxml_node_t* s = SettingsToChange(state, "QVCollectionSettingsRemoveManualIgnoredFiles");
    std::vector<std::string> items =
        Items(s, QP::settingsManualIgnoredFiles, QP::settingsManualIgnoredFile);
    RemoveRange(items, first, count);
    SetItems(s, QP::settingsManualIgnoredFiles, QP::settingsManualIgnoredFile, items);
  });
}

int32_t QVCollectionSettingsCountIndexedLocations(QVCollectionRef collection) {
  return WithState(collection, [](CollectionState&, mxml_node_t* s) {
    // Positions are tried from 0 until one has no location. With three locations, 0, 1 and 2 are
    // found and 3 is not, so the result is 3 and the valid positions are 0 to 2.
    int32_t count = 0;
    while (Location(s, count)) ++count;
    return count;
  });
}

// Fills in one location's values, each output being optional. The ignored folders are only counted
// here; their paths come from QVCollectionSettingsIndexedLocationGetIgnoredFolder.
bool QVCollectionSettingsIndexedLocationGetInfo(QVCollectionRef collection, int32_t position,
                                                bool* enabled, const char** definitionID,
                                                const char** label, const char** comments,
                                                const char** icon, const char** path,
                                                int32_t* ignoredFolderCount, int32_t* fileTypes,
                                                int32_t* invisibleFlags, bool* onlyFileNames) {
  return WithState(collection, [&](CollectionState& state, mxml_node_t* s) {
    mxml_node_t* location = Location(s, position);
    // Leaves before any output is written, so on false the caller's variables and the texts in the
    // slots are unchanged.
    if (!location) return false;
    bool on = false, onlyNames = false;
    // Start values for elements that are missing: all 32 kind bits set, and flags 2. They equal
    // what QVCollectionSettingsAddIndexedLocation writes into a new location.
    uint32_t kinds = 0xFFFFFFFF;
    int32_t flags = 2;
    XMLHelper::GetBool(location, QP::locationEnabled, on);
    XMLHelper::GetUInt(location, QP::locationFileTypes, kinds);
    XMLHelper::GetInt(location, QP::locationIndexInvisibleFlags, flags);
    XMLHelper::GetBool(location, QP::locationOnlyIndexFilenameWhenIndexingContent, onlyNames);
    mxml_node_t* texts = LanguageTexts(location);
    std::string labelText = ChildText(texts, QP::languageLabel);
    // Label falls back to name, and comments to description, each on its own. A definition with a
    // label but no comments gives its label together with its description.
    if (labelText.empty()) labelText = ChildText(texts, QP::languageName);
    std::string commentsText = ChildText(texts, QP::languageComments);
    if (commentsText.empty()) commentsText = ChildText(texts, QP::languageDescription);
    if (enabled) *enabled = on;
    Put(definitionID, state.Return(kDefinitionID, ChildText(location, QP::locationQVDefID)));
    Put(label, state.Return(kLabel, labelText));
    Put(comments, state.Return(kComments, commentsText));
    Put(icon, state.Return(kIcon, ChildText(location, QP::locationIconPath)));
    Put(path, state.Return(kPath, ChildText(location, QP::locationPath)));
    if (ignoredFolderCount) {
      *ignoredFolderCount =
          int32_t(Items(location, QP::locationIgnoredFolders, QP::locationIgnoredFolder).size());
    }
    // The bits pass through a signed type: 4294967295 in the tree reaches the caller as -1, and
    // SetSelection turns -1 back into 4294967295.
    if (fileTypes) *fileTypes = int32_t(kinds);
    if (invisibleFlags) *invisibleFlags = flags;
    if (onlyFileNames) *onlyFileNames = onlyNames;
    return true;
  });
}

// `position` picks the location and `index` the folder within it, both from 0. An index outside
// the folder list gives false and leaves `path` alone.
bool QVCollectionSettingsIndexedLocationGetIgnoredFolder(QVCollectionRef collection,
                                                         int32_t position, int32_t index,
                                                         const char** path) {
  return WithState(collection, [&](CollectionState& state, mxml_node_t* s) {
    const std::vector<std::string> folders =
        Items(Location(s, position), QP::locationIgnoredFolders, QP::locationIgnoredFolder);
    if (index < 0 || size_t(index) >= folders.size()) return false;
    Put(path, state.Return(kIgnoredFolder, folders[size_t(index)]));
    return true;
  });
}

namespace {

// Shared lookup of the location setters. A position without a location is an error here, whereas
// the getters answer false for it.
mxml_node_t* LocationToChange(CollectionState& state, int32_t position, const char* call) {
  mxml_node_t* location = Location(SettingsToChange(state, call), position);
  if (!location) {
    // The exception carries the position and the call's name. It is thrown before the caller has
    // changed the location, and it passes through WithState, where the lock is a local and so is
    // released.
    throw HierarchicalException(EngineErrors::kClass, EngineErrors::kNotAllowed, position, 0,
                                std::string(call) + ": no location at that position");
  }
  return location;
}

// Writes the values that are common to adding, enabling and editing a location. Keeping them in
// one place keeps the two elements about invisible files in step.
void SetSelection(mxml_node_t* location, bool enabled, int32_t fileTypes, int32_t invisibleFlags,
                  bool onlyFileNames) {
  XMLHelper::SetBool(location, QP::locationEnabled, enabled);
  // Cast to unsigned, so that -1 is stored as 4294967295, the form the getter reads with GetUInt.
  SetUInt(location, QP::locationFileTypes, uint32_t(fileTypes));
  XMLHelper::SetInt(location, QP::locationIndexInvisibleFlags, invisibleFlags);
  // Derived from the flags, so it must be written whenever they are. It is true if a bit other
  // than 2 is set: flags 2 give false, flags 3 give true, flags 0 give false.
  XMLHelper::SetBool(location, QP::locationIndexInvisibleFiles, (invisibleFlags & ~2) != 0);
  XMLHelper::SetBool(location, QP::locationOnlyIndexFilenameWhenIndexingContent, onlyFileNames);
  // The kinds are the user's own choice: the indexer takes them as they are.
  int32_t version = 0;
  XMLHelper::GetInt(location, QP::locationCustomLocationVersion, version);
  // A missing version reads as 0 and becomes 1. A higher one, say 3, is kept.
  if (version <= 0) XMLHelper::SetInt(location, QP::locationCustomLocationVersion, 1);
}

}  // namespace

// Leaves the path and the ignored folders as they are. The other selection values are rewritten
// too, so the caller passes their present values when only `enabled` changes.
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
    // The location has been found by now, so a wrong position throws before the path is touched.
    XMLHelper::SetString(location, QP::locationPath, Text(path));
    SetSelection(location, enabled, fileTypes, invisibleFlags, onlyFileNames);
  });
}

// The given folders replace the location's list as a whole. To add one folder, read the present
// ones first and pass them all.
void QVCollectionSettingsIndexedLocationSetIgnoredFolders(QVCollectionRef collection,
                                                          int32_t position,
                                                          const std::vector<std::string>& folders) {
  WithState(collection, [&](CollectionState& state, mxml_node_t*) {
    SetItems(
        LocationToChange(state, position, "QVCollectionSettingsIndexedLocationSetIgnoredFolders"),
        QP::locationIgnoredFolders, QP::locationIgnoredFolder, folders);
  });
}

// Returns the number of locations after the addition, not a position: with two already there the
// result is 3, while positions run from 0 to 2.
int32_t QVCollectionSettingsAddIndexedLocation(QVCollectionRef collection) {
  return WithState(collection, [&](CollectionState& state, mxml_node_t*) {
    mxml_node_t* settings = SettingsToChange(state, "QVCollectionSettingsAddIndexedLocation");
    mxml_node_t* location = XMLHelper::AddElement(Locations(settings), QP::settingsLocation);
    // The new location starts disabled, with an empty path and an empty folder list.
    // QVCollectionSettingsIndexedLocationSetInfo gives it a path.
    XMLHelper::AddBool(location, QP::locationEnabled, false);
    XMLHelper::AddString(location, QP::locationPath, "");
    XMLHelper::AddElement(location, QP::locationIgnoredFolders);
    // -1 selects all kind bits and 2 is the flag value that leaves the invisible-files element
    // false. This call also gives the location its version 1.
    SetSelection(location, false, -1, 2, false);
    int32_t count = 0;
    while (Location(settings, count)) ++count;
    return count;
  });
}

// Locations after the removed one move down: with four of them, removing position 1 makes the old
// position 2 the new 1. Positions the caller has kept are then out of date.
void QVCollectionSettingsRemoveIndexedLocation(QVCollectionRef collection, int32_t position) {
  WithState(collection, [&](CollectionState& state, mxml_node_t*) {
    // Held as a tree, the location leaves the settings and is freed with everything below it.
    XMLTree removed(LocationToChange(state, position, "QVCollectionSettingsRemoveIndexedLocation"));
  });
}
