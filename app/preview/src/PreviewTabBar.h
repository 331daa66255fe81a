// PreviewTabBar: the tab bar of a preview window ("Preview Tabs"), its buttons as wide as the
// search windows' (the "TabWidth" defaults, read once when the bar is made), long names cut in
// the middle. Owned by its tab widget; main thread only.
#pragma once

#include <QTabBar>

#include "search/SearchTabBar.h"

class PreviewTabBar : public QTabBar {
public:
  PreviewTabBar();

protected:
  QSize tabSizeHint(int index) const override;

private:
  SearchTabBar::Widths mWidths;
};
