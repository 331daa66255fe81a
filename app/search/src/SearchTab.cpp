/*
 * Builds one search tab and wires its parts together: engine search, query row, criteria and
 * source lists, layout, result views and categories. Searches and criteria pass through the query
 * runner, while signals from the engine search come back here and update the counts, the progress
 * display and the source state. The constructor's order matters, since later parts take earlier
 * ones as arguments or look them up through the tab. The destructor lets go of the views and the
 * model before it closes the search.
 */
#include "search/SearchTab.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>

#include "search/CommandRouter.h"
#include "search/CompositeLayoutTag.h"
#include "search/CriteriaStack.h"
#include "search/IndexStatus.h"
#include "search/MatchesModel.h"
#include "search/MatchesTable.h"
#include "search/ResultSorter.h"
#include "search/SearchBookmarks.h"
#include "search/SearchQueryRow.h"
#include "search/SearchSourceList.h"
#include "search/SearchTabCategories.h"
#include "search/SearchTabLayout.h"
#include "search/SearchTabModel.h"
#include "search/TabQueryRunner.h"
#include "search/TabSearch.h"
#include "shell/SearchCenterController.h"
#include "toolkit/ModernRunAlertPanel.h"
#include "toolkit/ProgressIndicatorToolTip.h"

namespace {
// Texts are looked up in the "SearchPanelController" translation context, not under this class's
// name; a text without a translation comes back in English.
QString Tr(const char* english) { return QCoreApplication::translate("SearchPanelController", english); }
}  // namespace

SearchTab::SearchTab(QWidget* parent) : QWidget(parent) {
  // Created first because the query row below takes its field mask from this object's query.
  mTabSearch = new TabSearch(this);
  mQueryRow = new SearchQueryRow(this);
  mQueryRow->showSearchOnFields(mTabSearch->query().searchOnFields());

  mResultCountField = new QLabel(this);
  mResultCountField->setObjectName("resultCount");
  // Read as its text (the count); the description says what the figure is.
  mResultCountField->setAccessibleDescription(Tr("Result count"));

  mSourceList = new SearchSourceList(this);
  mCriteria = new CriteriaStack(mQueryRow, mSourceList, this);
  mIndexStatus = new IndexStatus(this);
  mLayoutManager =
      new SearchTabLayout(this, mCriteria, mSourceList, mIndexStatus, mTabSearch->matches(), mResultCountField);
  // The cast is unchecked, so it holds only while the layout creates its multi-column table as a
  // MatchesTable.
  mMatchesTable = static_cast<MatchesTable*>(mLayoutManager->resultStack()->multiColumnResultTable());
  mResultViews = new ResultViews(this);
  // Connected before attach(), so a flag change signalled during attaching is still passed on.
  connect(mResultViews, &ResultViews::selectionFlagsChanged, this, &SearchTab::selectionFlagsChanged);
  mResultViews->attach();
  // Its constructor asks the tab for the layout manager and the engine search, so both must exist
  // by now.
  mCategories = new SearchTabCategories(this);
  mQueryRunner = new TabQueryRunner(this);
  // Must precede open() below, or signals sent while the search opens would find no slot.
  connectTabSearch();
  mCommandRouter = new CommandRouter(this);
  // Wake: the tab's one engine search and its own source registration.
  const ResultSorter* sorter = mResultViews->resultSorter();
  mTabSearch->open(sorter->sortCriterion(), sorter->sortDescending(), sorter->activeDateKind());
  // A new tab starts from the default template or the latest search, unsearched.
  if (const std::optional<QVBookmark> initial = SearchBookmarks::initialBookmark())
    setupWithBookmark(*initial, true, true, true, false, false);
}

SearchTab::~SearchTab() {
  // The preview unregisters from this tab while the tab is whole.
  delete mResultViews;
  // Cleared so that code running later in the teardown finds no views instead of a deleted object.
  mResultViews = nullptr;
  // Teardown: no signal reaches this tab from here on. Its model (a child) lets go of it first.
  if (mModel) mModel->setTabController(nullptr);
  mIndexStatus->stop();
  mTabSearch->close();
}

