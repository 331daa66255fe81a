/*
 * Draws one search match per row: icon, name and location, relevance bar, size, date and an
 * optional excerpt, in one of four layouts numbered 0 to 3. setLayout and setFonts supply line
 * heights and fonts, rectsForFrame turns them and the row's frame into rectangles, and paint fills
 * those from the model's roles. naturalSize goes the other way, from the texts to a width, so its
 * margins must agree with those in rectsForFrame.
 */
#include "search/CompositeCell.h"

#include <QApplication>
#include <QDateTime>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>
#include <QTimeZone>
#include <cmath>

#include "search/ExcerptLayout.h"
#include "search/ExcerptText.h"
#include "search/MatchIcon.h"
#include "search/MatchInfos.h"
#include "search/MatchesModel.h"

namespace {
constexpr double kMinSizeDateWidth = 55;
constexpr double kRelevanceZone = 35;  // the bar's full length, points
constexpr double kBarHeight = 7;

QColor WithAlpha(QColor color, double alpha) {
  color.setAlphaF(float(color.alphaF() * alpha));
  return color;
}

}  // namespace

CompositeCell::CompositeCell(QObject* parent) : QStyledItemDelegate(parent) {
  mNameFont = QApplication::font();
  mExcerptFont = mNameFont;
  mExcerptBoldFont = mNameFont;
  mExcerptBoldFont.setBold(true);
  mExcerptBaseColor = WithAlpha(QApplication::palette().color(QPalette::Text), 0.5);
  mExcerptBoldColor = WithAlpha(QApplication::palette().color(QPalette::Text), 0.75);
}

// Clamping lets the code that branches on mLayout count on a value from 0 to 3. The row height is
// set separately and has to suit these line heights.
void CompositeCell::setLayout(int layout, int excerptLines, double fontLineHeight, double excerptFontLineHeight) {
  mLayout = std::clamp(layout, 0, 3);
  mExcerptLines = std::max(0, excerptLines);
  mFontLineHeight = fontLineHeight;
  mExcerptFontLineHeight = excerptFontLineHeight;
  mSizeDateWidthCalculated = false;
}

void CompositeCell::setFonts(const QFont& nameFont, const QFont& excerptFont, const QFont& excerptBoldFont) {
  mNameFont = nameFont;
  mExcerptFont = excerptFont;
  mExcerptBoldFont = excerptBoldFont;
  // Excerpts laid out in the old fonts would keep the wrong line breaks, and the size and date
  // width follows the name font, so both are dropped.
  mExcerptLayouts.clear();
  mSizeDateWidthCalculated = false;
}

void CompositeCell::setExcerptColors(const QColor& base, const QColor& bold) {
  mExcerptBaseColor = base;
  mExcerptBoldColor = bold;
}

void CompositeCell::measureSizeDateWidth() const {
  if (mSizeDateWidthCalculated) return;
  mSizeDateWidthCalculated = true;
  // The widest dates of the format: a two-digit day of the longest months, at noon.
  double width = kMinSizeDateWidth;
  const QFontMetricsF metrics(mNameFont);
  for (int month : {12, 9}) {
    const QDateTime noon(QDate(2000, month, 30), QTime(12, 0), QTimeZone::systemTimeZone());
    // Rounding up and adding 4 leaves room beside the text: an advance of 70.2 gives 75, while one
    // of 48 gives 52 and the minimum of 55 stands.
    width = std::max(
        width, std::ceil(metrics.horizontalAdvance(MatchesModel::dateText(int32_t(noon.toSecsSinceEpoch())))) + 4);
  }
  mSizeDateWidth = width;
}

double CompositeCell::sizeDateWidth() const {
  measureSizeDateWidth();
  return mSizeDateWidth;
}

CompositeCell::Rects CompositeCell::rectsForFrame(const QRectF& frame) const {
  const double X = frame.x(), Y = frame.y(), W = frame.width(), H = frame.height();
  const double L = mFontLineHeight, D = sizeDateWidth();
  // The icon is a square of at most 32, or one less than the height in a low row. With H = 20 it
  // is 19 wide and the text starts at X + 24.
  const double s = std::max(0.0, std::min(32.0, H - 1));
  Rects r;
  r.image = QRectF(X + 2, Y + std::ceil((H - s) / 2), s, s);
  const double xt = X + 2 + s + 3;
  // Layout 0 keeps 2 * D + 43 free: the date and size, 39 after them for the relevance bar, and a
  // gap of 4 after the name. With X = 0, W = 500 and D = 60 the name ends at 337, the date starts
  // at 341 and the size ends at 461.
  double right = X + W;
  if (mLayout == 0)
    right -= 2 * D + 43;
  else if (mLayout == 2)
    right -= D + 4;
  const double Wt = right - xt;
  r.text = QRectF(xt, Y, Wt, L);
  switch (mLayout) {
    case 0:
      r.size = QRectF(X + W - 39 - D, Y, D, L);
      r.date = QRectF(X + W - 39 - 2 * D, Y, D, L);
      break;
    case 1:
      // The size is centred in what is left between the date and a strip of 37 at the right edge,
      // where the bar goes.
      r.size = QRectF(xt + D + (Wt - 2 * D - 37) / 2, Y + L, D, L);
      r.date = QRectF(xt, Y + L, D, L);
      break;
    case 2:
      r.size = QRectF(X + W - D - 4, Y + L - 3, D, L);
      r.date = QRectF(X + W - D - 4, Y + 2 * L - 3, D, L);
      break;
    default:
      r.size = QRectF(X + W - D - 4, Y + 2 * L - 3, D, L);
      r.date = QRectF(X + W - D - 4, Y + 3 * L - 3, D, L);
      break;
  }
  // The excerpt begins below the name, or below the second line in layout 1. In a row too low for
  // it eh is negative, which paint tests before drawing.
  const double ey = mLayout == 1 ? Y + 2 * L + 1 : Y + L + 1;
  const double eh = H - (ey - Y) - 2;
  double ew = Wt;
  if (mLayout == 0)
    ew = X + W - xt;
  else if (mLayout == 3)
    ew = X + W - D - 4 - xt;
  r.excerpt = QRectF(xt, ey, ew, eh);
  return r;
}

