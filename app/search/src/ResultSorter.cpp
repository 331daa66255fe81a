/*
 * Keeps the order of the search results and everything that shows it in step: the header's arrow,
 * two pop-up buttons, the stored defaults and the search itself. Ranked and unranked results each
 * remember their own column, and each column its own direction. Header clicks, pop-up choices, a
 * new date kind and a change of ranking all end in sortByColumnID, which records the choice before
 * sorting by it. attach has to run before header clicks can arrive.
 */
#include "search/ResultSorter.h"

#include <QAbstractItemView>
#include <QActionGroup>
#include <QCoreApplication>
#include <QHeaderView>
#include <QMenu>
#include <QToolButton>

#include "search/MatchesModel.h"
#include "search/PreviewHandoff.h"
#include "search/SearchTab.h"
#include "search/SearchTabLayout.h"
#include "searchcenter/QVSearch.h"
#include "toolkit/UserDefaults.h"

namespace {
QString Tr(const char* english) { return QCoreApplication::translate("SearchPanelController", english); }

// The pop-up's column items: tag 10 + criterion.
struct SortItem {
  uint32_t criterion;
  const char* title;
};
constexpr SortItem kSortItems[] = {
    {ResultSorter::kByRank, QT_TRANSLATE_NOOP("SearchPanelController", "Relevance")},
    {ResultSorter::kByDate, QT_TRANSLATE_NOOP("SearchPanelController", "Date")},
    {ResultSorter::kBySize, QT_TRANSLATE_NOOP("SearchPanelController", "Size")},
    {ResultSorter::kByName, QT_TRANSLATE_NOOP("SearchPanelController", "Name")},
    {ResultSorter::kByLocation, QT_TRANSLATE_NOOP("SearchPanelController", "Location")},
};
}  // namespace

ResultSorter::ResultSorter(SearchTab* tab) : QObject(tab), mTab(tab) {
  mColumnsSortCriterion = {
      {"rank", kByRank}, {"date", kByDate}, {"size", kBySize}, {"name", kByName}, {"location", kByLocation}};
  UserDefaults& defaults = UserDefaults::standardUserDefaults();
  // A stored value that is not a boolean counts as ascending.
  if (const std::optional<CPropertyList::Dictionary> stored = defaults.dictionaryForKey("columnsSortOrder v2"))
    for (const auto& [column, descending] : *stored)
      mColumnsSortOrder.insert(QString::fromStdString(column), descending.AsBool().value_or(false));
  mRankedSortedColumnID = defaults.stringForKey("sortColumn");
  mUnrankedSortedColumnID = defaults.stringForKey("sortColumnUnranked");
  mActiveDateKind = uint32_t(defaults.integerForKey("sortingUsesDateKind"));
  mCompositeSortButtonFormat = Tr("Sort by %1");
}

QString ResultSorter::sortedColumnID() const {
  return mResultsAreRanked ? mRankedSortedColumnID : mUnrankedSortedColumnID;
}

// A column with no criterion falls back to relevance.
uint32_t ResultSorter::sortCriterion() const { return mColumnsSortCriterion.value(sortedColumnID(), kByRank); }

bool ResultSorter::sortDescending() const { return descendingForColumn(sortedColumnID()); }

void ResultSorter::attach(QHeaderView* header) {
  mHeader = header;
  mTab->matches()->setDateColumnTitle(activeDateName());
  header->setSectionsClickable(true);
  header->setSortIndicatorShown(true);
  connect(header, &QHeaderView::sectionClicked, this, &ResultSorter::columnClicked);
  // Built before the sortByColumnID call below, which sets their text and check marks. That call
  // passes false, so attaching does not sort the search.
  mSortButtons[0] = buildSortPopup("compositeSortButton");
  mSortButtons[1] = buildSortPopup("thumbnailsSortButton");
  sortByColumnID(sortedColumnID(), sortDescending(), false);
}

// The button has no parent yet and owns the menu, which owns both groups. triggered comes from a
// person's choice and not from setChecked, so updateSortPopup can mark items without starting a
// sort.
QToolButton* ResultSorter::buildSortPopup(const char* name) {
  auto* button = new QToolButton;
  button->setObjectName(name);
  button->setAccessibleName(Tr("Sort by"));
  button->setPopupMode(QToolButton::InstantPopup);
  button->setToolButtonStyle(Qt::ToolButtonTextOnly);
  button->setAutoRaise(true);
  auto* menu = new QMenu(button);
  // One column and one direction are marked at a time.
  auto* columns = new QActionGroup(menu);
  auto* directions = new QActionGroup(menu);
  auto add = [this, menu, columns, directions](const QString& title, int tag) {
    QAction* item = menu->addAction(title);
    (tag < kAscendingTag ? columns : directions)->addAction(item);
    item->setData(tag);
    item->setCheckable(true);
    connect(item, &QAction::triggered, this, [this, tag] { compositeSort(tag); });
  };
  for (const SortItem& item : kSortItems) add(Tr(item.title), kColumnTagBase + int(item.criterion));
  menu->addSeparator();
  add(Tr("Ascending"), kAscendingTag);
  add(Tr("Descending"), kDescendingTag);
  button->setMenu(menu);
  return button;
}

