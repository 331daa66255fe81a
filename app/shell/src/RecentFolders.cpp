// RecentFolders: both lists and their two keys.
#include "shell/RecentFolders.h"

#include "toolkit/UserDefaults.h"

void RecentFolders::load() {
  UserDefaults& defaults = UserDefaults::standardUserDefaults();
  mSearchFolders = defaults.stringArrayForKey("RecentSearchFolders");
  mMoveToFolders = defaults.stringArrayForKey("RecentMoveToFolders");
}

// An older entry of the same path goes before the new one is put in front, so the list holds it
// once: adding B to A, B, C gives B, A, C. An empty path changes nothing and writes nothing.
void RecentFolders::addSearchFolder(const QString& path) {
  if (path.isEmpty()) return;
  QStringList folders = mSearchFolders;
  folders.removeAll(path);
  folders.prepend(path);
  setSearchFolders(folders);
}

void RecentFolders::setSearchFolders(const QStringList& folders) {
  mSearchFolders = folders;
  UserDefaults& defaults = UserDefaults::standardUserDefaults();
  // An empty list removes the key instead of storing an empty array, so on this route the key
  // exists only while there are folders to remember.
  if (folders.isEmpty()) defaults.removeObjectForKey("RecentSearchFolders");
  else defaults.setStringArray("RecentSearchFolders", folders);
}

void RecentFolders::setMoveToFolders(const QStringList& folders) {
  mMoveToFolders = folders;
  UserDefaults::standardUserDefaults().setStringArray("RecentMoveToFolders", folders);
}

void RecentFolders::clear() {
  mSearchFolders.clear();
  mMoveToFolders.clear();
  UserDefaults::standardUserDefaults().setStringArray("RecentSearchFolders", {});
  UserDefaults::standardUserDefaults().setStringArray("RecentMoveToFolders", {});
}
