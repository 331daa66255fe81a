/*
 * Paints a widget with a vertical two-colour gradient. The colours are either the stored pair or,
 * in Leopard mode, a grey pair chosen by whether the window is active; currentColors decides at
 * each paint, so the setters merely store state and request a repaint.
 */
#include "toolkit/GradientView.h"

#include <QEvent>
#include <QLinearGradient>
#include <QPainter>

namespace {
QColor White(double level) { return QColor::fromRgbF(float(level), float(level), float(level)); }
}

GradientView::GradientView(QWidget* parent) : QWidget(parent), mStartColor(White(0.83)), mStopColor(White(0.75)) {}

void GradientView::setColors(const QColor& start, const QColor& stop) {
  mStartColor = start;
  mStopColor = stop;
  // Explicit colours would stay unseen while this mode is on.
  mUseLeopardGradient = false;
  update();
}

void GradientView::setUseLeopardGradient(bool use) {
  mUseLeopardGradient = use;
  update();
}

QPair<QColor, QColor> GradientView::currentColors() const {
  if (!mUseLeopardGradient) return {mStartColor, mStopColor};
  return isActiveWindow() ? qMakePair(White(0.7725), White(0.5921)) : qMakePair(White(0.9137), White(0.8117));
}

void GradientView::changeEvent(QEvent* event) {
  // The Leopard greys depend on activation, so the change needs a repaint.
  if (event->type() == QEvent::ActivationChange) update();
  QWidget::changeEvent(event);
}

void GradientView::paintEvent(QPaintEvent*) {
  const auto [start, stop] = currentColors();
  QPainter painter(this);
  QLinearGradient gradient(rect().topLeft(), rect().bottomLeft());
  gradient.setColorAt(0, start);
  gradient.setColorAt(1, stop);
  painter.fillRect(rect(), gradient);
}
