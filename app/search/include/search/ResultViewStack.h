// ResultViewStack: the three views of a tab's results over the one model, stacked so that one
// shows at a time: the multi-column table, the compact (composite) list and the thumbnail
// grid (a QuickLookThumbnailSheetView, whose width the thumbnail slider sets), with the controls that go with them (the view choice, the thumbnail size, the compact
// rows' arrangement). A switch carries the selection and the first visible row over; only the
// table and the view shown follow the model. Main thread only.
#pragma once

#include <QColor>
#include <QObject>

struct SearchTabFonts;
class CompositeCell;
class CompositeLayoutTag;
class MatchesColumnChooser;
class MatchesModel;
class MatchesTable;
class QAbstractItemView;
class QButtonGroup;
class QFont;
class QHBoxLayout;
class QListView;
class QuickLookThumbnailSheetView;
class QSlider;
class QStackedWidget;
class QWidget;
class VisibleRowsRequester;

class ResultViewStack : public QObject {
  Q_OBJECT
public:
  enum View { kMultiColumnTable = 0, kCompositeTable = 1, kThumbnailsTable = 2 };

  ResultViewStack(MatchesModel* matches, QObject* parent);

  // The stack of views, for the results pane.
  QWidget* widget() const;
  // Adds the thumbnail slider, the view choice and the compact rows' arrangement to `row`.
  void addControlsTo(QHBoxLayout* row);
  // Shows the view of `view` (another value keeps the view shown).
  void showView(int view);

  QAbstractItemView* currentResultTable() const { return mCurrentResultTable; }
  MatchesTable* multiColumnResultTable() const { return mMultiColumnResultTable; }
  QListView* compositeResultTable() const { return mCompositeResultTable; }
  QuickLookThumbnailSheetView* thumbnailsResultTable() const { return mThumbnailsResultTable; }
  QSlider* thumbnailSlider() const { return mThumbnailSlider; }
  CompositeCell* compositeCell() const { return mCompositeCell; }
  CompositeLayoutTag* compositeLayoutTag() const { return mCompositeLayoutTag; }
  MatchesColumnChooser* columnChooser() const { return mColumnChooser; }
  // The requester of the rows the current result view is about to draw.
  VisibleRowsRequester* currentRowsRequester() const;
  // Excerpts of that length are asked with the visible rows of the views that show them
  // (the multi-column table while its excerpt column shows, the compact list with excerpt
  // lines); 0: none.
  void setExcerptWords(int words);
  // Whether the current result view shows excerpts.
  bool currentViewShowsExcerpts() const;
  // The width (points) of the excerpt lines of the view asked last and their font, for the
  // excerpt-length estimate; 0 when the view shows none.
  double excerptWidth(const SearchTabFonts& fonts, QFont* font) const;

  void applyFonts(const SearchTabFonts& fonts);
  // The excerpt colours of the compact list.
  void setExcerptColors(const QColor& base, const QColor& bold);

signals:
  // The person chose a view with the view control.
  void viewChosen(int view);

private:
  void buildMultiColumnTable();
  void buildCompositeList();
  void buildThumbnailGrid();

  MatchesModel* mMatches;
  int mAskedView = kMultiColumnTable;
  QStackedWidget* mStack = nullptr;
  QAbstractItemView* mCurrentResultTable = nullptr;
  MatchesTable* mMultiColumnResultTable = nullptr;
  QListView* mCompositeResultTable = nullptr;
  QuickLookThumbnailSheetView* mThumbnailsResultTable = nullptr;
  CompositeCell* mCompositeCell = nullptr;
  CompositeLayoutTag* mCompositeLayoutTag = nullptr;
  MatchesColumnChooser* mColumnChooser = nullptr;
  VisibleRowsRequester* mMultiColumnRequester = nullptr;
  VisibleRowsRequester* mCompositeRequester = nullptr;
  VisibleRowsRequester* mThumbnailsRequester = nullptr;
  int mExcerptWords = 0;
  QSlider* mThumbnailSlider = nullptr;
  QButtonGroup* mViewControl = nullptr;
  bool mShowingView = false;  // showView is checking the view's button
};
