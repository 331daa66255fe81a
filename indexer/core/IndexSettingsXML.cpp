// The "IndexSettings" element: export for "Config" and clients, import with the older forms.
#include <mxml.h>

#include "IndexSettingsXML.h"
#include "IndexerPaths.h"
#include "LocationRecords.h"
#include "StoredSecret.h"
#include "bedrock/CFileSpec.h"
#include "bedrock/CUTFConverter.h"
#include "quorvalopen/XMLHelper.h"
#include "quorvalopen/XMLTree.h"

using IndexerPaths::FirstChildElement;
using IndexerPaths::NextTwinElement;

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
  IndexedLocation pattern;
  pattern.FileTypes = 0xFFFFFFFF;
  pattern.IndexInvisibleFlags = 2;
  for (mxml_node_t* child = mxmlGetFirstChild(folders); child; child = mxmlGetNextSibling(child)) {
    if (mxmlGetType(child) != MXML_ELEMENT) continue;
    const std::string name = mxmlGetElement(child);
    std::u16string text;
    if (name == "IndexedPath") {
      IndexedLocation location;
      location.Enabled = true;
      XMLHelper::GetString(child, nullptr, location.Path);
      settings.IndexedLocations.push_back(location);
    } else if (name == "IgnoredFolder" || name == "IgnoredPath") {
      XMLHelper::GetString(child, nullptr, text);
      pattern.IgnoredFolders.push_back(text);
    } else if (name == "IgnoredFile") {
      XMLHelper::GetString(child, nullptr, text);
      settings.IgnoredFiles.push_back(text);
    } else if (name == "FileTypes") {
      uint32_t kinds = 0;
      if (XMLHelper::GetUInt(child, nullptr, kinds)) {
        pattern.FileTypes = kinds < 0x10000 ? (kinds | 0xFFFF0000) : kinds;
      }
    }
  }
  bool flag = false;
  if (XMLHelper::GetBool(settingsNode, "IndexInvisibleFiles", flag)) {
    pattern.IndexInvisibleFlags = flag ? 31 : 2;
  }
  XMLHelper::GetBool(settingsNode, "OnlyIndexFilenameWhenIndexingContent",
                     pattern.OnlyIndexFilenameWhenIndexingContent);
  for (auto& location : settings.IndexedLocations) {
    location.IgnoredFolders = pattern.IgnoredFolders;
    location.FileTypes = pattern.FileTypes;
    location.LastIndexedFileTypes = pattern.FileTypes;
    location.IndexInvisibleFlags = pattern.IndexInvisibleFlags;
    location.OnlyIndexFilenameWhenIndexingContent = pattern.OnlyIndexFilenameWhenIndexingContent;
  }
}

void ImportArchive(mxml_node_t* archive, IndexSettings& settings) {
  XMLHelper::GetString(archive, "ArchivePath", settings.ArchivePath);
  XMLHelper::GetBool(archive, "ArchiveAfterManualUpdate", settings.ArchiveAfterManualUpdate);
  XMLHelper::GetBool(archive, "ArchiveAfterScheduledUpdate",
                     settings.ArchiveAfterScheduledUpdate);
  XMLHelper::GetInt(archive, "ArchiveAction", settings.ArchiveAction);
  XMLHelper::GetString(archive, "ArchiveActionScriptPath", settings.ArchiveActionScriptPath);
  XMLHelper::GetString(archive, "ArchiveActionServer", settings.ArchiveActionServer);
  XMLHelper::GetString(archive, "ArchiveActionUsername", settings.ArchiveActionUsername);

  std::string current;
  const bool hasCurrent = XMLHelper::GetString(archive, "ArchiveActionPasswordAES256", current);
  std::string legacy;
  if (hasCurrent && !current.empty()) {
    settings.ArchiveActionPassword = StoredSecret::Decipher(current);
  } else if (XMLHelper::GetString(archive, "ArchiveActionPassword", legacy)) {
    settings.ArchiveActionPassword = StoredSecret::DecipherLegacy(legacy);
  } else if (hasCurrent) {
    settings.ArchiveActionPassword.clear();
  }

  XMLHelper::GetInt(archive, "ArchiveActionPort", settings.ArchiveActionPort);
  XMLHelper::GetString(archive, "ArchiveActionUploadPath", settings.ArchiveActionUploadPath);
  if (settings.ArchiveAction == 3) {  // an action that no longer exists
    settings.ArchiveAction = 0;
    settings.ArchivePath.clear();
  }
}

}  // namespace

