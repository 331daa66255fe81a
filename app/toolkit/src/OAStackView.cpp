/*
 * Stacks the widgets supplied by a data source from top to bottom at full width. Loading takes the
 * list, adopts new widgets and releases dropped ones; layout then places them, giving spare height
 * to the first one that asks to expand. Layout reads each other widget's current height, so
 * subviewSizeChanged must be called after changing one.
 */
#include "toolkit/OAStackView.h"

#include <QChildEvent>
#include <QResizeEvent>

namespace {
const char* const kDirectAddRefusal =
    "Do not add views directly to a OAStackView -- use the dataSource";

bool AsksForFlexibleHeight(const QWidget* view) {
  return view->sizePolicy().verticalPolicy() & QSizePolicy::ExpandFlag;
}
}  // namespace

OAStackView::OAStackView(QWidget* parent) : QWidget(parent) {}

void OAStackView::setDataSource(OAStackViewDataSource* dataSource) {
  mDataSource = dataSource;
  loadSubviews();
  layoutSubviews();
}

void OAStackView::reloadSubviews() {
  loadSubviews();
  layoutSubviews();
  update();
}

void OAStackView::subviewSizeChanged() {
  layoutSubviews();
  update();
}

void OAStackView::setLayoutEnabled(bool enabled, bool display) {
  mLayoutEnabled = enabled;
  // Layout requests made while disabled are dropped, so enabling catches up with one pass.
  if (enabled) layoutSubviews();
  if (display) update();
}

QList<QWidget*> OAStackView::subviews() const {
  QList<QWidget*> views;
  for (const auto& view : mViews)
    if (view) views.append(view);
  return views;
}

void OAStackView::addSubview(QWidget*) { qWarning("%s", kDirectAddRefusal); }

OAStackView* OAStackView::enclosingStackView(const QWidget* view) {
  for (QWidget* p = view ? view->parentWidget() : nullptr; p; p = p->parentWidget())
    if (auto* stack = qobject_cast<OAStackView*>(p)) return stack;
  return nullptr;
}

void OAStackView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  layoutSubviews();
}

void OAStackView::childEvent(QChildEvent* event) {
  // A widget parented to the stack by other code is not laid out: say so once, when it arrives.
  if (event->added() && !mLoading && event->child()->isWidgetType())
    qWarning("%s", kDirectAddRefusal);
  QWidget::childEvent(event);
}

void OAStackView::loadSubviews() {
  mStretchyView = nullptr;
  const QList<QWidget*> next = mDataSource ? mDataSource->subviewsForStackView(this) : QList<QWidget*>{};
  // Silences the childEvent warning while the stack adopts its own widgets.
  mLoading = true;
  for (qsizetype i = mViews.size() - 1; i >= 0; --i) {
    QWidget* old = mViews[i];
    if (old && !next.contains(old)) {
      old->hide();
      // The widget is detached, not deleted, so the stack no longer owns it.
      old->setParent(nullptr);
    }
  }
  mViews.clear();
  for (QWidget* view : next) {
    // The first expanding view wins; later ones keep their own height.
    if (!mStretchyView && AsksForFlexibleHeight(view)) mStretchyView = view;
    if (view->parentWidget() != this) view->setParent(this);
    view->show();
    mViews.append(view);
  }
  mLoading = false;
}

void OAStackView::layoutSubviews() {
  if (!mLayoutEnabled) return;
  const QList<QWidget*> views = subviews();
  int others = 0;
  for (QWidget* view : views)
    if (view != mStretchyView) others += view->height();
  // In a stack 300 high with other views of 80 and 40, the stretchy view gets 180; when the others
  // overflow it gets 0.
  const int stretchyHeight = std::max(0, height() - others);
  int freeBottom = height();
  // Fills from the bottom up, so without a stretchy view the free space stays above the first
  // widget.
  for (qsizetype i = views.size() - 1; i >= 0; --i) {
    QWidget* view = views[i];
    const int h = view == mStretchyView ? stretchyHeight : view->height();
    view->setGeometry(0, freeBottom - h, width(), h);
    freeBottom -= h;
  }
  Q_EMIT didLayoutSubviews();
}
