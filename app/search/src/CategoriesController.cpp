// CategoriesController: setting up the sidebar and refreshing its sections from the engine.
#include "search/CategoriesController.h"

#include <QColumnView>
#include <QCoreApplication>
#include <QFontMetricsF>
#include <QHeaderView>
#include <QLocale>
#include <QPointer>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

#include "search/CascadeView.h"
#include "search/CategoriesDateRange.h"
#include "search/CategoriesTab.h"
#include "search/CategoryTable.h"
#include "search/CategoryTreeModel.h"
#include "search/DateSection.h"
#include "search/RelevancePane.h"
#include "search/RelevancePaneController.h"
#include "search/SearchTabAppearance.h"
#include "searchcenter/QVSearchCenterEngine.h"
#include "shell/CategoryNames.h"
#include "toolkit/IntegerFormatter.h"
#include "toolkit/NotificationCenter.h"
#include "toolkit/RelevanceCell.h"
#include "toolkit/UserDefaults.h"

namespace {
QString Tr(const char* english) { return QCoreApplication::translate("CategoriesController", english); }

// A section's title: "1 item, by Kind" for one item, "%1 items, by %2" otherwise.
QString SectionTitle(int64_t count, const QString& by) {
  if (count == 1) return Tr("1 item, by %1").arg(by);
  return Tr("%1 items, by %2").arg(IntegerFormatter::stringForIntValue(count), by);
}

const QString kRelevanceKey = QStringLiteral("!QVCategoryKind!Relevance!");
const QString kLocationKey = QStringLiteral("!QVCategoryKind!Location!");
const QString kAgeKey = QStringLiteral("!QVCategoryKind!AgeFlat!");

double AnimationDuration() { return UserDefaults::standardUserDefaults().doubleForKey("CategoriesAnimationDuration"); }
}  // namespace

// Builds the sidebar without any section; updateCategories() fills it. The defaults are registered
// first, since adjustLocationViewHeight() below reads the row count from them.
CategoriesController::CategoriesController(CategoriesTab* tab, QObject* parent) : QObject(parent), mTab(tab) {
  UserDefaults& defaults = UserDefaults::standardUserDefaults();
  defaults.registerDefaults({{"CategoriesAnimationDuration", CPropertyList::Real(1.0)},
                             {"LocationBrowser", CPropertyList::Bool(true)},
                             {"LocationBrowserColumns", CPropertyList::Integer(2)},
                             {"LocationCategorizerRows", CPropertyList::Integer(5)}});
  mCascadeView = new CascadeView;
  mCascadeView->setObjectName("categoriesCascade");
  mCascadeView->setAccessibleName(Tr("Categories"));
  mScrollView = new QScrollArea;
  mScrollView->setObjectName("categoriesSidebar");
  mScrollView->setFrameShape(QFrame::NoFrame);
  mScrollView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  mScrollView->setWidgetResizable(true);
  mScrollView->setWidget(mCascadeView);
  mScrollView->viewport()->setAutoFillBackground(false);  // no background of its own
  buildPanes();
  adjustLocationViewHeight();
  // The sidebar's font size is a preference ("SidebarFontSize").
  NotificationCenter::defaultCenter().observe("FontSizeChanged", this, [this](QObject*) { adjustLocationViewHeight(); });
}

// Deletes only what has no other owner. The local QPointers turn null when deleting the scroll
// view takes a pane with it, so the loop after it does not delete that pane twice.
CategoriesController::~CategoriesController() {
  close();
  // The tab may have taken its widgets (the sidebar among them) first.
  const QPointer<QWidget> relevance = mRelevanceView.data(), dates = mDateView.data(), browser = mLocationBrowserView.data(),
                          menu = mLocationMenuButton.data();
  if (menu && !menu->parent()) delete menu;
  if (relevance && !relevance->parent()) delete relevance;  // out of the stack
  delete mScrollView;  // the sections and the panes they show with it
  for (QWidget* pane : {dates.data(), browser.data()})
    if (pane && !pane->parent()) delete pane;
  // Last, because the models were built over raw pointers to the items these records own.
  mRootCats.clear();
}

