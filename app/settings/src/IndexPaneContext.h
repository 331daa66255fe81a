// IndexPaneContext: what the parts of an index's settings pane share: the index's engine
// handles looked up afresh, whether the index lives on another machine (its paths are then
// the server's, shown as generic paths), where its package is, and whether its settings have
// arrived. Owned by the pane, which outlives the parts that hold it; main thread only.
#pragma once

#include <QString>

#include "searchcenter/QVTypes.h"

class GenericPathControl;
class QWidget;
class SettingItem;
class SettingPane;
class SettingsController;

// The index's handles at one moment: its source, its server's settings (received or not) and
// its infos (`known` is false when the index went away).
struct IndexHandles {
  QVSourceRef source = nullptr;
  QVServerSettingsRef server = nullptr;
  bool serverReceived = false;
  QVSourceInfos infos;
  bool known = false;
};

class IndexPaneContext {
public:
  // `pane` and `controller` must outlive the context; `item` may go first (the handles are
  // then unknown).
  IndexPaneContext(SettingPane* pane, SettingItem* item, SettingsController* controller);

  IndexHandles handles() const;
  // The package's path on the index's machine, from its server's settings (empty while they
  // are unknown).
  QString indexLocation(const IndexHandles& h) const;
  // The folder holding the package as last loaded or chosen ("/" for a package at the root).
  QString indexFolder() const;
  const QString& indexPath() const { return mIndexPath; }
  void setIndexPath(const QString& path) { mIndexPath = path; }

  // An index on another machine: its paths are its server's, never browsed from here.
  bool remote() const { return mRemote; }
  void setRemote(bool remote) { mRemote = remote; }
  // The index runs and its collection settings have arrived.
  bool settingsReceived() const { return mSettingsReceived; }
  void setSettingsReceived(bool received) { mSettingsReceived = received; }

  // The path a control shows (a local file's path, or the server's generic path), and shows one.
  QString pathOf(const GenericPathControl* control) const;
  void showPath(GenericPathControl* control, const QString& path) const;

  SettingsController* controller() const { return mController; }
  // Writes the pane's edits to the engine, in the pane's order.
  void applyEdits() const;
  // The parent of the pane's dialogs.
  QWidget* dialogParent() const;

private:
  SettingPane* mPane;
  SettingItem* mItem;
  SettingsController* mController;
  QString mIndexPath;
  bool mRemote = false;
  bool mSettingsReceived = false;
};
