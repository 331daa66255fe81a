// AdminActions: what an admin command asks the indexer to do beyond the query service: stop,
// refresh its cached trees, update, abort, archive, change its settings, crawl one path. The
// Indexer implements it; AdminCommands holds it. Indexer thread only.
#pragma once

typedef struct _mxml_node_s mxml_node_t;

class AdminActions {
public:
  virtual ~AdminActions() = default;

  // "Quit": the main loop ends after this action.
  virtual void RequestQuit() = 0;
  // Rebuilds the cached status tree ("GetIndexStatus", task 0).
  virtual void RefreshStatus() = 0;
  // After each "SetSettings", applied or refused: the cached settings tree is rebuilt from
  // the live settings once no later client write waits (a refused one must not leave the
  // client's copy there).
  virtual void RefreshSettings() = 0;
  // "UpdateIndex": an update of every enabled location.
  virtual void UpdateIndex() = 0;
  // "AbortUpdate": every queued and running crawl session goes.
  virtual void AbortUpdate() = 0;
  // "ArchiveIndex", "AbortArchive": the reply's "Success".
  virtual bool StartArchiveForClient() = 0;
  virtual bool AbortArchiveForClient() = 0;
  // "ResetPathsHavingPrivilegeError": the list is emptied and "Config" written.
  virtual void HandleResetPathsHavingPrivilegeError() = 0;
  // "SetSettings": false (nothing changed, "Config" not written) when its "IndexSettings"
  // cannot be imported.
  virtual bool HandleSetSettings(mxml_node_t* command) = 0;
  // "UpdatePath": one crawl of the command's "Path" between an update start and end marker
  // (the end marker prunes what the crawl no longer finds there). Nothing without a "Path".
  virtual void HandleUpdatePath(mxml_node_t* command) = 0;
};
