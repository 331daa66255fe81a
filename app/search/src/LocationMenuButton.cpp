// LocationMenuButton: the button, and its menu filled from the user defaults.
#include "search/LocationMenuButton.h"

#include <QCoreApplication>
#include <QMenu>

#include "toolkit/UserDefaults.h"

namespace {
QString Tr(const char* english) { return QCoreApplication::translate("CategoriesController", english); }
}  // namespace

LocationMenuButton::LocationMenuButton(QWidget* parent) : QToolButton(parent) {
  setObjectName("locationMenuButton");
  setText(QStringLiteral("⋯"));
  setAccessibleName(Tr("Location options"));
  setToolTip(accessibleName());
  setAutoRaise(true);
  setPopupMode(QToolButton::InstantPopup);
  setFixedSize(22, 14);
  setMenu(new QMenu(this));
  // Filled again at each opening, so the labels and check marks follow defaults changed in the
  // meantime.
  connect(menu(), &QMenu::aboutToShow, this, &LocationMenuButton::fillMenu);
  fillMenu();
}

void LocationMenuButton::fillMenu() {
  QMenu* items = menu();
  // Also deletes the previous actions, which the menu owns.
  items->clear();
  UserDefaults& defaults = UserDefaults::standardUserDefaults();
  const bool browser = defaults.boolForKey("LocationBrowser");
  // The label names the form to switch to, not the present one. This action stores nothing; it
  // only hands the new form to the signal's receivers.
  items->addAction(browser ? Tr("Show as List") : Tr("Show as Columns"), this,
                   [this, browser] { emit formChosen(!browser); });
  if (!browser) return;
  items->addSeparator();
  const int64_t columns = defaults.integerForKey("LocationBrowserColumns");
  for (int c : {1, 2, 3}) {
    QAction* item = items->addAction(Tr("%1 Columns").arg(c), this, [this, c] {
      // Stored before the signal, so that a receiver reading the default, as
      // LocationBrowserPane::setupVisibleColumns does, finds the new number.
      UserDefaults::standardUserDefaults().setInteger("LocationBrowserColumns", c);
      emit columnsChosen();
    });
    item->setCheckable(true);
    // A stored number other than 1, 2 or 3 leaves all three unchecked.
    item->setChecked(c == columns);
  }
  items->addSeparator();
  const int64_t rows = defaults.integerForKey("LocationCategorizerRows");
  for (int r : {5, 10, 15}) {
    QAction* item = items->addAction(Tr("%1 Rows").arg(r), this, [this, r] {
      // Same order as for the columns: first the default, then the signal.
      UserDefaults::standardUserDefaults().setInteger("LocationCategorizerRows", r);
      emit rowsChosen();
    });
    item->setCheckable(true);
    item->setChecked(r == rows);
  }
}
