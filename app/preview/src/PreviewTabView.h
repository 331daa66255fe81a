// PreviewTabView: the tab widget of a preview window, over a PreviewTabBar of its own. Owned by
// its window; main thread only.
#pragma once

#include <QTabWidget>

class PreviewTabView : public QTabWidget {
public:
  explicit PreviewTabView(QWidget* parent);
};
