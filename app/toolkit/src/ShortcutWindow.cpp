/*
 * A top-level window that offers Ctrl and Meta key combinations to takeKeyEquivalent ahead of
 * shortcuts, and has unrelated popovers closed on a mouse press.
 */
#include "toolkit/ShortcutWindow.h"

#include <QKeyEvent>
#include <QMouseEvent>

#include "toolkit/TagPopoverCloser.h"

ShortcutWindow::ShortcutWindow(QWidget* parent) : QWidget(parent, Qt::Window) {}

bool ShortcutWindow::event(QEvent* event) {
  if (event->type() == QEvent::ShortcutOverride) {
    auto* key = static_cast<QKeyEvent*>(event);
    if ((key->modifiers() & (Qt::ControlModifier | Qt::MetaModifier)) && takeKeyEquivalent(key)) {
      // Accepting the override tells Qt not to trigger a shortcut for this key.
      event->accept();
      return true;
    }
  }
  if (event->type() == QEvent::MouseButtonPress) TagPopoverCloser::closePopoversNotRelatedToPress(this);
  return QWidget::event(event);
}
