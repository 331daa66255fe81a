/*
 * Polls the indexing progress and shows it on the window icon and, over the session bus, in the
 * desktop's launcher entry. A single-shot timer calls refresh, whose return value sets the next
 * delay: 1 second after a pass that found indexing under way, 15 otherwise. refresh fills mTile,
 * which publish turns into an icon and a D-Bus signal, while a second timer moves the stripes of
 * an indeterminate bar between passes. The same pass creates, updates or withdraws a non-modal
 * advice alert when the estimate stays long.
 */
#include "shell/DockStatus.h"

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDateTime>
#include <QDesktopServices>
#include <QPushButton>
#include <QUrl>

#include "shell/IndexingProgressSource.h"
#include "shell/SupportInfo.h"
#include "toolkit/Alert.h"
#include "toolkit/AlertFixWidth.h"
#include "toolkit/DurationEstimator.h"
#include "toolkit/TextFormat.h"
#include "toolkit/ToolkitStrings.h"
#include "toolkit/UserDefaults.h"

namespace {
QString Faq(const char* english) { return QCoreApplication::translate("FAQ", english); }
constexpr const char* kIgnoreAlerts = "ignoreAlertsDict";
constexpr const char* kAdviceKey = "Do's and don'ts FAQ";

// Only the presence of the key counts, not its value; without a stored dictionary the advice is
// not silenced.
bool AdviceSilenced() {
  const auto ignored = UserDefaults::standardUserDefaults().dictionaryForKey(kIgnoreAlerts);
  return ignored && ignored->count(kAdviceKey);
}
}  // namespace

DockStatus::DockStatus(IndexingProgressSource* source, QObject* parent)
    : QObject(parent), mSource(source ? *source : IndexingProgressSource::engine()),
      mBaseIcon(QApplication::windowIcon()) {
  mTimer.setSingleShot(true);
  connect(&mTimer, &QTimer::timeout, this, &DockStatus::timer);
  mTimer.start(100);
  mSpinTimer.setInterval(100);
  connect(&mSpinTimer, &QTimer::timeout, this, [this] {
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    mTile.spin = DockTileImage::nextSpin(mTile.spin, (now - mLastSpinMs) / 1000.0);
    mLastSpinMs = now;
    QApplication::setWindowIcon(QIcon(QPixmap::fromImage(tileImage())));
  });
}

DockStatus::~DockStatus() {
  if (mAdvice) delete mAdvice;
  if (mTile.progressVisible) {
    mTile.progressVisible = false;
    // Sends a last update without a bar, or the launcher could go on showing one after this object
    // is gone.
    publish();
  }
  // Has to follow publish, which itself sets the drawn tile as the window icon.
  QApplication::setWindowIcon(mBaseIcon);
}

Alert* DockStatus::adviceAlert() const { return mAdvice.data(); }

void DockStatus::timer() {
  const double delay = refresh(QDateTime::currentSecsSinceEpoch());
  mTimer.start(int(delay * 1000));
}

// Takes now in seconds and returns the seconds to wait before the next call. Without a reading it
// leaves early, so the tile and the alert keep their last state.
double DockStatus::refresh(qint64 now) {
  QVIndexingProgress progress;
  if (!mSource.read(progress)) return 15.0;

  // The estimate must stay at kLongEstimate or above for kLongFor seconds before the alert is
  // made: the first long reading stores now, a shorter one clears it to 0. If kLongFor were 60, a
  // first long reading at 1000 would allow the alert from 1060 on.
  if (!mProposeDosAndDontsAlreadyShown && !mAdvice) {
    if (progress.remainingSeconds < kLongEstimate) {
      mIndexSeemsLongToRebuildSince = 0;
    } else if (mIndexSeemsLongToRebuildSince == 0) {
      mIndexSeemsLongToRebuildSince = now;
    } else if (now - mIndexSeemsLongToRebuildSince >= kLongFor && !AdviceSilenced()) {
      showAdvice(progress.remainingSeconds);
    }
  }
  if (mAdvice) {
    if (progress.state <= 100) {
      // This call sets the already-shown flag to true, so the reset below has to come after it.
      dosAndDontsContinue();
      mProposeDosAndDontsAlreadyShown = false;  // a later long indexing may bring it again
    } else {
      mAdvice->setMessageText(TextFormat::fill(Faq("Your index seems quite slow to build (current estimation: %@ remaining)"),
                                               {DurationEstimator::stringForDuration(progress.remainingSeconds)}));
      // The text is renewed on each pass, but layout and activation happen only while the alert is
      // hidden; otherwise it would grab the focus every second.
      if (!mAdvice->isVisible()) {
        mAdvice->layoutAlert();
        AlertFixWidth::fixWidth(*mAdvice);
        mAdvice->show();
        mAdvice->raise();
        mAdvice->activateWindow();
      }
    }
  }

  double delay = 15.0;
  if (progress.state <= 100) {
    mTile.progressVisible = false;
    setIndeterminate(false);
  } else {
    // Counts that give no usable fraction, such as a total of 0 or done above total, get the
    // striped bar instead.
    if (progress.total > 0 && progress.done <= progress.total) {
      mTile.maxValue = progress.total;
      mTile.value = progress.done;
      setIndeterminate(false);
    } else {
      setIndeterminate(true);
    }
    mTile.progressVisible = true;
    delay = 1.0;
  }
  publish();
  emit refreshed();
  return delay;
}

