/*
 * Draws one search match as a cell with a square thumbnail on top and its name, elided to about
 * two lines, underneath. sizeHint() and paint() divide the cell by the same padding, thumbnail
 * width and excerpt font, so a change to one layout needs the same change in the other. While the
 * model has no record for a row, paint() stops after the background and asks the model for it.
 */
#include "search/MatchesRowDelegate.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>

#include "search/MatchIcon.h"
#include "search/MatchInfos.h"
#include "search/MatchesModel.h"

namespace {
constexpr int kPadding = 4;
}  // namespace

MatchesRowDelegate::MatchesRowDelegate(QObject* parent) : QStyledItemDelegate(parent) {
  mFonts = SearchTabAppearance::fontsFor(0, 0, false);
}

// Three paddings go into the height: above the thumbnail, between it and the label, and below the
// label. A thumbnail width of 128 and a line height of 14.2 give a label of 15 * 2 = 30 and a cell
// of 136 by 170.
QSize MatchesRowDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const {
  const int label = int(std::ceil(mFonts.excerptFontLineHeight)) * 2;
  return QSize(mThumbnailWidth + 2 * kPadding, mThumbnailWidth + label + 3 * kPadding);
}

void MatchesRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  QStyleOptionViewItem base = option;
  initStyleOption(&base, index);
  base.text.clear();
  base.icon = QIcon();
  base.features &= ~QStyleOptionViewItem::HasDecoration;
  QStyle* style = option.widget ? option.widget->style() : QApplication::style();
  style->drawControl(QStyle::CE_ItemViewItem, &base, painter, option.widget);  // background, selection
  const QVariant record = index.data(MatchesModel::InfosRole);
  if (!record.isValid()) {
    if (auto* model = qobject_cast<const MatchesModel*>(index.model())) model->requestMissingInfos(index.row());
    return;
  }
  const MatchInfos infos = record.value<MatchInfos>();
  painter->save();
  painter->setClipRect(option.rect);
  const bool selected = option.state & QStyle::State_Selected;
  const QPalette::ColorGroup group = option.state & QStyle::State_Active ? QPalette::Active : QPalette::Inactive;
  const QRect r = option.rect.adjusted(kPadding, kPadding, -kPadding, -kPadding);
  // A cell narrower than the thumbnail shrinks the image instead of cutting it off.
  const int side = std::min(mThumbnailWidth, r.width());
  painter->drawPixmap(QRect(r.left() + (r.width() - side) / 2, r.top(), side, side), MatchIcon::forMatch(infos, side));
  const QRect label(r.left(), r.top() + side + kPadding, r.width(), r.bottom() - (r.top() + side + kPadding));
  painter->setFont(mFonts.excerptFont);
  painter->setPen(option.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
  const QString name = QFontMetrics(mFonts.excerptFont)
                           .elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideMiddle, label.width() * 2);
  painter->drawText(label, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWrapAnywhere, name);
  painter->restore();
}
