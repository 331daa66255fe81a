// PdfHitBadges: the badges a page thumbnail carries at the right edge of its image, one row per
// search word with hits on the page, in word order, each the word's number of hits in the
// word's colour. Rows are kRowStep points apart from the image's top; when the words with hits
// need more rows than the image is high, the last row that fits sums up that word and all
// the later ones (in light grey, or in the word's colour when it is the only one left). An
// image less than two rows high shows one badge, the sum of all. No state.
#pragma once

#include <QColor>
#include <QList>
#include <QRectF>
#include <QString>

class PdfPageHitCounts;
class QFont;
class QFontMetricsF;
class QPainter;

struct PdfHitBadge {
  QRectF rect;
  QString text;  // the number of hits
  QColor color;
  int firstWord = 0;     // the word it counts (the first of them for a sum)
  bool summary = false;  // it sums up the words from firstWord on

  bool operator==(const PdfHitBadge& other) const = default;
};

namespace PdfHitBadges {
constexpr double kRowStep = 17.0;     // from one badge row to the next
constexpr double kHeight = 15.0;      // of one badge
constexpr double kTextMargin = 15.0;  // a badge's width beyond its text
constexpr double kRadius = 7.5;       // round ends

// The badges of a page with `counts` whose image lies at `image`, their widths measured with
// `metrics`; `darkAppearance` chooses the words' colours for a dark sheet.
QList<PdfHitBadge> layout(const PdfPageHitCounts& counts, const QRectF& image, const QFontMetricsF& metrics,
                          bool darkAppearance);
// Draws `badges` with a soft shadow under each, their numbers centred in `font`.
void paint(QPainter& painter, const QList<PdfHitBadge>& badges, const QFont& font);
}  // namespace PdfHitBadges
