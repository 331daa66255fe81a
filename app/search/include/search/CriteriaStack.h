// CriteriaStack: the search area of a search tab above its results. It shows either the simple
// query row or a stack of criterion rows (ComplexSearchViewController) in an OAStackView that
// it feeds, then a footer with the add-criterion button, the all/any choice (while two or more
// rows show) and the search-folder popup. The tab reads the criteria from it and runs the
// searches it asks for. Main thread only.
#pragma once

#include <QList>
#include <QWidget>
#include <vector>

#include "search/ComplexSearchViewController.h"
#include "search/CriterionRecord.h"
#include "toolkit/OAStackView.h"

class QComboBox;
class QToolButton;
class QHBoxLayout;
class SearchFolderPopup;
class SearchQueryRow;
class SearchSourceList;

class CriteriaStack : public QWidget, private OAStackViewDataSource, private CriterionRowHost {
  Q_OBJECT
public:
  // `simpleSearchView`: the query row shown without criteria (kept as a child); with criteria
  // its progress and search button move into the footer.
  CriteriaStack(SearchQueryRow* simpleSearchView, const SearchSourceList* sources, QWidget* parent = nullptr);

  // ---- The rows
  // Whether criterion rows show instead of the simple query row.
  bool complexSearch() const { return mComplexSearch; }
  // 1 with the simple query row, else the number of rows.
  int countCriteria() const { return mComplexSearch ? mComplexSearchNb : 1; }
  ComplexSearchViewController* rowAt(int index) const;
  ComplexSearchViewController* firstComplexSearchView() const { return rowAt(0); }
  // Appends a row preset for a kind (a field mask, or a filter kind of CriterionRecord) from
  // the last choices. The first row of a tab without criteria takes over the simple query (its
  // text and field choice, as search syntax) before the new row joins it.
  ComplexSearchViewController* addCriterionWithTag(int tag);
  // Removes a row (never the last one left).
  void removeCriterion(ComplexSearchViewController* row);
  // Index of the row that holds `view` (0 for null, the last index when none does, -1 without
  // rows).
  int findCriterionFromView(const QWidget* view) const;
  // The rows' records, in order, and whether any of them suffices.
  std::vector<CriterionRecord> records() const;
  bool anyCriterion() const;
  // Each row leaves its choices in the user defaults for the next new row (as a search reads
  // the rows).
  void rememberLastChoices() const;
  // Replaces the rows by rows set from records (a bookmark's); none: the simple query row.
  void setupWithRecords(const std::vector<CriterionRecord>& rows, bool any);
  // The focus to the first row's first field, or to the simple query field.
  QWidget* getFirstKeyView() const;

  SearchFolderPopup* searchFolderPopup() const { return mSearchFolderPopup; }
  QToolButton* addCriterionButton() const { return mAddCriterionBtn; }
  QComboBox* booleanPopup() const { return mBooleanPopup; }
  OAStackView* stackView() const { return mSearchViewStackView; }
  // The search button shows unless search-as-you-type is on (rows then search at once).
  void showSearchButton(bool show);

signals:
  // The rows, their kinds or the all/any choice changed (the window's minimum height follows).
  void criteriaChanged();
  // A row changed while search-as-you-type is on, or the search folder changed.
  void liveSearchRequested();
  // Return in a row's text field.
  void searchRequested();
  // The search folder changed.
  void searchFolderChanged();
  // A row's user chose to turn every categorizer of the tab off.
  void collapseCategorizersRequested();

private:
  QList<QWidget*> subviewsForStackView(OAStackView* stack) override;
  bool oneCheckedIndexHasMoreFilesThan(int64_t files) const override;
  void verifyCreationDatesOfCheckedIndexes() const override;
  void collapseAllCategorizers() override { emit collapseCategorizersRequested(); }
  ComplexSearchViewController* insertNewComplexSearchViewAtIndex(int index);
  ComplexSearchViewController* getNewComplexSearchView();
  void reloadStackViewsAndSetFirstResponderAtIndex(int index);
  void updateOperatorMenus();
  void buildFooter();

  SearchQueryRow* mSimpleSearchView;
  QHBoxLayout* mFooterLayout = nullptr;
  const SearchSourceList* mSources;
  OAStackView* mSearchViewStackView = nullptr;
  QWidget* mComplexSearchFooterView = nullptr;
  QToolButton* mAddCriterionBtn = nullptr;
  QComboBox* mBooleanPopup = nullptr;
  SearchFolderPopup* mSearchFolderPopup = nullptr;
  QList<ComplexSearchViewController*> mComplexSearchViewControllers;
  int mSimpleSearchHeight = 0;
  bool mComplexSearch = false;
  int mComplexSearchNb = 1;
  bool mSearchButtonVisible = true;
};
