/*
 * Lets the user choose whether new versions are looked for and whether betas count. load and
 * applyChanges go through a short-lived SoftwareUpdater built on the standard user defaults, so
 * the choices being edited live in the two check boxes. change ties the beta box to the main one
 * and runs after loading as well as on each click of the main box.
 */
#include "settings/PreferencePaneVersionChecking.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "PaneControls.h"
#include "PreferencesStrings.h"
#include "shell/SoftwareUpdater.h"
#include "toolkit/UserDefaults.h"

namespace {
QString Tr(const char* english) { return PreferencesTr::tr(english); }
}  // namespace

PreferencePaneVersionChecking::PreferencePaneVersionChecking(Preferences* preferences)
    : PreferencePane(preferences) {
  mView = new QWidget;
  mView->setObjectName("PreferencesVersionChecking");
  QVBoxLayout* layout = PaneControls::column(mView);
  mVersCheckingChk = PaneControls::checkBox(Tr("Check for new versions automatically"), mView);
  connect(mVersCheckingChk, &QCheckBox::clicked, this, &PreferencePaneVersionChecking::change);
  layout->addWidget(mVersCheckingChk);
  mBetaVersCheckingChk = PaneControls::checkBox(Tr("Include beta versions"), mView);
  auto* betaRow = new QHBoxLayout;
  betaRow->addSpacing(22);
  betaRow->addWidget(mBetaVersCheckingChk);
  layout->addLayout(betaRow);
  layout->addWidget(PaneControls::note(
      Tr("A new version is only announced: install it with your system’s package manager."), mView));
  // No automatic download (the package manager installs) and no system profile (nothing
  // about this machine is sent): those boxes are left out.
  layout->addStretch(1);
}

void PreferencePaneVersionChecking::load() {
  SoftwareUpdater updater(UserDefaults::standardUserDefaults());
  mVersCheckingChk->setChecked(updater.automaticallyChecksForUpdates());
  mBetaVersCheckingChk->setChecked(updater.checksBetaVersions());
  // If betas are stored as on while checking is off, this unticks the beta box, and the next
  // applyChanges stores that.
  change();
}

void PreferencePaneVersionChecking::change() {
  const bool on = mVersCheckingChk->isChecked();
  if (!on) mBetaVersCheckingChk->setChecked(false);
  mBetaVersCheckingChk->setEnabled(on);
}

void PreferencePaneVersionChecking::applyChanges() {
  SoftwareUpdater updater(UserDefaults::standardUserDefaults());
  updater.setAutomaticallyChecksForUpdates(mVersCheckingChk->isChecked());
  updater.setChecksBetaVersions(mBetaVersCheckingChk->isChecked());
  // Runs after both setters so that the checking is set up from the new choices.
  updater.setupVersionChecking();
}
