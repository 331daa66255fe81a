// PreferencePaneQuickLark (the System Menu pane): switches the tray helper on and off and
// chooses the modifier keys and count of its shortcut. Every change is held in the helper's
// domain at once and written with the changes made with it in one write off the main thread
// (the domain's UserDefaultsWriter); once written, the running helper is told, and a switch
// of the main box starts or stops it. Opening the pane writes the domain and brings the
// helper in line.
#pragma once

#include <QList>
#include <QPair>
#include <cstdint>

#include "settings/PreferencePane.h"
#include "toolkit/UserDefaults.h"

class QCheckBox;
class QComboBox;

class PreferencePaneQuickLark : public PreferencePane {
  Q_OBJECT
public:
  explicit PreferencePaneQuickLark(Preferences* preferences);

  void load() override;
  // The action of every control; `fromMainBox` (or a null sender at load) also starts or
  // stops the helper.
  void change(bool fromMainBox);

  QCheckBox* mainBox() const { return mQuickLarkChk; }
  // The modifier boxes with their bits.
  const QList<QPair<QCheckBox*, int64_t>>& modifierBoxes() const { return mModifierBoxes; }
  QComboBox* countPopup() const { return mModifierPopup; }

private:
  // A write of the domain ended: the helper reads what it holds now.
  void onWritten(bool succeeded);

  UserDefaults mDefaults;
  bool mHelperToTell = false;       // changes written since the helper was last told
  bool mStartOrStopWanted = false;  // the main box changed since the helper was last started or stopped
  QCheckBox* mQuickLarkChk = nullptr;
  QList<QPair<QCheckBox*, int64_t>> mModifierBoxes;
  QComboBox* mModifierPopup = nullptr;
  bool mEnabled = true;
  int64_t mModifierKeys = 0;
  int64_t mModifierKeysCount = 0;
};
