// What the tests of the index management window and of the Index pane share: the window
// opened over this computer's index and that index's pane, an outline node found by its name,
// the index pane shown beside it, and the companion's window that a button presents.
#pragma once

#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include "settings/SettingItem.h"
#include "settings/SettingPaneCollection.h"
#include "settings/SettingsController.h"
#include "settings/SettingsOutlineModel.h"
#include "shell/SatchelFeatures.h"

namespace settingstest {

// Opens the index management window (one at a time) and waits until it shows and its outline
// holds one server with one index, this computer's; null when it does not come to that.
inline SettingsController* OpenOverTheLocalIndex() {
  SettingsController* controller = SettingsController::getSettings(true);
  if (!controller) return nullptr;
  controller->open();
  if (!QTest::qWaitForWindowExposed(controller->window())) return nullptr;
  SettingsOutlineModel* model = controller->outlineModel();
  const bool listed = QTest::qWaitFor(
      [model] { return model->rowCount() == 1 && model->rowCount(model->index(0, 0)) == 1; }, 20000);
  return listed ? controller : nullptr;
}

// Selects the one server's one index and waits until its pane has received its settings; the
// pane, or null when they do not come.
inline SettingPaneCollection* SelectTheLocalIndex(SettingsController* c) {
  SettingsOutlineModel* model = c->outlineModel();
  c->selectItem(model->itemForIndex(model->index(0, 0, model->index(0, 0))));
  auto* pane = qobject_cast<SettingPaneCollection*>(c->currentPane());
  return pane && QTest::qWaitFor([pane] { return pane->settingsReceived(); }, 30000) ? pane : nullptr;
}

inline QString CellText(SettingsController* c, SettingItem* item, int column) {
  return c->outlineModel()->data(c->outlineModel()->indexForItem(item, column), Qt::DisplayRole).toString();
}

// The node named `name` below `parent` (the root when null).
inline SettingItem* Node(SettingsController* c, const QString& name, SettingItem* parent = nullptr) {
  SettingsOutlineModel* model = c->outlineModel();
  const QModelIndex parentIndex = model->indexForItem(parent);
  for (int row = 0; row < model->rowCount(parentIndex); ++row) {
    SettingItem* item = model->itemForIndex(model->index(row, 0, parentIndex));
    if (CellText(c, item, SettingsOutlineModel::kName) == name) return item;
  }
  return nullptr;
}

// The pane of the selected index (null for a server or no selection).
inline SettingPaneCollection* Pane(SettingsController* c) {
  return qobject_cast<SettingPaneCollection*>(c->currentPane());
}

// Presses the button titled `title` of `view` and answers the companion's window with Not
// Now; true when the window showed.
inline bool PresentsTheCompanion(QWidget* view, const QString& title) {
  QPushButton* button = nullptr;
  for (QPushButton* b : view->findChildren<QPushButton*>()) {
    if (b->text() == title) button = b;
  }
  if (!button) return false;
  bool shown = false;
  QTimer timer;
  timer.setInterval(20);
  QObject::connect(&timer, &QTimer::timeout, [&] {
    SatchelFeatures* window = SatchelFeatures::current();
    if (!window || !window->isVisible()) return;
    timer.stop();
    shown = window->tabView()->count() > 0;
    window->done(0);
  });
  timer.start();
  button->click();
  return shown;
}

}  // namespace settingstest
