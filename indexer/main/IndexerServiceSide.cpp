// The indexer as the query service sees it: each answer and action is one step of the Indexer,
// except the update of one path, which queues a crawl between an update start and end marker.
#include "main/IndexerServiceSide.h"

#include <mxml.h>

#include <string>

#include "main/Indexer.h"
#include "core/LocationRecords.h"
#include "common/QuorvalProtocol.h"
#include "quorvalopen/XMLHelper.h"

namespace QP = QuorvalProtocol;

// Passes the service's reads and admin actions on to the Indexer, or through Parts() to its
// package, launch data and queues. It holds nothing but the Indexer reference, so answers follow
// the indexer's current state. ExtractForClient and HandleUpdatePath do more than forward: one
// ties an extraction to its waiting client, the other builds a crawl location from XML.
Quorval* IndexerServiceSide::ServedEngine() { return mIndexer.Parts().package.Engine(); }
int32_t IndexerServiceSide::ServedIndexMajorVersion() {
  return mIndexer.Parts().package.IndexMajorVersion();
}
int32_t IndexerServiceSide::ServedIndexMinorVersion() {
  return mIndexer.Parts().package.IndexMinorVersion();
}
const IndexSettings& IndexerServiceSide::ServedSettings() { return mIndexer.Settings(); }
const std::string& IndexerServiceSide::ServedIndexPath() { return mIndexer.Parts().launch.IndexPath; }

void IndexerServiceSide::ExtractForClient(const std::string& path, long long size,
                                          QuorvalCommandReceiver* client, int32_t tag) {
  // Sent first, so a throw here leaves no waiting entry behind. The result is handled later as an
  // action on this same thread, by which time the entry below is in place.
  mIndexer.SendExtractCommand(path.c_str(), mIndexer.GetExtractionTimeout(size));
  Indexer::ContentQuery waiting;
  waiting.Receiver = client;
  waiting.Tag = tag;
  waiting.Path = path;
  mIndexer.Parts().extraction.AddContentQuery(waiting);
}

XMLTree IndexerServiceSide::CopyStatusNode() { return mIndexer.CopyStatusNode(); }
XMLTree IndexerServiceSide::CopySettingsNode() { return mIndexer.CopySettingsNode(); }
void IndexerServiceSide::ReplaceSettingsNodeByCopy(mxml_node_t* node) {
  mIndexer.ReplaceSettingsNodeByCopy(node);
}

// Only raises the flag: the main loop tests it at the start of its next pass, so the current
// action still finishes.
void IndexerServiceSide::RequestQuit() { mIndexer.mQuit = true; }
void IndexerServiceSide::RefreshStatus() { mIndexer.PrepareGetStatus(0); }
void IndexerServiceSide::RefreshSettings() {
  mIndexer.SettingsWriteHandled();
}
void IndexerServiceSide::UpdateIndex() { mIndexer.HandleUpdate(false); }
void IndexerServiceSide::AbortUpdate() { mIndexer.AbortAndRemoveAllLocationsFromQueue(); }

void IndexerServiceSide::HandleResetPathsHavingPrivilegeError() {
  mIndexer.HandleResetPathsHavingPrivilegeError();
}
bool IndexerServiceSide::HandleSetSettings(mxml_node_t* command) {
  return mIndexer.HandleSetSettings(command);
}

void IndexerServiceSide::HandleUpdatePath(mxml_node_t* command) {
  std::u16string path;
  // A missing or empty path ends the command silently, with nothing queued.
  if (!XMLHelper::GetString(command, QP::updatePathPath, path) || path.empty()) return;
  // If the command names no kinds, the cast below turns -1 into 0xFFFFFFFF, with all 32 bits set.
  int32_t kinds = -1;
  XMLHelper::GetInt(command, QP::updatePathIndexedFileKinds, kinds);
  int32_t invisibleFlags = 0;
  // The numeric flags win, even when they are 0; the yes/no form is read only when they are
  // absent. It maps true to 31, the five lowest bits, and false to 2, the second bit alone, which
  // is also the result when neither form is given.
  if (!XMLHelper::GetInt(command, QP::updatePathIndexInvisibleFlags, invisibleFlags)) {
    bool invisible = false;
    XMLHelper::GetBool(command, QP::updatePathIndexInvisible, invisible);
    invisibleFlags = invisible ? 31 : 2;
  }
  bool onlyFileName = false;
  XMLHelper::GetBool(command, QP::updatePathOnlyIndexFilenameWhenIndexingContent, onlyFileName);

  IndexedLocation location;
  LocationRecords::LocationForPath(path, uint32_t(kinds), invisibleFlags, onlyFileName, location);
  // Read after LocationForPath has filled the location, so that filling it cannot replace the
  // list.
  LocationRecords::ReadStringArrayFromNode(command, QP::updatePathIgnoredFolders, "Path",
                                           location.IgnoredFolders);
  mIndexer.Parts().queue.QueuePathUpdate(location);
}

bool IndexerServiceSide::StartArchiveForClient() {
  // Failures are logged there and come back as false, not as an exception.
  return mIndexer.mArchives.StartArchiveForClient();
}
bool IndexerServiceSide::AbortArchiveForClient() {
  return mIndexer.mArchives.AbortArchiveForClient();
}
