/*
 * A tab bar that holds each tab's width between two limits from the user defaults.
 */
#include "PreviewTabBar.h"

#include <QCoreApplication>
#include <algorithm>

#include "toolkit/UserDefaults.h"

PreviewTabBar::PreviewTabBar() {
  UserDefaults& defaults = UserDefaults::standardUserDefaults();
  mWidths = SearchTabBar::widthsFromDefaults(defaults);
  setAccessibleName(QCoreApplication::translate("PreviewController", "Preview Tabs"));
  setExpanding(false);
  setElideMode(Qt::ElideMiddle);
}

QSize PreviewTabBar::tabSizeHint(int index) const {
  QSize size = QTabBar::tabSizeHint(index);
  // std::clamp needs ordered bounds, so a maximum below the minimum is raised to it.
  size.setWidth(std::clamp(size.width(), mWidths.minimum, std::max(mWidths.maximum, mWidths.minimum)));
  return size;
}
