// LocationMenuButton: the pop-up on the header of the categories sidebar's location section:
// the section's form (columns or a list) and, for the columns, how many share the width and
// how many rows they show. Each choice is stored in the user defaults ("LocationBrowser",
// "LocationBrowserColumns", "LocationCategorizerRows") and then announced. Main thread only.
#pragma once

#include <QToolButton>

class LocationMenuButton : public QToolButton {
  Q_OBJECT
public:
  explicit LocationMenuButton(QWidget* parent = nullptr);

signals:
  void formChosen(bool browser);
  void columnsChosen();
  void rowsChosen();

private:
  // The menu as the defaults now are (filled again each time it opens).
  void fillMenu();
};
