// IndexLogsOpener: the log files of the index of a settings pane: on this machine they open
// with the default application; an index on another machine keeps them on its server, shown
// in the log viewer (made on first use, closed with the pane). Owned by the pane; main thread
// only.
#pragma once

#include <QStringList>
#include <memory>

class IndexLogsWindow;
class IndexPaneContext;

class IndexLogsOpener {
public:
  // `context` must outlive the opener.
  explicit IndexLogsOpener(const IndexPaneContext& context);
  ~IndexLogsOpener();

  // The indexer logs, crawler log, extractor logs, extractor file lists that exist; answers
  // the paths opened (none for an index on another machine: its viewer lists them).
  QStringList viewLogs(bool indexer, bool crawler, bool extractors, bool extractorFiles);
  // The upload script's log in the index.
  void viewArchiveScriptLog();
  // The log viewer of the index, for an index on another machine (null without its server).
  IndexLogsWindow* logsWindow();
  void close();

private:
  const IndexPaneContext& mContext;
  std::unique_ptr<IndexLogsWindow> mLogsWnd;
};
