// SettingsOutlineModel: the outline of the index management window over its SettingItem
// tree: servers, and below each its indexes, in three columns ("name", "status",
// "activity") whose cells read the engine's live values each time they are asked for. The
// tree changes only through the model's own calls, so that views keep their selection.
// Dragging an index within its server reorders it; dropping index packages (".qvindex")
// from outside adds them; both are carried out by the model's SettingsOutlineDropHandler.
// Main thread only.
#pragma once

#include <QAbstractItemModel>
#include <QStringList>
#include <memory>

#include "settings/SettingItem.h"

// What the outline's drags and drops do (the window controller answers).
class SettingsOutlineDropHandler {
public:
  virtual ~SettingsOutlineDropHandler() = default;
  // The index was dropped at `childIndex` among its server's indexes; answers whether it moved.
  virtual bool moveIndex(SettingItem* item, int childIndex) = 0;
  // Index packages dropped from outside the application.
  virtual bool addIndexPackages(const QStringList& paths) = 0;
  // The package path of a local index, empty when unknown (the drag then offers no file).
  virtual QString localIndexLocation(SettingItem* item) = 0;
};

class SettingsOutlineModel : public QAbstractItemModel {
  Q_OBJECT
public:
  enum Column { kName = 0, kStatus = 1, kActivity = 2, kColumnCount = 3 };
  // The private drag type of an index dragged within the outline.
  static constexpr const char* kIndexMimeType = "application/x-quorval-index";

  // The root must outlive the model.
  SettingsOutlineModel(SettingItem* root, SettingsOutlineDropHandler* handler, QObject* parent = nullptr);

  SettingItem* itemForIndex(const QModelIndex& index) const;
  QModelIndex indexForItem(const SettingItem* item, int column = 0) const;

  // Tree changes, announced to the views.
  SettingItem* appendItem(SettingItem* parent, QVSourceRef source, int32_t tag);
  void removeItem(SettingItem* item);
  bool moveItem(SettingItem* item, int childIndex);
  // Every cell is read again (values changed in the engine).
  void refresh();

  // The index being dragged within the outline (null when none).
  SettingItem* draggedItem() const { return mDraggedItem; }

  // QAbstractItemModel
  QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
  QModelIndex parent(const QModelIndex& child) const override;
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  QStringList mimeTypes() const override;
  QMimeData* mimeData(const QModelIndexList& indexes) const override;
  Qt::DropActions supportedDragActions() const override { return Qt::CopyAction; }
  Qt::DropActions supportedDropActions() const override { return Qt::CopyAction; }
  bool canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                       const QModelIndex& parent) const override;
  bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                    const QModelIndex& parent) override;

  // Whether every path names an index package.
  static bool allIndexPackages(const QStringList& paths);

private:
  QVariant nameData(SettingItem* item, int role) const;
  QVariant statusData(SettingItem* item, int column, int role) const;

  SettingItem* mRoot;
  SettingsOutlineDropHandler* mHandler;
  mutable SettingItem* mDraggedItem = nullptr;
};
