#include "toolkit/MoreToolbarItem.h"

#include <QWidget>

void MoreToolbarItem::validate() {
  if (!mValidator) return;
  const std::optional<bool> enabled = mValidator->validateToolbarItem(this);
  if (!enabled) return;
  if (mWidget) mWidget->setEnabled(*enabled);
  setEnabled(*enabled);
}
