// PreferencePaneSearching: how searches start and what the query field proposes: search as
// you type, word completion (with words one or two typos away), typo fixes, searching in new
// tabs. Applying stores the boxes and tells the search windows ("SearchAsYouTypeChanged").
#pragma once

#include "settings/PreferencePane.h"

class QCheckBox;

class PreferencePaneSearching : public PreferencePane {
  Q_OBJECT
public:
  explicit PreferencePaneSearching(Preferences* preferences);

  void load() override;
  void applyChanges() override;
  // Unticking completion unticks and disables the typo box; ticking it enables the box.
  void toggleAutocomplete();

  QCheckBox* searchAsYouTypeBox() const { return mSearchAsYouTypeChk; }
  QCheckBox* autocompleteBox() const { return mAutocompleteChk; }
  QCheckBox* autocompleteTyposBox() const { return mAutocompleteTyposChk; }
  QCheckBox* typosFixingBox() const { return mTyposFixingChk; }
  QCheckBox* searchInNewTabsBox() const { return mSearchInNewTabsBtn; }

  // The edit distance stored for a typo box state and the distance stored before: unticked
  // 0; ticked keeps a distance already chosen, else 2.
  static int64_t editDistanceToStore(bool typosTicked, int64_t storedDistance);

private:
  QCheckBox* mSearchAsYouTypeChk = nullptr;
  QCheckBox* mAutocompleteChk = nullptr;
  QCheckBox* mAutocompleteTyposChk = nullptr;
  QCheckBox* mTyposFixingChk = nullptr;
  QCheckBox* mSearchInNewTabsBtn = nullptr;
  // "AlwaysUseSystemMenuTemplate" comes with the system-menu helper, which is not built yet.
};
