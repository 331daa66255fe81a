#include "search/SearchTab.h"

#include <QApplication>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>

#include "search/IndexStatus.h"
#include "search/MatchesModel.h"
#include "search/SearchEngineCalls.h"
#include "search/SearchSourceList.h"
#include "search/SearchTabControllerNotifier.h"
#include "search/SearchTabLayout.h"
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
  mQueryField->setClearButtonEnabled(true);
  mQueryField->setPlaceholderText(Tr("Search"));

  mProgress = new ProgressIndicatorToolTip(this);
  mProgress->setObjectName("searchProgress");
  mProgress->setMaximumWidth(120);
  mProgress->setTextVisible(false);
  mProgress->setRange(0, 100);
  mProgress->setValue(0);
  mProgress->setVisible(false);

  mResultCountField = new QLabel(this);
  mResultCountField->setObjectName("resultCount");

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

  mProgressTimer.setSingleShot(true);
  mProgressTimer.setInterval(kProgressPollMs);
  connect(&mProgressTimer, &QTimer::timeout, this, &SearchTab::searchProgress);
  mWriteSettingsTimer.setSingleShot(true);
  mWriteSettingsTimer.setInterval(kWriteSettingsDelayMs);
  connect(&mWriteSettingsTimer, &QTimer::timeout, this, [] {
    if (sSearchCenterRef) QVWriteSearchCenterSettings(sSearchCenterRef);
  });

  const int64_t fields = UserDefaults::standardUserDefaults().integerForKey("searchOnFields");
  if (fields > 0) mSearchOnFields = uint32_t(fields);

  // Wake: the tab's one engine search and its own source registration.
  SearchTabControllerNotifier::shared().registerTab(this);
  if (sSearchCenterRef) {
    SearchEngineCalls& calls = SearchEngineCalls::shared();
    mSearch = calls.newSearch(sSearchCenterRef, 0, true, 0, &SearchTabControllerNotifier::searchCallback, this);
    mMatches->setSearch(mSearch);
    calls.registerSourceNotification(sSearchCenterRef, &SearchTabControllerNotifier::sourceCallback, this);
  }
}

SearchTab::~SearchTab() {
  // Teardown: no signal reaches this tab from here on.
  SearchTabControllerNotifier::shared().unregisterTab(this);
  mProgressTimer.stop();
  mIndexStatus->stop();
  // After the engine's handle is released its searches are gone with it.
  mMatches->setSearch(nullptr);
  if (!sSearchCenterRef) return;
  SearchEngineCalls& calls = SearchEngineCalls::shared();
  calls.unregisterSourceNotification(sSearchCenterRef, this);
  if (mSearch) {
    calls.abortSearch(mSearch);
    calls.releaseSearch(mSearch);
    mSearch = nullptr;
  }
}

void SearchTab::setupWithBookmark(const QVBookmark& bookmark, bool, bool criteria, bool, bool,
                                  bool performSearchNow) {
  if (criteria) {
    mSearchFolder = QString::fromStdString(bookmark.searchFolder);
    const bool simple = bookmark.queries.size() == 1 && bookmark.queries.front().queryOperator == 0 &&
                        bookmark.queries.front().searchFields == mSearchOnFields;
    if (simple || bookmark.queries.empty()) {
      mCriteria.clear();
      mQueryField->setText(simple ? QString::fromStdString(bookmark.queries.front().searchString) : QString());
    } else {
      std::vector<CriterionRecord> rows;
      for (const QVQuery& q : bookmark.queries) {
        CriterionRecord row;
        row.fieldTag = int32_t(q.searchFields);
        row.queryOperator = q.queryOperator;
        row.proximity = q.proximity;
        row.ignoreMask = q.exactStringIgnoreMask;
        row.text = QString::fromStdString(q.searchString);
        rows.push_back(row);
      }
      setCriteria(std::move(rows), bookmark.any != 0);
      mQueryField->setText(mCriteria.empty() ? QString() : mCriteria.front().text);
    }
  }
  if (!performSearchNow) return;
  // A search asked for before the sources are ready runs once they are.
  if (mSourceList->checkedSources().empty() || mSourceList->launchingCount() > 0) mPendingSearch = true;
  else performSearch();
}

void SearchTab::sourceNotificationCallback() {
  if (!sSearchCenterRef) return;
  for (;;) {
    QVSourceRef source = nullptr;
    uint8_t removed = 0;
    QVGetSourceChange(sSearchCenterRef, this, &source, &removed);
    if (!source) break;
    mSourceList->sourceChanged(source, removed);
  }
  int32_t launching = 0, running = 0, failed = 0;
  QVGetSyntheticSourceInfo(sSearchCenterRef, nullptr, &launching, &running, &failed, nullptr);
  setLaunchingSources(launching, failed);
  if (mPendingSearch && running > 0 && launching == 0 && !mSourceList->checkedSources().empty()) {
    mPendingSearch = false;
    performSearch();
  }
}

void SearchTab::setLaunchingSources(int32_t launching, int32_t failed) {
  const QString text = SearchSourceList::launchingText(launching, failed);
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
