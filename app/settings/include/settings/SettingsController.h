// SettingsController: the index management window: an outline of the servers the search
// center knows (this computer, and any remote index servers) with the indexes of each,
// their live status and activity (redrawn every 5 s), and beside it the settings pane of
// the selected node (SettingPane). From it the user creates an index, adds an existing
// index package, closes (forgets) or deletes an index, reorders the indexes of a server by
// dragging, adds index packages by dropping them, removes a server and forgets its login
// (those actions: IndexManagementActions, which it owns).
//
// At most one window at a time: getSettings(true) makes it, open shows it; it frees itself
// just after its window closes (getSettings(false) is null from then on). The engine's
// source events reach it through SettingsControllerNotifier. Main thread only.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>

#include "searchcenter/QVTypes.h"
#include "settings/SettingsOutlineModel.h"
#include "shell/CommandResultListener.h"

class QLabel;
class QMenu;
class QPushButton;
class QTimer;
class QTreeView;
class QWidget;
class BetterSplitView;
class IndexManagementActions;
class SettingItem;
class SettingPane;

class SettingsController : public QObject, public CommandResultListener, public SettingsOutlineDropHandler {
  Q_OBJECT
public:
  // Outline redraw period, in milliseconds.
  static constexpr int kRefreshInterval = 5000;
  // Time-out of the server's file checks, in seconds.
  static constexpr int kServerTimeout = 10;
  // The extension of an index package's folder.
  static constexpr const char* kPackageExtension = ".qvindex";

  // The window's controller; with create, made when there is none.
  static SettingsController* getSettings(bool create);
  // Installs the shell's opener of this window (called once by the application's main).
  static void installOpener();

  // Brings the window to the front and makes it active.
  void open();
  // Closes the window (perform: as the user's close; both end the controller).
  void close(bool perform);
  QWidget* window() const { return mWnd; }
  QTreeView* outline() const { return mItemsTable; }
  SettingsOutlineModel* outlineModel() const { return mModel; }
  SettingPane* currentPane() const { return mCurrentSettingPane.get(); }

  // The selected node's server (its server settings), null without one, and whether that
  // server's settings have arrived.
  QVServerSettingsRef selectedServer() const { return mSelectedServer; }
  // The source whose server is selectedServer() (the selection as last seen).
  QVSourceRef selectedServerSource() const { return mSelectedSource; }
  bool selectedServerSettingsReceived() const { return mSelectedServerSettingsReceived; }
  bool addCollectionEnabled() const { return mAddCollectionEnabled; }
  bool removeCollectionEnabled() const { return mRemoveCollectionEnabled; }
  bool removeSourceEnabled() const { return mRemoveSourceEnabled; }
  // The node shown by the outline for that source, null when none.
  SettingItem* itemForSource(QVSourceRef source) const;
  // Selects that node alone (null: no selection).
  void selectItem(SettingItem* item);
  // The selected node and its source, null without one.
  SettingItem* selectedItem() const;
  QVSourceRef selectedSource() const;

  // The full path of the package "<name>.qvindex" in `folder`.
  QString pathnameFromPath(const QString& folder, const QString& name) const;
  // The server settings of a source: its own, else its parent's; null when none.
  static QVServerSettingsRef getServerForSource(QVSourceRef source);
  // Forwards apply to the current pane (nothing without one).
  void applyChanges(bool apply, bool deselecting);

  // The actions of the buttons and of the contextual menu.
  IndexManagementActions* actions() const { return mActions; }
  void doubleClickItem();

  // Engine events, through the notifier.
  void sourceNotificationCallback();
  // CommandResultListener: the server-settings answers.
  void listenServer(QVServerSettingsRef server, uint32_t tag) override;

  // SettingsOutlineDropHandler
  bool moveIndex(SettingItem* item, int childIndex) override;
  bool addIndexPackages(const QStringList& paths) override;
  QString localIndexLocation(SettingItem* item) override;

signals:
  // The controller is about to be freed (its window closed).
  void closed();

private:
  SettingsController();
  ~SettingsController() override;
  void buildWindow();
  bool eventFilter(QObject* watched, QEvent* event) override;
  void outlineViewSelectionDidChange();
  void getSelectedServerSettings();
  void makePaneIfNeeded();
  void switchToSubview();
  void updateRemoveButton();
  void refreshSrcTimer();
  void populateContextualMenu(QMenu* menu);
  void windowWillClose();
  void terminateAndRelease();

  QWidget* mWnd = nullptr;
  BetterSplitView* mSplitView = nullptr;
  QTreeView* mItemsTable = nullptr;
  QWidget* mContainerView = nullptr;
  QPushButton* mNewButton = nullptr;
  QPushButton* mOpenButton = nullptr;
  QPushButton* mCloseButton = nullptr;
  QPushButton* mDeleteButton = nullptr;
  std::unique_ptr<SettingItem> mRootItem;
  SettingsOutlineModel* mModel = nullptr;
  QPointer<QWidget> mCurrentSubview;
  std::unique_ptr<SettingPane> mCurrentSettingPane;
  QVServerSettingsRef mSelectedServer = nullptr;
  QVSourceRef mSelectedSource = nullptr;
  bool mSelectedServerSettingsReceived = false;
  uint32_t mGetServerSettingsTag = 0;
  IndexManagementActions* mActions = nullptr;
  QTimer* mRefreshSrcTimer = nullptr;
  bool mAddCollectionEnabled = false;
  bool mRemoveCollectionEnabled = false;
  bool mRemoveSourceEnabled = false;
  bool mClosing = false;
  bool mChangingSelection = false;
};
