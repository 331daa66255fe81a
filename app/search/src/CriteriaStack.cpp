/*
 * Manages the search criteria in two modes: one simple query field, or a stack of criterion rows
 * above a footer that then holds the simple field. mComplexSearch selects the mode and
 * mComplexSearchNb the number of rows wanted. A change sets these first and then calls
 * reloadStackViewsAndSetFirstResponderAtIndex, whose reload gets the views from
 * subviewsForStackView. Missing rows are created there, so a new row can be filled in only after
 * the reload. Changes are announced by signals, and while the search button is hidden the footer's
 * popups and row removal also ask for a live search.
 */
#include "search/CriteriaStack.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>

#include "CriterionRowMenus.h"
#include "search/CriterionRowDefaults.h"
#include "search/SearchFolderPopup.h"
#include "search/SearchQueryRow.h"
#include "search/SearchTabAppearance.h"
#include "search/SearchTermWriter.h"
#include "search/SelectedSourceChecks.h"
#include "toolkit/NotificationCenter.h"
#include "toolkit/UserDefaults.h"

namespace {
QString Tr(const char* english) { return QCoreApplication::translate("SearchPanelController", english); }

// The add-criterion menu lists the field menu's kinds but the two that only refine a query
// row's fields ("Everything but Contents", "Other Metadata").
bool OffersKind(int tag) { return tag != 254 && tag != 36; }
}  // namespace

CriteriaStack::CriteriaStack(SearchQueryRow* simpleSearchView, const SearchSourceList* sources, QWidget* parent)
    : QWidget(parent), mSimpleSearchView(simpleSearchView), mSources(sources) {
  setObjectName("searchViewContainer");
  CriterionRowDefaults::registerDefaults();
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  mSearchViewStackView = new OAStackView(this);
  mSearchViewStackView->setObjectName("searchViewStackView");
  layout->addWidget(mSearchViewStackView);
  buildFooter();
  mSimpleSearchView->setParent(this);
  mSimpleSearchHeight = mSimpleSearchView->sizeHint().height();
  mSimpleSearchView->hide();
  mComplexSearchFooterView->hide();
  setFocusProxy(mSimpleSearchView);
  mSearchButtonVisible = !UserDefaults::standardUserDefaults().boolForKey("SearchAsYouType");
  NotificationCenter::defaultCenter().observe("SearchAsYouTypeChanged", this, [this](QObject*) {
    showSearchButton(!UserDefaults::standardUserDefaults().boolForKey("SearchAsYouType"));
  });
  // The data source is set once the footer and the simple field's height are known, since
  // subviewsForStackView uses both.
  mSearchViewStackView->setDataSource(this);
  reloadStackViewsAndSetFirstResponderAtIndex(0);
}

