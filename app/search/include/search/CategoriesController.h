// CategoriesController: the categories sidebar of one search tab. It keeps a stack of
// sections (CascadeView) in step with the categories the engine computes for the tab's
// search: a relevance section (the result limit), then one section per root category, reused
// by key across refreshes (their root items, limits and outlines survive; a moved root's
// section slides to its new place). Selections in the sections become the engine search's
// filtering categories, and every change of them is followed by one refinement of the same
// search (never a new query) and a refresh, so that the sidebar always shows the engine's
// filters. The relevance section (RelevancePaneController), the dates section
// (CategoriesDateRange) and the location section's browser and pop-up are parts of their own.
// Main thread only.
#pragma once

#include <QFont>
#include <QModelIndex>
#include <QObject>
#include <QPointer>
#include <QScrollArea>
#include <QToolButton>
#include <vector>

#include "search/DateSection.h"
#include "search/LocationBrowserPane.h"
#include "search/LocationMenuButton.h"
#include "search/RootCat.h"
#include "search/RootCatView.h"
#include "searchcenter/QVTypes.h"

class CascadeView;
class CategoriesDateRange;
class CategoriesTab;
class CategoryTable;
class CategoryTreeModel;
class QColumnView;
class QLabel;
class QSlider;
class RelevancePaneController;

class CategoriesController : public QObject, public RootCatController {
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
  RelevancePaneController* relevance() const { return mRelevance; }
  DateSection* dateSection() const { return mDateView; }
  CategoriesDateRange* dateRange() const { return mDates; }
  QColumnView* locationBrowser() const { return mLocationBrowser; }

  // ---- Filtering (CategoriesControllerFiltering.cpp)
  // QVRefineSearch with the tab's order and date kind, then a refresh.
  void refine();
  bool hasSomeSelectedSubcategories(QVCategoryRef category);
  void unselectAllSubcategories(QVCategoryRef category);
  // A click in the locations browser on `clicked`.
  void locationsBrowserAction(const QModelIndex& clicked);
  // RootCatController
  void toggleExpanded(RootCatView* section) override;
  void toggleOperator(RootCatView* section) override;

  // RootCatController: the dates section's range.
  bool hasDatesSelected() override;
  void histoDeselect() override;

private:
  void buildPanes();
  CategoryTable* buildTable(RootCat& record);
  void refreshTable(RootCat& record, int index, bool rootExpanded, bool flexible, bool useOr);
  void selectFilteringLocations(RootCat& record);
  void setCountColumnWidth(RootCat& record);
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
  RelevancePaneController* mRelevance = nullptr;
  QPointer<DateSection> mDateView;
  CategoriesDateRange* mDates = nullptr;
  QPointer<LocationBrowserPane> mLocationBrowserView;
  QColumnView* mLocationBrowser = nullptr;
  CategoryTreeModel* mLocationModel = nullptr;
  QPointer<LocationMenuButton> mLocationMenuButton;
  bool mResetLocationCategorizer = false;
  std::vector<RootCat> mRootCats;
  int32_t mDisableNotifyOnSelectionChange = 0;
  int32_t mDelayNotifyOnSelectionChange = 0;
  int32_t mDisableNotifyOnExpandCollapse = 0;
  QPointer<RootCatView> mRelevanceView;
  uint32_t mCascadeItemOffset = 0;
  int mDigitCount = 1;
};
