// PreferencePaneUpdate (the Index pane): the update schedule of the local index and its
// logs. Loading waits up to 10 s for the indexer's settings; when they do not come it says
// so and the preferences window closes. Applying (only when they came) sends the schedule
// to the indexer and reads it back.
#pragma once

#include "searchcenter/QVTypes.h"
#include "settings/IndexLogFiles.h"
#include "settings/PreferencePane.h"

class QCheckBox;
class QComboBox;

class PreferencePaneUpdate : public PreferencePane {
  Q_OBJECT
public:
  // Waiting for the indexer's settings, in seconds.
  static constexpr int kSettingsTimeout = 10;

  explicit PreferencePaneUpdate(Preferences* preferences);

  void load() override;
  void applyChanges() override;
  // The enabling rule: the day pop-up follows the box; hour and minute also need a day tag
  // of -1 (every day) or more (one weekday), not a repeat every n minutes.
  void clickEvery();
  void viewIndexerLog();
  void viewLogs();
  void viewAllLogs();

  bool settingsLoaded() const { return mAllowApplyChanges; }
  QCheckBox* everyBox() const { return mEveryChk; }
  QComboBox* dayPopup() const { return mDayPopup; }
  QComboBox* hourPopup() const { return mHourPopup; }
  QComboBox* minutePopup() const { return mMinutePopup; }

private:
  void openLogs(const IndexLogFiles::Selection& selection);

  QCheckBox* mEveryChk = nullptr;
  QComboBox* mDayPopup = nullptr;
  QComboBox* mHourPopup = nullptr;
  QComboBox* mMinutePopup = nullptr;
  bool mAllowApplyChanges = false;
  QVCollectionRef mCollection = nullptr;
};
