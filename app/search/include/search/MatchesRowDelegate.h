// MatchesRowDelegate: how the thumbnail grid draws one match: a large icon with its tag
// badges and the name under it. Rows whose infos have not arrived are drawn empty and asked
// for again. (The compact list's rows are CompositeCell's.) Main thread only.
#pragma once

#include <QStyledItemDelegate>

#include "search/SearchTabAppearance.h"

class MatchesRowDelegate : public QStyledItemDelegate {
  Q_OBJECT
public:
  explicit MatchesRowDelegate(QObject* parent = nullptr);

  void setFonts(const SearchTabFonts& fonts) { mFonts = fonts; }
  void setThumbnailWidth(int width) { mThumbnailWidth = width; }
  int thumbnailWidth() const { return mThumbnailWidth; }

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
  SearchTabFonts mFonts;
  int mThumbnailWidth = 90;
};
