// ProximitySlider: the proximity slider of a criterion row. It reads and sets its position as a
// distance in words on ProximityScale and words its own tooltip; setting it never emits a
// change (only the user's moves search). Main thread only.
#pragma once

#include <cstdint>

#include "toolkit/TooltipSlider.h"

class ProximitySlider : public TooltipSlider, private TooltipSliderDelegate {
  Q_OBJECT
public:
  explicit ProximitySlider(QWidget* parent = nullptr);

  // The distance the slider shows now.
  uint32_t proximity() const;
  // Moves the slider to `proximity` quietly; a negative proximity leaves it where it is.
  void setProximity(int64_t proximity);

private:
  std::optional<TooltipText> tooltipForIntegerValue(TooltipSlider*, qint64 value) override;
};
