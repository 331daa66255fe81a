// ShellAlerts: the two legacy-style alert runners of the application. Both answer 1 for the
// first button, 0 for the second ("alternate") and -1 for the third ("other"). defaultButton
// picks the button that Return presses by that answer (any other value: the first).
#pragma once

#include <QString>

#include "toolkit/Alert.h"

int RunAlertPanelWithStyleAndDefaultButton(Alert::Style style, const QString& title,
                                           const QString& details, const QString& first,
                                           const QString& second, const QString& third,
                                           int defaultButton);
// Critical style, the first button marked destructive.
int RunCriticalAlertPanel(const QString& title, const QString& details, const QString& first,
                          const QString& second, const QString& third, int defaultButton);
