/*
 * A tab bar whose tabs can be dragged to another bar or out of the window. Pulling a pressed tab
 * far enough above or below the bar turns the bar's own move into a system drag, which carries the
 * tab's model as a number. The receiving bar accepts that number only if it matches a model in an
 * open window, then signals the drop. A drag that nobody accepts is signalled by the source bar as
 * dragged out.
 */
#include "search/SearchTabBar.h"

#include <QCursor>
#include <QDrag>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>

#include "search/SearchTabModel.h"
#include "search/SearchWindow.h"
#include "search/SearchWindowList.h"
#include "toolkit/UserDefaults.h"

namespace {
// How far below or above the bar a tab must be dragged before it leaves it.
constexpr int kTearOffDistance = 20;
}  // namespace

// Also writes to the defaults: a stored width or the "Card" style sets TabFitTotalWidth to false,
// anything else removes it. setWidths() tests only whether that key exists, so this must run first
// for the two to agree.
SearchTabBar::Widths SearchTabBar::widthsFromDefaults(UserDefaults& defaults) {
  Widths w;
  int width = 0;
  if (defaults.objectForKey("TabWidth")) {
    width = std::max(int(defaults.integerForKey("TabWidth")), w.minimum);
    if (width > 0) {
      w.optimum = width;
      // Keeps the maximum from falling below the optimum, so the clamp in tabSizeHint() does not
      // cut a large stored width.
      if (width > w.maximum) w.maximum = width;
    }
  }
  if (defaults.stringForKey("TabStyle") == "Card" || width >= w.minimum) defaults.setBool("TabFitTotalWidth", false);
  else defaults.removeObjectForKey("TabFitTotalWidth");
  return w;
}

// The number is compared with live models and never dereferenced itself. Data that is no number
// reads as 0, which no real model matches, so the result is null.
SearchTabModel* SearchTabBar::draggedModel(const QMimeData* data) {
  if (!data || !data->hasFormat(kTabMimeType)) return nullptr;
  const quintptr pointer = data->data(kTabMimeType).toULongLong();
  // Only a model of a tab that is open now: the data may come from anywhere.
  for (int w = 0; w < SearchWindowList::count(); ++w) {
    SearchWindow* window = SearchWindowList::at(w);
    for (int t = 0; t < window->tabCount(); ++t)
      if (SearchTabModel* model = window->modelAt(t); quintptr(model) == pointer) return model;
  }
  return nullptr;
}

SearchTabBar::SearchTabBar(QWidget* parent) : QTabBar(parent) {
  setObjectName("tabBar");
  setAcceptDrops(true);
  setMovable(true);
  setTabsClosable(true);
  setDocumentMode(true);
  setElideMode(Qt::ElideRight);
  setUsesScrollButtons(true);
}

void SearchTabBar::setWidths(const Widths& widths) {
  mWidths = widths;
  // Tabs stretch over the whole bar only while the key is absent; a stored false counts as present
  // and turns stretching off.
  setExpanding(UserDefaults::standardUserDefaults().objectForKey("TabFitTotalWidth") == std::nullopt);
  updateGeometry();
  update();
}

QSize SearchTabBar::tabSizeHint(int index) const {
  QSize size = QTabBar::tabSizeHint(index);
  // Only the height comes from Qt, so tabs have the same preferred width whatever their title. The
  // clamp needs a minimum no larger than the maximum.
  size.setWidth(std::clamp(mWidths.optimum, mWidths.minimum, mWidths.maximum));
  return size;
}

void SearchTabBar::mousePressEvent(QMouseEvent* event) {
  mPressPosition = event->position().toPoint();
  // Presses with other buttons store -1, which keeps mouseMoveEvent() from starting a drag.
  mPressedIndex = event->button() == Qt::LeftButton ? tabAt(mPressPosition) : -1;
  QTabBar::mousePressEvent(event);
}

void SearchTabBar::mouseMoveEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  if (mPressedIndex >= 0 && (event->buttons() & Qt::LeftButton) &&
      (at.y() < -kTearOffDistance || at.y() > height() + kTearOffDistance)) {
    const int index = mPressedIndex;
    // Reset before the drag starts, so further move events cannot start a second one for the same
    // press.
    mPressedIndex = -1;
    // End the bar's own move of the tab before the drag takes over.
    QMouseEvent release(QEvent::MouseButtonRelease, event->position(), event->globalPosition(), Qt::LeftButton,
                        Qt::NoButton, event->modifiers());
    QTabBar::mouseReleaseEvent(&release);
    startDrag(index);
    return;
  }
  QTabBar::mouseMoveEvent(event);
}

void SearchTabBar::startDrag(int index) {
  auto* window = qobject_cast<SearchWindow*>(this->window());
  SearchTabModel* model = window ? window->modelAt(index) : nullptr;
  if (!model) return;
  auto* data = new QMimeData;
  // The address is meaningful only inside this process, where draggedModel() looks it up again.
  data->setData(kTabMimeType, QByteArray::number(quintptr(model)));
  auto* drag = new QDrag(this);
  drag->setMimeData(data);
  // The picture under the pointer: what the window shows now, scaled down.
  const QPixmap snapshot = window->grab().scaledToWidth(320, Qt::SmoothTransformation);
  drag->setPixmap(snapshot);
  drag->setHotSpot(QPoint(snapshot.width() / 4, 10));
  // exec() returns when the drag has ended. IgnoreAction means no target took the tab, so the
  // pointer's position at that moment goes out with the signal.
  if (drag->exec(Qt::MoveAction) == Qt::IgnoreAction) emit tabDraggedOut(index, QCursor::pos());
}

void SearchTabBar::dragEnterEvent(QDragEnterEvent* event) {
  if (draggedModel(event->mimeData())) event->acceptProposedAction();
  else event->ignore();
}

void SearchTabBar::dragMoveEvent(QDragMoveEvent* event) {
  if (draggedModel(event->mimeData())) event->acceptProposedAction();
  else event->ignore();
}

void SearchTabBar::dropEvent(QDropEvent* event) {
  SearchTabModel* model = draggedModel(event->mimeData());
  if (!model) {
    event->ignore();
    return;
  }
  event->acceptProposedAction();
  // tabAt() gives -1 when the drop lies beside the tabs, so receivers must handle an index that
  // names no tab.
  emit tabDropped(model, tabAt(event->position().toPoint()));
}