void CriteriaStack::buildFooter() {
  mComplexSearchFooterView = new QWidget(this);
  mComplexSearchFooterView->setObjectName("complexSearchFooterView");
  auto* row = mFooterLayout = new QHBoxLayout(mComplexSearchFooterView);
  row->setContentsMargins(6, 0, 6, 2);
  row->setSpacing(6);
  mAddCriterionBtn = new QToolButton(mComplexSearchFooterView);
  mAddCriterionBtn->setObjectName("addCriterionButton");
  mAddCriterionBtn->setText("+");
  mAddCriterionBtn->setToolTip(Tr("Add a criterion (the arrow chooses its kind)"));
  mAddCriterionBtn->setAccessibleName(Tr("Add Criterion"));
  mAddCriterionBtn->setPopupMode(QToolButton::MenuButtonPopup);
  auto* menu = new QMenu(mAddCriterionBtn);
  for (const auto& [tag, title] : CriterionRowMenus::fieldItems()) {
    if (!OffersKind(tag)) continue;
    if (!title) {
      menu->addSeparator();
      continue;
    }
    QAction* action = menu->addAction(Tr(title));
    action->setData(tag);
    connect(action, &QAction::triggered, this, [this, tag = tag] { addCriterionWithTag(tag); });
  }
  SearchTabAppearance::addIconsToMenu(menu);
  mAddCriterionBtn->setMenu(menu);
  // A plain click adds words searched everywhere, the commonest criterion.
  connect(mAddCriterionBtn, &QToolButton::clicked, this, [this] { addCriterionWithTag(255); });
  row->addWidget(mAddCriterionBtn);

  mBooleanPopup = new QComboBox(mComplexSearchFooterView);
  mBooleanPopup->setObjectName("booleanPopup");
  mBooleanPopup->setAccessibleName(Tr("Combine criteria"));
  mBooleanPopup->addItem(Tr("All Criteria"), 0);
  mBooleanPopup->addItem(Tr("Any Criterion"), 1);
  mBooleanPopup->hide();
  // activated fires for a choice made by the user and not for setCurrentIndex, so setupWithRecords
  // can set the popup without starting a live search.
  connect(mBooleanPopup, qOverload<int>(&QComboBox::activated), this, [this] {
    updateOperatorMenus();
    emit criteriaChanged();
    if (!mSearchButtonVisible) emit liveSearchRequested();
  });
  row->addWidget(mBooleanPopup);
  row->addStretch(1);
  auto* label = new QLabel(Tr("Search in:"), mComplexSearchFooterView);
  row->addWidget(label);
  mSearchFolderPopup = new SearchFolderPopup(mComplexSearchFooterView);
  label->setBuddy(mSearchFolderPopup);
  connect(mSearchFolderPopup, &SearchFolderPopup::searchFolderChanged, this, [this] {
    emit searchFolderChanged();
    if (!mSearchButtonVisible) emit liveSearchRequested();
  });
  row->addWidget(mSearchFolderPopup);
  // The height is fixed because subviewsForStackView adds up the heights of its views to size the
  // whole widget.
  mComplexSearchFooterView->setFixedHeight(mComplexSearchFooterView->sizeHint().height());
}

// Null for an index without a row is a normal answer: subviewsForStackView takes it as the cue to
// create that row.
ComplexSearchViewController* CriteriaStack::rowAt(int index) const {
  return index >= 0 && index < mComplexSearchViewControllers.size() ? mComplexSearchViewControllers[index] : nullptr;
}

QList<QWidget*> CriteriaStack::subviewsForStackView(OAStackView* stack) {
  if (stack != mSearchViewStackView) return {};
  QList<QWidget*> views;
  mSimpleSearchView->setCriteriaMode(mComplexSearch);
  if (!mComplexSearch) {
    if (mSimpleSearchView->parentWidget() == mComplexSearchFooterView) {
      mFooterLayout->removeWidget(mSimpleSearchView);
      mSimpleSearchView->setParent(this);  // the stack takes it from here
    }
    mSimpleSearchView->setFixedHeight(mSimpleSearchHeight);
    views << mSimpleSearchView;
  } else {
    // On entering criteria mode the fixed height is lifted so that the footer's layout can size
    // the field, and show is needed because a widget is hidden when it gets a new parent. The
    // parent test keeps later reloads from repeating this.
    if (mSimpleSearchView->parentWidget() != mComplexSearchFooterView) {
      mSimpleSearchView->setMinimumHeight(0);
      mSimpleSearchView->setMaximumHeight(QWIDGETSIZE_MAX);
      mFooterLayout->addWidget(mSimpleSearchView);
      mSimpleSearchView->show();
    }
    for (int i = 0; i < mComplexSearchNb; ++i) {
      ComplexSearchViewController* row = rowAt(i);
      if (!row) row = insertNewComplexSearchViewAtIndex(i);
      views << row;
    }
  }
  views << mComplexSearchFooterView;
  int height = 0;
  for (QWidget* view : views) height += view->height();
  setFixedHeight(height);
  return views;
}

