/*
 * Paints the application icon with an optional progress bar near its lower edge and computes the
 * movement of the striped bar. draw keeps no state: the icon and a DockTileState decide the whole
 * picture, and the caller passes the phase from nextSpin back in through state.spin.
 */
#include "shell/DockTileImage.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace {
void DrawPlainTile(QPainter& p) {
  QPainterPath tile;
  tile.addRoundedRect(QRectF(8, 8, DockTileImage::kSize - 16, DockTileImage::kSize - 16), 22, 22);
  p.fillPath(tile, QColor(0x2f, 0x6f, 0xb5));
  p.setPen(QPen(Qt::white, 9, Qt::SolidLine, Qt::RoundCap));
  p.drawEllipse(QPointF(56, 54), 24, 24);
  p.drawLine(QPointF(74, 72), QPointF(96, 94));
}

QRectF BarRect() {
  // kBottomMargin reaches to the middle of the bar, not to its lower edge, hence the half height.
  const double top = DockTileImage::kSize - DockTileImage::kBottomMargin - DockTileImage::kBarHeight / 2.0;
  return QRectF(6, top, DockTileImage::kSize - 12, DockTileImage::kBarHeight);
}
}  // namespace

QImage DockTileImage::draw(const QIcon& icon, const DockTileState& state) {
  QImage image(kSize, kSize, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  if (icon.isNull()) {
    DrawPlainTile(p);
  } else {
    icon.paint(&p, QRect(0, 0, kSize, kSize));
  }
  if (!state.progressVisible) return image;
  const QRectF bar = BarRect();
  QPainterPath outline;
  outline.addRoundedRect(bar, bar.height() / 2, bar.height() / 2);
  p.save();
  // The clip gives the square fills below their round ends. It is undone before the outline is
  // drawn, or the outer half of that line would be cut off.
  p.setClipPath(outline);
  p.fillRect(bar, QColor(0xd8, 0xd8, 0xd8));  // grey: still to do
  // A maxValue of 0 falls through to the stripes, which avoids a division by zero.
  if (!state.indeterminate && state.maxValue > 0) {
    const double x = bar.width() * std::clamp(state.value / state.maxValue, 0.0, 1.0);
    QLinearGradient blue(bar.topLeft(), bar.bottomLeft());
    blue.setColorAt(0, QColor(0x6c, 0xb4, 0xff));
    blue.setColorAt(1, QColor(0x1f, 0x6f, 0xd8));
    p.fillRect(QRectF(bar.left(), bar.top(), x, bar.height()), blue);
  } else {
    // Barber pole: diagonal stripes, 32 pixels a period, moved by the phase.
    p.fillRect(bar, QColor(0x9c, 0xc8, 0xf5));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x3a, 0x84, 0xe0));
    // Starts at least one period left of the bar and runs past its right end, so no gap opens as
    // the phase shifts. A falling spin moves the stripes to the right.
    for (double x = bar.left() - 32 - state.spin; x < bar.right() + 32; x += 32) {
      QPolygonF stripe;
      stripe << QPointF(x, bar.bottom()) << QPointF(x + 16, bar.bottom()) << QPointF(x + 16 + bar.height(), bar.top())
             << QPointF(x + bar.height(), bar.top());
      p.drawPolygon(stripe);
    }
  }
  p.restore();
  p.setPen(QPen(QColor(0, 0, 0, 120), 1.5));
  p.setBrush(Qt::NoBrush);
  p.drawPath(outline);
  return image;
}

double DockTileImage::nextSpin(double spin, double elapsedSeconds) {
  // Keeps just the fraction of a second, without sign, so a long pause or a clock set back gives a
  // small step. From spin 2, 0.1 s gives 2 - 4.8 = -2.8, which wraps to 29.2.
  const double e = std::fabs(elapsedSeconds) - std::floor(std::fabs(elapsedSeconds));
  double next = spin - 48.0 * e;
  if (next < 0) next += 32;
  return next;
}
