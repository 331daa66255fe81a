// PreferencePaneSpotlight (the Desktop Search pane): the desktop's own file indexers with
// their state, read from their tools when the pane is made and after each switch; the
// selected one that can be switched (KDE's Baloo) is switched on or off after a question.
// GNOME's indexer has no switch of its own for one user: it is listed, not switched.
#pragma once

#include <QList>

#include "settings/DesktopIndexers.h"
#include "settings/PreferencePane.h"

class QPushButton;
class QTreeWidget;

class PreferencePaneSpotlight : public PreferencePane {
  Q_OBJECT
public:
  explicit PreferencePaneSpotlight(Preferences* preferences);

  void load() override { updateIndexersList(); }

  // Reads every indexer's state again and shows it.
  void updateIndexersList();
  // Enables the two buttons by the selected row's state.
  void updateButtons();
  // The buttons' action: asks, then switches the selected indexer.
  void doEnable(bool enable);

  // The indexers, one row each: title, state.
  QTreeWidget* table() const { return mTable; }
  QPushButton* enableButton() const { return mEnableBtn; }
  QPushButton* disableButton() const { return mDisableBtn; }

private:
  int selectedRow() const;

  QTreeWidget* mTable = nullptr;
  QPushButton* mEnableBtn = nullptr;
  QPushButton* mDisableBtn = nullptr;
  QList<DesktopIndexers::Indexer> mIndexers;
  QList<DesktopIndexers::State> mStates;
  bool mUpdating = false;
};
