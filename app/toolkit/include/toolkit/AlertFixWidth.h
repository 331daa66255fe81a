// AlertFixWidth: building alerts from a message, an informative text and up to three button
// titles; the destructive mark of the next alert; button shortcuts; and the width fix that
// every alert gets before it runs (an alert whose informative text would be taller than
// half the screen is widened, twice or four times its text width less 40 pixels, instead of
// being squeezed). Main thread only.
#pragma once

#include <QString>
#include <memory>

class Alert;

class AlertFixWidth {
public:
  // The number (1, 2 or 3) of the button to mark destructive in the next alert built by
  // alertWithMessage; -1 for none. Every alertWithMessage consumes it.
  static void setDestructiveActionButtonNumber(int number);
  static int destructiveActionButtonNumber();

  // A new alert: the message, the informative text unless null, and the buttons: none when
  // the first title is empty, the second when not null, the third when the second and the
  // third are not null. Caller owns the result.
  static std::unique_ptr<Alert> alertWithMessage(const QString& message, const QString& info,
                                                 const QString& first, const QString& second,
                                                 const QString& third);
  // Builds such an alert and runs it: 1000, 1001 or 1002.
  static int runModalAlertWithMessage(const QString& message, const QString& info, const QString& first,
                                      const QString& second, const QString& third);

  // Every button without a shortcut gets Ctrl + the lower-case first letter of its title.
  static void setButtonShortcutsFromTitles(Alert& alert);
  // Return presses the default button, Escape the cancel one (codes 1000 + index); with
  // `otherShortcutsFromTitles` the other buttons get Ctrl + first letter.
  static void setDefaultButton(Alert& alert, int defaultCode, int cancelCode, bool otherShortcutsFromTitles);

  // The width fix; an alert with an accessory view is left alone.
  static void fixWidth(Alert& alert);
  static void fixWidth(Alert& alert, bool wide);
};
