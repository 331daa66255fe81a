// SettingPane: the settings pane that the index management window shows beside its outline
// for the selected node: this plain pane (an empty view) for a server, a
// SettingPaneCollection for an index. The window controller owns its one pane: it makes it
// with newWithItem, sends load, shows its subview, and ends it with applyChanges then
// terminateAndRelease before it lets it go. The pane keeps neither its node nor the
// controller alive. Main thread only.
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <memory>

class SettingItem;
class SettingsController;

class SettingPane : public QObject {
  Q_OBJECT
public:
  // A SettingPaneCollection for an index node (tag 2), else a plain pane.
  static std::unique_ptr<SettingPane> newWithItem(SettingItem* item, SettingsController* controller);

  SettingPane(SettingItem* item, SettingsController* controller);
  ~SettingPane() override;

  // The pane's view (owned by the pane; the window shows it while the pane lives).
  QWidget* subview() const { return mSubview; }
  SettingItem* item() const { return mItem; }

  virtual void load() {}
  virtual void applyChanges(bool) {}
  // The window sized the subview.
  virtual void reloadLayout() {}
  // A refresh of what the pane shows of the live state (an index's pane only).
  virtual void updateStatus() {}
  // Leaves the shell's listener tables and stops the timers; the controller frees the
  // pane right after.
  virtual void terminateAndRelease() {}

protected:
  QPointer<QWidget> mSubview;
  SettingItem* mItem;                // not owned
  SettingsController* mController;   // not owned
};
