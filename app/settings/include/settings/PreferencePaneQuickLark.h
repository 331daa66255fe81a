// PreferencePaneQuickLark (the System Menu pane): switches the tray helper on and off and
// chooses the modifier keys and count of its shortcut. Every change acts at once: the keys
// are written into the helper's domain, the running helper is told, and switching the main
// box starts or stops it. Opening the pane writes the domain and brings the helper in line.
#pragma once

#include <QList>
#include <QPair>
#include <cstdint>

#include "settings/PreferencePane.h"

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
  QCheckBox* mQuickLarkChk = nullptr;
  QList<QPair<QCheckBox*, int64_t>> mModifierBoxes;
  QComboBox* mModifierPopup = nullptr;
  bool mEnabled = true;
  int64_t mModifierKeys = 0;
  int64_t mModifierKeysCount = 0;
};
