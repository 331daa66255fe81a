// The "IndexSettings" element: export for "Config" and clients, import with the older forms.
#include <mxml.h>

#include "core/IndexSettingsXML.h"
#include "core/IndexerPaths.h"
#include "core/LocationRecords.h"
#include "core/StoredSecret.h"
#include "bedrock/CFileSpec.h"
#include "bedrock/CUTFConverter.h"
#include "common/QuorvalProtocol.h"
#include "quorvalopen/XMLHelper.h"
#include "quorvalopen/XMLTree.h"

namespace QP = QuorvalProtocol;
using IndexerPaths::FirstChildElement;
using IndexerPaths::NextTwinElement;

// Compares field by field, so a field added to IndexSettings must be added here too, or a change
// to it goes unnoticed. The lists compare in order: the same ignored files in another order count
// as different.
bool IndexSettings::operator==(const IndexSettings& o) const {
  return StoreContents == o.StoreContents && StoreRawFiles == o.StoreRawFiles &&
         IndexedLocations == o.IndexedLocations && IgnoredFiles == o.IgnoredFiles &&
         IgnoredFilesNewChangeCount == o.IgnoredFilesNewChangeCount &&
         IgnoredFilesOldChangeCount == o.IgnoredFilesOldChangeCount &&
         ConsecutiveUnexpectedStops == o.ConsecutiveUnexpectedStops &&
         ConsecutiveUnexpectedStopsNotified == o.ConsecutiveUnexpectedStopsNotified &&
         ManualIgnoredFiles == o.ManualIgnoredFiles && UpdateEnabled == o.UpdateEnabled &&
         UpdateDay == o.UpdateDay && UpdateHour == o.UpdateHour &&
         UpdateMinute == o.UpdateMinute && ArchivePath == o.ArchivePath &&
         ArchiveAfterManualUpdate == o.ArchiveAfterManualUpdate &&
         ArchiveAfterScheduledUpdate == o.ArchiveAfterScheduledUpdate &&
         ArchiveAction == o.ArchiveAction && ArchiveActionScriptPath == o.ArchiveActionScriptPath &&
         ArchiveActionServer == o.ArchiveActionServer &&
         ArchiveActionUsername == o.ArchiveActionUsername &&
         ArchiveActionPassword == o.ArchiveActionPassword &&
         ArchiveActionPort == o.ArchiveActionPort &&
         ArchiveActionUploadPath == o.ArchiveActionUploadPath;
}

