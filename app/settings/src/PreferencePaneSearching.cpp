/*
 * Builds the settings page for search behaviour and moves its values between check boxes and the
 * user defaults. load fills the boxes, the user's clicks alter only the widgets, and applyChanges
 * writes the whole set back and then posts a notification. The typo box depends on the
 * autocomplete box, while the default behind it holds a number rather than a flag, so
 * editDistanceToStore translates between the two.
 */
#include "settings/PreferencePaneSearching.h"

#include <QVBoxLayout>

#include "PaneControls.h"
#include "PreferencesStrings.h"
#include "toolkit/NotificationCenter.h"
#include "toolkit/UserDefaults.h"

namespace {
QString Tr(const char* english) { return PreferencesTr::tr(english); }
}  // namespace

PreferencePaneSearching::PreferencePaneSearching(Preferences* preferences) : PreferencePane(preferences) {
  mView = new QWidget;
  mView->setObjectName("PreferencesSearching");
  QVBoxLayout* layout = PaneControls::column(mView);

  mSearchAsYouTypeChk = PaneControls::checkBox(Tr("Search as you type"), mView);
  layout->addWidget(mSearchAsYouTypeChk);
  layout->addWidget(PaneControls::note(Tr("Results follow each letter typed, with no Search button."), mView));
  layout->addSpacing(8);

  mAutocompleteChk = PaneControls::checkBox(Tr("Suggest indexed words that start with the typed letters"), mView);
  connect(mAutocompleteChk, &QCheckBox::clicked, this, &PreferencePaneSearching::toggleAutocomplete);
  layout->addWidget(mAutocompleteChk);
  mAutocompleteTyposChk = PaneControls::checkBox(Tr("Also suggest words with a typo or two"), mView);
  auto* typoRow = new QHBoxLayout;
  typoRow->addSpacing(22);
  typoRow->addWidget(mAutocompleteTyposChk);
  layout->addLayout(typoRow);
  mTyposFixingChk = PaneControls::checkBox(Tr("Propose fixing typos when nothing is found"), mView);
  layout->addWidget(mTyposFixingChk);
  layout->addSpacing(8);

  mSearchInNewTabsBtn = PaneControls::checkBox(Tr("Run each new search in a new tab"), mView);
  layout->addWidget(mSearchInNewTabsBtn);
  layout->addStretch(1);
}

void PreferencePaneSearching::load() {
  UserDefaults& defaults = UserDefaults::standardUserDefaults();
  mSearchAsYouTypeChk->setChecked(defaults.boolForKey("SearchAsYouType"));
  mAutocompleteChk->setChecked(defaults.boolForKey("AutocompleteSuggestStartingWith"));
  mAutocompleteTyposChk->setChecked(defaults.integerForKey("AutocompleteSuggestMaxEditDistance") >= 1);
  // setChecked does not emit clicked, so toggleAutocomplete does not run here and the dependent
  // box is enabled by hand. A stored distance stays ticked, though greyed, while autocomplete is
  // off.
  mAutocompleteTyposChk->setEnabled(mAutocompleteChk->isChecked());
  mTyposFixingChk->setChecked(defaults.boolForKey("ProposeFixingTypos"));
  mSearchInNewTabsBtn->setChecked(defaults.boolForKey("SearchInNewTabs"));
}

void PreferencePaneSearching::toggleAutocomplete() {
  const bool on = mAutocompleteChk->isChecked();
  // Unticking also makes the next applyChanges store a distance of 0; ticking autocomplete again
  // does not bring the old tick back.
  if (!on) mAutocompleteTyposChk->setChecked(false);
  mAutocompleteTyposChk->setEnabled(on);
}

// Keeps a distance set elsewhere instead of flattening it to the tick: ticked with 1 stored gives
// 1, ticked with 0 stored gives 2, and unticked gives 0 whatever was stored.
int64_t PreferencePaneSearching::editDistanceToStore(bool typosTicked, int64_t storedDistance) {
  if (!typosTicked) return 0;
  return storedDistance != 0 ? storedDistance : 2;
}

void PreferencePaneSearching::applyChanges() {
  UserDefaults& defaults = UserDefaults::standardUserDefaults();
  defaults.setBool("SearchAsYouType", mSearchAsYouTypeChk->isChecked());
  defaults.setBool("AutocompleteSuggestStartingWith", mAutocompleteChk->isChecked());
  defaults.setInteger("AutocompleteSuggestMaxEditDistance",
                      editDistanceToStore(mAutocompleteTyposChk->isChecked(),
                                          defaults.integerForKey("AutocompleteSuggestMaxEditDistance")));
  defaults.setBool("ProposeFixingTypos", mTyposFixingChk->isChecked());
  defaults.setBool("SearchInNewTabs", mSearchInNewTabsBtn->isChecked());
  // Posted after the writes, so an observer that reads the defaults finds the new values.
  NotificationCenter::defaultCenter().postNotificationName("SearchAsYouTypeChanged", this);
}
