#include "search/SearchTab.h"

#include "search/PreviewHandoff.h"
#include "search/ResultPreview.h"

#include <QApplication>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QProgressBar>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>

#include "search/CompositeLayoutTag.h"
#include "search/IndexStatus.h"
#include "search/MatchesColumnChooser.h"
#include "search/MatchesModel.h"
#include "search/SearchEngineCalls.h"
#include "search/SearchSourceList.h"
#include "search/SearchTabControllerNotifier.h"
#include "search/SearchTabDefaults.h"
#include "search/ResultSorter.h"
#include "search/SearchTabLayout.h"
#include "search/SearchTabModel.h"
#include "search/SearchTermWriter.h"
#include "searchcenter/QVSearchCenterEngine.h"
#include "shell/SearchCenterController.h"
#include "toolkit/ModernRunAlertPanel.h"
#include "toolkit/ProgressIndicatorToolTip.h"
#include "toolkit/UserDefaults.h"

namespace {
QString Tr(const char* english) { return QCoreApplication::translate("SearchPanelController", english); }
constexpr int kProgressPollMs = 500;
constexpr int kWriteSettingsDelayMs = 10000;
}  // namespace

SearchTab::SearchTab(QWidget* parent) : QWidget(parent) {
  mQueryField = new QLineEdit(this);
  mQueryField->setObjectName("queryField");
  mQueryField->setAccessibleName(Tr("Search query"));
  mQueryField->setClearButtonEnabled(true);
  mQueryField->setPlaceholderText(Tr("Search"));

  mProgress = new ProgressIndicatorToolTip(this);
  mProgress->setObjectName("searchProgress");
  mProgress->setAccessibleName(Tr("Search progress"));
  mProgress->setMaximumWidth(120);
  mProgress->setTextVisible(false);
  mProgress->setRange(0, 100);
  mProgress->setValue(0);
  mProgress->setVisible(false);
  // Its place stays when it hides: the query field keeps its width, and a search does not lay
  // out and draw the query row again as it starts and ends.
  QSizePolicy progressPolicy = mProgress->sizePolicy();
  progressPolicy.setRetainSizeWhenHidden(true);
  mProgress->setSizePolicy(progressPolicy);

  mResultCountField = new QLabel(this);
  mResultCountField->setObjectName("resultCount");
  // Read as its text (the count); the description says what the figure is.
  mResultCountField->setAccessibleDescription(Tr("Result count"));

  mSourceList = new SearchSourceList(this);
  mMatches = new MatchesModel(this);
  mIndexStatus = new IndexStatus(this);

  auto* searchView = new QWidget(this);
  searchView->setObjectName("searchView");
  searchView->setFocusProxy(mQueryField);
  auto* top = new QHBoxLayout(searchView);
  top->setContentsMargins(6, 4, 6, 0);
  top->addWidget(mQueryField, 1);
  top->addWidget(mProgress);
  setupSearchRun(top);
  mLayoutManager = new SearchTabLayout(this, searchView, mSourceList, mIndexStatus, mMatches, mResultCountField);
  mResultTable = mLayoutManager->multiColumnResultTable();
  // Tooltips over the result views: plain in the lists, rich over the thumbnails.
  new ResultTooltips(mLayoutManager->multiColumnResultTable(), this, false);
  new ResultTooltips(mLayoutManager->compositeResultTable(), this, false);
  new ResultTooltips(mLayoutManager->thumbnailsResultTable(), this, true);
  connect(mLayoutManager->compositeLayoutTag(), &CompositeLayoutTag::layoutTagChanged, this,
          [this] { updateExcerptRequests(); });
  connect(mLayoutManager, &SearchTabLayout::layoutChanged, this, [this] { updateExcerptRequests(); });
  connect(mLayoutManager->columnChooser(), &MatchesColumnChooser::columnsCustomized, this,
          [this] { updateExcerptRequests(); });

  mProgressTimer.setSingleShot(true);
  mProgressTimer.setInterval(kProgressPollMs);
  connect(&mProgressTimer, &QTimer::timeout, this, &SearchTab::searchProgress);
  mWriteSettingsTimer.setSingleShot(true);
  mWriteSettingsTimer.setInterval(kWriteSettingsDelayMs);
  connect(&mWriteSettingsTimer, &QTimer::timeout, this, [] {
    if (sSearchCenterRef) QVWriteSearchCenterSettings(sSearchCenterRef);
  });

  SearchTabDefaults::registerDefaults();
  mMaxResults = SearchTabDefaults::maxResults();
  const int64_t fields = UserDefaults::standardUserDefaults().integerForKey("searchOnFields");
  if (fields > 0) mSearchOnFields = uint32_t(fields);
  setupResultViews();

  // Wake: the tab's one engine search and its own source registration.
  SearchTabControllerNotifier::shared().registerTab(this);
  if (sSearchCenterRef) {
    SearchEngineCalls& calls = SearchEngineCalls::shared();
    mSearch = calls.newSearch(sSearchCenterRef, mSorter->sortCriterion(), mSorter->sortDescending(),
                              mSorter->activeDateKind(), &SearchTabControllerNotifier::searchCallback, this);
    mMatches->setSearch(mSearch);
    calls.registerSourceNotification(sSearchCenterRef, &SearchTabControllerNotifier::sourceCallback, this);
  }
}

