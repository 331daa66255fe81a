// CategoriesController: the categories sidebar of one search tab. It keeps a stack of
// sections (CascadeView) in step with the categories the engine computes for the tab's
// search: a relevance section (the result limit), then one section per root category, reused
// by key across refreshes (their root items, limits and outlines survive; a moved root's
// section slides to its new place). Selections in the sections become the engine search's
// filtering categories, and every change of them is followed by one refinement of the same
// search (never a new query) and a refresh, so that the sidebar always shows the engine's
// filters. The dates section narrows to a range of age buckets through its histogram and two
// sliders, applied one event-loop pass after the last move. Main thread only.
#pragma once

#include <QFont>
#include <QModelIndex>
#include <QObject>
#include <QScrollArea>
#include <QToolButton>
#include <QPointer>
#include <QTimer>
#include <vector>

#include "search/DateSection.h"
#include "search/HistoView.h"
#include "search/RootCat.h"
#include "search/RootCatView.h"
#include "searchcenter/QVTypes.h"

class CascadeView;
class CategoriesTab;
class CategoryTable;
class CategoryTreeModel;
class QColumnView;
class QLabel;
class QSlider;
class RelevancePane;

class CategoriesController : public QObject, public RootCatController, public HistoLabelSource {
  Q_OBJECT
public:
  // `tab` must outlive the controller.
  explicit CategoriesController(CategoriesTab* tab, QObject* parent = nullptr);
  ~CategoriesController() override;

  // The sidebar's view (a scroll area over the stack); the caller places it.
  QScrollArea* sidebarView() const { return mScrollView; }
  CascadeView* cascadeView() const { return mCascadeView; }

  // ---- The sections (CategoriesController.cpp)
  // The refresh: the sections rebuilt from the engine's root categories.
  void updateCategories();
  // The section of record `index` as tall as its outline's rows.
  void adjustTableHeight(int index);
  void adjustLocationViewHeight();
  // The locations as a column browser (the default) or as an outline ("LocationBrowser");
  // the location section is built anew at once.
  void setLocationBrowserForm(bool browser);
  // The pop-up of the location section's header (its form, the browser's columns and rows).
  QToolButton* locationMenuButton() const { return mLocationMenuButton; }
  void collapseAll();
  // The stack's height (the tab's split view sizes the sources above it).
  double getPaneHeight() const;
  // Cancels every delayed action of the controller.
  void close();
  // The integer of `digits` digits, each the font's widest non-zero digit.
  static int64_t widestNumberForFont(const QFont& font, int digits);

  const std::vector<RootCat>& rootCats() const { return mRootCats; }
  // The record of a root key, null when no section shows it.
  const RootCat* rootCatForKey(const QString& key) const;
  RootCatView* relevanceView() const { return mRelevanceView; }
  int cascadeItemOffset() const { return int(mCascadeItemOffset); }
  RelevancePane* relevancePane() const { return mRelevancePane; }
  DateSection* dateSection() const { return mDateView; }
  QColumnView* locationBrowser() const { return mLocationBrowser; }

  // ---- Filtering (CategoriesFiltering.cpp)
  // QVRefineSearch with the tab's order and date kind, then a refresh.
  void refine();
  bool hasSomeSelectedSubcategories(QVCategoryRef category);
  void unselectAllSubcategories(QVCategoryRef category);
  // The result limit for a slider value (a logarithm): 0 for all results.
  int32_t calcMaxResults(float value) const;
  void updateRelevanceField();
  // The slider moved (by the user: the limit goes to the tab one pass later, once).
  void relevanceSliderAction(bool fromUser);
  // A click in the locations browser on `clicked`.
  void locationsBrowserAction(const QModelIndex& clicked);
  // RootCatController
  void toggleExpanded(RootCatView* section) override;
  void toggleOperator(RootCatView* section) override;

  // ---- Dates (CategoriesDates.cpp)
  // The buckets in order: their references, counts, per-day scales and relevances.
  void collectDateCategories(std::vector<QVCategoryRef>* categories, QList<int>* counts, QList<float>* scales,
                             QList<float>* relevances) const;
  // The sliders moved: the range shown and, one pass later, applied.
  void dateAction();
  // Applies the chosen buckets as the search's date filters.
  void dateTimer();
  void histoAction(qint64 startIndex, qint64 currentIndex);
  bool hasDatesSelected() override;
  void histoDeselect() override;
  QString labelForDateCategoryIndex(int index, bool withHitCount) override;
  // The per-day scale of a bucket by its key.
  static float dayScaleForKey(const QString& key);
  bool datesPending() const { return mDateTimer.isActive(); }

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void buildPanes();
  void setupBrowserVisibleColumns();
  void buildLocationMenu();
  void fillLocationMenu();
  CategoryTable* buildTable(RootCat& record);
  void buildLocationBrowser();
  void refreshTable(RootCat& record, int index, bool rootExpanded, bool flexible, bool useOr);
  void selectFilteringLocations(RootCat& record);
  void setCountColumnWidth(RootCat& record);
  void bringSlidersInLine(QVCategoryRef root);
  int indexOfRecord(const QWidget* sectionView) const;
  QFont sidebarFont() const;
  int sidebarRowHeight() const;
  void clearResultSelection();

  void outlineSelectionChanged(CategoryTable* table);
  bool processDeselectedCategories(CategoryItem* item, CategoryTable* table);
  void outlineItemExpanded(CategoryTable* table, const QModelIndex& index, bool expanded);
  bool rowShownAndSelected(CategoryTable* table, CategoryTreeModel* model, CategoryItem* item) const;

  CategoriesTab* mTab;
  QPointer<QScrollArea> mScrollView;
  CascadeView* mCascadeView = nullptr;
  RelevancePane* mRelevancePane = nullptr;
  QPointer<DateSection> mDateView;
  QPointer<QWidget> mLocationBrowserView;
  QColumnView* mLocationBrowser = nullptr;
  CategoryTreeModel* mLocationModel = nullptr;
  QPointer<QToolButton> mLocationMenuButton;
  bool mResetLocationCategorizer = false;
  std::vector<RootCat> mRootCats;
  int32_t mDisableNotifyOnSelectionChange = 0;
  int32_t mDelayNotifyOnSelectionChange = 0;
  int32_t mDisableNotifyOnExpandCollapse = 0;
  QPointer<RootCatView> mRelevanceView;
  uint32_t mCascadeItemOffset = 0;
  int mDigitCount = 1;
  QTimer mRelevanceTimer;
  // Dates
  std::vector<QVCategoryRef> mWillSelectDateCategories;
  bool mFlipDateSliders = false;
  bool mDateSlidersInitialized = false;
  QTimer mDateTimer;
};