// The rank is scaled to kRelevanceZone and truncated, and the bar ends 3 before the right edge. A
// rank of 0.5 gives rp = 17 and a bar 15 long; an rp of 2 or less gives an empty rectangle, which
// paint skips. Layouts 1 and 3 have the bar on the second line.
QRectF CompositeCell::relevanceBarRect(const QRectF& frame, float rank) const {
  const int rp = int(double(rank) * kRelevanceZone);
  if (rp - 2 <= 0) return {};
  double y = frame.y() + mFontLineHeight / 2 - 4;
  if (mLayout == 1 || mLayout == 3) y += mFontLineHeight + 2;
  return QRectF(frame.x() + frame.width() - rp - 1, y, rp - 2, kBarHeight);
}

bool CompositeCell::excerptFits(double height) const {
  const double L = mFontLineHeight, E = mExcerptFontLineHeight;
  if (mLayout == 0) return height >= L + E + 4;
  if (mLayout == 1) return height >= 2 * L + E;
  return true;
}

void CompositeCell::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  QStyleOptionViewItem base = option;
  initStyleOption(&base, index);
  base.text.clear();
  base.icon = QIcon();
  base.features &= ~QStyleOptionViewItem::HasDecoration;
  const QWidget* widget = option.widget;
  QStyle* style = widget ? widget->style() : QApplication::style();
  style->drawControl(QStyle::CE_ItemViewItem, &base, painter, widget);  // background, selection
  painter->save();
  if (mDrawsGrid) {
    painter->setPen(option.palette.color(QPalette::Midlight));
    painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
  }
  const QVariant record = index.data(MatchesModel::InfosRole);
  if (!record.isValid()) {  // drawn empty, and asked for again
    if (auto* model = qobject_cast<const MatchesModel*>(index.model())) model->requestMissingInfos(index.row());
    painter->restore();
    return;
  }
  const MatchInfos infos = record.value<MatchInfos>();
  // The grid line takes the last pixel row of the cell, so the frame for the contents stops above
  // it.
  const QRectF frame(option.rect.adjusted(0, 0, 0, mDrawsGrid ? -1 : 0));
  const Rects r = rectsForFrame(frame);
  painter->setClipRect(option.rect);

  // Emphasised: a selected row of the focused table in the active window.
  const bool emphasised = (option.state & QStyle::State_Selected) && (option.state & QStyle::State_Active) &&
                          (option.state & QStyle::State_HasFocus || (widget && widget->hasFocus()));
  const bool selected = option.state & QStyle::State_Selected;
  const QPalette::ColorGroup group = option.state & QStyle::State_Active ? QPalette::Active : QPalette::Inactive;
  const QColor ink = option.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text);

  // Icon
  const int side = int(r.image.width());
  if (side > 0) painter->drawPixmap(r.image.toRect(), MatchIcon::forMatch(infos, side));

  // Name - location
  const QString name = index.data(Qt::DisplayRole).toString();
  const QString location = index.data(MatchesModel::LocationRole).toString();
  const QFontMetricsF nameMetrics(mNameFont);
  painter->setFont(mNameFont);
  const QString separator = QStringLiteral(" - ");
  const double nameWidth = nameMetrics.horizontalAdvance(name);
  const QString shownName = nameMetrics.elidedText(name, Qt::ElideRight, r.text.width());
  painter->setPen(ink);
  painter->drawText(r.text, Qt::AlignLeft | Qt::AlignVCenter, shownName);
  // nameWidth is that of the whole name, so the location appears when the name fits uncut. A name
  // of 120 in a width of 200 leaves 80 for the separator and the location.
  if (!location.isEmpty() && nameWidth < r.text.width()) {
    const QRectF rest(r.text.left() + nameWidth, r.text.top(), r.text.width() - nameWidth, r.text.height());
    painter->setPen(WithAlpha(ink, 0.666));
    painter->drawText(rest, Qt::AlignLeft | Qt::AlignVCenter,
                      nameMetrics.elidedText(separator + location, Qt::ElideRight, rest.width()));
  }

  // Relevance bar
  const QRectF bar = relevanceBarRect(frame, index.data(MatchesModel::RelevanceRole).toFloat());
  if (!bar.isEmpty())
    painter->fillRect(bar, selected ? ink : option.palette.color(QPalette::Active, QPalette::Highlight));

  // Size and date
  const double fieldAlpha = mLayout <= 1 ? 0.5 : 1.0;
  painter->setPen(WithAlpha(ink, fieldAlpha));
  const QString size = index.data(MatchesModel::SizeTextRole).toString();
  const QString date = index.data(MatchesModel::DateTextRole).toString();
  if (!size.isEmpty())
    painter->drawText(r.size, (mLayout == 1 ? Qt::AlignHCenter : Qt::AlignRight) | Qt::AlignVCenter, size);
  if (!date.isEmpty())
    painter->drawText(r.date, (mLayout >= 2 ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter, date);

  // Excerpt
  if (mExcerptLines > 0 && excerptFits(frame.height())) {
    const QVariant excerpt = index.data(MatchesModel::ExcerptRole);
    if (excerpt.isValid()) {
      const QColor baseColor = emphasised ? WithAlpha(ink, 0.5) : selected ? WithAlpha(ink, 0.6) : mExcerptBaseColor;
      const QColor boldColor = emphasised || selected ? WithAlpha(ink, 0.85) : mExcerptBoldColor;
      const QRectF area = r.excerpt;
      if (area.width() > 4 && area.height() > 0) {
        const ExcerptLayout& layout = mExcerptLayouts.layout(index.row(), excerpt.value<FormattedExcerpt>(),
                                                             mExcerptFont, mExcerptBoldFont, area.width(), area.height());
        painter->setPen(baseColor);
        layout.draw(painter, area.topLeft(), area, boldColor);
      }
    }
  }
  painter->restore();
}

