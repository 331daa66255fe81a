// ProximitySlider: the slider's range, its distance both ways and its tooltip.
#include "search/ProximitySlider.h"

#include <QSignalBlocker>

#include "search/ProximityScale.h"

ProximitySlider::ProximitySlider(QWidget* parent) : TooltipSlider(Qt::Horizontal, parent) {
  setRange(0, ProximityScale::kSliderMax);
  setMinValue(0);
  setMaxValue(ProximityScale::kSliderMax);
  // The slider is its own delegate, so its tooltips come from tooltipForIntegerValue() below.
  setDelegate(this);
}

uint32_t ProximitySlider::proximity() const { return ProximityScale::proximityForSliderValue(value()); }

// A distance of 100 moves the slider to 5000, while a negative one leaves it where it is. Signals
// are blocked meanwhile, so valueChanged does not report a distance set from code.
void ProximitySlider::setProximity(int64_t proximity) {
  const int position = ProximityScale::sliderValueForProximity(proximity);
  if (position < 0) return;
  const QSignalBlocker quiet(this);
  setValue(position);
}

std::optional<TooltipText> ProximitySlider::tooltipForIntegerValue(TooltipSlider*, qint64 value) {
  return TooltipText(ProximityScale::tooltipForSliderValue(int(value)));
}
