// ComplexSearchViewController: one criterion row of a search tab in criteria mode. The field
// menu chooses what the row tests: a text in chosen fields with a search operator (a field
// mask), or one filter on a text field, a date, the file type or a metadata attribute; the row
// then shows only the controls that choice needs. It refuses operators and filters that cannot
// start the criteria or go with "Any Criterion", warns before slow searches, and says through
// signals when the user changed it, asked for a new row, or wants it removed; the tab
// (CriteriaStack) runs the search. Its whole state reads as a CriterionRecord. Main thread
// only.
#pragma once

#include <QWidget>
#include <cstdint>

#include "search/CriterionRecord.h"
#include "search/ProximitySlider.h"

class QComboBox;
class QDateEdit;
class QHBoxLayout;
class QLineEdit;
class QMenu;
class QToolButton;
class SpotlightAttributesManager;

// What a row asks of its tab.
class CriterionRowHost {
public:
  virtual ~CriterionRowHost() = default;
  // Whether one of the checked indexes holds more than `files` files (slow filters warn).
  virtual bool oneCheckedIndexHasMoreFilesThan(int64_t files) const = 0;
  // A row began to filter on creation dates: warns when a checked index does not keep them.
  virtual void verifyCreationDatesOfCheckedIndexes() const = 0;
  // The user chose to turn every categorizer of the tab off (a slow file-type search).
  virtual void collapseAllCategorizers() = 0;
};

class ComplexSearchViewController : public QWidget {
  Q_OBJECT
public:
  explicit ComplexSearchViewController(QWidget* parent = nullptr);
  ~ComplexSearchViewController() override;

  // ---- What the tab tells the row
  // The row's tab (not owned; may be null).
  void setSearchTabController(CriterionRowHost* host) { mHost = host; }
  // The row's place: the first row, and whether rows are combined with "Any Criterion". A
  // forbidden operator or filter is replaced by the first allowed choice.
  void setupAsFirstOperator(bool first, bool combineWithOr);
  bool isFirstOperator() const { return mIsFirstOperator; }
  bool isCombinedWithOr() const { return mIsCombinedWithOr; }
  void setupDeleteButton(bool enabled);
  // The row's number as the tab shows it (1 for the first), for the controls' names.
  void setRowNumber(int number);
  void setString(const QString& text);
  void makeFirstResponderAndSelect(bool select);
  QWidget* firstKeyView() const;
  // The search button shows unless search-as-you-type is on: then a change searches at once.
  void showSearchButton(bool show) { mSearchButtonVisible = show; }

  // ---- The row's records
  CriterionRecord record() const;
  bool getQuery(QVQuery* query) const;
  bool getFilter(QVFilter* filter, QString* errorText = nullptr, int64_t* errorPosition = nullptr) const;
  // Sets every control from a record (no warnings); with `clearString` the text stays empty.
  void setupWithRecord(const CriterionRecord& row, bool clearString = false);
  void setupWithQuery(const QVQuery& query, bool clearString);
  void setupWithFilter(const QVFilter& filter);
  // Refreshes the remembered records; true when they differ from the last ones.
  bool updateCurrentQueryAndFilter();

  // ---- The user's choices (also the controls' actions)
  // `byUser`: a person chose it (alerts may follow); false when restoring.
  void searchOnFieldsChanged(bool byUser);
  void operatorChanged(bool byUser);
  // The controls, by role (tests and the tab find them here).
  QComboBox* fieldMenu() const { return mFieldBtn; }
  QComboBox* operatorMenu() const { return mOperatorBtn; }
  QLineEdit* textField() const { return mTextFld; }
  ProximitySlider* proximitySlider() const { return mProximitySlider; }
  QToolButton* deleteButton() const { return mDeleteBtn; }
  QComboBox* fileTypeMenu() const { return mAllOfFileTypePopup; }
  QComboBox* attributeMenu() const { return mSpotlightFilterAttributePopup; }
  QComboBox* attributeOperatorMenu() const { return mFilterSpotlightAttributeOperatorPopup; }
  QComboBox* textualFieldMenu() const { return mTextualFilterFieldPopup; }
  QComboBox* textualOperatorMenu() const { return mTextualFilterOperatorPopup; }
  QComboBox* dateOperatorMenu() const { return mDateFilterOperatorPopup; }
  QLineEdit* ageField() const { return mDateFilterAgeField; }
  // The dynamic controls in the order they show now.
  QList<QWidget*> shownDynamicViews() const { return mShown; }

signals:
  // A choice changed the row's records while search-as-you-type is on.
  void searchRequested();
  // Return in the text field.
  void returnPressed();
  void removeRequested(ComplexSearchViewController* row);
  // A choice refused for the first row became a request for a new row of that kind (a field
  // mask or a filter kind).
  void addCriterionRequested(int tag);

private:
  void buildControls();
  void buildMenus();
  // Shows the controls the row's kind and operators need.
  void installDynamicViews();
  void showSpotlightOperatorItems();
  void applyOperatorTitles();
  void performSearchIfModified(bool byUser);
  void refuseFilter(int tag);
  int fieldTag() const;

  QHBoxLayout* mLayout = nullptr;
  QComboBox* mFieldBtn = nullptr;
  QComboBox* mOperatorBtn = nullptr;
  QLineEdit* mTextFld = nullptr;
  QWidget* mFillerFld = nullptr;
  QToolButton* mDeleteBtn = nullptr;
  ProximitySlider* mProximitySlider = nullptr;
  QToolButton* mIgnorePopup = nullptr;
  QComboBox* mAllOfFileTypePopup = nullptr;
  QComboBox* mTextualFilterFieldPopup = nullptr;
  QComboBox* mTextualFilterOperatorPopup = nullptr;
  QToolButton* mTextualFilterStringOptionsPopup = nullptr;
  QToolButton* mTextualFilterRegexOptionsPopup = nullptr;
  QComboBox* mSpotlightFilterAttributePopup = nullptr;
  QComboBox* mFilterSpotlightAttributeOperatorPopup = nullptr;
  QComboBox* mFilterSpotlightAttributeUnitPopup = nullptr;
  QComboBox* mFilterSpotlightAttributeDateUnitPopup = nullptr;
  QComboBox* mDateFilterFieldPopup = nullptr;
  QComboBox* mDateFilterOperatorPopup = nullptr;
  QLineEdit* mDateFilterAgeField = nullptr;
  QComboBox* mDateFilterAgePopup = nullptr;
  QDateEdit* mDateFilterDatePicker = nullptr;
  QDateEdit* mDateFilterDateEndPicker = nullptr;
  QList<QWidget*> mDynamicViews;
  QList<QWidget*> mShown;

  bool mIsFirstOperator = false;
  bool mIsCombinedWithOr = false;
  bool mSearchButtonVisible = true;
  bool mHasTokenSeparator = false;
  QStringList mTextualFilterOperatorNoTokenNames, mTextualFilterOperatorTokenNames;
  QStringList mActiveSpotlightAttributes;
  SpotlightAttributesManager* mSpotlightAttributesManager = nullptr;
  CriterionRecord mCurrent;
  bool mCurrentQueryFlag = false, mCurrentFilterFlag = false;
  QVQuery mCurrentQuery;
  QVFilter mCurrentFilter;
  int mRowNumber = 1;
  CriterionRowHost* mHost = nullptr;
};