void CategoriesController::close() {
  mRelevance->stop();
  mDates->stop();
}

bool CategoriesController::hasDatesSelected() { return mDates->hasDatesSelected(); }

void CategoriesController::histoDeselect() { mDates->histoDeselect(); }

QFont CategoriesController::sidebarFont() const { return SearchTabAppearance::currentFonts().sidebarFont; }

// QFontInfo gives pixels even for a font set in points, where QFont itself would give -1. A 13
// pixel font makes rows of int(19.5) = 19.
int CategoriesController::sidebarRowHeight() const {
  return int(1.5 * QFontInfo(sidebarFont()).pixelSize());
}

// Makes the panes once, without parents. updateCategories() puts them into sections and takes them
// out again before it deletes a section, so the same pane can serve the next one.
void CategoriesController::buildPanes() {
  mRelevance = new RelevancePaneController(this);
  connect(mRelevance, &RelevancePaneController::maxResultsChosen, this,
          [this](uint32_t maxResults) { mTab->setMaxResults(maxResults); });

  mDateView = new DateSection;
  mDates = new CategoriesDateRange(mDateView, mTab, this);
  connect(mDates, &CategoriesDateRange::filtersChanged, this, &CategoriesController::refine);

  mLocationBrowserView = new LocationBrowserPane;
  mLocationBrowser = mLocationBrowserView->browser();
  connect(mLocationBrowser, &QAbstractItemView::clicked, this, &CategoriesController::locationsBrowserAction);
  mLocationMenuButton = new LocationMenuButton;
  connect(mLocationMenuButton, &LocationMenuButton::formChosen, this, &CategoriesController::setLocationBrowserForm);
  connect(mLocationMenuButton, &LocationMenuButton::columnsChosen, mLocationBrowserView,
          &LocationBrowserPane::setupVisibleColumns);
  connect(mLocationMenuButton, &LocationMenuButton::rowsChosen, this, &CategoriesController::adjustLocationViewHeight);
}

// Only stores the form and sets the flag; the section is rebuilt in updateCategories(), where its
// record is found.
void CategoriesController::setLocationBrowserForm(bool browser) {
  UserDefaults::standardUserDefaults().setBool("LocationBrowser", browser);
  mResetLocationCategorizer = true;
  updateCategories();
}

// Runs with no animation, so that the new heights apply at once, and restores the duration at the
// end. It touches only sections with the locations browser or a table; the date section keeps its
// height.
void CategoriesController::adjustLocationViewHeight() {
  mCascadeView->setAnimationDuration(0.0);
  const int rowHeight = sidebarRowHeight();
  // The browser shows "LocationCategorizerRows" rows (below 1: its height stays).
  const int64_t rows = UserDefaults::standardUserDefaults().integerForKey("LocationCategorizerRows");
  if (rows >= 1) {
    // 5 rows of 19 pixels give 5 * 20 + 2 = 102, plus the height of the horizontal scroll bar.
    const int h = int(rows * (rowHeight + 1.0) + 2.0) + mLocationBrowser->horizontalScrollBar()->sizeHint().height();
    mLocationBrowserView->resize(mLocationBrowserView->width(), h);
  }
  if (mLocationModel) mLocationModel->setRowHeight(rowHeight);
  mLocationBrowser->setFont(sidebarFont());
  for (size_t i = 0; i < mRootCats.size(); ++i) {
    RootCat& record = mRootCats[i];
    if (record.sectionView->contentView() == mLocationBrowserView) {
      mCascadeView->resizeView(record.sectionView,
                               record.sectionView->calculateHeightForContentHeight(mLocationBrowserView->height()));
    } else if (record.table) {
      record.table->setFont(sidebarFont());
      record.model->setRowHeight(rowHeight);
      adjustTableHeight(int(i));
    }
  }
  mCascadeView->adjust();
  mCascadeView->setAnimationDuration(AnimationDuration());
}