void ResultSorter::columnClicked(int column) {
  const QString id = QString::fromLatin1(MatchesModel::columnIdentifier(column));
  if (!mColumnsSortOrder.contains(id)) {
    // Not a sort column ("excerpt"): the header's own flip of its indicator is undone.
    mHeader->setSortIndicator(MatchesModel::columnForIdentifier(sortedColumnID()),
                              sortDescending() ? Qt::DescendingOrder : Qt::AscendingOrder);
    return;
  }
  // A click on the sorted column flips it; a click on another brings back that column's last
  // direction. With date descending and name ascending, clicking name gives ascending, and
  // clicking it again descending.
  const bool descending = id == sortedColumnID() ? !descendingForColumn(id) : descendingForColumn(id);
  sortByColumnID(id, descending, true);
}

// A column tag keeps that column's remembered direction, and a direction tag keeps the column.
// Unlike a header click, choosing the column already in use does not flip it.
void ResultSorter::compositeSort(int tag) {
  QString column = sortedColumnID();
  bool descending = sortDescending();
  if (tag >= kColumnTagBase && tag < kAscendingTag) {
    const QString chosen = mColumnsSortCriterion.key(uint32_t(tag - kColumnTagBase));
    // key() gives an empty string for a criterion that is not in the map.
    if (chosen.isEmpty()) return;
    column = chosen;
    descending = descendingForColumn(chosen);
  } else if (tag >= kAscendingTag) {
    descending = tag == kDescendingTag;
  }
  sortByColumnID(column, descending, true);
}

void ResultSorter::sortByColumnID(const QString& columnID, bool descending, bool now) {
  if (QAbstractItemView* view = mTab->layoutManager()->resultStack()->currentResultTable()) {
    // Row numbers mean other files after a sort, so the selection and the preview are dropped
    // first.
    view->clearSelection();
    view->scrollToTop();
  }
  mTab->previewHandoff()->updatePreviewForRows({});
  UserDefaults& defaults = UserDefaults::standardUserDefaults();
  // sortedColumnID reads the member for the current kind of results, so this has to be set before
  // sortCriterion and sortDescending are asked below.
  if (mResultsAreRanked) {
    mRankedSortedColumnID = columnID;
    defaults.setString("sortColumn", columnID);
  } else {
    mUnrankedSortedColumnID = columnID;
    defaults.setString("sortColumnUnranked", columnID);
  }
  if (mHeader) {
    const int column = MatchesModel::columnForIdentifier(columnID);
    mHeader->setSortIndicator(column, descending ? Qt::DescendingOrder : Qt::AscendingOrder);
  }
  // Also read by sortDescending below. The whole map is then written back, not only this column.
  mColumnsSortOrder[columnID] = descending;
  CPropertyList::Dictionary stored;
  for (auto it = mColumnsSortOrder.cbegin(); it != mColumnsSortOrder.cend(); ++it)
    stored[it.key().toStdString()] = CPropertyList::Bool(it.value());
  defaults.setObject("columnsSortOrder v2", CPropertyList::MakeDictionary(stored));
  // With now false or no search yet, the choice is only recorded and shown.
  if (now && mTab->search()) {
    QVRefineSearch(mTab->search(), sortCriterion(), sortDescending(), mActiveDateKind);
    // The same rows in another order: every row is read again.
    mTab->matches()->reset(mTab->matches()->rowCount());
  }
  updateSortPopups();
}

QString ResultSorter::activeDateName() const { return mActiveDateKind ? Tr("Creation Date") : Tr("Date"); }

void ResultSorter::setActiveDateKind(uint32_t kind) {
  if (kind == mActiveDateKind) return;
  mActiveDateKind = kind;
  UserDefaults::standardUserDefaults().setInteger("sortingUsesDateKind", int64_t(kind));
  mTab->matches()->setDateColumnTitle(activeDateName());
  // Sorts again whatever the column is, as the date kind is part of each QVRefineSearch call.
  sortByColumnID(sortedColumnID(), sortDescending(), true);
}

void ResultSorter::setResultsAreRanked(bool ranked) {
  if (ranked == mResultsAreRanked) return;
  // Switched first, so that sortedColumnID and sortDescending below give the remembered order of
  // the new kind.
  mResultsAreRanked = ranked;
  sortByColumnID(sortedColumnID(), sortDescending(), true);
  emit rankedChanged(ranked);
}

void ResultSorter::updateSortPopups() {
  for (QToolButton* button : mSortButtons)
    if (button) updateSortPopup(button);
}

void ResultSorter::updateSortPopup(QToolButton* button) {
  QMenu* menu = button->menu();
  if (!menu || menu->actions().size() < 2) return;
  const uint32_t criterion = sortCriterion();
  const bool descending = sortDescending();
  QString markedTitle;
  for (QAction* item : menu->actions()) {
    if (item->isSeparator()) continue;
    const int tag = item->data().toInt();
    if (tag >= kColumnTagBase && tag < kAscendingTag) {
      const bool marked = tag == kColumnTagBase + int(criterion);
      item->setChecked(marked);
      // Relevance is offered only while the results have one (or it is the order shown).
      if (tag == kColumnTagBase + int(kByRank)) item->setVisible(marked || mResultsAreRanked);
      if (tag == kColumnTagBase + int(kByDate)) item->setText(mActiveDateKind ? Tr("Creation Date") : Tr("Date"));
      // Taken after the rename above, so the button reads Sort by Creation Date when that kind is
      // active.
      if (marked) markedTitle = item->text();
    } else {
      // For ascending order descending is false, so the Ascending item compares false with false
      // and is checked.
      item->setChecked((tag == kDescendingTag) == descending);
    }
  }
  if (!markedTitle.isEmpty()) button->setText(mCompositeSortButtonFormat.arg(markedTitle));
}
