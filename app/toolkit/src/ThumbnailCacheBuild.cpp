/*
 * Queues thumbnails for a list of paths and, unless the user has declined it, shows a modal
 * progress window meanwhile. mWaiting holds the paths still unanswered, mQueued the number
 * expected and mDone the number answered; finished is emitted when the two counts meet. The
 * queue's signal drives the counting with or without a window, so work continues after the window
 * closes.
 */
#include "toolkit/ThumbnailCacheBuild.h"

#include <QCheckBox>
#include <QDateTime>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "toolkit/AlertAccessoryViews.h"
#include "toolkit/DurationEstimator.h"
#include "toolkit/ThumbnailQueue.h"
#include "toolkit/ToolkitStrings.h"
#include "toolkit/UserDefaults.h"

namespace {
constexpr const char* kDeclinedKey = "BuildThumbnailCache";

// A missing dictionary, a missing key or a value that is not a Bool all count as not declined.
bool WindowDeclined() {
  const auto answers = UserDefaults::standardUserDefaults().dictionaryForKey(AlertAccessoryViews::kIgnoreAlertsKey);
  if (!answers) return false;
  const auto found = answers->find(kDeclinedKey);
  return found != answers->end() && found->second.AsBool().value_or(false);
}

void DeclineWindow() {
  UserDefaults& defaults = UserDefaults::standardUserDefaults();
  // Starts from the stored answers because the whole dictionary is written back; a fresh one would
  // lose the answers kept under other keys.
  CPropertyList::Dictionary answers =
      defaults.dictionaryForKey(AlertAccessoryViews::kIgnoreAlertsKey).value_or(CPropertyList::Dictionary());
  answers[kDeclinedKey] = CPropertyList::Bool(true);
  defaults.setObject(AlertAccessoryViews::kIgnoreAlertsKey, CPropertyList::MakeDictionary(std::move(answers)));
}

// Every thumbnail is stored, however fast it was made, and none waits: the person asked.
ThumbnailSettings BuildSettings() {
  ThumbnailSettings settings = ThumbnailSettings::fromDefaults();
  settings.cacheWhenLongerThanSeconds = 0;
  settings.buildInVisibleAreaAfterSeconds = 0;
  return settings;
}
}  // namespace

ThumbnailCacheBuild::ThumbnailCacheBuild(const QStringList& paths, int side, QObject* parent)
    : QObject(parent), mPaths(paths), mSide(side), mQueue(new ThumbnailQueue(BuildSettings(), this)) {
  connect(mQueue, &ThumbnailQueue::thumbnailReady, this,
          [this](const QString& path, int, const QImage&, ThumbnailOrigin) { thumbnailGenerationProgress(path); });
}

ThumbnailCacheBuild::~ThumbnailCacheBuild() = default;

void ThumbnailCacheBuild::run() {
  for (const QString& path : std::as_const(mPaths)) {
    // The queue answers a repeated request once, so a duplicate must not be counted: a, b, a makes
    // mQueued 2. Counting 3 would keep mDone from ever reaching it.
    if (path.isEmpty() || mWaiting.contains(path)) continue;
    mWaiting.insert(path);
    mQueue->request(path, mSide, ThumbnailPriority::Visible);
    ++mQueued;
  }
  // The requests are already in the queue here, so a declined window hides the progress but does
  // not stop the builds.
  if (mQueued == 0 || mDone >= mQueued || WindowDeclined()) return;
  makeProgressWindow();
  // Must exist before exec, since the progress slot uses the estimator whenever mProgress is set.
  mEstimator = std::make_unique<DurationEstimator>();
  mProgressFld->clear();
  mProgress->setMaximum(mQueued);
  mProgress->setValue(mDone);
  // Blocks in a nested event loop, where the queue's timers and answers keep running. Closing the
  // window without a button leaves the builds going, as Continue does.
  mWindow->exec();
  if (mDoNotShowAgainChk->isChecked()) DeclineWindow();
  // The window goes; the builds that go on in the background report to no one.
  mWindow->deleteLater();
  // The slots test these pointers, so clearing them lets later answers be counted without touching
  // the deleted window.
  mWindow = nullptr;
  mProgress = nullptr;
  mProgressFld = nullptr;
  mDoNotShowAgainChk = nullptr;
}