ComplexSearchViewController* CriteriaStack::insertNewComplexSearchViewAtIndex(int index) {
  auto* row = new ComplexSearchViewController(this);  // the stack takes it as it loads
  row->setSearchTabController(this);
  row->showSearchButton(mSearchButtonVisible);
  mComplexSearchViewControllers.insert(index, row);
  connect(row, &ComplexSearchViewController::removeRequested, this, &CriteriaStack::removeCriterion);
  connect(row, &ComplexSearchViewController::addCriterionRequested, this, &CriteriaStack::addCriterionWithTag);
  // A row's searchRequested goes out as liveSearchRequested, while Return in a row becomes the
  // stack's own searchRequested.
  connect(row, &ComplexSearchViewController::searchRequested, this, &CriteriaStack::liveSearchRequested);
  connect(row, &ComplexSearchViewController::returnPressed, this, &CriteriaStack::searchRequested);
  return row;
}

ComplexSearchViewController* CriteriaStack::getNewComplexSearchView() {
  // The count goes up before the reload, which creates rows until there are as many as the count.
  ++mComplexSearchNb;
  reloadStackViewsAndSetFirstResponderAtIndex(mComplexSearchNb - 1);
  emit criteriaChanged();
  return rowAt(mComplexSearchNb - 1);
}

ComplexSearchViewController* CriteriaStack::addCriterionWithTag(int tag) {
  if (!mComplexSearch) {
    // The simple query becomes the first row: the words as typed, in the chosen fields.
    CriterionRecord first = CriterionRowDefaults::presetForTag(int(mSimpleSearchView->shownSearchOnFields()));
    first.queryOperator = SearchTermWriter::kSearchPattern;
    first.text = mSimpleSearchView->queryField()->text();
    // The fields and the text were read before this point because the reload moves the simple
    // field into the footer. The first row takes them over, so the first added criterion leaves
    // two rows.
    mComplexSearch = true;
    mComplexSearchNb = 1;
    reloadStackViewsAndSetFirstResponderAtIndex(0);
    firstComplexSearchView()->setupWithRecord(first);
  }
  ComplexSearchViewController* row = getNewComplexSearchView();
  if (!row) return nullptr;
  row->setupWithRecord(CriterionRowDefaults::presetForTag(tag), tag >= 0);
  // The new row's place may refuse its kind (a filter cannot be first).
  updateOperatorMenus();
  row->makeFirstResponderAndSelect(false);
  return row;
}

void CriteriaStack::removeCriterion(ComplexSearchViewController* row) {
  const int index = findCriterionFromView(row);
  // The last remaining row cannot be removed, and a null row is refused because
  // findCriterionFromView would answer 0 for it.
  if (index < 0 || mComplexSearchNb < 2 || !row) return;
  --mComplexSearchNb;
  mComplexSearchViewControllers.removeAt(index);
  // Focus goes to the row that moves into the removed one's place, or else to the new last row:
  // from three rows, removing index 0 focuses 0 and removing index 2 focuses 1.
  reloadStackViewsAndSetFirstResponderAtIndex(index < mComplexSearchNb ? index : index - 1);
  // The row may be the sender of the signal being handled, so it is deleted later and not at once.
  row->deleteLater();
  emit criteriaChanged();
  if (!mSearchButtonVisible) emit liveSearchRequested();
}

// Accepts a row or a widget inside one. A null view counts as the first row and an unknown one as
// the last; -1 means that there are no rows.
int CriteriaStack::findCriterionFromView(const QWidget* view) const {
  if (mComplexSearchViewControllers.isEmpty()) return -1;
  if (!view) return 0;
  for (int i = 0; i < mComplexSearchViewControllers.size(); ++i) {
    const QWidget* row = mComplexSearchViewControllers[i];
    if (row == view || row->isAncestorOf(view)) return i;
  }
  return int(mComplexSearchViewControllers.size()) - 1;
}