namespace {

// Replaces `list` with the texts of the `itemName` children of `parent` that have a text.
void ReadTextItems(mxml_node_t* parent, const char* itemName, std::vector<std::u16string>& list) {
  // Cleared even when no item follows, so an element that is present but empty empties the list.
  // Callers keep the old list by not calling this when the element is missing.
  list.clear();
  for (mxml_node_t* item = FirstChildElement(parent, itemName); item;
       item = NextTwinElement(item)) {
    std::u16string text;
    if (XMLHelper::GetString(item, nullptr, text) && !text.empty()) list.push_back(text);
  }
}

// The older form: "IndexedFolders" with one "IndexedPath" per location and settings that
// applied to every location.
void ImportIndexedFolders(mxml_node_t* settingsNode, mxml_node_t* folders,
                          IndexSettings& settings) {
  // Collects what applies to every location. The children may come in any order, so a path can
  // precede the file types meant for it; the pattern is therefore copied to the locations after
  // the whole element has been read.
  IndexedLocation pattern;
  pattern.FileTypes = 0xFFFFFFFF;
  pattern.IndexInvisibleFlags = 2;
  for (mxml_node_t* child = mxmlGetFirstChild(folders); child; child = mxmlGetNextSibling(child)) {
    if (mxmlGetType(child) != MXML_ELEMENT) continue;
    const std::string name = mxmlGetElement(child);
    std::u16string text;
    if (name == QP::settingsIndexedPath) {
      IndexedLocation location;
      location.Enabled = true;
      XMLHelper::GetString(child, nullptr, location.Path);
      settings.IndexedLocations.push_back(location);
    } else if (name == QP::settingsIgnoredFolder || name == QP::settingsIgnoredPath) {
      XMLHelper::GetString(child, nullptr, text);
      pattern.IgnoredFolders.push_back(text);
    } else if (name == QP::settingsIgnoredFile) {
      XMLHelper::GetString(child, nullptr, text);
      // Appended to the list as the change-count step in ImportSettings left it; this list belongs
      // to the index, not to a location, so it bypasses the pattern.
      settings.IgnoredFiles.push_back(text);
    } else if (name == QP::locationFileTypes) {
      uint32_t kinds = 0;
      if (XMLHelper::GetUInt(child, nullptr, kinds)) {
        // A value that fits in 16 bits gets the upper 16 bits set: 0x0005 becomes 0xFFFF0005. From
        // 0x10000 on it already has upper bits and is taken as it is, so 0x10005 stays 0x10005.
        pattern.FileTypes = kinds < 0x10000 ? (kinds | 0xFFFF0000) : kinds;
      }
    }
  }
  bool flag = false;
  // This flag and the next are children of the settings element, not of the folders element. The
  // old yes or no becomes a bit mask: true gives 31, the five lowest bits, and false gives 2,
  // which is also the value when the flag cannot be read.
  if (XMLHelper::GetBool(settingsNode, QP::locationIndexInvisibleFiles, flag)) {
    pattern.IndexInvisibleFlags = flag ? 31 : 2;
  }
  XMLHelper::GetBool(settingsNode, QP::locationOnlyIndexFilenameWhenIndexingContent,
                     pattern.OnlyIndexFilenameWhenIndexingContent);
  // ImportSettings empties IndexedLocations before it calls this, so the loop touches just the
  // locations added above.
  for (auto& location : settings.IndexedLocations) {
    location.IgnoredFolders = pattern.IgnoredFolders;
    location.FileTypes = pattern.FileTypes;
    location.LastIndexedFileTypes = pattern.FileTypes;
    location.IndexInvisibleFlags = pattern.IndexInvisibleFlags;
    location.OnlyIndexFilenameWhenIndexingContent = pattern.OnlyIndexFilenameWhenIndexingContent;
  }
}

void ImportArchive(mxml_node_t* archive, IndexSettings& settings) {
  XMLHelper::GetString(archive, QP::settingsArchivePath, settings.ArchivePath);
  XMLHelper::GetBool(archive, QP::settingsArchiveAfterManualUpdate,
                     settings.ArchiveAfterManualUpdate);
  XMLHelper::GetBool(archive, QP::settingsArchiveAfterScheduledUpdate,
                     settings.ArchiveAfterScheduledUpdate);
  XMLHelper::GetInt(archive, QP::settingsArchiveAction, settings.ArchiveAction);
  XMLHelper::GetString(archive, QP::settingsArchiveActionScriptPath,
                       settings.ArchiveActionScriptPath);
  XMLHelper::GetString(archive, QP::settingsArchiveActionServer, settings.ArchiveActionServer);
  XMLHelper::GetString(archive, QP::settingsArchiveActionUsername, settings.ArchiveActionUsername);

  // The password can come in two forms. A non-empty current form wins; otherwise the legacy form
  // is read, even when an empty current element stands beside it. An empty current element without
  // a legacy one clears the password, and with neither element the password in `settings` stays,
  // so a client may leave it out.
  std::string current;
  const bool hasCurrent =
      XMLHelper::GetString(archive, QP::settingsArchiveActionPasswordAES256, current);
  std::string legacy;
  if (hasCurrent && !current.empty()) {
    settings.ArchiveActionPassword = StoredSecret::Decipher(current);
  } else if (XMLHelper::GetString(archive, QP::settingsArchiveActionPasswordLegacy, legacy)) {
    settings.ArchiveActionPassword = StoredSecret::DecipherLegacy(legacy);
  } else if (hasCurrent) {
    settings.ArchiveActionPassword.clear();
  }

  XMLHelper::GetInt(archive, QP::settingsArchiveActionPort, settings.ArchiveActionPort);
  XMLHelper::GetString(archive, QP::settingsArchiveActionUploadPath,
                       settings.ArchiveActionUploadPath);
  // Checked after ArchivePath was read, since it overrides it: with an empty path IndexArchiver
  // makes no archive, so the old action does not turn into plain archiving with action 0.
  if (settings.ArchiveAction == 3) {  // an action that no longer exists
    settings.ArchiveAction = 0;
    settings.ArchivePath.clear();
  }
}

}  // namespace

