#include "toolkit/MoreToolbarItem.h"

#include <QWidget>

void MoreToolbarItem::setItemWidget(QWidget* widget) {
  mWidget = widget;
  mWidgetNamedByLabel = widget && widget->accessibleName().isEmpty();
  if (!mWidgetNamedByLabel) return;
  widget->setAccessibleName(text());
  // The name follows a later label (the item may be retitled when its state changes).
  if (!mFollowsLabel) {
    mFollowsLabel = true;
    connect(this, &QAction::changed, this, [this] {
      if (mWidgetNamedByLabel && mWidget) mWidget->setAccessibleName(text());
    });
  }
}

void MoreToolbarItem::validate() {
  if (!mValidator) return;
  const std::optional<bool> enabled = mValidator->validateToolbarItem(this);
  if (!enabled) return;
  if (mWidget) mWidget->setEnabled(*enabled);
  setEnabled(*enabled);
}
