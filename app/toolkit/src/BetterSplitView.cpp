/*
 * A splitter that lets its priority delegate share out length on every resize and keeps the pane
 * lengths in the user defaults. Positions and stored lengths that arrive before the view is laid
 * out wait in mPendingPositions and mPendingRestore until a resize can apply them, and placed
 * positions win. applyLengths hands lengths to QSplitter and refreshes mLastLengths, the base for
 * the next resize. Changes are saved half a second after the last one.
 */
#include "toolkit/BetterSplitView.h"

#include <QMouseEvent>
#include <QResizeEvent>
#include <QSplitterHandle>
#include <algorithm>
#include <cmath>

#include "toolkit/UserDefaults.h"

// A divider that stays within the panes' minimum lengths.
class BetterSplitViewHandle : public QSplitterHandle {
public:
  BetterSplitViewHandle(Qt::Orientation orientation, BetterSplitView* parent)
      : QSplitterHandle(orientation, parent), mView(parent) {}

protected:
  int pick(const QPoint& p) const { return orientation() == Qt::Horizontal ? p.x() : p.y(); }
  void mousePressEvent(QMouseEvent* event) override {
    // Where the handle was gripped; taking it off during the drag keeps the divider from jumping
    // to the pointer.
    if (event->button() == Qt::LeftButton) mOffset = pick(event->position().toPoint());
    QSplitterHandle::mousePressEvent(event);
  }
  void mouseMoveEvent(QMouseEvent* event) override {
    if (!(event->buttons() & Qt::LeftButton)) return;
    // QSplitter counts a hidden handle 0 before the first pane, so the handle between panes 0 and
    // 1 has index 1 and is divider 0.
    const int divider = mView->indexOf(this) - 1;  // the handle after pane `divider`
    if (divider < 0) return;
    double pos = pick(mView->mapFromGlobal(event->globalPosition().toPoint())) - mOffset;
    std::vector<double> positions, lengths;
    for (int i = 0; i < mView->count(); ++i) {
      const QRect g = mView->widget(i)->geometry();
      positions.push_back(orientation() == Qt::Horizontal ? g.x() : g.y());
      lengths.push_back(mView->widget(i)->isHidden() ? 0 : (orientation() == Qt::Horizontal ? g.width() : g.height()));
    }
    const PrioritySplitViewDelegate& d = mView->mPriorityDelegate;
    pos = std::max(pos, d.constrainMinCoordinate(positions, lengths, divider));
    // Applied last, so the upper limit wins if the two limits cross.
    pos = std::min(pos, d.constrainMaxCoordinate(positions, lengths, divider));
    // This emits splitterMoved, through which the new lengths are recorded and the save is
    // scheduled.
    moveSplitter(int(std::lround(pos)));
  }

private:
  BetterSplitView* mView;
  int mOffset = 0;
};

BetterSplitView::BetterSplitView(Qt::Orientation orientation, QWidget* parent) : QSplitter(orientation, parent) {
  setChildrenCollapsible(false);
  mSaveTimer.setSingleShot(true);
  connect(&mSaveTimer, &QTimer::timeout, this, &BetterSplitView::savePositions);
  connect(this, &QSplitter::splitterMoved, this, [this] {
    mLastLengths = paneLengths();
    // Each start of the single-shot timer begins the wait anew, so a drag causes one write after
    // it ends.
    mSaveTimer.start(500);
    Q_EMIT panesResized();
  });
}

BetterSplitView::~BetterSplitView() {
  // A save still waiting is done now, or the last move would be lost.
  if (mSaveTimer.isActive()) savePositions();
}

QSplitterHandle* BetterSplitView::createHandle() { return new BetterSplitViewHandle(orientation(), this); }

int BetterSplitView::axisLength() const { return orientation() == Qt::Horizontal ? width() : height(); }

std::vector<double> BetterSplitView::paneLengths() const {
  std::vector<double> lengths;
  for (int size : sizes()) lengths.push_back(size);
  return lengths;
}

// Looks at the first two panes only, so paneCollapsed and paneExpanded are emitted for no others.
std::vector<bool> BetterSplitView::collapsedPanes() const {
  std::vector<bool> collapsed;
  const QList<int> s = sizes();
  for (int i = 0; i < std::min<qsizetype>(2, s.size()); ++i) collapsed.push_back(s[i] == 0);
  return collapsed;
}

// Needs the state taken before the change: from {false, false} to {true, false} it emits
// paneCollapsed(0).
void BetterSplitView::noteCollapseChanges(const std::vector<bool>& before) {
  const std::vector<bool> after = collapsedPanes();
  for (size_t i = 0; i < std::min(before.size(), after.size()); ++i) {
    if (!before[i] && after[i]) Q_EMIT paneCollapsed(int(i));
    if (before[i] && !after[i]) Q_EMIT paneExpanded(int(i));
  }
}

void BetterSplitView::applyLengths(const std::vector<double>& lengths, int collapsedIndex) {
  // Must come before setSizes, which gives a pane that may not collapse its minimum size instead
  // of 0.
  for (int i = 0; i < count(); ++i) setCollapsible(i, mPriorityDelegate.canCollapse(i));
  QList<int> ints;
  for (double length : lengths) ints << std::max(0, int(std::lround(length)));
  if (collapsedIndex >= 0 && collapsedIndex < ints.size()) ints[collapsedIndex] = 0;
  setSizes(ints);
  // Read back, because QSplitter may have adjusted the lengths it was given.
  mLastLengths = paneLengths();
}

