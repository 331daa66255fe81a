#include "search/MatchesRowDelegate.h"

#include <QApplication>
#include <QFontMetrics>
#include <QMimeDatabase>
#include <QPainter>

#include "search/MatchesModel.h"

namespace {
constexpr int kPadding = 4;

QString ContentTypeOfPath(const QString& path) {
  static const QMimeDatabase sMimeDatabase;
  return sMimeDatabase.mimeTypeForFile(path, QMimeDatabase::MatchExtension).name();
}

QPixmap IconWithBadges(const QModelIndex& index, int side) {
  const QString path = index.data(Qt::DisplayRole).toString();
  const QString type = ContentTypeOfPath(path);
  QPixmap image;
  if (side > 16) {  // thumbnails and large rows: the theme's icon at that size
    static const QMimeDatabase sMimeDatabase;
    const QMimeType mime = sMimeDatabase.mimeTypeForName(type);
    const QIcon large = QIcon::fromTheme(mime.iconName(), QIcon::fromTheme(mime.genericIconName()));
    if (!large.isNull()) image = large.pixmap(side, side);
  }
  if (image.isNull()) image = SearchTabAppearance::iconForUTI(type, QStringLiteral("application/octet-stream")).pixmap(side, side);
  const QList<int> colors = index.data(MatchesModel::TagColorsRole).value<QList<int>>();
  if (colors.isEmpty()) return image;
  const double badge = std::clamp(side * 0.4, 6.0, 14.0);
  return SearchTabAppearance::addColorBadges(colors, QSizeF(badge, badge), image, QSize(side, side));
}
}  // namespace

MatchesRowDelegate::MatchesRowDelegate(Kind kind, QObject* parent) : QStyledItemDelegate(parent), mKind(kind) {
  mFonts = SearchTabAppearance::fontsFor(0, 0, false);
}

int MatchesRowDelegate::compositeRowHeight() const {
  return int(std::ceil(mFonts.mainFontLineHeight + mFonts.excerptFontLineHeight)) + 2 * kPadding;
}

QSize MatchesRowDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const {
  if (mKind == kCompositeRow) return QSize(200, compositeRowHeight());
  const int label = int(std::ceil(mFonts.excerptFontLineHeight)) * 2;
  return QSize(mThumbnailWidth + 2 * kPadding, mThumbnailWidth + label + 3 * kPadding);
}

void MatchesRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  QStyleOptionViewItem base = option;
  initStyleOption(&base, index);
  base.text.clear();
  base.icon = QIcon();
  QStyle* style = option.widget ? option.widget->style() : QApplication::style();
  style->drawControl(QStyle::CE_ItemViewItem, &base, painter, option.widget);  // background, selection
  if (!index.data(MatchesModel::ArrivedRole).toBool()) return;
  painter->save();
  painter->setClipRect(option.rect);
  if (mKind == kCompositeRow) paintCompositeRow(painter, option, index);
  else paintThumbnail(painter, option, index);
  painter->restore();
}

void MatchesRowDelegate::paintCompositeRow(QPainter* painter, const QStyleOptionViewItem& option,
                                           const QModelIndex& index) const {
  const bool selected = option.state & QStyle::State_Selected;
  const QPalette::ColorGroup group = option.state & QStyle::State_Active ? QPalette::Active : QPalette::Inactive;
  const QColor ink = option.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text);
  QColor second = selected ? ink : mExcerptColor.isValid() ? mExcerptColor : option.palette.color(group, QPalette::PlaceholderText);

  const QRect r = option.rect.adjusted(kPadding, kPadding, -kPadding, -kPadding);
  const int iconSide = std::min(32, r.height());
  painter->drawPixmap(QRect(r.left(), r.top() + (r.height() - iconSide) / 2, iconSide, iconSide),
                      IconWithBadges(index, iconSide));
  QRect text = r.adjusted(iconSide + kPadding * 2, 0, 0, 0);

  const QString date = index.data(MatchesModel::DateTextRole).toString();
  const QString size = index.data(MatchesModel::SizeTextRole).toString();
  const QFontMetrics excerptMetrics(mFonts.excerptFont);
  const int rightWidth = std::max(excerptMetrics.horizontalAdvance(date), excerptMetrics.horizontalAdvance(size));
  const int lineOne = int(std::ceil(mFonts.mainFontLineHeight));
  QRect right(text.right() - rightWidth, text.top(), rightWidth, text.height());
  if (rightWidth > 0 && right.left() > text.left() + 80) {
    painter->setFont(mFonts.excerptFont);
    painter->setPen(second);
    painter->drawText(QRect(right.left(), right.top(), rightWidth, lineOne), Qt::AlignRight | Qt::AlignVCenter, date);
    painter->drawText(QRect(right.left(), right.top() + lineOne, rightWidth, text.height() - lineOne),
                      Qt::AlignRight | Qt::AlignTop, size);
    text.setRight(right.left() - kPadding * 2);
  }

  const QString name = index.data(MatchesModel::NameRole).toString();
  QString detail = index.data(MatchesModel::TitleRole).toString();
  const QString path = index.data(Qt::DisplayRole).toString();
  if (detail.isEmpty() || detail == name) detail = path.section('/', 0, -2);
  painter->setFont(mFonts.boldFont);
  painter->setPen(ink);
  painter->drawText(QRect(text.left(), text.top(), text.width(), lineOne), Qt::AlignLeft | Qt::AlignVCenter,
                    QFontMetrics(mFonts.boldFont).elidedText(name, Qt::ElideMiddle, text.width()));
  painter->setFont(mFonts.excerptFont);
  painter->setPen(second);
  painter->drawText(QRect(text.left(), text.top() + lineOne, text.width(), text.height() - lineOne),
                    Qt::AlignLeft | Qt::AlignTop, excerptMetrics.elidedText(detail, Qt::ElideMiddle, text.width()));
}

void MatchesRowDelegate::paintThumbnail(QPainter* painter, const QStyleOptionViewItem& option,
                                        const QModelIndex& index) const {
  const bool selected = option.state & QStyle::State_Selected;
  const QPalette::ColorGroup group = option.state & QStyle::State_Active ? QPalette::Active : QPalette::Inactive;
  const QRect r = option.rect.adjusted(kPadding, kPadding, -kPadding, -kPadding);
  const int side = std::min(mThumbnailWidth, r.width());
  painter->drawPixmap(QRect(r.left() + (r.width() - side) / 2, r.top(), side, side), IconWithBadges(index, side));
  const QRect label(r.left(), r.top() + side + kPadding, r.width(), r.bottom() - (r.top() + side + kPadding));
  painter->setFont(mFonts.excerptFont);
  painter->setPen(option.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
  const QString name = QFontMetrics(mFonts.excerptFont)
                           .elidedText(index.data(MatchesModel::NameRole).toString(), Qt::ElideMiddle, label.width() * 2);
  painter->drawText(label, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWrapAnywhere, name);
}