void CriteriaStack::reloadStackViewsAndSetFirstResponderAtIndex(int index) {
  mSearchViewStackView->reloadSubviews();
  mComplexSearchFooterView->show();
  mBooleanPopup->setVisible(mComplexSearch && mComplexSearchNb >= 2);
  for (int i = 0; i < mComplexSearchViewControllers.size(); ++i) {
    ComplexSearchViewController* row = mComplexSearchViewControllers[i];
    row->setupDeleteButton(mComplexSearchViewControllers.size() >= 2);
    row->setRowNumber(i + 1);
  }
  if (ComplexSearchViewController* row = rowAt(index)) row->makeFirstResponderAndSelect(false);
  updateOperatorMenus();
  // The first row may have been replaced, so the focus proxy is set again at each reload in
  // criteria mode.
  if (mComplexSearch) setFocusProxy(rowAt(0));
}

void CriteriaStack::updateOperatorMenus() {
  const bool any = mBooleanPopup->currentData().toInt() != 0;
  // The first row has nothing before it to combine with, so it is marked as first and never gets
  // the any flag.
  for (int i = 0; i < mComplexSearchViewControllers.size(); ++i)
    mComplexSearchViewControllers[i]->setupAsFirstOperator(i == 0, i > 0 && any);
}

// An empty result stands for simple mode, and setupWithRecords reads an empty list the same way,
// so records and anyCriterion together can be put back through it.
std::vector<CriterionRecord> CriteriaStack::records() const {
  std::vector<CriterionRecord> rows;
  if (!mComplexSearch) return rows;
  for (const ComplexSearchViewController* row : mComplexSearchViewControllers) rows.push_back(row->record());
  return rows;
}

bool CriteriaStack::anyCriterion() const { return mComplexSearch && mBooleanPopup->currentData().toInt() != 0; }

void CriteriaStack::setupWithRecords(const std::vector<CriterionRecord>& rows, bool any) {
  // The old rows leave the list before the reload so that fresh ones are created, one per record,
  // and these can be filled after it. The popup is set in between because the reload reads it
  // through updateOperatorMenus.
  for (ComplexSearchViewController* row : mComplexSearchViewControllers) row->deleteLater();
  mComplexSearchViewControllers.clear();
  mComplexSearch = !rows.empty();
  mComplexSearchNb = rows.empty() ? 1 : int(rows.size());
  mBooleanPopup->setCurrentIndex(any ? 1 : 0);
  reloadStackViewsAndSetFirstResponderAtIndex(0);
  for (size_t i = 0; i < rows.size(); ++i) rowAt(int(i))->setupWithRecord(rows[i]);
  updateOperatorMenus();
  // The reload leaves the focus proxy alone in simple mode, where it might still be a row that is
  // about to be deleted.
  if (!mComplexSearch) setFocusProxy(mSimpleSearchView);
  emit criteriaChanged();
}

QWidget* CriteriaStack::getFirstKeyView() const {
  if (!mComplexSearch) return mSimpleSearchView;
  ComplexSearchViewController* first = firstComplexSearchView();
  return first && first->firstKeyView() ? first->firstKeyView() : nullptr;
}

void CriteriaStack::showSearchButton(bool show) {
  mSearchButtonVisible = show;
  for (ComplexSearchViewController* row : mComplexSearchViewControllers) row->showSearchButton(show);
}

void CriteriaStack::verifyCreationDatesOfCheckedIndexes() const {
  if (mSources) SelectedSourceChecks::verifySelectedIndexMinimumVersionForCreationDate(*mSources, true);
}

void CriteriaStack::rememberLastChoices() const {
  if (!mComplexSearch) return;
  for (const ComplexSearchViewController* row : mComplexSearchViewControllers) {
    // Both results are discarded, so the calls count for what getQuery and getFilter do besides
    // filling them.
    QVQuery query;
    QVFilter filter;
    row->getQuery(&query);
    row->getFilter(&filter);
  }
}

bool CriteriaStack::oneCheckedIndexHasMoreFilesThan(int64_t files) const {
  // Without a source list the answer is false.
  return mSources && SelectedSourceChecks::chexkIfOneSelectedSourceHasMoreThanIndexedFiles(*mSources, long(files));
}
