/*
 * Picks the pane for a setting item: an index item gets the collection pane, which brings its own
 * widget, and other items, or null, get an empty widget. The pane deletes its widget when
 * destroyed.
 */
#include "settings/SettingPane.h"

#include "settings/SettingItem.h"
#include "settings/SettingPaneCollection.h"

std::unique_ptr<SettingPane> SettingPane::newWithItem(SettingItem* item, SettingsController* controller) {
  if (item && item->tag() == SettingItem::kIndex) return std::make_unique<SettingPaneCollection>(item, controller);
  auto pane = std::make_unique<SettingPane>(item, controller);
  pane->mSubview = new QWidget;
  pane->mSubview->setObjectName("SettingPane");
  return pane;
}

SettingPane::SettingPane(SettingItem* item, SettingsController* controller) : mItem(item), mController(controller) {}

SettingPane::~SettingPane() { delete mSubview.data(); }