// C is a width for the excerpt search to start from, and 0 or less skips the excerpt; R is the row
// height. A and F repeat the margins of rectsForFrame: with R = 40, D = 60 and layout 0, A is 37
// and F is 200.
QSizeF CompositeCell::naturalSize(const QModelIndex& index, double C, double R) const {
  const double L = mFontLineHeight, E = mExcerptFontLineHeight, D = sizeDateWidth();
  const double A = std::min(32.0, R - 1) + 5;
  double F = A;
  if (mLayout == 0) F += 2 * D + 43;
  else if (mLayout == 2) F += D + 4;
  const double height = R > 0 ? R - 1 : 2 * L;
  const QString name = index.data(Qt::DisplayRole).toString();
  const QString location = index.data(MatchesModel::LocationRole).toString();
  const double W0 =
      QFontMetricsF(mNameFont).horizontalAdvance(location.isEmpty() ? name : name + QStringLiteral(" - ") + location) + F;
  if (C <= 0 || !excerptFits(R)) return {W0, height};
  const QVariant excerpt = index.data(MatchesModel::ExcerptRole);
  double used = 0;
  if (excerpt.isValid()) {
    const FormattedExcerpt text = excerpt.value<FormattedExcerpt>();
    // The excerpt wrapped to `width`: its height and the width its lines use.
    auto measure = [&](double width, double* usedWidth) {
      return ExcerptLayout::wrappedHeight(text, mExcerptFont, mExcerptBoldFont, width, usedWidth);
    };
    const double target = mExcerptLines * E + 2;
    auto fits = [&](double width) { return measure(width, &used) < target + E; };
    // The search starts from the wider of C and the name's width, less the margins. It widens by
    // 50 while the text is too high and its lines still use nearly the full width, since beyond
    // that more width would not help, then narrows by 10.
    double w = std::max(C, std::trunc(W0)) - F;
    bool fit = fits(w);
    while (!fit && used >= w - 50) fit = fits(w += 50);  // widen
    while (w - 10 > 10 && fits(w - 10)) w -= 10;          // narrow
    // The last narrowing probe may have failed and left used describing a smaller width, so the
    // width that was kept is measured again.
    fit = fits(w);
    while (!fit && used > w - 50) fit = fits(w += 1);  // settle
  }
  // In layout 0 the excerpt runs below the size and date, so it needs the icon margin alone. In
  // layout 3 F lacks the size and date column, which is added here.
  double allowance = F;
  if (mLayout == 0) allowance = A;
  else if (mLayout == 3) allowance = F + D + 4;
  return {std::max(W0, used + allowance), height};
}

QSize CompositeCell::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const {
  // Rows are as high as the layout makes them (the list has one column, as wide as the list:
  // the excerpt's search for a narrower width is for a caller that fits a column to it).
  return QSize(int(std::ceil(naturalSize(index, 0, mRowHeight).width())), mRowHeight);
}
