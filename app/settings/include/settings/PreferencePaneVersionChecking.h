// PreferencePaneVersionChecking (the New Versions pane): whether the application looks for
// new versions by itself, and whether beta versions count. Installing is the package
// manager's, and nothing about this machine is sent, so there are no boxes for those.
#pragma once

#include "settings/PreferencePane.h"

class QCheckBox;

class PreferencePaneVersionChecking : public PreferencePane {
  Q_OBJECT
public:
  explicit PreferencePaneVersionChecking(Preferences* preferences);

  void load() override;
  void applyChanges() override;
  // The enabling rule: without automatic checks the beta box is unticked and disabled.
  void change();

  QCheckBox* versionCheckingBox() const { return mVersCheckingChk; }
  QCheckBox* betaVersionsBox() const { return mBetaVersCheckingChk; }

private:
  QCheckBox* mVersCheckingChk = nullptr;
  QCheckBox* mBetaVersCheckingChk = nullptr;
};
