#include "search/IndexStatus.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>

#include "IndexStatusField.h"
#include "search/TimerView.h"
#include "searchcenter/QVCollections.h"
#include "shell/SearchCenterController.h"
#include "toolkit/DurationEstimator.h"
#include "toolkit/FileSizeFormatter.h"
#include "toolkit/FlowLayout.h"
#include "toolkit/IntegerFormatter.h"
#include "shell/CompactStatusText.h"

namespace {
QString Tr(const char* english) { return QCoreApplication::translate("IndexingProgress", english); }

// A status request to a loopback indexer is answered within milliseconds; a remote one that
// takes longer is shown at the next refresh.
constexpr int kAnswerDelayMs = 200;

// A figure of the panel: read as its text, described by what it counts.
QLabel* Field(QWidget* parent, const char* name, const char* description) {
  auto* label = new IndexStatusField(parent);
  label->setObjectName(name);
  label->setAccessibleDescription(Tr(description));
  return label;
}
}  // namespace

IndexStatus::IndexStatus(QWidget* parent) : QWidget(parent) {
  setObjectName("indexStatus");
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  // Its first refresh comes before the panes exist and is skipped; the one below shows them.
  mTimerView = new TimerView(this, this);
  outer->addWidget(mTimerView);

  // The panel lives in the sidebar, as narrow as 150 points: its figures go on as many lines as
  // they need there, and each is shown whole.
  mIdlePane = new QWidget(mTimerView);
  auto* idle = new FlowLayout(mIdlePane, 10);
  idle->setContentsMargins(8, 2, 8, 2);
  mIdleStatus = Field(mIdlePane, "idleStatus", "Index state");
  mIdleItems = Field(mIdlePane, "idleItems", "Indexed items");
  mIdleIndexSize = Field(mIdlePane, "idleIndexSize", "Index size");
  mIdleDate = Field(mIdlePane, "idleDate", "Last update");
  for (QLabel* l : {mIdleStatus, mIdleItems, mIdleIndexSize, mIdleDate}) idle->addWidget(l);

  // The activity, the bar under it the whole width, then the file counts and the time left.
  mIndexingPane = new QWidget(mTimerView);
  auto* indexing = new QVBoxLayout(mIndexingPane);
  indexing->setContentsMargins(8, 2, 8, 2);
  indexing->setSpacing(2);
  mIndexingStatus = Field(mIndexingPane, "indexingStatus", "Index state");
  mIndexingProgressIndic = new QProgressBar(mIndexingPane);
  mIndexingProgressIndic->setObjectName("indexingProgressIndic");
  mIndexingProgressIndic->setAccessibleName(Tr("Index progress"));
  mIndexingProgressIndic->setTextVisible(false);
  mIndexingProgressIndic->setMaximumHeight(12);
  mIndexingProgress = Field(mIndexingPane, "indexingProgress", "Files indexed");
  mIndexingDuration = Field(mIndexingPane, "indexingDuration", "Time remaining");
  indexing->addWidget(mIndexingStatus);
  indexing->addWidget(mIndexingProgressIndic);
  auto* counts = new FlowLayout(nullptr, 10);
  counts->addWidget(mIndexingProgress);
  counts->addWidget(mIndexingDuration);
  indexing->addLayout(counts);

  // One pane shows at a time; the hidden one takes no room, so the panel is as tall as the
  // pane shown needs at the panel's width.
  auto* panes = new QVBoxLayout(mTimerView);
  panes->setContentsMargins(0, 0, 0, 0);
  panes->setSpacing(0);
  panes->addWidget(mIdlePane);
  panes->addWidget(mIndexingPane);
  mIndexingPane->hide();
  mCurrentView = mIdlePane;
  mAnswerTimer.setSingleShot(true);
  mAnswerTimer.setInterval(kAnswerDelayMs);
  connect(&mAnswerTimer, &QTimer::timeout, this, &IndexStatus::showKnownProgress);
  refresh();
}

void IndexStatus::stop() {
  mTimerView->stop();
  mAnswerTimer.stop();
}

bool IndexStatus::showsIndexingPane() const { return mCurrentView == mIndexingPane; }

double IndexStatus::height() const { return std::max(heightForWidth(width()), 0); }

