// OpeningRequests: paths and URLs to open, from the command line, a second copy, a drop or
// a menu. A folder is searched in or updated (the user is asked); a file or web page opens
// in the default application. Until start-up is over they wait, and open once it is. Owned
// by the shell controller; main thread only.
#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

class IndexUpdateCommands;
class WindowRegistry;

class OpeningRequests {
public:
  // Both must outlive this object.
  OpeningRequests(WindowRegistry& windows, IndexUpdateCommands& indexUpdates);

  // Arguments of the command line or of a second copy (options starting "--" are skipped).
  void openArguments(const QStringList& arguments);
  void openFiles(const QStringList& paths);
  void openURL(const QUrl& url);
  // A search tab limited to `folder`, in a new tab when "SearchInNewTabs" is set.
  void searchInFolder(const QString& folder);
  // Brings the frontmost search window (a new one when none) to the front.
  void bringToFront();

  bool readyForOpening() const { return mReadyForOpening; }
  // Start-up is over: what waited opens now.
  void setReadyForOpening();

private:
  WindowRegistry& mWindows;
  IndexUpdateCommands& mIndexUpdates;
  QStringList mPendingArguments;  // arrived before start-up was over
  bool mReadyForOpening = false;
};
