// MatchesRowDelegate: how the compact list and the thumbnail grid draw one match. A compact
// row shows the file's icon with its tag badges, its name in the bold result font and, under
// it in the excerpt font, its title (or its folder), with the date and size on the right. A
// thumbnail shows a large icon with the badges and the name under it. Rows whose infos have
// not arrived are drawn empty. Main thread only.
#pragma once

#include <QColor>
#include <QStyledItemDelegate>

#include "search/SearchTabAppearance.h"

class MatchesRowDelegate : public QStyledItemDelegate {
  Q_OBJECT
public:
  enum Kind { kCompositeRow, kThumbnail };
  explicit MatchesRowDelegate(Kind kind, QObject* parent = nullptr);

  void setFonts(const SearchTabFonts& fonts) { mFonts = fonts; }
  void setExcerptColor(const QColor& color) { mExcerptColor = color; }
  void setThumbnailWidth(int width) { mThumbnailWidth = width; }
  int thumbnailWidth() const { return mThumbnailWidth; }
  // The height of a compact row: the two lines and their spacing.
  int compositeRowHeight() const;

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
  void paintCompositeRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;
  void paintThumbnail(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;

  Kind mKind;
  SearchTabFonts mFonts;
  QColor mExcerptColor;
  int mThumbnailWidth = 90;
};
