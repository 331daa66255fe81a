#include "preview/PdfHitBadges.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "preview/HighlightPalette.h"
#include "preview/PdfPageHitCounts.h"

namespace {
constexpr double kShadowBlur = 5.0;
constexpr double kShadowOffset = 2.0;  // downwards
constexpr double kShadowAlpha = 0.5;
const QColor kSummaryGrey = QColor::fromRgbF(0.75f, 0.75f, 0.75f, 1.0f);

PdfHitBadge Badge(uint64_t count, int row, const QRectF& image, const QFontMetricsF& metrics) {
  PdfHitBadge badge;
  badge.text = QString::number(count);
  const double width = metrics.horizontalAdvance(badge.text) + PdfHitBadges::kTextMargin;
  badge.rect = QRectF(image.right() - width, image.top() + row * PdfHitBadges::kRowStep, width, PdfHitBadges::kHeight);
  return badge;
}

// A blurred shadow drawn as rings of fading black around the badge's shape.
void PaintShadow(QPainter& painter, const QRectF& rect) {
  const QRectF shadow = rect.translated(0, kShadowOffset);
  const int rings = int(kShadowBlur);
  for (int ring = rings; ring >= 1; --ring) {
    const double grow = ring * 0.8;
    QColor black(0, 0, 0);
    black.setAlphaF(float(kShadowAlpha / rings * (1.0 - double(ring - 1) / rings)));
    painter.setBrush(black);
    const QRectF r = shadow.adjusted(-grow, -grow, grow, grow);
    painter.drawRoundedRect(r, PdfHitBadges::kRadius + grow, PdfHitBadges::kRadius + grow);
  }
}
}  // namespace

QList<PdfHitBadge> PdfHitBadges::layout(const PdfPageHitCounts& counts, const QRectF& image,
                                        const QFontMetricsF& metrics, bool darkAppearance) {
  QList<PdfHitBadge> badges;
  // The index of the last row: the one that sums up when more words have hits. An image less
  // than two rows high still gets its one row, rather than badges running below it.
  const int lastRow = std::max(0, int(std::trunc(image.height() / kRowStep)) - 1);
  int row = 0;
  for (int word = 0; word < PdfPageHitCounts::kMaxWords; ++word) {
    const uint64_t count = counts.countOccurrences(word);
    if (count == 0) continue;
    if (row < lastRow) {
      PdfHitBadge badge = Badge(count, row, image, metrics);
      badge.firstWord = word;
      badge.color = HighlightPalette::appearanceHighlightColor(word, darkAppearance);
      badges << badge;
      ++row;
      continue;
    }
    uint64_t sum = 0;
    int wordsLeft = 0;
    for (int later = word; later < PdfPageHitCounts::kMaxWords; ++later) {
      const uint64_t n = counts.countOccurrences(later);
      sum += n;
      wordsLeft += n > 0 ? 1 : 0;
    }
    PdfHitBadge badge = Badge(sum, row, image, metrics);
    badge.firstWord = word;
    badge.summary = true;
    badge.color = wordsLeft == 1 ? HighlightPalette::appearanceHighlightColor(word, darkAppearance) : kSummaryGrey;
    badges << badge;
    break;
  }
  return badges;
}

void PdfHitBadges::paint(QPainter& painter, const QList<PdfHitBadge>& badges, const QFont& font) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setFont(font);
  for (const PdfHitBadge& badge : badges) {
    painter.setPen(Qt::NoPen);
    PaintShadow(painter, badge.rect);
    painter.setBrush(badge.color);
    painter.drawRoundedRect(badge.rect, kRadius, kRadius);
    // The badges' colours are light in both appearances' palettes: dark text reads on them.
    painter.setPen(badge.color.lightnessF() > 0.45 ? Qt::black : Qt::white);
    painter.drawText(badge.rect, Qt::AlignCenter, badge.text);
  }
  painter.restore();
}