XMLTree IndexSettingsXML::ExportSettings(const IndexSettings& settings, bool abbreviateHome,
                                         StoredSecret::Form secrets) {
  // Owns the tree from its first node, so an exception from a later step, such as the enciphering,
  // frees what was built so far.
  XMLTree owner(XMLHelper::AddElement(nullptr, QP::indexSettings));
  mxml_node_t* root = owner.get();
  XMLHelper::AddBool(root, QP::settingsStoreContents, settings.StoreContents);
  XMLHelper::AddBool(root, QP::settingsStoreRawFiles, settings.StoreRawFiles);
  mxml_node_t* locations = XMLHelper::AddElement(root, QP::settingsIndexedLocations);
  for (const auto& location : settings.IndexedLocations) {
    LocationRecords::WriteLocationToNode(XMLHelper::AddElement(locations, QP::settingsLocation),
                                         location, abbreviateHome);
  }
  LocationRecords::WriteStringArrayToNode(root, QP::settingsIgnoredFiles, QP::settingsIgnoredFile,
                                          settings.IgnoredFiles);
  // A client that sends this tree back returns this count with it; ImportSettings compares it with
  // the current one to recognise a stale ignored list.
  XMLHelper::SetInt(root, QP::settingsIgnoredFilesNewChangeCount,
                    settings.IgnoredFilesNewChangeCount);
  XMLHelper::SetInt(root, QP::settingsIgnoredFilesOldChangeCount,
                    settings.IgnoredFilesOldChangeCount);
  XMLHelper::SetInt(root, QP::settingsConsecutiveUnexpectedStops,
                    settings.ConsecutiveUnexpectedStops);
  XMLHelper::SetInt(root, QP::settingsConsecutiveUnexpectedStopsNotified,
                    settings.ConsecutiveUnexpectedStopsNotified);
  LocationRecords::WriteStringArrayToNode(root, QP::settingsManualIgnoredFiles,
                                          QP::settingsManualIgnoredFile,
                                          settings.ManualIgnoredFiles);

  // Two nested elements, the schedule inside the update element; ImportSettings looks for the same
  // nesting and leaves the schedule alone when either is missing.
  mxml_node_t* every = XMLHelper::AddElement(XMLHelper::AddElement(root, QP::settingsUpdate),
                                             QP::settingsUpdateEvery);
  XMLHelper::AddBool(every, QP::settingsUpdateEnabled, settings.UpdateEnabled);
  XMLHelper::AddInt(every, QP::settingsUpdateDay, settings.UpdateDay);
  XMLHelper::AddInt(every, QP::settingsUpdateHour, settings.UpdateHour);
  XMLHelper::AddInt(every, QP::settingsUpdateMinute, settings.UpdateMinute);

  mxml_node_t* archive = XMLHelper::AddElement(root, QP::settingsArchive);
  XMLHelper::AddString(archive, QP::settingsArchivePath, settings.ArchivePath, true);
  XMLHelper::AddBool(archive, QP::settingsArchiveAfterManualUpdate,
                     settings.ArchiveAfterManualUpdate);
  XMLHelper::AddBool(archive, QP::settingsArchiveAfterScheduledUpdate,
                     settings.ArchiveAfterScheduledUpdate);
  XMLHelper::AddInt(archive, QP::settingsArchiveAction, settings.ArchiveAction);
  XMLHelper::AddString(archive, QP::settingsArchiveActionScriptPath,
                       settings.ArchiveActionScriptPath, true);
  XMLHelper::AddString(archive, QP::settingsArchiveActionServer, settings.ArchiveActionServer,
                       true);
  XMLHelper::AddString(archive, QP::settingsArchiveActionUsername, settings.ArchiveActionUsername,
                       true);
  // Written under the current name only, never the legacy one, so an import of this tree takes the
  // first password branch unless the enciphered text is empty.
  XMLHelper::AddString(archive, QP::settingsArchiveActionPasswordAES256,
                       StoredSecret::Encipher(settings.ArchiveActionPassword, secrets), true);
  XMLHelper::AddInt(archive, QP::settingsArchiveActionPort, settings.ArchiveActionPort);
  XMLHelper::AddString(archive, QP::settingsArchiveActionUploadPath,
                       settings.ArchiveActionUploadPath, true);
  return owner;
}

