/*
 * Builds alerts from plain strings, widens those whose informative text would be too tall, and
 * assigns shortcuts, default and cancel buttons. The number of the destructive button is shared
 * state: it is set before an alert is built and used up by alertWithMessage. Alert itself calls
 * fixWidth just before it runs.
 */
#include "toolkit/AlertFixWidth.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QWidget>
#include <algorithm>

#include "toolkit/Alert.h"

namespace {
// Counts from 1, with -1 for none, and holds for the next alert built only.
int sButtonNumberWithDestructiveAction = -1;

// "Delete" gets Ctrl+D; a button that already has a shortcut keeps it.
void ShortcutFromTitle(QPushButton* button) {
  const QString title = button->text();
  if (title.isEmpty() || !button->shortcut().isEmpty()) return;
  button->setShortcut(QKeySequence(QStringLiteral("Ctrl+") + title.left(1).toLower()));
}

// Whether the alert's informative text, at `width`, would be taller than half the screen
// (where a long text would otherwise be put into a scroll view).
bool TextOverflows(const Alert& alert, int width) {
  const QString text = alert.informativeText();
  if (text.isEmpty() || width <= 0) return false;
  const QScreen* screen = QGuiApplication::primaryScreen();
  // On a screen with 1000 usable pixels in height the limit is 500; without a screen it is 400.
  const int maxHeight = screen ? screen->availableGeometry().height() / 2 : 400;
  const QLabel* label = alert.findChild<QLabel*>(QStringLiteral("alertInformative"));
  QFontMetrics metrics(label ? label->font() : alert.font());
  // The rectangle is practically endless downwards, so the width alone decides how the text wraps.
  const QRect box = metrics.boundingRect(QRect(0, 0, width, 1 << 20), Qt::TextWordWrap, text);
  return box.height() > maxHeight;
}
}  // namespace

void AlertFixWidth::setDestructiveActionButtonNumber(int number) { sButtonNumberWithDestructiveAction = number; }
int AlertFixWidth::destructiveActionButtonNumber() { return sButtonNumberWithDestructiveAction; }

std::unique_ptr<Alert> AlertFixWidth::alertWithMessage(const QString& message, const QString& info,
                                                       const QString& first, const QString& second,
                                                       const QString& third) {
  auto alert = std::make_unique<Alert>();
  alert->setMessageText(message);
  if (!info.isNull()) alert->setInformativeText(info);
  // The titles form a chain: an empty first title drops the other two, and a null second drops the
  // third. An alert left without buttons gets its OK from layoutAlert.
  if (!first.isEmpty()) {
    QStringList titles{first};
    if (!second.isNull()) {
      titles << second;
      if (!third.isNull()) titles << third;
    }
    for (const QString& title : titles) {
      QPushButton* button = alert->addButtonWithTitle(title);
      // The count just after adding is the button's number from 1, so a setting of 2 marks the
      // second button.
      if (int(alert->buttons().size()) == sButtonNumberWithDestructiveAction)
        Alert::setHasDestructiveAction(button, true);
    }
  }
  // Reset even when no button matched, or the number would colour a button of a later alert.
  sButtonNumberWithDestructiveAction = -1;
  return alert;
}

int AlertFixWidth::runModalAlertWithMessage(const QString& message, const QString& info, const QString& first,
                                            const QString& second, const QString& third) {
  // The temporary pointer lives to the end of the full expression, so the alert exists until
  // runModal has returned.
  return alertWithMessage(message, info, first, second, third)->runModal();
}

void AlertFixWidth::setButtonShortcutsFromTitles(Alert& alert) {
  for (QPushButton* button : alert.buttons()) ShortcutFromTitle(button);
}

void AlertFixWidth::setDefaultButton(Alert& alert, int defaultCode, int cancelCode, bool otherShortcuts) {
  const auto& buttons = alert.buttons();
  // Codes become list positions: FirstButton + 1 gives 1. A default code outside the list leaves
  // no button as default.
  const int defaultIndex = defaultCode - Alert::FirstButton, cancelIndex = cancelCode - Alert::FirstButton;
  if (otherShortcuts)
    for (int i = 0; i < buttons.size(); ++i)
      if (i != defaultIndex && i != cancelIndex) ShortcutFromTitle(buttons[i]);
  for (int i = 0; i < buttons.size(); ++i) {
    // Every button is set, because the first one was made the default when it was added.
    buttons[i]->setDefault(i == defaultIndex);
    buttons[i]->setAutoDefault(i == defaultIndex);
  }
  if (cancelIndex >= 0 && cancelIndex < buttons.size()) {
    alert.setCancelButton(buttons[cancelIndex]);
    // Escape works through the accessory slot, as the hidden button of the original does;
    // an empty accessory also keeps the width fix away.
    if (!alert.accessoryView()) {
      auto* hidden = new QWidget;
      hidden->setFixedSize(0, 0);
      alert.setAccessoryView(hidden);
    }
  }
}

void AlertFixWidth::fixWidth(Alert& alert) { fixWidth(alert, false); }

// The narrow pass only measures, and goes on to the wide pass if the text is too tall. From a text
// width of 300 the wide pass tries 560, then takes 1160 if that still overflows; a screen 1280
// wide cuts this to 1120. The inner maximum keeps a small screen from making the text narrower
// than it was.
void AlertFixWidth::fixWidth(Alert& alert, bool wide) {
  if (alert.accessoryView()) return;
  const int width = alert.textWidth();
  if (!wide) {
    if (TextOverflows(alert, width)) fixWidth(alert, true);
    return;
  }
  const int doubled = width * 2 - 40;
  int chosen = TextOverflows(alert, doubled) ? width * 4 - 40 : doubled;
  // Never wider than the screen leaves room for.
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    chosen = std::min(chosen, std::max(width, screen->availableGeometry().width() - 160));
  alert.setTextWidth(chosen);
}
