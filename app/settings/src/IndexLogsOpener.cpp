/*
 * Chooses between two ways to show logs. For an index on this machine the files are looked up in
 * its folder and opened directly; for a remote one the request goes to a log viewer window. The
 * handles are fetched anew on each call, and a missing handle or location quietly ends the
 * request.
 */
#include "IndexLogsOpener.h"

#include <QFileInfo>

#include "IndexLogsWindow.h"
#include "IndexPaneContext.h"
#include "settings/IndexLogFiles.h"

IndexLogsOpener::IndexLogsOpener(const IndexPaneContext& context) : mContext(context) {}

IndexLogsOpener::~IndexLogsOpener() = default;

QStringList IndexLogsOpener::viewLogs(bool indexer, bool crawler, bool extractors, bool extractorFiles) {
  const IndexHandles h = mContext.handles();
  if (mContext.remote()) {
    // Its files are on its server: the viewer shows the logs the server lists.
    if (IndexLogsWindow* window = logsWindow()) {
      window->show();
      window->raise();
      window->showLogList();
    }
    return {};
  }
  // The location is asked for only once the server's settings have arrived.
  if (!h.server || !h.serverReceived) return {};
  const QString location = mContext.indexLocation(h);
  if (location.isEmpty()) return {};
  const QStringList logs = IndexLogFiles::existingLogs(
      location, {.indexer = indexer, .crawler = crawler, .extractors = extractors, .extractorFiles = extractorFiles});
  for (const QString& path : logs) IndexLogFiles::openFile(path);
  return logs;
}

void IndexLogsOpener::viewArchiveScriptLog() {
  const IndexHandles h = mContext.handles();
  if (mContext.remote()) {
    // The log stays on the index's server: the viewer asks for it by name.
    if (IndexLogsWindow* window = logsWindow()) {
      window->show();
      window->raise();
      window->showSingleLog("UploadScript.log");
    }
    return;
  }
  if (!h.server || !h.serverReceived) return;
  const QString location = mContext.indexLocation(h);
  if (location.isEmpty()) return;
  const QString log = location + "/UploadScript.log";
  if (QFileInfo::exists(log)) IndexLogFiles::openFile(log);
}

IndexLogsWindow* IndexLogsOpener::logsWindow() {
  const IndexHandles h = mContext.handles();
  if (!h.source || !h.server) return nullptr;
  // The viewer keeps the source and server it was made with and is reused by later calls. Only
  // after close() does a call make one with the current handles.
  if (!mLogsWnd) mLogsWnd = std::make_unique<IndexLogsWindow>(h.source, h.server, mContext.dialogParent());
  return mLogsWnd.get();
}

// Destroying the window also ends its listening for server replies.
void IndexLogsOpener::close() { mLogsWnd.reset(); }