// Fits the table and its section to the height of the rows. The index is that of the record; the
// index in the stack is one higher while the relevance section stands on top.
void CategoriesController::adjustTableHeight(int index) {
  if (index < 0 || size_t(index) >= mRootCats.size()) return;
  RootCat& record = mRootCats[size_t(index)];
  if (!record.table) return;
  const int h = record.table->rowsHeight();
  record.table->resize(record.table->width(), h);
  record.sectionView->setContentView(record.table);
  mCascadeView->resizeViewAtIndex(index + int(mCascadeItemOffset),
                                  record.sectionView->calculateHeightForContentHeight(h));
}

double CategoriesController::getPaneHeight() const { return mCascadeView ? mCascadeView->height() : 0.0; }

void CategoriesController::collapseAll() {
  for (RootCat& record : mRootCats)
    if (record.sectionView->expanded()) record.sectionView->expand(false);
}

int CategoriesController::indexOfRecord(const QWidget* sectionView) const {
  for (size_t i = 0; i < mRootCats.size(); ++i)
    if (mRootCats[i].sectionView == sectionView) return int(i);
  return -1;
}

// The pointer leads into mRootCats and holds only until a record is inserted, moved or erased.
const RootCat* CategoriesController::rootCatForKey(const QString& key) const {
  for (const RootCat& record : mRootCats)
    if (record.rootItem->name() == key) return &record;
  return nullptr;
}

// Gives the widest number of so many digits in this font, to size a column: if 8 is the widest
// digit, 3 digits give 888. Zero is not tried, since a row of zeros would be the number 0, one
// digit wide. With digits of equal width the first, 1, wins. More than 18 digits could overflow
// int64_t; updateCategories() takes the digits from a 32-bit count, which has at most 10.
int64_t CategoriesController::widestNumberForFont(const QFont& font, int digits) {
  // The locale's own digits, as the count cells write them.
  const QLocale locale;
  const QFontMetricsF metrics(font);
  int widest = 9;
  double best = 0;
  for (int d = 1; d <= 9; ++d) {
    // Direction marks and byte order marks are stripped so that only the digit is measured.
    const QString digit = locale.toString(d).remove(QRegularExpression("[\\x{200E}\\x{200F}\\x{202A}-\\x{202E}\\x{FEFF}]")).trimmed();
    const double advance = metrics.horizontalAdvance(digit);
    if (advance > best) {
      best = advance;
      widest = d;
    }
  }
  if (digits < 2) return widest;
  int64_t number = 0;
  for (int i = 0; i < digits; ++i) number = number * 10 + widest;
  return number;
}

void CategoriesController::setCountColumnWidth(RootCat& record) {
  if (!record.table) return;
  const QFont font = record.table->font();
  // The whole number is formatted before it is measured, so that whatever the formatter adds
  // between digits is counted too; 5 pixels are left over.
  const QString widest = IntegerFormatter::stringForIntegerValue(widestNumberForFont(font, mDigitCount));
  record.table->setColumnWidth(CategoryTreeModel::CountColumn, int(QFontMetricsF(font).horizontalAdvance(widest) + 5.0));
}

// Builds the table, its model and its connections for one record, whose rootItem must exist
// already. The caller gives the table to the section view.
CategoryTable* CategoriesController::buildTable(RootCat& record) {
  auto* table = new CategoryTable;
  table->setAccessibleName(CategoryNames::localiseCategoryName(record.rootItem->name()));
  record.model = new CategoryTreeModel(record.rootItem.get(), CategoryTreeModel::OutlineForm, table);
  record.model->setRowHeight(sidebarRowHeight());
  table->setFont(sidebarFont());
  table->setModel(record.model);
  table->setItemDelegateForColumn(CategoryTreeModel::RankColumn, new RelevanceCell(table));
  table->header()->setStretchLastSection(false);
  table->header()->setMinimumSectionSize(0);
  table->header()->setSectionResizeMode(CategoryTreeModel::NameColumn, QHeaderView::Stretch);
  table->header()->setSectionResizeMode(CategoryTreeModel::CountColumn, QHeaderView::Fixed);
  table->header()->setSectionResizeMode(CategoryTreeModel::RankColumn, QHeaderView::Fixed);
  table->setColumnWidth(CategoryTreeModel::RankColumn, 30);
  table->resize(100, 100);
  record.table = table;
  setCountColumnWidth(record);
  // The selection model comes with setModel(), so this must follow it. The lambdas pass the table,
  // not an index, because a refresh can move records in mRootCats.
  connect(table->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          [this, table] { outlineSelectionChanged(table); });
  connect(table, &QTreeView::expanded, this, [this, table](const QModelIndex& index) { outlineItemExpanded(table, index, true); });
  connect(table, &QTreeView::collapsed, this,
          [this, table](const QModelIndex& index) { outlineItemExpanded(table, index, false); });
  return table;
}

