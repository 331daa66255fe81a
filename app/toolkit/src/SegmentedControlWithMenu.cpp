/*
 * Lines up tool buttons as one control whose first and last segments can open menus. Adding a
 * segment or setting a menu runs attachMenus, which hands the menus out again; clicks on segments
 * without a menu are reported by index.
 */
#include "toolkit/SegmentedControlWithMenu.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QToolButton>

SegmentedControlWithMenu::SegmentedControlWithMenu(QWidget* parent) : QWidget(parent) {
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
}

int SegmentedControlWithMenu::addSegment(const QString& label, const QIcon& icon, const QString& toolTip) {
  auto* button = new QToolButton(this);
  button->setText(label);
  button->setIcon(icon);
  button->setToolTip(toolTip);
  if (label.isEmpty()) button->setAccessibleName(toolTip);  // an icon segment says what it does
  button->setCheckable(false);  // momentary
  button->setAutoRaise(false);
  const int index = int(mSegments.size());
  mSegments.append(button);
  layout()->addWidget(button);
  connect(button, &QToolButton::clicked, this, [this, button] {
    // The position is looked up at the click, from the list as it then stands.
    const int i = int(mSegments.indexOf(button));
    if (button->menu()) return;  // menu segments only open their menus
    Q_EMIT segmentClicked(i);
  });
  // The new button is now the last one, so the last segment's menu has to move to it.
  attachMenus();
  return index;
}

void SegmentedControlWithMenu::setFirstSegmentMenu(QMenu* menu) {
  mFirstSegmentMenu = menu;
  attachMenus();
}

void SegmentedControlWithMenu::setLastSegmentMenu(QMenu* menu) {
  mLastSegmentMenu = menu;
  attachMenus();
}

void SegmentedControlWithMenu::setSegmentEnabled(int index, bool enabled) {
  if (QToolButton* b = segment(index)) b->setEnabled(enabled);
}

// Every button is reset first, since a former last segment would otherwise keep its menu. With a
// single segment and both menus set, the last segment's menu wins.
void SegmentedControlWithMenu::attachMenus() {
  for (QToolButton* b : mSegments) {
    b->setMenu(nullptr);
    b->setPopupMode(QToolButton::DelayedPopup);
  }
  if (mSegments.isEmpty()) return;
  if (mFirstSegmentMenu) {
    mSegments.first()->setMenu(mFirstSegmentMenu);
    mSegments.first()->setPopupMode(QToolButton::InstantPopup);
  }
  if (mLastSegmentMenu) {
    mSegments.last()->setMenu(mLastSegmentMenu);
    mSegments.last()->setPopupMode(QToolButton::InstantPopup);
  }
}