// Builds the window without showing it. The dialog has no parent, so run deletes it, and its child
// widgets go with it.
void ThumbnailCacheBuild::makeProgressWindow() {
  mWindow = new QDialog;
  mWindow->setObjectName("QuickLookThumbnailSheetProgress");
  mWindow->setWindowTitle(QuickLookThumbnailSheetTr::tr("Building Thumbnails"));
  auto* layout = new QVBoxLayout(mWindow);
  auto* title = new QLabel(QuickLookThumbnailSheetTr::tr("Building the thumbnails of the results…"));
  layout->addWidget(title);
  mProgress = new QProgressBar;
  mProgress->setAccessibleName(QuickLookThumbnailSheetTr::tr("Thumbnails built"));
  mProgress->setMinimumWidth(360);
  layout->addWidget(mProgress);
  mProgressFld = new QLabel;
  mProgressFld->setAccessibleName(QuickLookThumbnailSheetTr::tr("Time left"));
  layout->addWidget(mProgressFld);
  mDoNotShowAgainChk = new QCheckBox(QuickLookThumbnailSheetTr::tr("Do not show this window again"));
  layout->addWidget(mDoNotShowAgainChk);
  auto* buttons = new QHBoxLayout;
  auto* stop = new QPushButton(QuickLookThumbnailSheetTr::tr("Stop"));
  auto* keepGoing = new QPushButton(QuickLookThumbnailSheetTr::tr("Continue in Background"));
  keepGoing->setDefault(true);
  buttons->addStretch(1);
  buttons->addWidget(stop);
  buttons->addWidget(keepGoing);
  layout->addLayout(buttons);
  connect(stop, &QPushButton::clicked, this, &ThumbnailCacheBuild::stopProgress);
  connect(keepGoing, &QPushButton::clicked, this, &ThumbnailCacheBuild::continueProgress);
}

void ThumbnailCacheBuild::stopProgress() {
  // A build already started still answers (and is counted); the others are dropped.
  const QSet<QString> waiting = mWaiting;
  // Walks a copy, because the loop removes entries from mWaiting.
  for (const QString& path : waiting) {
    const int before = mQueue->waitingCount();
    mQueue->withdraw(path, mSide);
    // A drop in the waiting count shows that the request was really withdrawn. With 10 queued, 3
    // answered and 2 being built, 5 are withdrawn and mQueued becomes 5; finished then follows the
    // two remaining answers.
    if (mQueue->waitingCount() < before) {
      mWaiting.remove(path);
      --mQueued;
    }
  }
  if (mProgress) mProgress->setMaximum(mQueued);
  if (mWindow) mWindow->accept();
  // If nothing is still being built, no further answer will come to emit the signal, so it is
  // emitted here.
  if (mDone >= mQueued) Q_EMIT finished();
}

void ThumbnailCacheBuild::continueProgress() {
  if (mWindow) mWindow->accept();
}

void ThumbnailCacheBuild::thumbnailGenerationProgress(const QString& path) {
  // Ignores a path that was withdrawn or already counted, so mDone rises once per path.
  if (!mWaiting.remove(path)) return;
  ++mDone;
  const qint64 now = QDateTime::currentMSecsSinceEpoch();
  // Redraws at most about ten times a second. A skipped last update does no harm, as the window
  // closes when the counts meet.
  if (mProgress && now - mLastProgressTime > 100) {
    mLastProgressTime = now;
    mProgress->setValue(mDone);
    mProgressFld->setText(mEstimator->stringForValue(double(mDone) / std::max(1, mQueued)));
  }
  if (mDone < mQueued) return;
  if (mWindow) mWindow->accept();
  Q_EMIT finished();
}
