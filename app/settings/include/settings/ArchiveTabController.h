// ArchiveTabController: the archive and upload tab of an index's settings pane ("iOSSync"):
// the archive action and its description, the archive folder (tinted when it cannot hold
// archives), the FTP fields, the upload script (chosen, made from the application's template,
// edited, its log), archiving now and stopping. On another machine's index its paths are the
// server's and are not browsed from here. Owned by the pane; main thread only.
#pragma once

#include <QObject>
#include <QString>

#include "searchcenter/QVTypes.h"

class IndexLogsOpener;
class IndexPaneContext;
struct SettingsCollectionView;

class ArchiveTabController : public QObject {
  Q_OBJECT
public:
  // The widgets, the context and the logs must outlive the controller.
  ArchiveTabController(const SettingsCollectionView& ui, const IndexPaneContext& context, IndexLogsOpener& logs,
                       QObject* parent = nullptr);

  // Shows the collection's archive settings; writes them back. Both throw
  // HierarchicalException when the index went away.
  void load(QVCollectionRef collection);
  void apply(QVCollectionRef collection);

  void changeArchiveAction();
  void changeArchivePath();
  void createArchive();
  void clearArchivePath();
  // The upload script: chosen among this machine's shell scripts, opened with the default
  // application to be edited.
  void changeArchiveScriptPath();
  void editArchiveScript();
  // A new upload script from the application's template, saved where the user says (made
  // runnable, as the indexer runs it) and opened to be edited. False when none was made.
  bool newArchiveScript();
  // Writes the template to `path` (never over an existing file); false when it could not.
  static bool writeArchiveScriptTemplate(const QString& path);
  // Shows the archive folder (the index's own folder when none, or when `check` finds it
  // unusable), tinted when it cannot hold archives.
  void checkExistingAndSetArchiveFolder(bool check, const QString& folder);
  // Whether the path (null: the shown folder) is an existing folder on the index's machine.
  bool checkArchiveFolder(const QString& path) const;
  bool localOrRemoteFileExists(const QString& path) const;
  // Normalises the FTP server and path fields.
  void ftpServerChanged();
  void ftpPathChanged();

private:
  void wire(IndexLogsOpener& logs);

  const SettingsCollectionView& mUi;
  const IndexPaneContext& mContext;
  int mLastArchiveAction = 0;
  bool mChangingArchiveAction = false;
};
