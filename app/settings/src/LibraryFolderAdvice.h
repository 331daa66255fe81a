// LibraryFolderAdvice: the advice to keep an index's package in the Library folder (here the
// application's per-user data folders), given once per folder and session for a folder
// outside them, after the event that chose the folder has been handled. Owned by an index's
// settings pane; main thread only.
#pragma once

#include <QObject>
#include <QString>

class IndexPaneContext;

class LibraryFolderAdvice : public QObject {
  Q_OBJECT
public:
  // `context` must outlive the advice.
  explicit LibraryFolderAdvice(const IndexPaneContext& context, QObject* parent = nullptr);

  // Forgets the folders advised about (the index management window calls it each time it is made).
  static void reset();

  // Advises on `folder` from the next turn of the event loop, unless stopped by then.
  void warnIfNonLibraryIndexLocation(const QString& folder);
  void stop() { mStopped = true; }

private:
  void delayedWarnIfNonLibraryIndexLocation(const QString& folder);

  const IndexPaneContext& mContext;
  bool mStopped = false;
};
