/*
 * Swaps QTabWidget's default bar for a PreviewTabBar while there are no pages.
 */
#include "PreviewTabView.h"

#include "PreviewTabBar.h"

PreviewTabView::PreviewTabView(QWidget* parent) : QTabWidget(parent) { setTabBar(new PreviewTabBar); }
