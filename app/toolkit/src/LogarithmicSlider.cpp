/*
 * A slider whose track is exponential: the raw position is linear, and doubleValue and
 * setDoubleValue convert between it and the value shown. The curve's factor comes from the minimum
 * and the original maximum. The slider is its own tooltip delegate, and once a text field is
 * associated, tooltip text goes into that field, whose finished edits move the slider in turn.
 */
#include "toolkit/LogarithmicSlider.h"

#include <QLineEdit>
#include <QLocale>
#include <QMouseEvent>
#include <cmath>

#include "toolkit/TextFormat.h"

namespace {
// A number in a number-format pattern: "#,##0" (grouped whole numbers), "0.#", "#,##0.00", …
QString FormatNumber(double value, const QString& pattern) {
  QLocale locale;
  if (!pattern.contains(u',')) locale.setNumberOptions(QLocale::OmitGroupSeparator);
  const int dot = int(pattern.indexOf(u'.'));
  // A pattern without decimals rounds half to even in the default rounding mode, so 2.5 shows as
  // 2.
  if (dot < 0) return locale.toString(qlonglong(std::nearbyint(value)));
  const QString decimals = pattern.mid(dot + 1);
  const int places = int(decimals.size());
  const int required = int(decimals.count(u'0'));
  const double scale = std::pow(10.0, places);  // number formatters round half to even
  QString text = locale.toString(std::nearbyint(value * scale) / scale, 'f', places);
  const QChar point = locale.decimalPoint().at(0);
  // Optional places ('#') drop their trailing zeros.
  int keep = int(text.size());
  int dropped = 0;
  // With "0.0#" there are two places and one is required, so 2.50 loses one zero and 2.00 stops at
  // "2.0".
  while (dropped < places - required && keep > 0 && text.at(keep - 1) == u'0') {
    --keep;
    ++dropped;
  }
  text.truncate(keep);
  // With "0.#", 3.0 has been cut to "3." and the bare decimal point goes too.
  if (text.endsWith(point)) text.chop(1);
  return text;
}
}  // namespace

LogarithmicSlider::LogarithmicSlider(Qt::Orientation orientation, QWidget* parent) : TooltipSlider(orientation, parent) {
  setDelegate(this);
  mOriginalMaxValue = maxValue();
}

void LogarithmicSlider::setAssociatedTextField(QLineEdit* field) {
  // Without this the previous field would go on driving the slider.
  if (mAssociatedTextField) mAssociatedTextField->disconnect(this);
  mAssociatedTextField = field;
  if (field) connect(field, &QLineEdit::editingFinished, this, &LogarithmicSlider::takeDoubleValueFromField);
}

void LogarithmicSlider::setMaxValue(double value) {
  TooltipSlider::setMaxValue(value);
  // Setting the maximum here also reshapes the curve, unlike the base call in setDoubleValue.
  mOriginalMaxValue = value;
}

double LogarithmicSlider::logarithmicFactor() const {
  const double min = minValue();
  // A zero minimum cannot divide, so it is shifted by one: 0 to 100 gives a factor of 1000.
  return min != 0 ? mOriginalMaxValue / min : mOriginalMaxValue / (min + 1) * 10;
}

namespace {
// A factor that cannot shape an exponential track (not above 0, 1, not finite): linear.
bool IsLinear(double factor) { return !(factor > 0) || factor == 1 || !std::isfinite(factor); }
}  // namespace

double LogarithmicSlider::doubleValue() const {
  const double raw = rawValue(), f = logarithmicFactor(), min = minValue(), max = maxValue();
  if (IsLinear(f) || max <= min) return raw;
  // From 1 to 100 the factor is 100, so the middle position 50.5 gives 1 + 99 * (10 - 1) / 99 =
  // 10.
  return min + (max - min) * (std::pow(f, (raw - min) / (max - min)) - 1) / (f - 1);
}

void LogarithmicSlider::setDoubleValue(double v) {
  if (!std::isfinite(v)) return;
  if (v > maxValue()) {
    if (mOverridableMaxValue) TooltipSlider::setMaxValue(v);  // the factor keeps the original maximum
    else v = maxValue();
  }
  v = std::max(v, minValue());
  const double f = logarithmicFactor(), min = minValue(), max = maxValue();
  double raw = v;
  // The exact inverse of doubleValue: from 1 to 100, the value 10 gives 1 + 99 * log(10) /
  // log(100) = 50.5. Change both formulas together.
  if (!IsLinear(f) && max > min) raw = min + (max - min) * std::log(1 + (v - min) * (f - 1) / (max - min)) / std::log(f);
  setRawValue(raw);
  if (mAssociatedTextField) showTooltip(getTooltip());
}

QString LogarithmicSlider::stringForValue(double x) const {
  const QString format = mTooltipFormat.isEmpty() ? QStringLiteral("%@") : mTooltipFormat;
  if (format.contains(QStringLiteral("%d"))) return TextFormat::fill(format, {qlonglong(std::lround(x))});
  if (format.contains(QStringLiteral("%ld"))) return TextFormat::fill(format, {qlonglong(std::llround(x))});
  if (format.contains(QStringLiteral("%@")))
    return TextFormat::fill(format, {FormatNumber(x, mNumberFormat.isEmpty() ? QStringLiteral("#,##0") : mNumberFormat)});
  // Other formats receive the unrounded double.
  return TextFormat::fill(format, {x});
}

std::optional<TooltipText> LogarithmicSlider::tooltipForDoubleValue(TooltipSlider*, double value) {
  return TooltipText(stringForValue(value));
}

void LogarithmicSlider::showTooltip(const TooltipText& tooltip) {
  if (mAssociatedTextField) {
    mAssociatedTextField->setText(tooltip.text);
    return;
  }
  TooltipSlider::showTooltip(tooltip);
}

void LogarithmicSlider::updateTooltip(const TooltipText& tooltip) {
  if (mAssociatedTextField) {
    mAssociatedTextField->setText(tooltip.text);
    return;
  }
  TooltipSlider::updateTooltip(tooltip);
}

void LogarithmicSlider::hideTooltip() {
  if (!mAssociatedTextField) TooltipSlider::hideTooltip();
}

void LogarithmicSlider::mousePressEvent(QMouseEvent* event) {
  if (mAssociatedTextField && !mAssociatedTextField->isReadOnly() && !mAssociatedTextField->hasFocus())
    mAssociatedTextField->setFocus(Qt::MouseFocusReason);
  TooltipSlider::mousePressEvent(event);
}

void LogarithmicSlider::takeDoubleValueFromField() {
  if (!mAssociatedTextField) return;
  QLocale locale;
  bool ok = false;
  double typed = locale.toDouble(mAssociatedTextField->text(), &ok);
  // Text that the locale refuses is tried again in the C locale, with a point as decimal sign.
  if (!ok) typed = mAssociatedTextField->text().toDouble(&ok);
  if (!ok) return;
  const int before = value();
  setDoubleValue(typed);
  // Compares slider positions, so finishing an edit that moves nothing emits no signal.
  if (value() != before) Q_EMIT doubleValueChanged(doubleValue());
}