// Brings the sections in line with the engine's root categories, in the engine's order. The loop
// makes record i match root i by reusing, moving or building one; records left behind the last
// root are then dropped. Without a search there are no roots and all records go. A reused record
// keeps its item and widgets, so they survive the refresh.
void CategoriesController::updateCategories() {
  QVSearchRef search = mTab->getSearchRef();
  mCascadeView->setAnimationDuration(0.0);
  const int32_t n = search ? QVCountRootCategories(search) : 0;
  // Rows opened below by code must not be taken for the user's openings; outlineItemExpanded() and
  // toggleExpanded() check this counter.
  ++mDisableNotifyOnExpandCollapse;

  if (!mRelevanceView) {
    mRelevanceView = new RootCatView(kRelevanceKey, this);
    mRelevanceView->setObjectName("relevanceSection");
    mRelevanceView->setUseDisclosureTriangle(true);
    mRelevanceView->resize(100, 40);
    mRelevanceView->setContentView(mRelevance->pane());
    mCascadeView->addView(mRelevanceView, 0);
    mCascadeItemOffset = 1;
  }
  int32_t listed = 0, further = 0;
  uint8_t ranked = 0;
  if (search) QVCountMatches(search, &listed, &further, nullptr, nullptr, &ranked, nullptr, nullptr, nullptr, nullptr, nullptr);
  mRelevanceView->setTitle(SectionTitle(int64_t(listed) + further, Tr("Relevance")));

  mRelevance->showMaxResults(mTab->getMaxResults());

  // The offset also tells whether the relevance section is in the stack: 1 when it is, 0 when not.
  // The stack indexes below are the record's index plus this offset.
  if (ranked && mCascadeItemOffset == 0) {
    mCascadeView->addView(mRelevanceView, 0);
    mCascadeItemOffset = 1;
  } else if (!ranked && mCascadeItemOffset == 1) {
    // Taken out of the stack, not deleted: ranked results bring it back.
    const int index = mCascadeView->indexOfView(mRelevanceView);
    if (index >= 0) mCascadeView->removeViewAtIndex(index);
    mCascadeItemOffset = 0;
  }

  int32_t firstCount = 0;
  if (n > 0) QVGetCategoryInfos(QVGetRootCategory(search, 0), nullptr, nullptr, &firstCount, nullptr, nullptr);
  // The first root's count sets the digits for every count column: 1234 gives floor(3.09 + 1) = 4.
  // Zero is left out, as its logarithm is not finite.
  mDigitCount = firstCount > 0 ? int(std::floor(std::log10(double(firstCount)) + 1.0)) : 1;

  for (int32_t i = 0; i < n; ++i) {
    QVCategoryRef root = QVGetRootCategory(search, i);
    const char* keyText = nullptr;
    uint8_t expanded = 0;
    QVGetCategoryInfos(root, &keyText, &expanded, nullptr, nullptr, nullptr);
    const QString key = QString::fromUtf8(keyText ? keyText : "");
    int found = -1;
    // Records before i are settled already, so the search starts at i. With roots A, B, C and
    // records A, C, B, step 1 finds B at 2 and moves it to 1.
    for (size_t j = size_t(i); j < mRootCats.size(); ++j) {
      if (mRootCats[j].rootItem->name() == key) {
        found = int(j);
        break;
      }
    }
    if (found >= 0 && mResetLocationCategorizer && key == kLocationKey) {
      // The other form of the location section: built anew.
      mResetLocationCategorizer = false;
      RootCat& old = mRootCats[size_t(found)];
      // The browser pane outlives its section: it is taken out, and its model dropped, before the
      // section is deleted.
      if (old.sectionView->contentView() == mLocationBrowserView) {
        old.sectionView->setContentView(nullptr);
        mLocationBrowser->setModel(nullptr);
        delete mLocationModel;
        mLocationModel = nullptr;
      }
      // Taken out of the section's header, or it would be deleted with it.
      mLocationMenuButton->setParent(nullptr);
      delete mCascadeView->removeViewAtIndex(found + int(mCascadeItemOffset));
      // Frees the root item only now, after the section built over it is gone.
      mRootCats.erase(mRootCats.begin() + found);
      found = -1;
    }
    if (found >= 0) {
      RootCat& record = mRootCats[size_t(found)];
      // The item object stays, as the models point to it; only its engine reference changes.
      record.rootItem->setCategoryRef(root);
      if (found != i) {
        // Only a change of order turns the sliding on for this refresh.
        mCascadeView->setAnimationDuration(AnimationDuration());
        RootCat moved = std::move(record);
        mRootCats.erase(mRootCats.begin() + found);
        mRootCats.insert(mRootCats.begin() + i, std::move(moved));
        mCascadeView->moveViewFromIndex(found + int(mCascadeItemOffset), i + int(mCascadeItemOffset));
      }
      // The erase and insert have shifted the slots that record refers to, so the record is
      // fetched again.
      RootCat& kept = mRootCats[size_t(i)];
      if (kept.model) kept.model->reload(true);
      else if (kept.sectionView->contentView() == mLocationBrowserView && mLocationModel) mLocationModel->reload(true);
      else kept.rootItem->unloadChildren();
      setCountColumnWidth(kept);
    } else {
      RootCat record;
      // Made first: the model below is built over this item, which keeps its address when the
      // record is moved into the vector.
      record.rootItem = std::make_unique<CategoryItem>(search, root, nullptr);
      const bool browser = key == kLocationKey && UserDefaults::standardUserDefaults().boolForKey("LocationBrowser");
      record.sectionView = new RootCatView(key, this);
      record.sectionView->resize(100, 100);
      if (key == kAgeKey) {
        record.sectionView->setContentView(mDateView);
        record.sectionView->placeButton(mDateView->deselectButton());
      } else if (browser) {
        delete mLocationModel;
        mLocationModel = new CategoryTreeModel(record.rootItem.get(), CategoryTreeModel::BrowserForm, mLocationBrowser);
        mLocationModel->setRowHeight(sidebarRowHeight());
        mLocationBrowser->setModel(mLocationModel);
        record.sectionView->setContentView(mLocationBrowserView);
      } else {
        record.sectionView->setContentView(buildTable(record));
      }
      // Both forms of the location section carry the button, so the user can switch back. Qt hides
      // a widget that gets a new parent, hence the show().
      if (key == kLocationKey) {
        record.sectionView->placeButton(mLocationMenuButton);
        mLocationMenuButton->show();
      }
      mRootCats.insert(mRootCats.begin() + i, std::move(record));
      mCascadeView->addView(mRootCats[size_t(i)].sectionView, i + int(mCascadeItemOffset));
    }
    RootCat& record = mRootCats[size_t(i)];
    if (key == kAgeKey) mDates->bringSlidersInLine(root);
    int32_t count = 0;
    uint8_t flexible = 0, useOr = 0;
    QVGetCategoryInfos(root, nullptr, nullptr, &count, &flexible, &useOr);
    record.sectionView->setTitle(SectionTitle(count, CategoryNames::localiseCategoryName(key)));
    if (record.table) refreshTable(record, i, expanded, flexible, useOr);
    if (record.sectionView->contentView() == mLocationBrowserView) selectFilteringLocations(record);
  }

  // The first n records now match the roots, so the surplus is at the end; taking it from the back
  // leaves the other indexes valid.
  while (mRootCats.size() > size_t(n)) {
    const int index = int(mRootCats.size()) - 1;
    RootCat& record = mRootCats.back();
    // The shared panes stay for the next section that shows them.
    QWidget* content = record.sectionView->contentView();
    if (content == mDateView || content == mLocationBrowserView) record.sectionView->setContentView(nullptr);
    if (content == mDateView) {
      mDateView->deselectButton()->hide();
      mDateView->deselectButton()->setParent(mDateView);  // the section's header goes with it
    }
    if (mLocationMenuButton->parent() == record.sectionView) mLocationMenuButton->setParent(nullptr);
    if (content == mLocationBrowserView) {
      mLocationBrowser->setModel(nullptr);
      delete mLocationModel;
      mLocationModel = nullptr;
    }
    delete mCascadeView->removeViewAtIndex(index + int(mCascadeItemOffset));
    mRootCats.pop_back();
  }

  const RootCat* age = rootCatForKey(kAgeKey);
  // Null when there is no age section, so that mDates is not left with an earlier root.
  mDates->setAgeRoot(age ? age->rootItem->categoryRef() : nullptr);

  mCascadeView->adjust();
  --mDisableNotifyOnExpandCollapse;
  mDates->dateAction();
  mTab->smartSourcesCategoriesSplitViewAdjust();
}