// The first case that applies wins: waiting positions, then stored lengths, then an ordinary
// change of length. Otherwise, as at the first layout, QSplitter's own sizes become the base.
void BetterSplitView::resizeEvent(QResizeEvent* event) {
  const std::vector<bool> before = collapsedPanes();
  const int oldLength = orientation() == Qt::Horizontal ? event->oldSize().width() : event->oldSize().height();
  QSplitter::resizeEvent(event);
  const int newLength = axisLength();
  if (!mPendingPositions.empty() && laidOut()) {
    applyPendingPositions();  // the dividers placed for this first layout stay where they were put
  } else if (!mPendingRestore.empty() && newLength > 0) {
    std::vector<double> stored = std::move(mPendingRestore);
    // A moved-from vector has no guaranteed content, and savePositions relies on this one being
    // empty once it is applied.
    mPendingRestore.clear();
    int collapsed = -1;
    // Lengths stored for a total of 800 in a view now 1000 long are passed on with 200 more to
    // share out.
    const auto lengths = mPriorityDelegate.resizeSubviews(stored, newLength - mPendingRestoreTotal, &collapsed, nullptr);
    applyLengths(lengths, collapsed);
  } else if (oldLength > 0 && mLastLengths.size() == size_t(count()) && newLength != oldLength) {
    int collapsed = -1;
    double shortfall = 0;
    // Starts from the recorded lengths, since QSplitter has already spread the change over sizes()
    // in its own way.
    const auto lengths = mPriorityDelegate.resizeSubviews(mLastLengths, newLength - oldLength, &collapsed, &shortfall);
    if (shortfall != 0)
      qWarning("Split view %p resized smaller than minimum %s of %f", static_cast<void*>(this),
               orientation() == Qt::Horizontal ? "width" : "height", newLength - shortfall);
    applyLengths(lengths, collapsed);
  } else {
    mLastLengths = paneLengths();
  }
  noteCollapseChanges(before);
  if (!mAutosaveName.isNull()) mSaveTimer.start(500);
  Q_EMIT panesResized();
}

bool BetterSplitView::laidOut() const { return isVisible() && axisLength() > 0; }

void BetterSplitView::setPosition(double position, int index) {
  if (index < 0 || index + 1 >= count()) return;
  // A later position for the same divider replaces the waiting one and goes to the end of the
  // queue.
  std::erase_if(mPendingPositions, [index](const std::pair<int, double>& p) { return p.first == index; });
  mPendingPositions.emplace_back(index, position);
  if (laidOut()) {
    applyPendingPositions();
    Q_EMIT panesResized();
  }
}

void BetterSplitView::applyPendingPositions() {
  std::vector<double> lengths = paneLengths();
  for (const auto& [index, position] : mPendingPositions) {
    if (index + 1 >= int(lengths.size())) continue;
    double start = 0;
    // The handle is counted only after panes that have a length. With lengths 200, 300, 400 and a
    // handle of 5, pane 1 starts at 205; position 405 for divider 1 makes it 200 long and leaves
    // 500 of the shared 700 for pane 2.
    for (int i = 0; i < index; ++i) start += lengths[size_t(i)] + (lengths[size_t(i)] > 0 ? handleWidth() : 0);
    const double both = lengths[size_t(index)] + lengths[size_t(index) + 1];
    // A hidden pane beside the divider has no length to share: the other keeps all.
    if (widget(index)->isHidden() || widget(index + 1)->isHidden()) continue;
    double first = std::clamp(position - start, 0.0, both);
    const double lowest = mPriorityDelegate.minimumLengthForViewAtIndex(index);
    const double highest = both - mPriorityDelegate.minimumLengthForViewAtIndex(index + 1);
    if (lowest <= highest) first = std::clamp(first, lowest, highest);  // else the view is too short for both
    // Written into the working list, so the next waiting position is measured from the new
    // lengths.
    lengths[size_t(index)] = first;
    lengths[size_t(index) + 1] = both - first;
  }
  mPendingPositions.clear();
  mPendingRestore.clear();  // a position placed by the program wins over the stored one
  applyLengths(lengths, -1);
}

void BetterSplitView::setBetterAutosaveName(const QString& name) {
  const bool first = mAutosaveName.isNull();
  mAutosaveName = name;
  // Only the first name restores lengths; a later one just changes the key that saves go to.
  if (!first) return;
  const auto stored = UserDefaults::standardUserDefaults().arrayForKey(defaultsKey(name));
  // savePositions writes the total followed by one length per pane, so two panes need three
  // values.
  if (!stored || stored->size() != size_t(count()) + 1) return;  // none, or made for other panes
  std::vector<double> values;
  for (const CPropertyList& value : *stored) {
    const auto number = value.AsReal();
    // One bad value rejects the whole record; nothing has been taken over at this point.
    if (!number || !std::isfinite(*number) || *number < 0) return;
    values.push_back(*number);
  }
  mPendingRestoreTotal = values.front();
  mPendingRestore.assign(values.begin() + 1, values.end());
  // A view already on screen may get no further resize, so the lengths are applied now.
  if (axisLength() > 0 && isVisible()) {
    std::vector<double> pending = std::move(mPendingRestore);
    mPendingRestore.clear();
    int collapsed = -1;
    applyLengths(mPriorityDelegate.resizeSubviews(pending, axisLength() - mPendingRestoreTotal, &collapsed, nullptr),
                 collapsed);
  }
}

void BetterSplitView::savePositions() {
  mSaveTimer.stop();
  // Stored lengths still waiting block the save, or the sizes before the restore would overwrite
  // them.
  if (mAutosaveName.isNull() || !mPendingRestore.empty() || axisLength() <= 0) return;
  CPropertyList::Array array{CPropertyList::Real(axisLength())};
  for (int size : sizes()) array.push_back(CPropertyList::Real(size));
  UserDefaults::standardUserDefaults().setObject(defaultsKey(mAutosaveName), CPropertyList::MakeArray(std::move(array)));
}
