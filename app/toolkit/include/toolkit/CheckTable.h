// CheckItem, CheckTableModel and CheckTable: a one-column list of check boxes (importers,
// users of a shared index, file types). A click anywhere on a row toggles its box; a
// multiple selection sets all its rows to the opposite of the first one's state. The table
// uses selection only as the click signal and clears it at once, so it never shows one. A
// client may veto each change. Main thread only.
#pragma once

#include <QAbstractTableModel>
#include <QString>
#include <QVector>
#include <memory>
#include <optional>

#include "toolkit/MoreTableView.h"

class CheckItem;
using CheckItemPtr = std::shared_ptr<CheckItem>;

class CheckItem {
public:
  CheckItem(const QString& title, const QString& tooltip, bool checked)
      : mTitle(title), mTooltip(tooltip), mChecked(checked) {}
  virtual ~CheckItem() = default;
  static CheckItemPtr itemWithTitle(const QString& title, const QString& tooltip, bool checked) {
    return std::make_shared<CheckItem>(title, tooltip, checked);
  }
  const QString& title() const { return mTitle; }
  const QString& tooltip() const { return mTooltip; }
  bool checked() const { return mChecked; }
  QString description() const { return mTitle; }
  // The titles compared without regard to case: <0, 0, >0.
  int caseInsensitiveCompare(const CheckItem& other) const {
    return mTitle.compare(other.mTitle, Qt::CaseInsensitive);
  }

  QString mTitle;
  QString mTooltip;
  bool mChecked;
};

// The rows of a CheckTable (no widgets here). The items' states are changed in place.
class CheckTableModel : public QAbstractTableModel {
  Q_OBJECT
public:
  using QAbstractTableModel::QAbstractTableModel;
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  void setItems(QVector<CheckItemPtr> items);
  const QVector<CheckItemPtr>& items() const { return mItems; }
  void reload();

private:
  QVector<CheckItemPtr> mItems;
};

class CheckTable;

// Asked before each state change; nullopt (no answer) allows it.
class CheckTableClient {
public:
  virtual ~CheckTableClient() = default;
  virtual std::optional<bool> checkTableAllowValue(CheckTable*, bool proposed, const CheckItem& item) = 0;
};

class CheckTable : public MoreTableView {
  Q_OBJECT
public:
  explicit CheckTable(QWidget* parent = nullptr);
  // Keeps the list (the items themselves are shared) and reloads, also for the same list.
  void setItems(const QVector<CheckItemPtr>& items);
  const QVector<CheckItemPtr>& items() const { return mModel->items(); }
  void setClient(CheckTableClient* client) { mClient = client; }
  CheckTableModel* checkModel() const { return mModel; }

protected:
  void mouseMoveEvent(QMouseEvent* event) override;

private:
  void onSelectionChanged();

  CheckTableModel* mModel;
  CheckTableClient* mClient = nullptr;
};
