// RecentFolders: the folders the user searched in lately and those found files were moved
// to, most recent first, kept in the user defaults ("RecentSearchFolders",
// "RecentMoveToFolders"). Owned by the shell controller; main thread only.
#pragma once

#include <QStringList>

class RecentFolders {
public:
  // Reads both lists from the user defaults (at start-up, once the defaults are registered).
  void load();

  QStringList searchFolders() const { return mSearchFolders; }
  // Puts a folder first (moved there when listed; nothing for an empty path), or replaces the
  // whole list; an empty list removes the key.
  void addSearchFolder(const QString& path);
  void setSearchFolders(const QStringList& folders);

  QStringList moveToFolders() const { return mMoveToFolders; }
  void setMoveToFolders(const QStringList& folders);

  // Empties both lists (the Go menu's "Clear Menu" and the preferences' button).
  void clear();

private:
  QStringList mSearchFolders;
  QStringList mMoveToFolders;
};
