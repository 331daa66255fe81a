// CheckTable: a one-column list of check boxes (importers, users of a shared index, file
// types). A click anywhere on a row toggles its box; a multiple selection sets all its rows
// to the opposite of the first one's state. The table uses selection only as the click
// signal and clears it at once, so it never shows one. A client may veto each change. Main
// thread only.
#pragma once

#include <QVector>
#include <optional>

#include "toolkit/CheckTableModel.h"
#include "toolkit/MoreTableView.h"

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