// Reads the open and filtering state of a table's rows from the engine and shows it. A filtering
// row opens the section even if the engine has it closed.
void CategoriesController::refreshTable(RootCat& record, int index, bool rootExpanded, bool flexible, bool useOr) {
  ++mDisableNotifyOnSelectionChange;
  CategoryTable* table = record.table;
  CategoryTreeModel* model = record.model;
  model->reload();
  bool open = rootExpanded;
  QItemSelection selection;
  int filteringRows = 0;
  // indexBelow() follows the rows as shown, and a row expanded here has its children next, so the
  // walk reaches newly opened levels too.
  for (QModelIndex row = model->index(0, 0); row.isValid(); row = table->indexBelow(row)) {
    CategoryItem* item = model->itemAt(row);
    if (item->isMoreItem()) continue;
    const CategoryItem::Infos infos = item->subcategoryInfos();
    if (infos.expanded) table->expand(row);
    if (infos.filtering) {
      selection.select(row, row.siblingAtColumn(CategoryTreeModel::ColumnCount - 1));
      ++filteringRows;
      open = true;
    }
  }
  // The operator matters only between filters, so one filtering row shows no button; two do, if
  // the flexible flag is set.
  record.sectionView->showOperatorButton(filteringRows >= 2 && flexible, useOr);
  // One call replaces the old selection; the raised counter keeps outlineSelectionChanged() from
  // treating it as the user's.
  table->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  record.sectionView->expand(open);
  --mDisableNotifyOnSelectionChange;
  adjustTableHeight(index);
}

