/*
 * Closes tag popovers when the user presses a mouse button elsewhere in the same window. Fields
 * register a controller when its popover opens and remove it when it closes, and an
 * application-wide event filter checks presses against that shared list. For a press outside the
 * field, the pending token is committed, the popover is hidden and focus moves on to the next
 * usable widget.
 */
#include "toolkit/TagPopoverCloser.h"

#include <QApplication>
#include <QList>
#include <QMouseEvent>
#include <QPointer>

#include "toolkit/TagsPopoverController.h"
#include "toolkit/TagsTokenField.h"

namespace {
// The QPointer entries become null when a controller is destroyed, so a stale entry can be skipped
// instead of dereferenced.
QList<QPointer<TagsPopoverController>>& OpenControllers() {
  static QList<QPointer<TagsPopoverController>> sOpenTagsPopoverControllers;
  return sOpenTagsPopoverControllers;
}

bool IsInside(const QWidget* widget, const QWidget* ancestor) {
  for (const QWidget* w = widget; w; w = w->parentWidget())
    if (w == ancestor) return true;
  return false;
}

// The application-wide watcher of mouse presses.
class PopoverCloser : public QObject {
public:
  using QObject::QObject;
  bool eventFilter(QObject* watched, QEvent* event) override {
    // An application filter also sees events for objects that are not widgets, which the cast
    // below could not handle. Returning false lets the press continue to its target.
    if (event->type() == QEvent::MouseButtonPress && watched->isWidgetType()) {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (mouse->button() == Qt::LeftButton || mouse->button() == Qt::RightButton)
        TagPopoverCloser::closePopoversNotRelatedToPress(static_cast<QWidget*>(watched));
    }
    return false;
  }
};
}  // namespace

void TagPopoverCloser::popoverOpened(TagsPopoverController* controller) { OpenControllers().append(controller); }

void TagPopoverCloser::popoverClosed(TagsPopoverController* controller) { OpenControllers().removeAll(controller); }

void TagPopoverCloser::closePopoversNotRelatedToPress(QWidget* widget) {
  if (!widget) return;
  const auto controllers = OpenControllers();  // hiding changes the list
  for (const QPointer<TagsPopoverController>& controller : controllers) {
    if (!controller) continue;
    TagsTokenField* field = controller->tokenField();
    if (!field || widget->window() != field->window()) continue;
    if (IsInside(widget, field)) continue;
    // Commit comes before hiding because the commit reads the highlighted row from the popover's
    // controller, which the field drops in hidePopover.
    field->commitCurrentToken();
    field->hidePopover();
    // Walks the circular focus chain past the field's own children and past widgets that are
    // hidden, disabled or not reachable by Tab. Coming back to the field ends the search, and
    // focus then stays where it is.
    QWidget* next = field->nextInFocusChain();
    while (next && next != field && (IsInside(next, field) || !(next->focusPolicy() & Qt::TabFocus) ||
                                     !next->isVisibleTo(field->window()) || !next->isEnabled()))
      next = next->nextInFocusChain();
    if (next && next != field && !next->hasFocus()) next->setFocus(Qt::TabFocusReason);
  }
}

void TagPopoverCloser::install(QApplication& app) {
  static PopoverCloser* sCloser = nullptr;
  // A second filter would handle each press twice, so later calls do nothing.
  if (sCloser) return;
  sCloser = new PopoverCloser(&app);
  app.installEventFilter(sCloser);
}
