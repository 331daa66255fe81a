// RelevancePane: the content of the sidebar's relevance section: the slider of the number of
// most relevant results to list (its value is the base-10 logarithm of that number, ×100 as
// Qt sliders hold integers) and the text that says it. Main thread only.
#pragma once

#include <QWidget>

class QLabel;
class QSlider;

class RelevancePane : public QWidget {
  Q_OBJECT
public:
  static constexpr int kScale = 100;  // slider units per decade

  explicit RelevancePane(QWidget* parent = nullptr);
  QSlider* slider() const { return mSlider; }
  QLabel* field() const { return mField; }
  // The slider's value, minimum and maximum as logarithms.
  float value() const;
  float minimum() const;
  float maximum() const;
  void setValue(float logarithm);

private:
  QSlider* mSlider;
  QLabel* mField;
};
