// The search center's own settings file: the servers the user added and the history
// settings. Never a password (logins live in the Secret Service), never a secret.
//   <QuorvalSearchCenterSettings>
//     <Version>1</Version>
//     <HistoryCount>-1</HistoryCount>
//     <HistoryQueries>false</HistoryQueries> … Folders, Sources, Filters, Categories
//     <Server><Host>…</Host><Port>50000</Port><DisplayName>…</DisplayName>
//             <AutoConnect>true</AutoConnect></Server> …
//     <LocalIndexerPID>1234</LocalIndexerPID>   the local indexer running at the last write
//   </QuorvalSearchCenterSettings>
#include <string>

#include "AtomicFile.h"
#include "SearchCenter.h"
#include "SearchBook.h"
#include "SearchSource.h"
#include "bedrock/CProcessServices.h"
#include "bedrock/StMutexLocker.h"
#include "quorvalopen/XMLHelper.h"
#include "quorvalopen/XMLTree.h"
#include "toolbelt/HierarchicalException.h"

namespace {

// The element names are shared by ReadSettings and WriteSettings. Changing one makes the values in
// existing files unreadable under the new name.
constexpr const char* kRoot = "QuorvalSearchCenterSettings";
constexpr const char* kVersion = "Version";
constexpr const char* kHistoryCount = "HistoryCount";
// The order is that of mHistoryFlags: both functions use one index for the name and the flag.
constexpr const char* kHistoryFlags[5] = {"HistoryQueries", "HistoryFolders", "HistorySources",
                                          "HistoryFilters", "HistoryCategories"};
constexpr const char* kServer = "Server";
constexpr const char* kHost = "Host";
constexpr const char* kPort = "Port";
constexpr const char* kDisplayName = "DisplayName";
constexpr const char* kAutoConnect = "AutoConnect";
constexpr const char* kLocalIndexerPID = "LocalIndexerPID";

}  // namespace

// Loads the settings and adds the servers found there, connecting those marked for it. A file that
// is absent, unreadable or of another kind leaves the current settings as they are.
void SearchCenter::ReadSettings(const std::string& path, uint8_t* staleProcesses) {
  if (staleProcesses) *staleProcesses = 0;
  // Kept before anything can fail, so that WriteSettings has a place to write even when there was
  // no file to read.
  mSettingsPath = path;
  std::optional<std::string> text;
  try {
    // At most 4 MiB are accepted (4 shifted left by 20 bits, 4194304 bytes).
    text = AtomicFile::Read(path, size_t(4) << 20);
  } catch (const HierarchicalException& e) {
    Log("settings %s not read:\n%s", path.c_str(), e.LevelLines().c_str());
    return;
  }
  if (!text) return;
  XMLTree root = AdoptXMLTree(XMLHelper::LoadXMLText(*text));
  // The element name is tested for null before a string is made of it, since constructing a
  // std::string from null is undefined.
  if (!root || !mxmlGetElement(root.get()) || std::string(mxmlGetElement(root.get())) != kRoot) {
    Log("settings %s: not a settings file, ignored\n", path.c_str());
    return;
  }
  mxml_node_t* top = root.get();
  // Starts from the current values, so that a setting the file does not give passes through
  // SetHistory unchanged.
  int32_t count = mHistoryCount;
  XMLHelper::GetInt(top, kHistoryCount, count);
  bool flags[5];
  for (int i = 0; i < 5; ++i) {
    flags[i] = mHistoryFlags[i];
    XMLHelper::GetBool(top, kHistoryFlags[i], flags[i]);
  }
  SetHistory(count, flags);
  for (mxml_node_t* node = XMLHelper::GetElement(top, kServer); node;
       node = XMLHelper::GetNextTwinElement(node)) {
    std::string host, displayName;
    int32_t port = 0;
    bool autoConnect = false;
    XMLHelper::GetString(node, kHost, host, true);
    XMLHelper::GetInt(node, kPort, port);
    XMLHelper::GetString(node, kDisplayName, displayName);
    XMLHelper::GetBool(node, kAutoConnect, autoConnect);
    // The range is checked before the cast to 16 bits, which would turn 70000 into 4464. Port 0
    // passes, and AddSource replaces it with the default port.
    if (host.empty() || port < 0 || port > 65535) continue;
    // Added as remembered, so the next write keeps it. A display name equal to the host is passed
    // as empty, and AddSource then names the server after its host.
    AddSource(host, uint16_t(port), true, autoConnect, displayName == host ? "" : displayName);
  }
  int32_t pid = 0;
  mBook->ReadBookmarks(top);
  // The number alone proves nothing, as the system may have given it to another process since; the
  // command line has to name the indexer as well. The finding is only passed to the caller, and no
  // process is stopped here.
  if (XMLHelper::GetInt(top, kLocalIndexerPID, pid) && pid > 0 && staleProcesses) {
    const std::string command = CProcessServices::GetCommandLine(pid_t(pid));
    if (command.find("QVFileIndexer") != std::string::npos) *staleProcesses = 1;
  }
}

// Builds the whole document anew from the current state, so elements unknown to this code are not
// carried over from the old file.
void SearchCenter::WriteSettings() {
  // There is no path until ReadSettings has run, and then nothing is written.
  if (mSettingsPath.empty()) return;
  XMLTree root = AdoptXMLTree(XMLHelper::AddElement(nullptr, kRoot));
  mxml_node_t* top = root.get();
  XMLHelper::AddInt(top, kVersion, 1);
  XMLHelper::AddInt(top, kHistoryCount, mHistoryCount);
  for (int i = 0; i < 5; ++i) XMLHelper::AddBool(top, kHistoryFlags[i], mHistoryFlags[i]);
  {
    // The lock covers the reading of the sources and bookmarks only; it is released before the
    // file is written, so the session threads do not wait for the disk.
    StMutexLocker lock(mLink->lock);
    for (SearchSource* source : mTopSources) {
      // The local server is not a server the user added, and one added without being remembered
      // lasts for this run only.
      if (source->local || !source->remember || source->removed) continue;
      mxml_node_t* node = XMLHelper::AddElement(top, kServer);
      XMLHelper::AddString(node, kHost, source->host);
      XMLHelper::AddInt(node, kPort, source->port);
      XMLHelper::AddString(node, kDisplayName, source->name);
      XMLHelper::AddBool(node, kAutoConnect, source->autoConnect);
    }
    // Lets the next ReadSettings notice an indexer that is still running from this run.
    if (mLocal.Main() && mLocal.Main()->pid > 0) {
      XMLHelper::AddInt(top, kLocalIndexerPID, int32_t(mLocal.Main()->pid));
    }
    mBook->WriteBookmarks(top);
  }
  AtomicFile::Write(mSettingsPath, "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n" +
                                       XMLHelper::SaveXMLText(top, true) + "\n");
}
