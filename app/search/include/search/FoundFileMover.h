// FoundFileMover: moves a tab's selected found files to the Bin (the desktop's trash) or to a
// folder. A confirmation comes first (the user may silence it, separately for one file or
// several, to a folder or to the Bin); a file the Bin refuses may be deleted at once instead
// (asked once per move); every failure is counted and reported once at the end; and the
// indexes that cover the old and new paths are told in one update at the end, so that a
// search no longer finds the files where they were. A file of the same name at the
// destination is never replaced: that move fails. The folders moved to are the recent
// move-to folders (most recent first). Files this machine cannot reach, and rows whose infos
// the engine lacks, are skipped. Owned by its tab; main thread only.
#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <QFileDialog>
class SearchTab;

class FoundFileMover : public QObject {
  Q_OBJECT
public:
  // The item tags of the contextual menu: 0… a recent folder, kChooseFolderTag the item that
  // asks for a folder, RecentFoldersMenu::kRemoveBase - i the removal of recent folder i.
  static constexpr int kChooseFolderTag = -1;

  explicit FoundFileMover(SearchTab* tab);

  void moveToTrash() { moveToPath(QString(), true, true); }
  // The contextual menu's item of that tag.
  void moveToFolder(int tag);
  // Moves the selected files into `folder` (or the Bin), after asking when `confirm`.
  void moveToPath(const QString& folder, bool toTrash, bool confirm);
  // The folder chooser, open while the user picks a destination.
  QFileDialog* folderPanel() const { return mFolderPanel; }

private:
  // The same for `rows` (the rows selected when the user asked: a folder chosen later in a
  // panel moves the rows of that moment, whatever the selection became meanwhile).
  void moveRows(const QList<int>& rows, const QString& folder, bool toTrash, bool confirm);

  SearchTab* mTab;
  QPointer<QFileDialog> mFolderPanel;
};