// `settings` is input as well as output: pass the current settings, because the ignored list is
// decided by comparing change counts. The result says whether the document had a location element,
// not whether it had locations: an empty one gives true and an empty list.
bool IndexSettingsXML::ImportSettings(mxml_node_t* node, IndexSettings& settings) {
  mxml_node_t* root = FirstChildElement(node, QP::indexSettings);
  if (!root) return false;

  // A copy made before the indexer added files to the ignored list cannot remove them.
  int32_t changeCount = 0;
  XMLHelper::GetInt(root, QP::settingsIgnoredFilesNewChangeCount, changeCount);
  // With a current count of 5, a copy with 4 leaves both the list and the count alone, and a copy
  // with 5 or 7 is accepted. Equality has to pass, or a client with an up-to-date copy could not
  // remove an ignored file. As a smaller count is refused, the count never goes down here.
  if (changeCount >= settings.IgnoredFilesNewChangeCount) {
    if (mxml_node_t* ignored = FirstChildElement(root, QP::settingsIgnoredFiles)) {
      ReadTextItems(ignored, QP::settingsIgnoredFile, settings.IgnoredFiles);
    }
    settings.IgnoredFilesNewChangeCount = changeCount;
  }
  XMLHelper::GetInt(root, QP::settingsIgnoredFilesOldChangeCount,
                    settings.IgnoredFilesOldChangeCount);
  XMLHelper::GetInt(root, QP::settingsConsecutiveUnexpectedStops,
                    settings.ConsecutiveUnexpectedStops);
  XMLHelper::GetInt(root, QP::settingsConsecutiveUnexpectedStopsNotified,
                    settings.ConsecutiveUnexpectedStopsNotified);
  // The manual list is not tied to the change count: when the element is present, it replaces the
  // list.
  if (mxml_node_t* manual = FirstChildElement(root, QP::settingsManualIgnoredFiles)) {
    ReadTextItems(manual, QP::settingsManualIgnoredFile, settings.ManualIgnoredFiles);
  }

  // Contents are always stored and raw files never, whatever an older client sends.
  settings.StoreContents = true;
  settings.StoreRawFiles = false;

  bool hasLocations = false;
  // Unlike the ignored lists, the locations are emptied even when the document has neither form of
  // them; the false result tells the caller so.
  settings.IndexedLocations.clear();
  // The current form goes first: with both elements in one document the older one is not read.
  if (mxml_node_t* locations = FirstChildElement(root, QP::settingsIndexedLocations)) {
    hasLocations = true;
    for (mxml_node_t* item = FirstChildElement(locations, QP::settingsLocation); item;
         item = NextTwinElement(item)) {
      IndexedLocation location;
      LocationRecords::ReadLocationFromNode(item, location);
      settings.IndexedLocations.push_back(location);
    }
  } else if (mxml_node_t* folders = FirstChildElement(root, QP::settingsIndexedFolders)) {
    hasLocations = true;
    ImportIndexedFolders(root, folders, settings);
  }

  // Runs for both forms. The path is replaced only when the alias resolves to a non-empty target;
  // otherwise the location stays in the list with the path it came with.
  for (auto& location : settings.IndexedLocations) {
    CFileSpec spec(location.Path);
    if (spec.IsAlias() && spec.ResolveAlias() && !spec.IsEmpty()) {
      location.Path = spec.GetFullPathUTF16();
    }
  }

  if (mxml_node_t* update = FirstChildElement(root, QP::settingsUpdate)) {
    if (mxml_node_t* every = FirstChildElement(update, QP::settingsUpdateEvery)) {
      XMLHelper::GetBool(every, QP::settingsUpdateEnabled, settings.UpdateEnabled);
      XMLHelper::GetInt(every, QP::settingsUpdateDay, settings.UpdateDay);
      XMLHelper::GetInt(every, QP::settingsUpdateHour, settings.UpdateHour);
      XMLHelper::GetInt(every, QP::settingsUpdateMinute, settings.UpdateMinute);
    }
  }
  // Without this element every archive setting, the password included, keeps its value.
  if (mxml_node_t* archive = FirstChildElement(root, QP::settingsArchive)) {
    ImportArchive(archive, settings);
  }
  return hasLocations;
}
