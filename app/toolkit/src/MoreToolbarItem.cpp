#include "toolkit/MoreToolbarItem.h"

#include <QWidget>

void MoreToolbarItem::setItemWidget(QWidget* widget) {
  mWidget = widget;
  if (widget && widget->accessibleName().isEmpty()) widget->setAccessibleName(text());
}

void MoreToolbarItem::validate() {
  if (!mValidator) return;
  const std::optional<bool> enabled = mValidator->validateToolbarItem(this);
  if (!enabled) return;
  if (mWidget) mWidget->setEnabled(*enabled);
  setEnabled(*enabled);
}
