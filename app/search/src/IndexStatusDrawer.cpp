/*
 * Slides the index status panel in and out at the bottom of the categories view and gives the
 * scroll view above it the remaining height. Each placement goes through animationProgressValue,
 * which takes a fraction from 0 (hidden) to 1 (fully shown): toggle feeds it from an animation,
 * adjust with one of the two ends. A resize of the categories view or a new status height places
 * the panel again, but not during a slide. The constructor places nothing itself.
 */
#include "search/IndexStatusDrawer.h"

#include <QEvent>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <QWidget>
#include <algorithm>
#include <cmath>

#include "search/IndexStatus.h"
#include "toolkit/UserDefaults.h"

namespace {
constexpr int kAnimationMs = 300;
}  // namespace

IndexStatusDrawer::IndexStatusDrawer(IndexStatus* status, QWidget* categoriesView, QWidget* categoriesScrollView,
                                     QObject* parent)
    : QObject(parent), mStatus(status), mCategoriesView(categoriesView), mCategoriesScrollView(categoriesScrollView) {
  const UserDefaults& defaults = UserDefaults::standardUserDefaults();
  // A missing key counts as visible, so the panel shows until the user has hidden it.
  mVisible = !defaults.objectForKey("browserLayoutIndexStatusVisible") ||
             defaults.boolForKey("browserLayoutIndexStatusVisible");
  mBox = new QWidget;
  mBox->setObjectName("statusBox");
  auto* layout = new QVBoxLayout(mBox);
  layout->setContentsMargins(0, 1, 0, 1);
  layout->setSpacing(0);
  layout->addWidget(mStatus);
  mCategoriesView->installEventFilter(this);
  // New figures may need another number of lines: the panel is placed again (unless it slides).
  connect(mStatus, &IndexStatus::heightChanged, this, &IndexStatusDrawer::adjustUnlessSliding);
}

IndexStatusDrawer::~IndexStatusDrawer() {
  // The box has no parent while the panel is hidden.
  if (mBox && !mBox->parent()) delete mBox;
}

void IndexStatusDrawer::toggle() {
  mVisible = !mVisible;
  UserDefaults::standardUserDefaults().setBool("browserLayoutIndexStatusVisible", mVisible);
  // Two running animations would fight over the same geometry.
  if (mAnimation) mAnimation->stop();
  auto* animation = new QVariantAnimation(this);
  animation->setDuration(kAnimationMs);
  animation->setEasingCurve(QEasingCurve::InOutQuad);
  animation->setStartValue(mVisible ? 0.0 : 1.0);
  animation->setEndValue(mVisible ? 1.0 : 0.0);
  connect(animation, &QVariantAnimation::valueChanged, this,
          [this](const QVariant& value) { animationProgressValue(value.toDouble()); });
  mAnimation = animation;
  animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void IndexStatusDrawer::adjust() { animationProgressValue(mVisible ? 1.0 : 0.0); }

void IndexStatusDrawer::adjustUnlessSliding() {
  if (!mAnimation || mAnimation->state() != QAbstractAnimation::Running) adjust();
}

void IndexStatusDrawer::animationProgressValue(double p) {
  const int viewHeight = mCategoriesView->height();
  // Rounded to the nearest pixel: a full height of 41 at p = 0.5 gives 21. heightForWidth may
  // answer -1, hence the floor of 0.
  if (p > 0) {
    // As tall as its figures need at the sidebar's width: they wrap there, never cut.
    const int full = std::max(mStatus->heightForWidth(mCategoriesView->width()), 0);
    const int h = int(std::floor(p * full + 0.5));
    // setParent hides a widget, so show must follow it; later steps of a slide skip both.
    if (mBox->parent() != mCategoriesView) {
      mBox->setParent(mCategoriesView);
      mBox->show();
    }
    mBox->raise();
    // The 2 extra pixels hold the layout's top and bottom margins. With a view 600 high and h =
    // 20, the box starts at 578 and the scroll view ends at 580, so they overlap and the box has
    // to be raised.
    mBox->setGeometry(0, viewHeight - (h + 2), mCategoriesView->width(), h + 2);
    mCategoriesScrollView->setGeometry(0, 0, mCategoriesView->width(), std::max(0, viewHeight - h));
  } else {
    // Without a parent the box no longer counts as placed, and the destructor has to delete it.
    if (mBox->parent()) {
      mBox->hide();
      mBox->setParent(nullptr);
    }
    mCategoriesScrollView->setGeometry(0, 0, mCategoriesView->width(), viewHeight + 1);
  }
  mCategoriesView->update();
}

bool IndexStatusDrawer::isPlaced() const { return mBox && mBox->parent() == mCategoriesView; }

int IndexStatusDrawer::boxHeight() const { return isPlaced() ? mBox->height() : 0; }

bool IndexStatusDrawer::eventFilter(QObject* watched, QEvent* event) {
  if (watched == mCategoriesView && event->type() == QEvent::Resize) adjustUnlessSliding();
  return QObject::eventFilter(watched, event);
}
