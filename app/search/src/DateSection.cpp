/*
 * Builds and lays out a date panel: a histogram, two range sliders under it, and two rows that
 * pair a label with a read-only date field. The constructor creates the widgets and connects the
 * Show All button to the histogram's histoDeselect; resizeEvent gives the histogram, sliders and
 * rows their places. repositionSliders lines the sliders up with the histogram for a number of
 * buckets, and mBuckets holds that number so that a later resize can repeat it.
 */
#include "search/DateSection.h"

#include <QCoreApplication>
#include <QDateEdit>
#include <QLabel>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QToolButton>

#include "search/HistoView.h"

namespace {
QString Tr(const char* english) { return QCoreApplication::translate("CategoriesController", english); }

constexpr int kMargin = 8;
constexpr int kHistoTop = 4, kHistoHeight = 56;
constexpr int kSliderHeight = 18;
constexpr int kRowHeight = 22;

QSlider* RangeSlider(const QString& name, QWidget* parent) {
  auto* slider = new QSlider(Qt::Horizontal, parent);
  // The single position 0 holds the slider still until a wider range is set.
  slider->setRange(0, 0);
  slider->setTickPosition(QSlider::NoTicks);  // one tick per bucket, not drawn
  slider->setPageStep(1);
  slider->setAccessibleName(name);
  return slider;
}

QDateEdit* Picker(const QString& name, QWidget* parent) {
  auto* picker = new QDateEdit(parent);
  picker->setReadOnly(true);
  picker->setButtonSymbols(QAbstractSpinBox::NoButtons);
  picker->setDisplayFormat(QLocale().dateFormat(QLocale::ShortFormat));
  picker->setAccessibleName(name);
  picker->setFocusPolicy(Qt::NoFocus);
  return picker;
}

QLabel* Text(QWidget* parent) {
  auto* label = new QLabel(parent);
  QFont small = label->font();
  // The size stops at 7 points: 13 becomes 11.5 and 8 becomes 7. A font sized in pixels reports -1
  // and also ends at 7.
  small.setPointSizeF(std::max(7.0, small.pointSizeF() - 1.5));
  label->setFont(small);
  return label;
}
}  // namespace

DateSection::DateSection(QWidget* parent) : QWidget(parent) {
  setObjectName("dateView");
  mHistoView = new HistoView(this);
  mSlider1 = RangeSlider(Tr("Oldest dates shown"), this);
  mSlider1->setObjectName("dateSlider1");
  mSlider2 = RangeSlider(Tr("Newest dates shown"), this);
  mSlider2->setObjectName("dateSlider2");
  mText1 = Text(this);
  mText1->setObjectName("dateText1");
  mText2 = Text(this);
  mText2->setObjectName("dateText2");
  mPicker1 = Picker(Tr("From date"), this);
  mPicker2 = Picker(Tr("To date"), this);
  mDeselectButton = new QToolButton(this);
  mDeselectButton->setObjectName("dateDeselectButton");
  mDeselectButton->setText(Tr("Show All"));
  mDeselectButton->setAccessibleName(Tr("Show all dates"));
  mDeselectButton->setAutoRaise(true);
  QFont small = mDeselectButton->font();
  small.setPointSizeF(std::max(7.0, small.pointSizeF() - 1.5));
  mDeselectButton->setFont(small);
  mDeselectButton->setFixedHeight(14);
  mDeselectButton->adjustSize();
  mDeselectButton->hide();
  connect(mDeselectButton, &QToolButton::clicked, mHistoView, &HistoView::histoDeselect);
  resize(200, kHistoTop + kHistoHeight + 2 * kSliderHeight + 2 * kRowHeight + 10);
}

// sliderSpan gives an x and a width that depend on the knob's length, so the style is asked for it
// first.
void DateSection::repositionSliders(int buckets) {
  mBuckets = buckets;
  QStyleOptionSlider option;
  option.initFrom(mSlider1);
  option.orientation = Qt::Horizontal;
  const int knob = style()->pixelMetric(QStyle::PM_SliderLength, &option, mSlider1);
  const QRect histo = mHistoView->geometry();
  const QPair<int, int> span = HistoView::sliderSpan(histo.x(), histo.width(), buckets, knob);
  // The slider's own margins (its groove inset) are part of the knob's travel.
  mSlider1->setGeometry(span.first, histo.bottom() + 2, span.second, kSliderHeight);
  // QRect::bottom is the last row inside the histogram, here 59, so the sliders start at 61 and
  // 79.
  mSlider2->setGeometry(span.first, histo.bottom() + 2 + kSliderHeight, span.second, kSliderHeight);
}

void DateSection::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const int w = width() - 2 * kMargin;
  mHistoView->setGeometry(kMargin, kHistoTop, w, kHistoHeight);
  // Reads the histogram's new geometry, so it has to follow the line above.
  repositionSliders(mBuckets);
  const int rows = kHistoTop + kHistoHeight + 2 * kSliderHeight + 4;
  // At a widget width of 200, w is 184, the picker gets 92 and the label 88.
  const int pickerWidth = std::min(110, w / 2);
  mText1->setGeometry(kMargin, rows, w - pickerWidth - 4, kRowHeight - 2);
  mPicker1->setGeometry(kMargin + w - pickerWidth, rows, pickerWidth, kRowHeight - 2);
  mText2->setGeometry(kMargin, rows + kRowHeight, w - pickerWidth - 4, kRowHeight - 2);
  mPicker2->setGeometry(kMargin + w - pickerWidth, rows + kRowHeight, pickerWidth, kRowHeight - 2);
}
