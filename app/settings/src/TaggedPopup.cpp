/*
 * Keeps each entry's tag as the combo box's item data, so tags can be looked up whatever the
 * titles or order.
 */
#include "TaggedPopup.h"

QComboBox* TaggedPopup::make(QWidget* parent, const QString& accessibleName, const Entries& entries) {
  auto* popup = new QComboBox(parent);
  popup->setAccessibleName(accessibleName);
  for (const auto& [title, tag] : entries) popup->addItem(title, tag);
  return popup;
}

void TaggedPopup::selectTag(QComboBox* popup, int tag) {
  int index = popup->findData(tag);
  if (index < 0) {
    popup->addItem(QString::number(tag), tag);
    index = popup->count() - 1;
  }
  popup->setCurrentIndex(index);
}

// With no current entry the data is invalid and this gives 0.
int TaggedPopup::selectedTag(const QComboBox* popup) { return popup->currentData().toInt(); }
