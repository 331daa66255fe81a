#include "shell/FirstAid.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "shell/SearchCenterController.h"
#include "toolkit/ToolkitStrings.h"
#include "toolkit/UserDefaults.h"

namespace {
QString Tr(const char* english) { return QCoreApplication::translate("FirstAid", english); }
}  // namespace

void FirstAid::run() {
  FirstAid dialog;
  if (dialog.exec() == QDialog::Accepted) dialog.apply();
}

FirstAid::FirstAid(QWidget* parent) : QDialog(parent) {
  setObjectName("FirstAid");
  setWindowTitle(Tr("Troubleshooting"));
  auto* layout = new QVBoxLayout(this);
  auto* intro = new QLabel(Tr("If Quorval Search does not work as it should, these steps may help."));
  intro->setWordWrap(true);
  layout->addWidget(intro);
  mReportChk = new QCheckBox(Tr("Send a problem report, with the logs, to Quorval Support"));
  mRebuildChk = new QCheckBox(Tr("Rebuild the index at the next start"));
  layout->addWidget(mReportChk);
  layout->addWidget(mRebuildChk);
  // The extractor options (system metadata importers) and the benchmark have no place on
  // Linux: there are no importers to choose from, and the benchmark box is hidden anyway.
  auto* buttons = new QDialogButtonBox;
  buttons->addButton(LocalizableTr::tr("Cancel"), QDialogButtonBox::RejectRole);
  buttons->addButton(LocalizableTr::tr("OK"), QDialogButtonBox::AcceptRole)->setDefault(true);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
  setMinimumWidth(420);
}

void FirstAid::apply() {
  if (mReportChk->isChecked()) {
    if (SearchCenterController* shell = SearchCenterController::sharedInstance()) {
      shell->launchSendReportHelperAndQuitApp(false, true, "FirstAid", QString());
    }
  }
  if (mRebuildChk->isChecked()) UserDefaults::standardUserDefaults().setBool("rebuildIndexAtStartup", true);
}
