// TooltipSlider and LogarithmicSlider. A TooltipSlider shows its value in a TooltipWindow
// while the user drags it, worded by its delegate. A LogarithmicSlider's value grows
// exponentially along its track (the middle of a 1-1000 track is about 31.6), can raise its
// maximum for values above it, and can mirror its value into a line edit that also sets it.
// Values are reals; the track itself has 10,000 steps. Main thread only.
#pragma once

#include <QPointer>
#include <QSlider>
#include <QTimer>
#include <optional>

#include "toolkit/TooltipWindow.h"

class QLineEdit;
class TooltipSlider;

// The wording of a slider's value; nullopt: "does not answer" (the next question is asked).
class TooltipSliderDelegate {
public:
  virtual ~TooltipSliderDelegate() = default;
  virtual std::optional<TooltipText> tooltipForDoubleValue(TooltipSlider*, double) { return std::nullopt; }
  virtual std::optional<TooltipText> tooltipForIntegerValue(TooltipSlider*, qint64) { return std::nullopt; }
};

class TooltipSlider : public QSlider {
  Q_OBJECT
public:
  static constexpr int kSteps = 10000;

  explicit TooltipSlider(Qt::Orientation orientation = Qt::Horizontal, QWidget* parent = nullptr);
  ~TooltipSlider() override;

  void setDelegate(TooltipSliderDelegate* delegate) { mDelegate = delegate; }
  TooltipSliderDelegate* delegate() const { return mDelegate; }

  // The value range and the raw position in it (linear along the track).
  void setMinValue(double value);
  virtual void setMaxValue(double value);
  double minValue() const { return mMin; }
  double maxValue() const { return mMax; }
  double rawValue() const;
  void setRawValue(double raw);
  virtual double doubleValue() const { return rawValue(); }
  virtual void setDoubleValue(double value) { setRawValue(value); }
  qint64 integerValue() const;

  TooltipText getTooltip();
  TooltipWindow* tooltipWindow() const { return mTooltipWindow; }

Q_SIGNALS:
  // The user moved the slider (the action of the slider).
  void doubleValueChanged(double value);

protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  virtual void showTooltip(const TooltipText& tooltip);
  virtual void updateTooltip(const TooltipText& tooltip);
  virtual void hideTooltip();

private:
  void timer();

  TooltipSliderDelegate* mDelegate = nullptr;
  QPointer<TooltipWindow> mTooltipWindow;
  double mPreviousValue = -1;
  double mMin = 0, mMax = 1;
  QTimer mTrackTimer;
};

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
