// FileContextual: the two submenus of file context menus that the desktop does not build:
// reveal (one item per enclosing folder of a file, up to its volume) and open with (the
// desktop applications that open all chosen files, the common default first). Also the
// reveal of the whole application (RevealInFinder) and file drags that offer no plain text.
// Applications come from the freedesktop desktop entries and mimeapps.list through GIO.
// Main thread only.
#pragma once

#include <QIcon>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class QMenu;
class QMimeData;

// One desktop application (a desktop entry).
struct DesktopApplication {
  QString id;    // the desktop file id, "org.example.Viewer.desktop"
  QString name;  // its display name
  QString path;  // the desktop entry's file
  QIcon icon;
  bool operator==(const DesktopApplication& other) const { return id == other.id; }
};

class FileContextual {
public:
  // Called with the represented path of the chosen item (a folder or file for reveal items,
  // the desktop file id for open-with items).
  using Action = std::function<void(const QString& represented)>;

  // Empties `menu` and fills it. Mounted: the file itself, each enclosing folder and the
  // volume it lies on (a mount point, or "/"), never "/Volumes"; items of vanished folders
  // are disabled. Not mounted (a server path): one item per component, none for "/".
  static void buildRevealSubmenu(QMenu* menu, const QString& path, bool mounted, Action action);
  // Empties `menu` and fills it with the applications that open every file that has any
  // (the common default first, then a separator, then the others by name). Two applications
  // with the same name show their desktop file ids.
  static void buildOpenWithMenu(QMenu* menu, const QStringList& paths, Action action);

  // The applications of one file: its default first, then every other one, each once.
  static QList<DesktopApplication> applicationsForFile(const QString& path);
  // The common list of several files, ordered as the open-with menu shows it.
  static QList<DesktopApplication> openWithApplications(const QStringList& paths, bool* hasCommonDefault);
  // Opens the files with the application of that desktop file id; false when it fails.
  static bool openWithApplication(const QString& applicationId, const QStringList& paths);
  // The file's content type from the shared MIME database ("text/plain").
  static QString contentTypeOfFile(const QString& path);
  // Whether `path` is the root of a volume (a mount point, or "/").
  static bool isVolume(const QString& path);
};

// Opens the file or folder with the desktop's default application for it (QDesktopServices;
// where the platform offers no such service, "xdg-open" itself). False when nothing could
// be started.
bool OpenInDefaultApplication(const QString& path);

// Shows the file selected in the user's file manager (org.freedesktop.FileManager1
// ShowItems over D-Bus), else opens its parent folder. A null path does nothing.
void RevealInFinder(const QString& path);

// The drag data of files: file URLs without a plain-text format, so that other programs'
// text fields dropped on do not receive the files' addresses as text (Qt's own widgets
// still read URLs as text). Caller owns the result.
QMimeData* NewFileURLsMimeData(const QStringList& paths);
