/*
 * Shows a modal alert with up to three buttons and reduces the answer to 1, 0 or -1 for the first,
 * second or any other button. The critical variant marks button 1 as destructive, then takes the
 * same path with the critical style.
 */
#include "toolkit/ToolkitStrings.h"
#include "shell/ShellAlerts.h"

#include <QCoreApplication>
#include <QPushButton>

#include "toolkit/AlertFixWidth.h"

int RunAlertPanelWithStyleAndDefaultButton(Alert::Style style, const QString& title,
                                           const QString& details, const QString& first,
                                           const QString& second, const QString& third,
                                           int defaultButton) {
  // The details are shown as they are, never used as a format.
  std::unique_ptr<Alert> alert = AlertFixWidth::alertWithMessage(
      title, details, first, second.isEmpty() ? QString() : second,
      second.isEmpty() || third.isEmpty() ? QString() : third);
  alert->setAlertStyle(style);
  const int count = int(alert->buttons().size());
  int defaultCode = Alert::FirstButton;
  // A default that names a missing button falls back to the first one: -1 with only two buttons
  // leaves FirstButton.
  if (defaultButton == 0 && count > 1) defaultCode = Alert::SecondButton;
  if (defaultButton == -1 && count > 2) defaultCode = Alert::ThirdButton;
  int cancelCode = -1;
  for (int i = 0; i < count; ++i) {
    // The cancel button is recognised by its translated title alone, so a caller must pass this
    // same string; without a match the code stays -1.
    if (alert->buttons()[i]->text() == LocalizableTr::tr("Cancel")) {
      cancelCode = Alert::codeForButton(i);
    }
  }
  AlertFixWidth::setDefaultButton(*alert, defaultCode, cancelCode, false);
  switch (alert->runModal()) {
    case Alert::FirstButton:
      return 1;
    case Alert::SecondButton:
      return 0;
    default:
      return -1;
  }
}

int RunCriticalAlertPanel(const QString& title, const QString& details, const QString& first,
                          const QString& second, const QString& third, int defaultButton) {
  AlertFixWidth::setDestructiveActionButtonNumber(1);
  return RunAlertPanelWithStyleAndDefaultButton(Alert::CriticalStyle, title, details, first,
                                                second, third, defaultButton);
}