XMLTree IndexSettingsXML::ExportSettings(const IndexSettings& settings, bool abbreviateHome) {
  XMLTree owner(XMLHelper::AddElement(nullptr, "IndexSettings"));
  mxml_node_t* root = owner.get();
  XMLHelper::AddBool(root, "StoreContents", settings.StoreContents);
  XMLHelper::AddBool(root, "StoreRawFiles", settings.StoreRawFiles);
  mxml_node_t* locations = XMLHelper::AddElement(root, "IndexedLocations");
  for (const auto& location : settings.IndexedLocations) {
    LocationRecords::WriteLocationToNode(XMLHelper::AddElement(locations, "Location"),
                                         location, abbreviateHome);
  }
  LocationRecords::WriteStringArrayToNode(root, "IgnoredFiles", "IgnoredFile",
                                          settings.IgnoredFiles);
  XMLHelper::SetInt(root, "IgnoredFilesNewChangeCount", settings.IgnoredFilesNewChangeCount);
  XMLHelper::SetInt(root, "IgnoredFilesOldChangeCount", settings.IgnoredFilesOldChangeCount);
  XMLHelper::SetInt(root, "ConsecutiveUnexpectedStops", settings.ConsecutiveUnexpectedStops);
  XMLHelper::SetInt(root, "ConsecutiveUnexpectedStopsNotified",
                    settings.ConsecutiveUnexpectedStopsNotified);
  LocationRecords::WriteStringArrayToNode(root, "ManualIgnoredFiles", "ManualIgnoredFile",
                                          settings.ManualIgnoredFiles);

  mxml_node_t* every = XMLHelper::AddElement(XMLHelper::AddElement(root, "Update"), "Every");
  XMLHelper::AddBool(every, "Enabled", settings.UpdateEnabled);
  XMLHelper::AddInt(every, "Day", settings.UpdateDay);
  XMLHelper::AddInt(every, "Hour", settings.UpdateHour);
  XMLHelper::AddInt(every, "Minute", settings.UpdateMinute);

  mxml_node_t* archive = XMLHelper::AddElement(root, "Archive");
  XMLHelper::AddString(archive, "ArchivePath", settings.ArchivePath, true);
  XMLHelper::AddBool(archive, "ArchiveAfterManualUpdate", settings.ArchiveAfterManualUpdate);
  XMLHelper::AddBool(archive, "ArchiveAfterScheduledUpdate",
                     settings.ArchiveAfterScheduledUpdate);
  XMLHelper::AddInt(archive, "ArchiveAction", settings.ArchiveAction);
  XMLHelper::AddString(archive, "ArchiveActionScriptPath", settings.ArchiveActionScriptPath,
                       true);
  XMLHelper::AddString(archive, "ArchiveActionServer", settings.ArchiveActionServer, true);
  XMLHelper::AddString(archive, "ArchiveActionUsername", settings.ArchiveActionUsername, true);
  XMLHelper::AddString(archive, "ArchiveActionPasswordAES256",
                       StoredSecret::Encipher(settings.ArchiveActionPassword), true);
  XMLHelper::AddInt(archive, "ArchiveActionPort", settings.ArchiveActionPort);
  XMLHelper::AddString(archive, "ArchiveActionUploadPath", settings.ArchiveActionUploadPath,
                       true);
  return owner;
}

bool IndexSettingsXML::ImportSettings(mxml_node_t* node, IndexSettings& settings) {
  mxml_node_t* root = FirstChildElement(node, "IndexSettings");
  if (!root) return false;

  // A copy made before the indexer added files to the ignored list cannot remove them.
  int32_t changeCount = 0;
  XMLHelper::GetInt(root, "IgnoredFilesNewChangeCount", changeCount);
  if (changeCount >= settings.IgnoredFilesNewChangeCount) {
    if (mxml_node_t* ignored = FirstChildElement(root, "IgnoredFiles")) {
      ReadTextItems(ignored, "IgnoredFile", settings.IgnoredFiles);
    }
    settings.IgnoredFilesNewChangeCount = changeCount;
  }
  XMLHelper::GetInt(root, "IgnoredFilesOldChangeCount", settings.IgnoredFilesOldChangeCount);
  XMLHelper::GetInt(root, "ConsecutiveUnexpectedStops", settings.ConsecutiveUnexpectedStops);
  XMLHelper::GetInt(root, "ConsecutiveUnexpectedStopsNotified",
                    settings.ConsecutiveUnexpectedStopsNotified);
  if (mxml_node_t* manual = FirstChildElement(root, "ManualIgnoredFiles")) {
    ReadTextItems(manual, "ManualIgnoredFile", settings.ManualIgnoredFiles);
  }

  // Contents are always stored and raw files never, whatever an older client sends.
  settings.StoreContents = true;
  settings.StoreRawFiles = false;

  bool hasLocations = false;
  settings.IndexedLocations.clear();
  if (mxml_node_t* locations = FirstChildElement(root, "IndexedLocations")) {
    hasLocations = true;
    for (mxml_node_t* item = FirstChildElement(locations, "Location"); item;
         item = NextTwinElement(item)) {
      IndexedLocation location;
      LocationRecords::ReadLocationFromNode(item, location);
      settings.IndexedLocations.push_back(location);
    }
  } else if (mxml_node_t* folders = FirstChildElement(root, "IndexedFolders")) {
    hasLocations = true;
    ImportIndexedFolders(root, folders, settings);
  }

  for (auto& location : settings.IndexedLocations) {
    CFileSpec spec(location.Path);
    if (spec.IsAlias() && spec.ResolveAlias() && !spec.IsEmpty()) {
      location.Path = spec.GetFullPathUTF16();
    }
  }

  if (mxml_node_t* update = FirstChildElement(root, "Update")) {
    if (mxml_node_t* every = FirstChildElement(update, "Every")) {
      XMLHelper::GetBool(every, "Enabled", settings.UpdateEnabled);
      XMLHelper::GetInt(every, "Day", settings.UpdateDay);
      XMLHelper::GetInt(every, "Hour", settings.UpdateHour);
      XMLHelper::GetInt(every, "Minute", settings.UpdateMinute);
    }
  }
  if (mxml_node_t* archive = FirstChildElement(root, "Archive")) ImportArchive(archive, settings);
  return hasLocations;
}
