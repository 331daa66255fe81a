// TooltipSlider: a slider that shows its value in a TooltipWindow while the user drags it,
// worded by its delegate. Values are reals; the track itself has 10,000 steps. Main thread
// only.
#pragma once

#include <QPointer>
#include <QSlider>
#include <QTimer>
#include <optional>

#include "toolkit/TooltipWindow.h"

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