void IndexStatus::showPane(QWidget* pane) {
  if (mCurrentView == pane) return;
  mCurrentView->hide();
  mCurrentView = pane;
  pane->show();
}

void IndexStatus::refresh() {
  if (!mCurrentView || !sSearchCenterRef) return;
  // The engine asks the indexers for their status and answers at once with the figures it
  // already has: those of the previous request. They are shown now, and the answer to this
  // request once it has come (else the panel would lag one refresh behind, and show an index
  // that has just finished as still indexing for a whole refresh period).
  showKnownProgress();
  mAnswerTimer.start();
}

void IndexStatus::showKnownProgress() {
  if (!mCurrentView || !sSearchCenterRef) return;
  QVIndexingProgress progress;
  QVGetSyntheticIndexingProgress(sSearchCenterRef, &progress, false);
  showProgress(progress);
}

void IndexStatus::showProgress(const QVIndexingProgress& p) {
  if (!mCurrentView) return;
  // New texts may take another number of lines at this width: the tab places the panel again.
  const double before = height();
  showTexts(p);
  // The layouts keep the heights they measured until told (else until the next event loop
  // pass): the pane's own, then the pane's and its holder's places in their parents.
  mCurrentView->layout()->invalidate();
  mCurrentView->updateGeometry();
  mTimerView->updateGeometry();
  if (height() != before) emit heightChanged();
}

void IndexStatus::showTexts(const QVIndexingProgress& p) {
  const QString date = p.lastUpdate ? QLocale().toString(QDateTime::fromSecsSinceEpoch(p.lastUpdate), QLocale::ShortFormat)
                                    : QString();
  if (p.state <= 100) {
    showPane(mIdlePane);
    if (p.state == 100) mIdleStatus->setText(Tr("Idle"));
    else if (p.state == 1) mIdleStatus->setText(Tr("Disk full"));
    mIdleItems->setText(IntegerFormatter::stringForIntegerValue(p.documentCount));
    QString size = FileSizeFormatter::stringForFileSize(uint64_t(std::max(p.indexSizeKiB, 0)) * 1024);
    if (p.compactCopySizeKiB > 0)
      size = Tr("%1 (+ %2 temporary)").arg(size, FileSizeFormatter::stringForFileSize(uint64_t(p.compactCopySizeKiB) * 1024));
    const QString compact = CompactStatusText::compactStatusDescription(p.compactStatus);
    if (!compact.isNull()) size = Tr("%1 (compact paused: %2)").arg(size, compact);
    mIdleIndexSize->setText(size);
    mIdleDate->setText(date);
    return;
  }
  showPane(mIndexingPane);
  QString activity;
  switch (p.state) {
    case 200: activity = Tr("Indexing file names…"); break;
    case 201: activity = Tr("Indexing content…"); break;
    case 202: activity = Tr("Updating…"); break;
    case 203: activity = Tr("Finishing…"); break;
    case 204: activity = Tr("Processing…"); break;
  }
  if (p.subState == 1) activity += Tr(" (%1)").arg(Tr("sorting index"));
  else if (p.subState == 2) activity += Tr(" (%1)").arg(Tr("optimizing index"));
  mIndexingStatus->setText(activity);
  if (p.total <= 0 || p.done > p.total) {
    mIndexingProgressIndic->setRange(0, 0);  // indeterminate, animated
  } else {
    mIndexingProgressIndic->setRange(0, p.total);
    mIndexingProgressIndic->setValue(p.done);
  }
  if (p.total == 0 && p.done == 0) mIndexingProgress->clear();
  else if (p.done > p.total) mIndexingProgress->setText(Tr("%1 files").arg(IntegerFormatter::stringForIntegerValue(p.done)));
  else
    mIndexingProgress->setText(Tr("%1 files of %2")
                                   .arg(IntegerFormatter::stringForIntegerValue(p.done),
                                        IntegerFormatter::stringForIntegerValue(p.total)));
  mIndexingDuration->setText(p.remainingSeconds == 0 || p.total == 0
                                 ? QString()
                                 : DurationEstimator::stringForDuration(p.remainingSeconds));
  mIdleDate->setText(date);
  // The texts' widths changed: the pane lays its labels out again (a pane just shown keeps the
  // geometry of its empty labels otherwise).
  mIndexingPane->layout()->activate();
}
