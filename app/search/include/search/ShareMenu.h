// ShareMenu: the toolbar's Share item for the selected files, as this desktop shares files:
// "Email…" hands them to the user's mail program as attachments (xdg-email), "Open
// Enclosing Folder" opens each file's folder in the default file manager (xdg-open). The
// programs are started with their arguments as a list, never through a shell. Made for one
// showing; main thread only.
#pragma once

#include <QMenu>
#include <QStringList>

class ShareMenu : public QMenu {
  Q_OBJECT
public:
  ShareMenu(const QStringList& paths, QWidget* parent = nullptr);

  // The hand-offs themselves; false when the program could not be started.
  static bool emailFiles(const QStringList& paths);
  static bool openEnclosingFolders(const QStringList& paths);
};