void DockStatus::setIndeterminate(bool indeterminate) {
  mTile.indeterminate = indeterminate;
  if (indeterminate && mTile.progressVisible) {
    // The clock is reset only when the timer was idle, so the first tick does not count the pause
    // before it and a running animation is not disturbed.
    if (!mSpinTimer.isActive()) {
      mLastSpinMs = QDateTime::currentMSecsSinceEpoch();
      mSpinTimer.start();
    }
  } else {
    mSpinTimer.stop();
  }
}

void DockStatus::publish() {
  QVariantMap properties;
  properties["progress-visible"] = mTile.progressVisible;
  // With value 50 of maxValue 200 the launcher gets progress 0.25 and count 150; a hidden or
  // indeterminate bar gives 0 for both, which hides the count too.
  properties["progress"] = mTile.progressVisible && !mTile.indeterminate && mTile.maxValue > 0
                               ? mTile.value / mTile.maxValue
                               : 0.0;
  const qint64 left = mTile.progressVisible && !mTile.indeterminate ? qint64(mTile.maxValue - mTile.value) : 0;
  properties["count"] = left;
  properties["count-visible"] = left > 0;
  QApplication::setWindowIcon(QIcon(QPixmap::fromImage(tileImage())));
  // The icon is set on each call, but the bus signal goes out only when a property differs from
  // those last sent.
  if (properties == mLastLauncher) return;
  mLastLauncher = properties;
  QDBusMessage signal = QDBusMessage::createSignal(kLauncherEntryPath, "com.canonical.Unity.LauncherEntry", "Update");
  signal << QString(kApplicationUri) << properties;
  QDBusConnection::sessionBus().send(signal);
}

void DockStatus::showAdvice(int remainingSeconds) {
  auto alert = AlertFixWidth::alertWithMessage(QString(), Faq("Please read our FAQ section “Indexing Large Amounts of Data”."),
                                               Faq("Read FAQ"), LocalizableTr::tr("Continue"), QString());
  mAdvice = alert.release();
  mAdvice->setObjectName("dosAndDontsAlert");
  mAdvice->setModal(false);
  mAdvice->setShowsSuppressionButton(true);
  mAdvice->setCancelButton(mAdvice->buttons().value(1));
  connect(mAdvice, &QDialog::finished, this, [this](int code) {
    if (code == Alert::FirstButton) {
      dosAndDontsShow();
    } else {
      dosAndDontsContinue();
    }
  });
  (void)remainingSeconds;  // the message is set by the refresh that shows it
}

void DockStatus::dosAndDontsShow() {
  dosAndDontsContinue();
  QDesktopServices::openUrl(QUrl(SupportInfo::settingsString("Do's and don'ts FAQ URL")));
}

// Ends the alert for both buttons and for refresh, so a ticked suppression box is stored in each
// case. The early return makes a second call harmless.
void DockStatus::dosAndDontsContinue() {
  if (!mAdvice) return;
  if (mAdvice->suppressionButton() && mAdvice->suppressionButton()->isChecked()) {
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    // Starts from the stored dictionary so that entries for other alerts survive the write.
    CPropertyList::Dictionary ignored = defaults.dictionaryForKey(kIgnoreAlerts).value_or(CPropertyList::Dictionary());
    ignored[kAdviceKey] = CPropertyList::Integer(1001);
    defaults.setObject(kIgnoreAlerts, CPropertyList::MakeDictionary(std::move(ignored)));
  }
  Alert* alert = mAdvice;
  mAdvice = nullptr;
  // Cut off first so that hiding cannot lead back here through finished. Deletion is deferred
  // because this may be running inside the alert's own signal.
  alert->disconnect(this);
  alert->hide();
  alert->deleteLater();
  mProposeDosAndDontsAlreadyShown = true;
}
