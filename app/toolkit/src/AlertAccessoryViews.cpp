/*
 * Builds warning alerts from strings, runs them modally and returns the code of the pressed
 * button. The ignorable kind keeps answers in one defaults dictionary, keyed by a signature, and
 * returns a stored answer without showing anything. An answer is written only after the user ticks
 * the suppression box.
 */
#include "toolkit/AlertAccessoryViews.h"

#include <QCheckBox>
#include <QPushButton>
#include <QTextBrowser>

#include "toolkit/Alert.h"
#include "toolkit/TextFormat.h"
#include "toolkit/UserDefaults.h"

int AlertAccessoryViews::runAlertPanel(const QString& title, const QString& details,
                                       const QString& defaultButton, const QString& second,
                                       const QString& third, QWidget* accessoryView, QWidget* firstResponder) {
  // The alert lives on the stack and owns the accessory view once it is set, so the view is gone
  // when this returns.
  Alert alert;
  alert.setAlertStyle(Alert::WarningStyle);
  alert.setMessageText(title);
  alert.setInformativeText(details.isNull() ? QString() : details);
  alert.setAccessoryView(accessoryView);
  alert.addButtonWithTitle(defaultButton);
  if (!second.isNull()) alert.addButtonWithTitle(second);
  if (!third.isNull()) alert.addButtonWithTitle(third);
  if (firstResponder) {
    // Layout comes before the focus request, so the focus goes to a widget already in its place;
    // the window keeps it until it is shown.
    alert.layoutAlert();
    firstResponder->setFocus(Qt::OtherFocusReason);
  }
  return alert.runModal();
}

// Markup does not count in the signature: rich details "<b>Gone</b>" and plain details "Gone"
// share one answer under the same title.
QString AlertAccessoryViews::defaultSignature(const QString& title, const AlertDetails& details) {
  return TextFormat::fill(QStringLiteral("%@ | %@"), {title, details.plainText()});
}

int AlertAccessoryViews::runIgnorableAlertPanel(const QString& title, const AlertDetails& details,
                                                const QString& defaultButton, const QString& second,
                                                const QString& third, const QString& suppress,
                                                int onlyForButton, const QString& signature) {
  UserDefaults& defaults = UserDefaults::standardUserDefaults();
  const auto stored = defaults.dictionaryForKey(QString::fromLatin1(kIgnoreAlertsKey));
  // Only a null signature falls back to the default one; an empty string is used as the key.
  const QString key = signature.isNull() ? defaultSignature(title, details) : signature;
  if (stored) {
    auto found = stored->find(ToStd(key));
    // Numbers (booleans included, as other windows store them) are answers; any other
    // kind of value counts as absent.
    if (found != stored->end()) {
      // A stored number comes back as the button code, cut to an integer, and a stored true as 1.
      if (auto number = found->second.AsReal()) return int(*number);
      if (auto flag = found->second.AsBool()) return *flag ? 1 : 0;
    }
  }

  Alert alert;
  alert.setAlertStyle(Alert::WarningStyle);
  alert.setMessageText(title);
  if (details.isRich) {
    auto* view = new QTextBrowser;
    view->setHtml(details.text);
    view->setReadOnly(true);
    view->setFrameShape(QFrame::NoFrame);
    view->setStyleSheet(QStringLiteral("background: transparent;"));
    QFont small = view->font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    view->setFont(small);
    // An alert with an accessory view is skipped by the width fix, so the view has to ask for the
    // text width itself.
    view->setMinimumWidth(alert.textWidth());
    view->setMaximumHeight(240);
    alert.setAccessoryView(view);
  } else {
    alert.setInformativeText(details.text);
  }
  alert.setShowsSuppressionButton(true);
  if (!suppress.isEmpty()) alert.suppressionButton()->setText(suppress);
  if (!defaultButton.isNull()) alert.addButtonWithTitle(defaultButton);
  if (!second.isEmpty()) alert.addButtonWithTitle(second);
  if (!third.isEmpty()) alert.addButtonWithTitle(third);

  const int code = alert.runModal();
  if (!alert.suppressionButton()->isChecked()) return code;
  // A negative onlyForButton remembers any answer. With onlyForButton set to FirstButton, ticking
  // the box and pressing the second button stores nothing, and the alert appears again next time.
  if (onlyForButton >= 0 && code != onlyForButton) return code;
  // The whole dictionary is written back, so the other alerts' answers are copied along.
  CPropertyList::Dictionary updated = stored.value_or(CPropertyList::Dictionary{});
  updated[ToStd(key)] = CPropertyList::Integer(code);
  defaults.setObject(QString::fromLatin1(kIgnoreAlertsKey), CPropertyList::MakeDictionary(std::move(updated)));
  return code;
}
