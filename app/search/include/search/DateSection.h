// DateSection: the content of the sidebar's dates section: the histogram of the matches per
// date bucket, the two range sliders under it (value s stands for bucket maximum - s, the
// most recent at the right; their knobs run from the centre of the leftmost bucket to that
// of the rightmost), and for each slider its bucket's name and a date. The view only shows;
// the sidebar's controller keeps them in step with the engine. Main thread only.
#pragma once

#include <QWidget>

class HistoView;
class QDateEdit;
class QLabel;
class QSlider;
class QToolButton;

class DateSection : public QWidget {
  Q_OBJECT
public:
  explicit DateSection(QWidget* parent = nullptr);
  HistoView* histoView() const { return mHistoView; }
  QSlider* slider1() const { return mSlider1; }
  QSlider* slider2() const { return mSlider2; }
  QLabel* text1() const { return mText1; }
  QLabel* text2() const { return mText2; }
  QDateEdit* picker1() const { return mPicker1; }
  QDateEdit* picker2() const { return mPicker2; }
  // The button that clears the range (shown while one is set); the section places it.
  QToolButton* deselectButton() const { return mDeselectButton; }
  // Places the sliders for `buckets` buckets (as if 32 below 2).
  void repositionSliders(int buckets);

protected:
  void resizeEvent(QResizeEvent* event) override;

private:
  HistoView* mHistoView;
  QSlider* mSlider1;
  QSlider* mSlider2;
  QLabel* mText1;
  QLabel* mText2;
  QDateEdit* mPicker1;
  QDateEdit* mPicker2;
  QToolButton* mDeselectButton;
  int mBuckets = 0;
};
