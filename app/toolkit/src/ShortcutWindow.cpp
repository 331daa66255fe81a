#include "toolkit/ShortcutWindow.h"

#include <QKeyEvent>
#include <QMouseEvent>

#include "toolkit/TagsTokenField.h"

ShortcutWindow::ShortcutWindow(QWidget* parent) : QWidget(parent, Qt::Window) {}

bool ShortcutWindow::event(QEvent* event) {
  if (event->type() == QEvent::ShortcutOverride && mHandler) {
    auto* key = static_cast<QKeyEvent*>(event);
    if ((key->modifiers() & (Qt::ControlModifier | Qt::MetaModifier)) && mHandler(key)) {
      event->accept();
      return true;
    }
  }
  if (event->type() == QEvent::MouseButtonPress) TagsTokenField::closePopoversNotRelatedToPress(this);
  return QWidget::event(event);
}
