// RelevancePaneController: the slider's value read as a result limit, shown and chosen.
#include "search/RelevancePaneController.h"

#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>
#include <cmath>

#include "search/RelevanceLimit.h"
#include "search/RelevancePane.h"

RelevancePaneController::RelevancePaneController(QObject* parent) : QObject(parent), mPane(new RelevancePane) {
  mTimer.setSingleShot(true);
  mTimer.setInterval(0);
  connect(&mTimer, &QTimer::timeout, this, [this] { relevanceSliderAction(false); });
  connect(mPane->slider(), &QSlider::valueChanged, this, [this] { relevanceSliderAction(true); });
}

// The slider's width matters, since the value is snapped to its pixels: one value can give
// different limits at different widths.
int32_t RelevancePaneController::calcMaxResults(float value) const {
  return RelevanceLimit::maxResultsForSliderValue(value, mPane->minimum(), mPane->maximum(), mPane->slider()->width());
}

// Shows a limit without choosing it: with the signals blocked, neither the timer nor
// maxResultsChosen follows, so the label is updated by hand. For a nonzero limit the slider moves
// only if its position does not already read as that limit, which keeps the exact spot of a drag.
void RelevancePaneController::showMaxResults(uint32_t maxResults) {
  {
    const QSignalBlocker blocker(mPane->slider());
    if (maxResults == 0) mPane->setValue(mPane->maximum());
    else if (uint32_t(calcMaxResults(mPane->value())) != maxResults)
      mPane->setValue(float(std::log10(double(maxResults))));
  }
  updateRelevanceField();
}

void RelevancePaneController::updateRelevanceField() {
  mPane->field()->setText(RelevanceLimit::relevanceText(calcMaxResults(mPane->value())));
}

// True comes from the slider and restarts the zero timer, false from that timer.
void RelevancePaneController::relevanceSliderAction(bool fromUser) {
  updateRelevanceField();
  if (fromUser) {
    mTimer.start();  // one search, with the final value, once the drag leaves time
    return;
  }
  emit maxResultsChosen(uint32_t(calcMaxResults(mPane->value())));
}