SearchTab::~SearchTab() {
  // The preview unregisters from this tab while the tab is whole.
  if (mPreviewHandoff) mPreviewHandoff->setPreview(nullptr);
  mPreview.reset();
  // Teardown: no signal reaches this tab from here on. Its model (a child) lets go of it first.
  if (mModel) mModel->setTabController(nullptr);
  SearchTabControllerNotifier::shared().unregisterTab(this);
  mProgressTimer.stop();
  mIndexStatus->stop();
  // After the engine's handle is released its searches are gone with it.
  mMatches->setSearch(nullptr);
  UserDefaults::standardUserDefaults().setInteger("maxResults", mMaxResults);
  if (!sSearchCenterRef) return;
  SearchEngineCalls& calls = SearchEngineCalls::shared();
  if (mSearch) {
    calls.abortSearch(mSearch);
    calls.releaseSearch(mSearch);
    mSearch = nullptr;
  }
  calls.unregisterSourceNotification(sSearchCenterRef, this);
}

void SearchTab::setupWithBookmark(const QVBookmark& bookmark, bool sources, bool criteria, bool onlyBasic,
                                  bool, bool performSearchNow) {
  if (sources && !bookmark.sources.empty()) {
    // The saved sources are checked as they appear (the others are unchecked now).
    std::vector<SearchSourceList::SavedSource> saved;
    for (const QVBookmark::Source& s : bookmark.sources) saved.push_back({s.indexNumber, s.kind, s.name});
    mSourceList->setAutoselectSearchSources(saved);
  }
  if (criteria) {
    // Only the first query is applied, to the field: nothing stays behind as hidden criteria
    // that the next query typed there would still run.
    mCriteria.clear();
    mAnyCriterion = bookmark.any != 0;
    if (!bookmark.queries.empty()) {
      const QVQuery& first = bookmark.queries.front();
      if (first.searchFields > 0) setSearchOnFields(first.searchFields);  // no mask finds nothing
      mQueryField->setText(onlyBasic ? QString() : QString::fromStdString(first.searchString));
    }
    mSearchFolder = QString::fromStdString(bookmark.searchFolder);
  }
  if (!performSearchNow) return;
  // A search asked for before the sources are ready runs once they are.
  if (mSourceList->checkedSources().empty() || mSourceList->launchingCount() > 0 ||
      !mSourceList->autoselectSearchSources().empty())
    mPendingSearch = true;
  else performSearch();
}

void SearchTab::sourceNotificationCallback() {
  if (!sSearchCenterRef) return;
  const SearchSourceList::SourceCounts counts = mSourceList->readSourceChanges(sSearchCenterRef, this);
  mLayoutManager->compositeLayoutTag()->setAtLeastOneSourceStoresContents(mSourceList->atLeastOneSourceStoresContents());
  setLaunchingSources(counts.launching, counts.failed);
  // A search or merge that waited runs once the sources are ready.
  if (counts.running <= 0 || counts.launching != 0 || !mSourceList->autoselectSearchSources().empty()) return;
  if (mPendingSearch && !mSourceList->checkedSources().empty()) {
    mPendingSearch = false;
    performSearch();
  }
  if (mPerformMergeTabsWhenSearchSourcesReady) performMergeTabs();
}

void SearchTab::setLaunchingSources(int32_t launching, int32_t failed) {
  const QString text = SearchSourceList::launchingText(launching, failed);
  // Busy while indexes launch (not after a failure), and while a search runs.
  if (mModel) mModel->setIsProcessing((!text.isNull() && failed < 1) || mSearchInProgress);
  if (text.isNull()) {
    if (mShowsLaunching) {
      mResultCountField->clear();
      mResultCountField->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
      mProgress->setVisible(mSearchInProgress);
    }
    mShowsLaunching = false;
    return;
  }
  mShowsLaunching = true;
  mResultCountField->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  mResultCountField->setText(text);
  const bool animate = failed < 1;
  mProgress->setRange(0, 0);
  mProgress->setVisible(animate || mSearchInProgress);
}
