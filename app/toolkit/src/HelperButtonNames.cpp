/*
 * An application-wide event filter that gives accessible names to tool buttons Qt creates itself.
 * It acts when a button is polished, leaves existing names alone and returns false throughout, so
 * the event still reaches its target.
 */
#include "toolkit/HelperButtonNames.h"

#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QLineEdit>
#include <QToolButton>

namespace {
QString Tr(const char* english) { return QCoreApplication::translate("Toolbar", english); }
}  // namespace

void HelperButtonNames::install(QObject* application) {
  // The application is the filter's parent and deletes it.
  application->installEventFilter(new HelperButtonNames(application));
}

bool HelperButtonNames::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::Polish) return false;
  auto* button = qobject_cast<QToolButton*>(watched);
  if (!button || !button->accessibleName().isEmpty()) return false;
  if (button->objectName() == QLatin1String("qt_toolbar_ext_button")) button->setAccessibleName(Tr("More Items"));
  else if (qobject_cast<QLineEdit*>(button->parentWidget()) && button->defaultAction() &&
           button->defaultAction()->objectName() == QLatin1String("_q_qlineeditclearaction"))
    button->setAccessibleName(Tr("Clear"));
  return false;
}
