/*
 * Offers troubleshooting steps as check boxes and carries out the ticked ones after OK. run shows
 * the dialog and calls apply only when it was accepted, so Cancel changes nothing. The report and
 * the extractor choice happen at once, while rebuilding and benchmarking are only noted in the
 * user defaults.
 */
#include "shell/FirstAid.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "shell/OtherMDICtrl.h"
#include "shell/SearchCenterController.h"
#include "shell/ReportHandOff.h"
#include "toolkit/ToolkitStrings.h"
#include "toolkit/UserDefaults.h"

namespace {
QString Tr(const char* english) { return QCoreApplication::translate("FirstAid", english); }
}  // namespace

void FirstAid::run() {
  FirstAid dialog;
  // exec returns once the dialog has closed, so the windows that apply may open do not appear on
  // top of it.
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
  mMDIChk = new QCheckBox(Tr("Choose which extractors read some kinds of files"));
  mRebuildChk = new QCheckBox(Tr("Rebuild the index at the next start"));
  layout->addWidget(mReportChk);
  layout->addWidget(mMDIChk);
  layout->addWidget(mRebuildChk);
  // Support asks for a benchmark only in a session with the user: the box is made but kept
  // hidden, and the window takes only the room of what shows.
  mBenchmarkBox = new QGroupBox(Tr("Benchmark"));
  auto* benchmark = new QVBoxLayout(mBenchmarkBox);
  mBenchmarkChk = new QCheckBox(Tr("Measure the indexing speed at the next start"));
  benchmark->addWidget(mBenchmarkChk);
  layout->addWidget(mBenchmarkBox);
  // The box inside starts unticked, so as long as it stays hidden apply leaves the benchmark
  // setting alone.
  mBenchmarkBox->hide();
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
    // Without a running controller the report is skipped silently, but the other ticked steps
    // still go ahead.
    if (SearchCenterController::sharedInstance()) {
      ReportHandOff::launchSendReportHelperAndQuitApp(false, true, "FirstAid", QString());
    }
  }
  if (mMDIChk->isChecked()) OtherMDICtrl::run();
  UserDefaults& defaults = UserDefaults::standardUserDefaults();
  // Written only when ticked: leaving the box empty does not clear a request stored earlier.
  if (mRebuildChk->isChecked()) defaults.setBool("rebuildIndexAtStartup", true);
  if (mBenchmarkChk->isChecked()) defaults.setString("Benchmark", "yes");
}
