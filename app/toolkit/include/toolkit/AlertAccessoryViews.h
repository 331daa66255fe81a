// AlertAccessoryViews: alerts with an accessory widget, and the do-not-show-again alert
// whose answers live in the user default "ignoreAlertsDict" (signature → button code).
// Every result is an Alert code (1000, 1001, 1002). Main thread only.
#pragma once

#include <QString>

#include "toolkit/AlertDetails.h"

class QWidget;

class AlertAccessoryViews {
public:
  static constexpr const char* kIgnoreAlertsKey = "ignoreAlertsDict";

  // A warning alert with the accessory widget (kept by the alert), focus given to
  // `firstResponder` when not null. Null second or third titles leave those buttons out.
  static int runAlertPanel(const QString& title, const QString& details, const QString& defaultButton,
                           const QString& second = QString(), const QString& third = QString(),
                           QWidget* accessoryView = nullptr, QWidget* firstResponder = nullptr);

  // The do-not-show-again alert. A number stored under the signature in "ignoreAlertsDict"
  // is answered at once without showing anything. Otherwise the alert runs with the check
  // box (titled `suppress` when not empty); when the box is ticked and the pressed button
  // qualifies (`onlyForButton` negative, or equal to the code), the code is stored under
  // the signature. A null signature stands for "<title> | <details as plain text>".
  static int runIgnorableAlertPanel(const QString& title, const AlertDetails& details,
                                    const QString& defaultButton, const QString& second,
                                    const QString& third, const QString& suppress,
                                    int onlyForButton = -1, const QString& signature = QString());

  // The signature of a do-not-show-again alert without one of its own.
  static QString defaultSignature(const QString& title, const AlertDetails& details);
};