// The browser's counterpart to refreshTable(): marks the filtering locations and opens the section
// if there are any, but never closes it.
void CategoriesController::selectFilteringLocations(RootCat& record) {
  if (!mLocationModel) return;
  ++mDisableNotifyOnSelectionChange;
  mLocationModel->reload();
  QItemSelection selection;
  QModelIndex deepest;
  // Depth first: every filtering location, and the path down to the last one shown.
  std::vector<QModelIndex> pending{QModelIndex()};
  while (!pending.empty()) {
    const QModelIndex parent = pending.back();
    pending.pop_back();
    const int rows = mLocationModel->rowCount(parent);
    for (int r = rows - 1; r >= 0; --r) {
      const QModelIndex child = mLocationModel->index(r, 0, parent);
      CategoryItem* item = mLocationModel->itemAt(child);
      if (!item || item->isMoreItem()) continue;
      const CategoryItem::Infos infos = item->subcategoryInfos();
      if (infos.filtering) {
        selection.select(child, child);
        // Rows are read from last to first and only the first hit is kept: if rows 1 and 3 of a
        // list filter, row 3 becomes the current one.
        if (!deepest.isValid()) deepest = child;
      }
      // Asks the engine before going down, so that branches without a filter are not walked in the
      // model.
      if (infos.hasSubcategories && hasSomeSelectedSubcategories(item->categoryRef())) pending.push_back(child);
    }
  }
  // Comes before select(), since making an index current can change the selection, which the next
  // call then sets as wanted.
  if (deepest.isValid()) mLocationBrowser->setCurrentIndex(deepest);
  mLocationBrowser->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
  record.sectionView->expand(record.sectionView->expanded() || !selection.isEmpty());
  --mDisableNotifyOnSelectionChange;
}
