// LogarithmicSlider: a TooltipSlider whose value grows exponentially along its track (the
// middle of a 1-1000 track is about 31.6), that can raise its maximum for values above it,
// and can mirror its value into a line edit that also sets it. It words its own tooltips.
// Main thread only.
#pragma once

#include <QPointer>
#include <QString>
#include <optional>

#include "toolkit/TooltipSlider.h"

class QLineEdit;

class LogarithmicSlider : public TooltipSlider, private TooltipSliderDelegate {
  Q_OBJECT
public:
  explicit LogarithmicSlider(Qt::Orientation orientation = Qt::Horizontal, QWidget* parent = nullptr);

  void setOverridableMaxValue(bool overridable) { mOverridableMaxValue = overridable; }
  bool overridableMaxValue() const { return mOverridableMaxValue; }
  void setTooltipFormat(const QString& format) { mTooltipFormat = format; }
  void setNumberFormat(const QString& format) { mNumberFormat = format; }
  // The line edit that shows the value and sets it (not owned).
  void setAssociatedTextField(QLineEdit* field);
  double originalMaxValue() const { return mOriginalMaxValue; }

  // The factor of the exponential mapping: the original maximum over the minimum (ten times
  // the original maximum for a minimum of 0); a factor of 1 or less maps linearly.
  double logarithmicFactor() const;
  void setMaxValue(double value) override;
  double doubleValue() const override;
  // Values below the minimum are set to the minimum; above the maximum they raise the
  // maximum (overridable) or become the maximum.
  void setDoubleValue(double value) override;
  // The value as text, through the tooltip format ("%d", "%ld", "%@" or a real).
  QString stringForValue(double value) const;

protected:
  void mousePressEvent(QMouseEvent* event) override;
  void showTooltip(const TooltipText& tooltip) override;
  void updateTooltip(const TooltipText& tooltip) override;
  void hideTooltip() override;

private:
  std::optional<TooltipText> tooltipForDoubleValue(TooltipSlider*, double value) override;
  void takeDoubleValueFromField();

  bool mOverridableMaxValue = false;
  QString mTooltipFormat, mNumberFormat;
  QPointer<QLineEdit> mAssociatedTextField;
  double mOriginalMaxValue = 1;
};