// Called once, from the constructor; a second call would connect the signals again and run their
// slots twice.
void SearchTab::connectTabSearch() {
  connect(mTabSearch, &TabSearch::queryNameChanged, this, &SearchTab::tabNameChanged);
  connect(mTabSearch, &TabSearch::sourcesChanged, this, &SearchTab::sourcesChanged);
  connect(mTabSearch, &TabSearch::resultsCounted, this, &SearchTab::showCounts);
  connect(mTabSearch, &TabSearch::excerptsAvailabilityChanged, this, [this] {
    CompositeLayoutTag* layoutTag = mLayoutManager->resultStack()->compositeLayoutTag();
    // Either kind of requestable data is enough to offer excerpts. The flag is set before the
    // stored tag is applied, so the tag is applied under the new availability.
    layoutTag->setExcerptsCanBeRequested(mTabSearch->excerptsCanBeRequested() ||
                                         mTabSearch->spotlightAttributesCanBeRequested());
    layoutTag->applyStoredTag();
  });
  connect(mTabSearch, &TabSearch::progressPolled, mQueryRow, &SearchQueryRow::showRunProgress);
  connect(mTabSearch, &TabSearch::searchFinished, mQueryRow, &SearchQueryRow::showRunFinished);
  connect(mTabSearch, &TabSearch::filterError, this,
          [](const QString& title) { ModernRunAlertPanel(title, QString(), "OK"); });
  connect(mQueryRow, &SearchQueryRow::abortRequested, mTabSearch, &TabSearch::abort);
}

void SearchTab::performSearch() { mQueryRunner->performSearch(); }

void SearchTab::takeCriteria(const std::vector<CriterionRecord>& rows, bool any, const QString& searchFolder) {
  mQueryRunner->takeCriteria(rows, any, searchFolder);
}

void SearchTab::setSearchOnFields(uint32_t mask) { mQueryRunner->setSearchOnFields(mask); }

QVSearchRef SearchTab::search() const { return mTabSearch->search(); }
CategoriesController* SearchTab::categoriesController() const { return mCategories->controller(); }
MatchesModel* SearchTab::matches() const { return mTabSearch->matches(); }
QLineEdit* SearchTab::queryField() const { return mQueryRow->queryField(); }

void SearchTab::registerContentReceiver(ContentReceiver* receiver) { mTabSearch->contentReceivers().add(receiver); }

void SearchTab::unregisterContentReceiver(ContentReceiver* receiver) {
  mTabSearch->contentReceivers().remove(receiver);
}

// Waiting work starts only when at least one source runs, none is launching and the autoselect
// list is empty. With 2 running and 1 launching it returns early; with 3 running and 0 launching
// it goes on. A failed source alone does not hold the work back.
void SearchTab::sourcesChanged() {
  const SearchSourceList::SourceCounts counts = mSourceList->readSourceChanges(sSearchCenterRef, mTabSearch);
  mLayoutManager->resultStack()->compositeLayoutTag()->setAtLeastOneSourceStoresContents(mSourceList->atLeastOneSourceStoresContents());
  setLaunchingSources(counts.launching, counts.failed);
  // A search or merge that waited runs once the sources are ready.
  if (counts.running <= 0 || counts.launching != 0 || !mSourceList->autoselectSearchSources().empty()) return;
  mQueryRunner->sourcesReady();
  mTabSearch->runPendingMerge(mSourceList->checkedSources());
}

// A null text means there is nothing to report about launching. With a text and no failure the
// model is marked as processing; with one failure it is marked so only while a search runs.
void SearchTab::setLaunchingSources(int32_t launching, int32_t failed) {
  const QString text = SearchCountText::launchingText(launching, failed);
  const bool running = mTabSearch->searchInProgress();
  // Busy while indexes launch (not after a failure), and while a search runs.
  if (mModel) mModel->setIsProcessing((!text.isNull() && failed < 1) || running);
  ProgressIndicatorToolTip* progress = mQueryRow->progress();
  if (text.isNull()) {
    // Only a launching text shown earlier is cleared, so a result count already in the field
    // survives repeated calls with nothing launching.
    if (mShowsLaunching) {
      mResultCountField->clear();
      mResultCountField->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
      // The indicator is shared with the running search, so the end of launching hides it only
      // when no search is in progress.
      progress->setVisible(running);
    }
    mShowsLaunching = false;
    return;
  }
  mShowsLaunching = true;
  mResultCountField->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  mResultCountField->setText(text);
  // After a failure the indicator no longer stands for launching and stays visible only for a
  // running search.
  const bool animate = failed < 1;
  progress->setRange(0, 0);
  progress->setVisible(animate || running);
}
