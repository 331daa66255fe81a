// SearchTabLayout: the panes of a search tab in one of two layouts and its results in one
// of three views. The horizontal (wide) layout puts sources and results side by side with
// the preview on the right; the vertical (tall) one puts the sources on the left and the
// results above the preview. The result views (ResultViewStack) are the multi-column
// table, the compact (composite) list and the thumbnail grid. The index status panel
// (IndexStatusDrawer) slides in under the categories view. Fonts and row heights follow
// "ListFontSize" and "SidebarFontSize", excerpt colours the palette. Main thread only.
#pragma once

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include "search/MatchesTable.h"
#include "search/ResultViewStack.h"
#include "search/SearchTabAppearance.h"
#include "toolkit/BetterSplitView.h"

class IndexStatus;
class IndexStatusDrawer;
class MatchesModel;
class QAbstractItemView;
class QButtonGroup;
class QToolButton;
class QLabel;
class QListView;
class QSlider;
class QStackedWidget;
class QTableView;
class QTreeView;
class QWidget;
class CompositeCell;
class CompositeLayoutTag;
class MatchesColumnChooser;
class VisibleRowsRequester;

class SearchTabLayout : public QObject {
  Q_OBJECT
public:
  enum Layout { kHorizontalLayout = 0, kVerticalLayout = 1 };
  enum ResultTableMode {
    kMultiColumnTable = ResultViewStack::kMultiColumnTable,
    kCompositeTable = ResultViewStack::kCompositeTable,
    kThumbnailsTable = ResultViewStack::kThumbnailsTable
  };

  // `searchView`: the query row above the results; `sourcesTable`: the tab's source list.
  SearchTabLayout(QWidget* tab, QWidget* searchView, QTreeView* sourcesTable, IndexStatus* indexStatus,
                  MatchesModel* matches, QLabel* resultCountField);
  ~SearchTabLayout() override;

  int layout() const { return mLayout; }
  int resultTableMode() const { return mResultTableMode; }
  // Layout actions; each ends in resetLayout().
  void toggleLayout();
  void setLayoutMode(int layout);  // the tag of a segmented control
  void toggleLayoutWide();
  void toggleLayoutTall();
  void multiColumnTable();
  void compactTable();
  void setResultTableMode(int mode);  // the tag of the result-view control

  void resetLayout();
  // Keeps the layout (mode, pane lengths, result view) in the user defaults for the next tab:
  // once per pass of the event loop, not while saving is disabled; from the tab shown only.
  void saveLayout();
  void saveLayoutDelayed();
  void setSaveLayoutDisabled(bool disabled) { mSaveLayoutDisabled = disabled; }
  void installCompositeTable();
  // The keyboard focus to the query (the search view's focus proxy); the second only when
  // the window itself holds the focus.
  void focusOnSearchField();
  void fixFirstResponder();
  // Flips the application's thumbnail-popover setting.
  static void toggleThumbnailsPopover();

  // The three result views, the one shown and their controls.
  ResultViewStack* resultStack() const { return mResults; }
  QWidget* previewPane() const { return mPreviewPane; }
  // The current layout's preview container shows.
  bool previewVisible() const;
  // Shows or hides the current layout's preview container; the layout is saved. Hidden by
  // this command, the preview gives its room back (the window shrinks by its height, or its
  // width beside the results, as far as its smallest size allows); shown again, the window
  // grows by as much within the screen and the preview has its size back.
  void togglePreview();
  bool previewToggledOff() const { return mPreviewToggledOff; }
  QWidget* categoriesView() const { return mCategoriesView; }
  // Where the categories sidebar goes (above the index status panel).
  QWidget* categoriesScrollView() const { return mCategoriesScrollView; }
  // The sources above the categories: the sources get the height of all their rows, or
  // (unless `showAll`) only what leaves the categories pane of `categoriesHeight` and the
  // status panel their room, never below 79 points unless the rows need less
  // (SearchTabLayoutSources.cpp).
  void smartSourcesCategoriesSplitViewAdjust(bool showAll, double categoriesHeight);
  BetterSplitView* mainSplitView() const;
  BetterSplitView* secondarySplitView() const;

  // The index status panel under the categories view.
  IndexStatusDrawer* indexStatusPanel() const { return mStatusPanel; }

  // Fonts from the user defaults ("FontSizeChanged" or a change of the system's sizes).
  void updateFontSize();
  const SearchTabFonts& fonts() const { return mFonts; }
  // A change of palette: the excerpt colours follow 0.1 s later (delayed), or at once.
  void darkModeChanged(bool delayed);
  QColor excerptBaseColor() const { return mExcerptBaseColor; }
  QColor excerptBoldColor() const { return mExcerptBoldColor; }

  // Puts `view` into `container` with margins (its other children removed with `removeOther`);
  // a container without positive width and height receives nothing.
  static void placeSubview(QWidget* view, QWidget* container, int top, int bottom, int left, int right,
                           bool removeOther);

signals:
  void layoutChanged();

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void buildSplitViews();
  void setDivider(BetterSplitView* split, double position);
  QWidget* currentPreviewContainer() const;

  QWidget* mTab;
  QWidget* mSearchView;
  QTreeView* mSourcesTable;
  IndexStatus* mIndexStatus;
  MatchesModel* mMatches;
  QLabel* mResultCountField;

  int mLayout = kVerticalLayout;
  int mResultTableMode = kMultiColumnTable;
  bool mLayoutNeedsReset = false;
  bool mResetPreviewSizeOnExpand = false;
  bool mDisplayAllSources = false;  // the last sources/categories sizing showed all sources
  bool mPreviewToggledOff = false;  // hidden by togglePreview, the window shrunk with it
  int mPreviewToggledShrink = -1;   // how much it shrank then (-1: not known, another launch)
  SearchTabFonts mFonts;
  QColor mExcerptBaseColor, mExcerptBoldColor;
  QTimer mDarkModeTimer;
  QTimer mSaveLayoutTimer;
  bool mSaveLayoutDisabled = false;

  QWidget* mResultView = nullptr;  // the results pane: query row, result view, count line
  ResultViewStack* mResults = nullptr;
  QToolButton* mLayoutButton = nullptr;
  QWidget* mPreviewPane = nullptr;
  QWidget* mSourcesCatSplitViewHolder = nullptr;
  BetterSplitView* mSourcesCatSplitView = nullptr;
  QWidget* mCategoriesView = nullptr;
  QWidget* mCategoriesScrollView = nullptr;
  IndexStatusDrawer* mStatusPanel = nullptr;

  QPointer<BetterSplitView> mHorizontalMain;
  BetterSplitView* mHorizontalSecondary = nullptr;
  QPointer<BetterSplitView> mVerticalMain;
  BetterSplitView* mVerticalSecondary = nullptr;
  QWidget* mHorizontalLayoutPreviewContainer = nullptr;
  QWidget* mHorizontalLayoutSourcesCategoriesContainer = nullptr;
  QWidget* mHorizontalLayoutResultsContainer = nullptr;
  QWidget* mVerticalLayoutPreviewContainer = nullptr;
  QWidget* mVerticalLayoutSourcesCategoriesContainer = nullptr;
  QWidget* mVerticalLayoutResultsContainer = nullptr;
};
