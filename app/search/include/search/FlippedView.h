// FlippedView: the clipping area of a categories section. Qt's coordinates already start at
// the top left; what this adds is the clipping of its children to its bounds, which every
// widget does. Kept as its own class so the sections' structure reads as designed. Main
// thread only.
#pragma once

#include <QWidget>

class FlippedView : public QWidget {
  Q_OBJECT
public:
  using QWidget::QWidget;
};
