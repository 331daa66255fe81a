/*
 * A horizontal slider above a centred label, where the slider holds the base-10 logarithm of a
 * result count times kScale, because QSlider stores only integers.
 */
#include "search/RelevancePane.h"

#include <QCoreApplication>
#include <QLabel>
#include <QSlider>
#include <QVBoxLayout>
#include <cmath>

RelevancePane::RelevancePane(QWidget* parent) : QWidget(parent) {
  mSlider = new QSlider(Qt::Horizontal, this);
  mSlider->setObjectName("relevanceSlider");
  // From 10 results to past 10 000 (all of them).
  mSlider->setRange(1 * kScale, 41 * kScale / 10);
  mSlider->setAccessibleName(QCoreApplication::translate("CategoriesController", "Most relevant items"));
  mField = new QLabel(this);
  mField->setObjectName("relevanceField");
  mField->setAlignment(Qt::AlignCenter);
  QFont small = mField->font();
  // A font sized in pixels reports -1 points, so the floor of 7 also covers that case.
  small.setPointSizeF(std::max(7.0, small.pointSizeF() - 1.5));
  mField->setFont(small);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(8, 2, 8, 2);
  layout->setSpacing(0);
  layout->addWidget(mSlider);
  layout->addWidget(mField);
  resize(200, 44);
}

float RelevancePane::value() const { return float(mSlider->value()) / kScale; }
float RelevancePane::minimum() const { return float(mSlider->minimum()) / kScale; }
float RelevancePane::maximum() const { return float(mSlider->maximum()) / kScale; }
// Rounds to the nearest step, and QSlider clamps it to the range; a change emits valueChanged
// unless signals are blocked.
void RelevancePane::setValue(float logarithm) { mSlider->setValue(int(std::lround(logarithm * kScale))); }
